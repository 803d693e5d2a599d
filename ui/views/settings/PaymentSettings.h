#pragma once

#include <QWidget>

class Business;
class CheckedField;
class FormattedField;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class RecordBindings;
struct ObjectChanges;

// The Payments tab: the bank account and UPI ID printed on invoices, and the rules of payment
// reminders (days to pay, late fee and from which reminder it applies). Every control writes
// its attribute at once, the fee fields when committed; the pane follows the record, so the
// holder's prompt shows a business name typed in the Business tab.
class PaymentSettings : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumReminderDays = 1;
    static constexpr int maximumReminderDays = 60;

    // The record's context must outlive the pane.
    explicit PaymentSettings(Business *business, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *accountHolderField() const { return m_holder; }
    [[nodiscard]] CheckedField *ibanField() const { return m_iban; }
    [[nodiscard]] CheckedField *bicField() const { return m_bic; }
    [[nodiscard]] CheckedField *upiField() const { return m_upi; }
    [[nodiscard]] QSpinBox *reminderDaysStepper() const { return m_days; }
    [[nodiscard]] QComboBox *lateFeeKindPicker() const { return m_kind; }
    [[nodiscard]] FormattedField *amountField() const { return m_amount; }
    [[nodiscard]] FormattedField *percentageField() const { return m_percentage; }
    [[nodiscard]] QComboBox *startLevelPicker() const { return m_startLevel; }
    [[nodiscard]] QLabel *remindersFooter() const { return m_footer; }
    [[nodiscard]] bool showsRow(QWidget *field) const;

    void refresh();

private:
    void recordChanged(const ObjectChanges &changes);

    Business *const m_business;
    RecordBindings *const m_bindings;
    QLineEdit *m_holder = nullptr;
    CheckedField *m_iban = nullptr;
    CheckedField *m_bic = nullptr;
    CheckedField *m_upi = nullptr;
    QFormLayout *m_reminders = nullptr;
    QSpinBox *m_days = nullptr;
    QComboBox *m_kind = nullptr;
    FormattedField *m_amount = nullptr;
    FormattedField *m_percentage = nullptr;
    QComboBox *m_startLevel = nullptr;
    QLabel *m_footer = nullptr;
    // The currency the amount field formats in.
    QString m_amountCurrency;
};
