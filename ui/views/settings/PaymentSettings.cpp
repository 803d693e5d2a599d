/*
 * Binds the payment controls to one Business record. A change in a control is written to the
 * record and followed by refresh(), which runs the registered refreshers to reload the widgets and
 * then works out which late fee rows and which hint fit. Changes made elsewhere reach the same
 * refresh() through the context's signal. The refreshers have to load silently, or showing a value
 * would write it again.
 */
#include "ui/views/settings/PaymentSettings.h"

#include "ui/views/settings/QuietSetters.h"
#include "ui/views/settings/RecordBindings.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/widgets/CheckedField.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/PercentStyle.h"

#include "ui/models/settings/BusinessForm.h"

#include "core/documents/LateFees.h"
#include "core/model/Business.h"
#include "core/store/Context.h"
#include "core/values/Validation.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using QuietSetters::select;

void showPrompt(QLineEdit *field, const QString &prompt)
{
    // Runs on each refresh, so an unchanged prompt is left alone.
    if (field->placeholderText() != prompt)
        field->setPlaceholderText(prompt);
}

} // namespace

PaymentSettings::PaymentSettings(Business *business, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_bindings(new RecordBindings([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("paymentSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // The getters and setters below capture this pointer and use it whenever a field is loaded or
    // edited, so the record must still be there then.
    Business *const b = business;

    QFormLayout *bank = form->addSection(tr("Bank account"));
    m_holder = m_bindings->addText(bank, tr("Account holder"), QString(),
        [b] { return b->accountHolder(); }, [b](const QString &text) { b->setAccountHolder(text); });
    // The prompt is worked out from the record, so it is renewed on each refresh instead of being
    // fixed when the field is made.
    m_bindings->addRefresher(
        [this] { showPrompt(m_holder, BusinessForm::accountHolderPrompt(*m_business)); });
    m_bindings->addText(bank, tr("Bank"), QString(), [b] { return b->bankName(); },
        [b](const QString &text) { b->setBankName(text); });
    m_iban = m_bindings->addChecked(bank, tr("IBAN"), QStringLiteral("GB33 BUKB 2020 1555 5555 55"),
        &Validation::isValidIBAN, tr("This IBAN's check digits don't add up. Check it for typos."),
        [b] { return b->iban(); }, [b](const QString &text) { b->setIban(text); });
    m_bic = m_bindings->addChecked(bank, tr("BIC / SWIFT"), QStringLiteral("BUKBGB22"),
        &Validation::isValidBIC, tr("A BIC has 8 or 11 letters and digits."),
        [b] { return b->bic(); }, [b](const QString &text) { b->setBic(text); });
    m_bindings->addText(bank, tr("Account number"), QString(), [b] { return b->accountNumber(); },
        [b](const QString &text) { b->setAccountNumber(text); });
    m_bindings->addText(bank, tr("Bank code"), tr("Routing number, sort code or IFSC"),
        [b] { return b->bankCode(); }, [b](const QString &text) { b->setBankCode(text); });
    form->addFooter(tr("Fill in what applies to you: IBAN and BIC in Europe, an account number "
                       "and bank code elsewhere."));

    QFormLayout *upi = form->addSection(tr("UPI"));
    m_upi = m_bindings->addChecked(upi, tr("UPI ID"), QStringLiteral("name@bank"), &Validation::isValidUPI,
        tr("A UPI ID looks like name@bank."), [b] { return b->upiID(); },
        [b](const QString &text) { b->setUpiID(text); });
    form->addFooter(
        tr("For invoices in Indian rupees, so clients can pay by scanning a QR code."));

    m_reminders = form->addSection(tr("Reminders"));
    m_days = new QSpinBox;
    m_days->setObjectName(QStringLiteral("reminderDays"));
    m_days->setAccessibleName(tr("Days to pay after a reminder"));
    // Set before valueChanged is connected: a new spin box holds 0, and the range lifts it to 1.
    // With the handler in place, that 1 would be written over the stored days.
    m_days->setRange(minimumReminderDays, maximumReminderDays);
    // The prefix carries the caption because the row's own label is empty.
    m_days->setPrefix(tr("Days to pay after a reminder: "));
    m_days->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // In the field column, lined up with the pickers under it.
    m_reminders->addRow(QString(), m_days);
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        // The cast loses nothing, as the range stops at 60.
        m_business->setReminderPaymentDays(qint16(days));
        refresh();
    });
    m_bindings->addRefresher([this] {
        // A stored count outside the stepper's range is shown at the nearest end, not written.
        const QSignalBlocker blocker(m_days);
        // With 90 stored, setValue(90) is cut to 60, and since 60 still differs from 90, each
        // refresh sets it again. The blocker keeps that 60 out of the record until the user
        // changes the number.
        if (m_days->value() != m_business->reminderPaymentDays())
            m_days->setValue(m_business->reminderPaymentDays());
    });

    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("lateFeeKind"));
    m_kind->setAccessibleName(tr("Late fee"));
    // The raw value travels as item data, so the stored kind depends neither on the item's
    // position nor on its translated title.
    for (const LateFeeKind kind : allLateFeeKinds)
        m_kind->addItem(title(kind), int(rawValue(kind)));
    m_reminders->addRow(tr("Late fee"), m_kind);
    // activated comes from the user's choice and not from an index set by code, so the refresher's
    // select() doesn't end up here.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        LateFees::setKind(*m_business, LateFeeKind(m_kind->itemData(index).toInt()));
        refresh();
    });
    m_bindings->addRefresher(
        [this] { select(m_kind, int(rawValue(LateFees::kind(*m_business)))); });

    // Remembered so that the refresher can tell when the currency has changed and build a new
    // format just then.
    m_amountCurrency = business->currencyCode();
    m_amount = new FormattedField(FormattedField::money(MoneyStyle(m_amountCurrency)));
    m_amount->setObjectName(QStringLiteral("lateFeeAmount"));
    m_amount->setAccessibleName(tr("Amount"));
    m_reminders->addRow(tr("Amount"), m_amount);
    connect(m_amount, &FormattedField::valueChanged, this, [this](qint64 value) {
        // The amount is a whole number of minor units: 12.50 in a currency with two decimals is
        // 1250.
        m_business->setLateFeeMinorUnits(value);
        refresh();
    });
    m_bindings->addRefresher([this] {
        // The format is changed before the value is set, so the number is written in the record's
        // present currency. The stored minor units are not converted: 1250 stays 1250.
        if (m_amountCurrency != m_business->currencyCode()) {
            m_amountCurrency = m_business->currencyCode();
            m_amount->setFormat(FormattedField::money(MoneyStyle(m_amountCurrency)));
        }
        const QSignalBlocker blocker(m_amount);
        m_amount->setValue(m_business->lateFeeMinorUnits());
    });

    m_percentage = new FormattedField(FormattedField::percent(PercentStyle()));
    m_percentage->setObjectName(QStringLiteral("lateFeePercentage"));
    m_percentage->setAccessibleName(tr("Percentage"));
    m_reminders->addRow(tr("Percentage"), m_percentage);
    connect(m_percentage, &FormattedField::valueChanged, this, [this](qint64 value) {
        // A basis point is a hundredth of a percent, so 1.5 % is stored as 150.
        m_business->setLateFeeBasisPoints(qint32(value));
        refresh();
    });
    m_bindings->addRefresher([this] {
        // Loading must not be heard as an edit, which would store the figure again and call
        // refresh() from within itself.
        const QSignalBlocker blocker(m_percentage);
        m_percentage->setValue(m_business->lateFeeBasisPoints());
    });

    m_startLevel = new QComboBox;
    m_startLevel->setObjectName(QStringLiteral("lateFeeStartLevel"));
    m_startLevel->setAccessibleName(tr("Charged from"));
    for (const ReminderLevel level : allReminderLevels)
        m_startLevel->addItem(title(level), int(rawValue(level)));
    m_reminders->addRow(tr("Charged from"), m_startLevel);
    connect(m_startLevel, &QComboBox::activated, this, [this](int index) {
        // As with the fee kind, the level is read from the item data and not from the index.
        LateFees::setStartLevel(*m_business, ReminderLevel(m_startLevel->itemData(index).toInt()));
        refresh();
    });
    m_bindings->addRefresher(
        [this] { select(m_startLevel, int(rawValue(LateFees::startLevel(*m_business)))); });
    // Left empty here; refresh() fills in the hint that fits the record.
    m_footer = form->addFooter(QString());
    m_footer->setObjectName(QStringLiteral("remindersFooter"));

    form->alignLabels();
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &PaymentSettings::recordChanged);
    // The first load comes last because refresh() uses the fee rows and the footer, whose pointers
    // are null until they are made above.
    refresh();
}

