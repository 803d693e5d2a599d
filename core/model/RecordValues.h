#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QUuid>
#include <QVariant>

#include <optional>

// Conversions between the typed accessors of the record classes and the store's
// attribute values, where an absent date, UUID or binary value is an invalid
// QVariant.
namespace RecordValues {

inline std::optional<QDateTime> date(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDateTime();
}

inline QVariant fromDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return {};
    return QVariant(*date);
}

inline QVariant fromUuid(const QUuid &uuid)
{
    if (uuid.isNull())
        return {};
    return QVariant(uuid);
}

inline QVariant fromBinary(const QByteArray &data)
{
    if (data.isNull())
        return {};
    return QVariant(data);
}

} // namespace RecordValues
