#include "core/model/Reminder.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    createdAt,
    date,
    level,
    feeMinorUnits,
    payBy,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Reminder::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

std::optional<QDateTime> Reminder::createdAt() const
{
    return RecordValues::date(attributeValue(at(Attribute::createdAt)));
}

std::optional<QDateTime> Reminder::date() const
{
    return RecordValues::date(attributeValue(at(Attribute::date)));
}

qint16 Reminder::level() const
{
    return qint16(attributeValue(at(Attribute::level)).toInt());
}

qint64 Reminder::feeMinorUnits() const
{
    return qint64(attributeValue(at(Attribute::feeMinorUnits)).toLongLong());
}

std::optional<QDateTime> Reminder::payBy() const
{
    return RecordValues::date(attributeValue(at(Attribute::payBy)));
}

Document *Reminder::document() const
{
    return toOneAs<Document>(u"document");
}

void Reminder::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void Reminder::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(Attribute::createdAt), RecordValues::fromDate(createdAt));
}

void Reminder::setDate(const std::optional<QDateTime> &date)
{
    setAttributeValue(at(Attribute::date), RecordValues::fromDate(date));
}

void Reminder::setLevel(qint16 level)
{
    setAttributeValue(at(Attribute::level), QVariant(int(level)));
}

void Reminder::setFeeMinorUnits(qint64 feeMinorUnits)
{
    setAttributeValue(at(Attribute::feeMinorUnits), QVariant(qlonglong(feeMinorUnits)));
}

void Reminder::setPayBy(const std::optional<QDateTime> &payBy)
{
    setAttributeValue(at(Attribute::payBy), RecordValues::fromDate(payBy));
}

void Reminder::setDocument(Document *document)
{
    setToOne(u"document", document);
}

ReminderLevel Reminder::reminderLevel() const
{
    const std::optional<ReminderLevel> stored = reminderLevelFromRawValue(level());
    return stored.value_or(ReminderLevel::first);
}

void Reminder::setReminderLevel(ReminderLevel level)
{
    setLevel(rawValue(level));
}
