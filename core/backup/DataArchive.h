#pragma once

#include "core/store/ObjectModel.h"
#include "core/values/JSON.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class Context;
class Record;

// The portable archive of all data: one JSON document with every record of every
// entity of the current model, its attribute values and its to-one links by uuid.
// Keeps no state; touches no file.
namespace DataArchive {

inline constexpr QStringView format = u"Quillmoor Export";
inline constexpr int version = 1;

// "2025-03-14T08:26:53.120Z": UTC with milliseconds.
[[nodiscard]] QString dateText(const QDateTime &moment);

// One attribute value as the archive writes it; null for no value (the member is
// then left out).
[[nodiscard]] JSON encodedValue(const QVariant &value, AttributeType type);

// One record: its attributes with values and its to-one links as the targets' uuids,
// by the entity's description.
[[nodiscard]] JSON::Object encodedRecord(const Record &record);

// The archive of everything `context` holds, pending changes included, pretty with
// sorted keys. Records of entities with `createdAt` come oldest first. Changes
// nothing; throws StoreError when a fetch fails.
[[nodiscard]] QByteArray exportArchive(
    Context &context, const QString &appVersion, const QDateTime &now);

} // namespace DataArchive
