/*
 * Lays out one fee as a row of controls and ties the title, amount and rate to the record through
 * a Bindings object that the row owns. An edit goes from its control through the binding into the
 * fee, while refresh() carries the record's values back and renews the controls' names. Clicking
 * the remove button deletes nothing here: it emits removeRequested() and leaves the rest to
 * whoever listens.
 */
#include "ui/views/editor/FeeRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/editor/RowControls.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/RowNames.h"
#include "ui/views/widgets/TaxRatePicker.h"

#include "core/model/Fee.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

FeeRow::FeeRow(Fee *fee, const QString &currencyCode, bool exempt, const QList<int32_t> &rates,
    QWidget *parent)
    : QWidget(parent)
    , m_fee(fee)
    , m_currencyCode(currencyCode)
    , m_bindings(new Bindings(this))
    , m_title(RowControls::titleField(tr("Fee"), tr("Fee, e.g. Shipping"), this))
    , m_amount(RowControls::moneyField(currencyCode, amountWidth, this))
    , m_rate(new TaxRatePicker(fee->vatBasisPoints(), rates, this))
    , m_remove(RowControls::removeButton(tr("Remove fee"), this))
{
    RowNames::watch(*this, [this] { showNames(); });
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setFixedWidth(rateWidth);
    m_rate->setVisible(!exempt);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_amount);
    layout->addWidget(m_rate);
    layout->addWidget(m_remove);

    m_bindings->bind(m_title, changes(fee, &Fee::title, &Fee::setTitle));
    m_bindings->bind(
        m_amount, changes(fee, &Fee::amountMinorUnits, &Fee::setAmountMinorUnits));
    m_bindings->bind(m_rate, changes(fee, &Fee::vatBasisPoints, &Fee::setVatBasisPoints));
    connect(m_remove, &QToolButton::clicked, this, &FeeRow::removeRequested);
    showNames();
}

void FeeRow::setCurrencyCode(const QString &currencyCode)
{
    if (m_currencyCode == currencyCode)
        return;
    m_currencyCode = currencyCode;
    RowControls::setCurrency(m_amount, currencyCode);
}

void FeeRow::setExempt(bool exempt)
{
    // Asks isHidden() rather than isVisible(), which is also false while a parent isn't shown. The
    // fee keeps its rate while the picker is hidden.
    if (m_rate->isHidden() != exempt)
        m_rate->setHidden(exempt);
}

void FeeRow::setRates(const QList<int32_t> &rates)
{
    m_rate->setRates(rates);
}

void FeeRow::refresh()
{
    if (m_bindings)
        m_bindings->refresh();
    showNames();
}

void FeeRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void FeeRow::showNames()
{
    // A fee numbered 2 gives "fee 2", and 0, the number before setNumber(), gives plain "fee". The
    // title field is named by this place, the other controls by the row's name.
    const QString place = m_number > 0 ? tr("fee %1").arg(m_number) : tr("fee");
    const QString row = RowNames::row(*this, m_fee->title(), place);
    RowNames::setName(*m_title, RowNames::of(tr("Fee"), place));
    RowNames::setName(*m_amount, RowNames::of(tr("Amount"), row));
    RowNames::setName(*m_rate, RowNames::of(TaxRatePicker::title(), row));
    RowNames::setName(*m_remove, tr("Remove %1").arg(row));
}

void FeeRow::detach()
{
    // Null afterwards, so that a late refresh() skips the bindings. It still reads the fee's title
    // for the names, so the fee must exist until then.
    delete m_bindings;
    m_bindings = nullptr;
}

#include "moc_FeeRow.cpp"
