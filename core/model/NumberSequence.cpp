/*
 * Gives typed access to a numbering counter, which pairs a text key with the last value recorded
 * for it. Nothing here advances the counter: a caller reads lastValue(), works out the next number
 * and stores it with setLastValue().
 */
#include "core/model/NumberSequence.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class NumberSequenceAttribute : int {
    // Indexes run from 0 for uuid to 2 for lastValue and must follow the model's attribute order.
    uuid,
    key,
    lastValue,
};

constexpr int at(NumberSequenceAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid NumberSequence::uuid() const
{
    return attributeValue(at(NumberSequenceAttribute::uuid)).toUuid();
}

QString NumberSequence::key() const
{
    return attributeValue(at(NumberSequenceAttribute::key)).toString();
}

qint64 NumberSequence::lastValue() const
{
    // A missing value converts to 0, so it reads the same as a counter stored as 0.
    return qint64(attributeValue(at(NumberSequenceAttribute::lastValue)).toLongLong());
}

void NumberSequence::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(NumberSequenceAttribute::uuid), RecordValues::fromUuid(uuid));
}

void NumberSequence::setKey(const QString &key)
{
    setAttributeValue(at(NumberSequenceAttribute::key), QVariant(key));
}

void NumberSequence::setLastValue(qint64 lastValue)
{
    setAttributeValue(at(NumberSequenceAttribute::lastValue), QVariant(qlonglong(lastValue)));
}
