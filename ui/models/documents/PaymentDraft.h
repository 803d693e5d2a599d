#pragma once

#include "core/model/PaymentMethod.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>

class Document;

// One payment being recorded for a document, as the record-payment sheet edits it. What the
// document owed is taken when the draft is made, so for an open document its unsaved edits
// count. Changes no record: DocumentsModel::confirmPayment() does. Main thread only.
class PaymentDraft final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 amount READ amount WRITE setAmount NOTIFY amountChanged)
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(PaymentMethod method READ method WRITE setMethod NOTIFY methodChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY amountChanged)

public:
    // `date` is the start of the day the money came in.
    PaymentDraft(const Document &document, const QDateTime &date, QObject *parent = nullptr);

    // Tells one draft from the next; the sheet is keyed by it.
    [[nodiscard]] const QUuid &id() const { return m_id; }
    [[nodiscard]] const QUuid &documentID() const { return m_documentID; }
    // "Record Payment for Invoice 2024-007".
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &currencyCode() const { return m_currencyCode; }
    // Owed minus paid when the draft was made, in minor units; negative when overpaid.
    [[nodiscard]] int64_t amountDue() const { return m_amountDue; }

    // Minor units of the document's currency.
    [[nodiscard]] int64_t amount() const { return m_amount; }
    void setAmount(int64_t amount);
    [[nodiscard]] const QDateTime &date() const { return m_date; }
    void setDate(const QDateTime &date);
    [[nodiscard]] PaymentMethod method() const { return m_method; }
    void setMethod(PaymentMethod method);
    [[nodiscard]] const QString &note() const { return m_note; }
    void setNote(const QString &note);

    // Something was received.
    [[nodiscard]] bool isValid() const { return isValidAmount(m_amount); }
    [[nodiscard]] static bool isValidAmount(int64_t amount) { return amount > 0; }

signals:
    void amountChanged();
    void dateChanged();
    void methodChanged();
    void noteChanged();

private:
    const QUuid m_id;
    const QUuid m_documentID;
    const QString m_title;
    const QString m_currencyCode;
    const int64_t m_amountDue;
    int64_t m_amount;
    QDateTime m_date;
    PaymentMethod m_method = PaymentMethod::bankTransfer;
    QString m_note;
};
