#pragma once

#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QString>

#include <cstdint>

class DocumentsModel;
class FormattedField;
class PaymentDraft;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet in which the user enters money received for an invoice: amount, day, method and a
// note, with a sentence on what the amount does to the invoice. Every control writes into the
// model's payment draft; "Record Payment" hands it back to the model, which records and saves.
// The window's presenter shows it while the model holds the draft and closes it when the draft
// goes. Main thread only.
class RecordPaymentSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 440;

    // The sentence under the form, and whether it warns of more than is due.
    struct HintText
    {
        QString text;
        bool exceedsDue = false;

        bool operator==(const HintText &) const = default;
    };

    // `draft` is the model's current draft; both must outlive the sheet or go first, which it
    // survives.
    RecordPaymentSheet(PaymentDraft *draft, DocumentsModel *model, QWidget *parent = nullptr);

    // What `amount` does to a document that owes `amountDue` (negative when overpaid), money
    // written in `locale`.
    [[nodiscard]] static HintText hint(int64_t amount, int64_t amountDue,
        const QString &currencyCode, const QLocale &locale = QLocale());

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] FormattedField *amountField() const { return m_amount; }
    [[nodiscard]] QDateEdit *dateField() const { return m_date; }
    [[nodiscard]] QComboBox *methodPicker() const { return m_method; }
    [[nodiscard]] QLineEdit *noteField() const { return m_note; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *recordButton() const { return m_confirm; }

    // Drops the draft: nothing is recorded.
    void cancel();
    // Records the payment when the amount is valid; the sheet stays when that fails.
    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showDraft();
    // The hint for `amount`, also while it is still being typed.
    void showHint(int64_t amount);

    const QPointer<PaymentDraft> m_draft;
    const QPointer<DocumentsModel> m_model;
    QLabel *const m_title;
    FormattedField *const m_amount;
    QDateEdit *const m_date;
    QComboBox *const m_method;
    QLineEdit *const m_note;
    QLabel *const m_hint;
    QPushButton *const m_cancel;
    QPushButton *const m_confirm;
};
