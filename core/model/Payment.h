#pragma once

#include "core/model/PaymentMethod.h"
#include "core/store/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class Document;

// A payment received for a document; `method` holds a payment method's text raw value.
class Payment : public Record
{
public:
    static constexpr auto entityName = "Payment";
    static constexpr auto className = "QMPayment";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] std::optional<QDateTime> date() const;
    [[nodiscard]] qint64 amountMinorUnits() const;
    [[nodiscard]] QString method() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] Document *document() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setDate(const std::optional<QDateTime> &date);
    void setAmountMinorUnits(qint64 amountMinorUnits);
    void setMethod(const QString &method);
    void setNote(const QString &note);
    void setDocument(Document *document);

    // A text that is none of the raw values reads as `other`.
    [[nodiscard]] PaymentMethod paymentMethod() const;
    void setPaymentMethod(PaymentMethod method);
};
