/*
 * Maps a reminder's typed properties onto the generic attribute storage of its Record base. Scalar
 * getters and setters go through a position from the enum below, dates also pass through
 * RecordValues, and the document is a relationship addressed by name. The level has two views: the
 * raw number, and an enum layered on top of it that reads and writes through the raw accessors, so
 * both share one stored attribute.
 */
#include "core/model/Reminder.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class ReminderAttribute : int {
    // Enumerators count from 0, so uuid is 0 and payBy is 5; inserting or moving one makes the
    // accessors read and write a different attribute.
    uuid,
    createdAt,
    date,
    level,
    feeMinorUnits,
    payBy,
};

constexpr int at(ReminderAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Reminder::uuid() const
{
    return attributeValue(at(ReminderAttribute::uuid)).toUuid();
}

std::optional<QDateTime> Reminder::createdAt() const
{
    return RecordValues::date(attributeValue(at(ReminderAttribute::createdAt)));
}

std::optional<QDateTime> Reminder::date() const
{
    return RecordValues::date(attributeValue(at(ReminderAttribute::date)));
}

qint16 Reminder::level() const
{
    return qint16(attributeValue(at(ReminderAttribute::level)).toInt());
}

qint64 Reminder::feeMinorUnits() const
{
    // Read as 64 bits, because toInt() cannot hold a fee above 2147483647 minor units.
    return qint64(attributeValue(at(ReminderAttribute::feeMinorUnits)).toLongLong());
}

std::optional<QDateTime> Reminder::payBy() const
{
    return RecordValues::date(attributeValue(at(ReminderAttribute::payBy)));
}

Document *Reminder::document() const
{
    return toOneAs<Document>(u"document");
}

void Reminder::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(ReminderAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Reminder::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(ReminderAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void Reminder::setDate(const std::optional<QDateTime> &date)
{
    setAttributeValue(at(ReminderAttribute::date), RecordValues::fromDate(date));
}

void Reminder::setLevel(qint16 level)
{
    setAttributeValue(at(ReminderAttribute::level), QVariant(int(level)));
}

void Reminder::setFeeMinorUnits(qint64 feeMinorUnits)
{
    setAttributeValue(at(ReminderAttribute::feeMinorUnits), QVariant(qlonglong(feeMinorUnits)));
}

void Reminder::setPayBy(const std::optional<QDateTime> &payBy)
{
    setAttributeValue(at(ReminderAttribute::payBy), RecordValues::fromDate(payBy));
}

void Reminder::setDocument(Document *document)
{
    setToOne(u"document", document);
}

ReminderLevel Reminder::reminderLevel() const
{
    // An attribute without a value reads as 0 through level(); 0 matches no level, so the lookup
    // yields nothing and the fallback applies, as it does for a stored 7.
    const std::optional<ReminderLevel> stored = reminderLevelFromRawValue(level());
    return stored.value_or(ReminderLevel::first);
}

void Reminder::setReminderLevel(ReminderLevel level)
{
    setLevel(rawValue(level));
}