bool PaymentSettings::showsRow(QWidget *field) const
{
    // indexOf gives -1 for a field outside the reminders section, such as the IBAN. Nothing here
    // hides those, so they count as shown.
    return m_reminders->indexOf(field) < 0 || m_reminders->isRowVisible(field);
}

void PaymentSettings::refresh()
{
    // Values are loaded before the rows are switched, so a row that appears already holds the
    // record's figure.
    m_bindings->refresh();
    // Switching kinds clears neither value, so switching back shows the earlier one.
    const LateFeeKind kind = LateFees::kind(*m_business);
    const auto showRow = [this](QWidget *field, bool shown) {
        if (m_reminders->isRowVisible(field) != shown)
            m_reminders->setRowVisible(field, shown);
    };
    // With none, these three rows are hidden. With fixed, the amount and the starting level show;
    // with percentage, the percentage and the starting level.
    showRow(m_amount, kind == LateFeeKind::fixed);
    showRow(m_percentage, kind == LateFeeKind::percentage);
    showRow(m_startLevel, kind != LateFeeKind::none);
    const QString hint = BusinessForm::lateFeeHint(*m_business);
    if (m_footer->text() != hint)
        m_footer->setText(hint);
}

void PaymentSettings::recordChanged(const ObjectChanges &changes)
{
    // The context reports changes to other objects too; those are passed over.
    if (BusinessForm::touches(changes, m_business))
        refresh();
}

#include "moc_PaymentSettings.cpp"
