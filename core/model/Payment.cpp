/*
 * Gives typed access to a payment's attributes and to the document it pays for. Attributes go
 * through Record by position and the document link by name. The payment method is stored as text,
 * and paymentMethod() and setPaymentMethod() translate between that text and the enum on top of
 * the plain accessors.
 */
#include "core/model/Payment.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class PaymentAttribute : int {
    // The order gives the indexes, uuid being 0 and note 5, so a new entry belongs where the
    // model's attribute list has it.
    uuid,
    createdAt,
    date,
    amountMinorUnits,
    method,
    note,
};

constexpr int at(PaymentAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Payment::uuid() const
{
    return attributeValue(at(PaymentAttribute::uuid)).toUuid();
}

std::optional<QDateTime> Payment::createdAt() const
{
    return RecordValues::date(attributeValue(at(PaymentAttribute::createdAt)));
}

std::optional<QDateTime> Payment::date() const
{
    // Kept apart from createdAt(): the two are separate attributes, and setting one leaves the
    // other alone.
    return RecordValues::date(attributeValue(at(PaymentAttribute::date)));
}

qint64 Payment::amountMinorUnits() const
{
    return qint64(attributeValue(at(PaymentAttribute::amountMinorUnits)).toLongLong());
}

QString Payment::method() const
{
    return attributeValue(at(PaymentAttribute::method)).toString();
}

QString Payment::note() const
{
    return attributeValue(at(PaymentAttribute::note)).toString();
}

Document *Payment::document() const
{
    return toOneAs<Document>(u"document");
}

void Payment::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(PaymentAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Payment::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(PaymentAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void Payment::setDate(const std::optional<QDateTime> &date)
{
    // No value and an invalid QDateTime are both stored as an invalid QVariant, which date() reads
    // as no value.
    setAttributeValue(at(PaymentAttribute::date), RecordValues::fromDate(date));
}

void Payment::setAmountMinorUnits(qint64 amountMinorUnits)
{
    setAttributeValue(at(PaymentAttribute::amountMinorUnits), QVariant(qlonglong(amountMinorUnits)));
}

void Payment::setMethod(const QString &method)
{
    setAttributeValue(at(PaymentAttribute::method), QVariant(method));
}

void Payment::setNote(const QString &note)
{
    setAttributeValue(at(PaymentAttribute::note), QVariant(note));
}

void Payment::setDocument(Document *document)
{
    setToOne(u"document", document);
}

PaymentMethod Payment::paymentMethod() const
{
    // The fallback affects only the result: a stored "wire" reads as `other` here while method()
    // still returns "wire". Passing the result back to setPaymentMethod() would replace that text
    // with "other".
    return paymentMethodFromRawValue(method()).value_or(PaymentMethod::other);
}

void Payment::setPaymentMethod(PaymentMethod method)
{
    setMethod(rawValue(method));
}
