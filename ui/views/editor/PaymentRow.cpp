/*
 * Builds a row's widgets once and refills them each time setPayment is called. setPayment writes
 * the visible labels first, then stores the sentence and the place number from which showNames
 * makes the delete button's name. A click on that button only emits deleteClicked; whoever listens
 * does the deleting.
 */
#include "ui/views/editor/PaymentRow.h"

#include "ui/views/editor/RowControls.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RowNames.h"

#include "core/model/Payment.h"
#include "core/model/PaymentMethod.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <utility>

PaymentRow::PaymentRow(const QUuid &payment, QTimeZone zone, QLocale locale, QWidget *parent)
    : QWidget(parent)
    , m_payment(payment)
    , m_zone(std::move(zone))
    , m_locale(std::move(locale))
    , m_date(RowControls::textLabel(QStringLiteral("date"), this))
    , m_method(RowControls::textLabel(QStringLiteral("method"), this))
    , m_note(new ElidingLabel(this))
    , m_amount(RowControls::textLabel(QStringLiteral("amount"), this))
    , m_delete(RowControls::removeButton(tr("Delete payment"), this))
{
    // showNames can already run before the first setPayment: m_text is then empty and m_number is
    // 0, so the place reads just "payment".
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("payment"));
    m_date->setFixedWidth(dateWidth);
    m_note->setObjectName(QStringLiteral("note"));
    const QColor secondary = Appearance::secondaryTextColor(*this);
    Appearance::setTextColor(*m_method, secondary);
    Appearance::setTextColor(*m_note, secondary);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_delete->setToolTip(tr("Delete this payment"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The green of the bundled symbol says "received"; a theme's monochrome one would not.
    layout->addWidget(
        RowControls::symbol(Icons::themedOrBundled({}, QStringLiteral("checkmark")), this));
    layout->addWidget(m_date);
    layout->addWidget(m_method);
    // A long note is cut short with "…" rather than pushing the amount aside.
    layout->addWidget(m_note);
    layout->addStretch(1);
    layout->addWidget(m_amount);
    layout->addWidget(m_delete);

    connect(m_delete, &QToolButton::clicked, this, &PaymentRow::deleteClicked);
}

void PaymentRow::setPayment(const Payment &payment, const QString &currencyCode, qsizetype number)
{
    const QString date = DateText::abbreviatedDate(payment.date(), m_locale, m_zone);
    const QString amount = Money(payment.amountMinorUnits(), currencyCode).formatted(m_locale);
    RowControls::setText(*m_date, date);
    RowControls::setText(*m_method, title(payment.paymentMethod()));
    const QString note = payment.note();
    // The tool tip carries the whole note, since the label may show it cut short. Both change
    // together, and only when the note differs.
    if (m_note->text() != note) {
        m_note->setText(note);
        m_note->setToolTip(note);
    }
    // A hidden label takes neither width nor spacing in the layout, so a payment without a note
    // leaves no gap after the method.
    m_note->setVisible(!note.isEmpty());
    RowControls::setText(*m_amount, amount);
    // One arg call fills both places in a single pass, so a "%2" inside the amount's text would
    // not be replaced by the date.
    m_text = tr("payment of %1 on %2").arg(amount, date);
    m_number = number;
    // Has to come last, because it reads m_text and m_number.
    showNames();
}

void PaymentRow::showNames()
{
    // Every row has one: the payment it deletes tells them apart, and its place two alike.
    const QString place = m_number > 0 ? tr("payment %1").arg(m_number) : tr("payment");
    RowNames::setName(*m_delete, tr("Delete %1").arg(RowNames::row(*this, m_text, place)));
}

#include "moc_PaymentRow.cpp"
