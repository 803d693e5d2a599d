/*
 * Keeps a payment dialog and the draft behind it in step. An edit in a control goes to the draft,
 * the draft's change signals run showDraft(), and that writes back only values that differ, then
 * updates the hint and the confirm button. Draft and model are held through guarded pointers, so
 * the handlers here test them before use and do nothing once one is gone. cancel() and confirm()
 * act on the model only while its current draft is still the one shown here.
 */
#include "ui/views/editor/RecordPaymentSheet.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/DayEdit.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/MoneyStyle.h"

#include "core/documents/DayCalendar.h"
#include "core/model/PaymentMethod.h"
#include "core/values/Money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// A null draft still gives a laid-out sheet: currency and title are empty and the confirm button
// stays disabled.
RecordPaymentSheet::RecordPaymentSheet(PaymentDraft *draft, DocumentsModel *model, QWidget *parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_model(model)
    , m_title(new QLabel(this))
    , m_amount(new FormattedField(
          FormattedField::money(MoneyStyle(draft ? draft->currencyCode() : QString())), this))
    , m_date(new DayEdit(this))
    , m_method(new QComboBox(this))
    , m_note(new QLineEdit(this))
    , m_hint(new QLabel(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_confirm(new QPushButton(tr("Record Payment"), this))
{
    setObjectName(QStringLiteral("recordPaymentSheet"));
    setFixedWidth(fixedWidth);
    const QString title = draft ? draft->title() : QString();
    setWindowTitle(title);
    setAccessibleName(title);

    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(title);
    m_title->setFont(Appearance::headingFont(m_title->font()));

    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setAccessibleName(tr("Amount"));
    m_amount->setAlignment(Qt::AlignRight);
    m_date->setObjectName(QStringLiteral("receivedOn"));
    m_date->setAccessibleName(tr("Received on"));
    m_date->setCalendarPopup(true);
    m_method->setObjectName(QStringLiteral("method"));
    m_method->setAccessibleName(tr("Method"));
    // The enum value travels as item data, so showDraft() can find a method by value and the index
    // handler can cast it back, whatever the order of the list.
    for (const PaymentMethod method : allPaymentMethods)
        m_method->addItem(::title(method), int(method));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setAccessibleName(tr("Note"));
    m_note->setPlaceholderText(tr("Optional, e.g. a bank reference"));

    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(Appearance::calloutFont(m_hint->font()));
    m_hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    m_cancel->setAccessibleName(m_cancel->text());
    // Buttons in a dialog are auto-default, so Cancel would answer Enter whenever it has the
    // focus.
    m_cancel->setAutoDefault(false);
    m_confirm->setObjectName(QStringLiteral("recordPayment"));
    m_confirm->setAccessibleName(m_confirm->text());
    m_confirm->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(m_title);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Amount"), m_amount);
    form->addRow(tr("Received on"), m_date);
    form->addRow(tr("Method"), m_method);
    form->addRow(tr("Note"), m_note);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    if (!draft) {
        m_confirm->setEnabled(false);
        return;
    }
    // Filled before the connections below, so these first values aren't sent back to the draft as
    // edits. showDraft() leaves the note alone, so it has to be set here.
    m_amount->setValue(draft->amount());
    m_note->setText(draft->note());
    showDraft();

    connect(m_amount, &FormattedField::valueChanged, draft, &PaymentDraft::setAmount);
    // The draft takes the amount when editing ends; the hint and the button answer each
    // keystroke: a button still disabled for the amount before would swallow a click on it.
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        if (!m_draft)
            return;
        // Text that can't be read as an amount counts as 0, for which hint() asks for an amount.
        showHint(m_amount->typedValue().value_or(0));
        // Text that is no amount keeps the draft's when editing ends.
        m_confirm->setEnabled(
            PaymentDraft::isValidAmount(m_amount->typedValue().value_or(m_draft->amount())));
    });
    // With the draft as context object the connection ends when the draft goes. The draft stores
    // an instant, the start of the picked day in the model's calendar; showDraft() turns it back
    // into a day with the same calendar.
    connect(m_date, &QDateEdit::dateChanged, draft, [this](QDate day) {
        if (m_draft && m_model && day.isValid())
            m_draft->setDate(m_model->calendar().startOfDay(day));
    });
    // The index is -1 when showDraft() finds no item for the draft's method; that must not be read
    // back as a method.
    connect(m_method, &QComboBox::currentIndexChanged, draft, [this](int index) {
        if (m_draft && index >= 0)
            m_draft->setMethod(PaymentMethod(m_method->itemData(index).toInt()));
    });
    connect(m_note, &QLineEdit::textEdited, draft, &PaymentDraft::setNote);
    for (const auto signal :
        {&PaymentDraft::amountChanged, &PaymentDraft::dateChanged, &PaymentDraft::methodChanged}) {
        connect(draft, signal, this, &RecordPaymentSheet::showDraft);
    }
    connect(m_cancel, &QPushButton::clicked, this, &RecordPaymentSheet::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &RecordPaymentSheet::confirm);
}

// Amounts are in minor units. With 10000 due, 4000 leaves 6000 open, 10000 pays in full, and 12500
// is 2500 too much, the one case that sets the warning flag.
RecordPaymentSheet::HintText RecordPaymentSheet::hint(
    int64_t amount, int64_t amountDue, const QString &currencyCode, const QLocale &locale)
{
    // An overpaid document owes nothing: with -500 due, a payment of 300 is reported as 300 more
    // than 0, not 800 more.
    const int64_t due = std::max<int64_t>(amountDue, 0);
    const auto money = [&](int64_t minorUnits) {
        return Money(minorUnits, currencyCode).formatted(locale);
    };
    // Tested before the comparison with the amount due: otherwise 0 entered against 0 due would
    // read as paying in full.
    if (amount < 1)
        return {tr("Enter the amount you received."), false};
    if (amount == due)
        return {tr("%1 is due: this pays the invoice in full.").arg(money(due)), false};
    // Both are at least 0 here, so neither difference can overflow.
    if (amount < due) {
        return {
            tr("%1 is due: %2 stays open after this.").arg(money(due), money(due - amount)), false};
    }
    return {tr("That's %1 more than the %2 due.").arg(money(amount - due), money(due)), true};
}

// Runs after each amount, date or method change of the draft, including those that began in this
// sheet. The comparisons end that round trip and leave a control alone when it already shows the
// right value.
void RecordPaymentSheet::showDraft()
{
    if (!m_draft || !m_model)
        return;
    if (m_amount->value() != m_draft->amount())
        m_amount->setValue(m_draft->amount());
    const QDate day = m_model->calendar().day(m_draft->date());
    if (m_date->date() != day)
        m_date->setDate(day);
    const int method = m_method->findData(int(m_draft->method()));
    if (m_method->currentIndex() != method)
        m_method->setCurrentIndex(method);

    showHint(m_draft->amount());
    m_confirm->setEnabled(m_draft->isValid());
}

void RecordPaymentSheet::showHint(int64_t amount)
{
    if (!m_draft)
        return;
    const HintText shown = hint(amount, m_draft->amountDue(), m_draft->currencyCode());
    if (m_hint->text() != shown.text) {
        m_hint->setText(shown.text);
        // A longer sentence takes more lines: the sheet grows rather than cut it off.
        if (isVisible())
            adjustSize();
    }
    Appearance::setTextColor(*m_hint,
        shown.exceedsDue ? Appearance::tint(Appearance::Tint::orange, palette())
                         : Appearance::secondaryTextColor(*this));
}

// A draft the model has started since then is left alone, but the sheet closes in either case.
void RecordPaymentSheet::cancel()
{
    if (m_model && m_draft && m_model->paymentDraft() == m_draft)
        m_model->cancelPayment();
    reject();
}

// The draft's validity is tested again because, while the user types, the button follows the typed
// text and the draft may still hold the earlier amount.
void RecordPaymentSheet::confirm()
{
    if (!m_model || !m_draft || m_model->paymentDraft() != m_draft || !m_draft->isValid())
        return;
    if (m_model->confirmPayment())
        accept();
}

void RecordPaymentSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape drops the draft as "Cancel" does; other ways of closing leave that to the
    // window, which keeps the draft while the app is locked.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        // QDialog would answer Escape with a reject() of its own, so the event must not reach it.
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_RecordPaymentSheet.cpp"
