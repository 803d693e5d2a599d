#pragma once

#include "core/store/ObjectID.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class Context;
class Record;

// The clean-up of records made twice (once on each of two computers, then mirrored into one
// store): each group of copies keeps one survivor, which absorbs what the others hold.
namespace Deduplicator {

// What a clean-up did.
struct Report
{
    // Entity name to how many duplicates were merged.
    QHash<QString, int64_t> merged;
    // Each removed duplicate to the record kept in its place.
    QHash<ObjectID, ObjectID> replaced;

    // All counts of `merged` together.
    [[nodiscard]] int64_t total() const;

    bool operator==(const Report &other) const
    {
        return merged == other.merged && replaced == other.replaced;
    }
};

// The cloud record name of an object, or nothing while it is not mirrored.
using RecordName = std::function<std::optional<QString>(const ObjectID &)>;

// Orders the copies of one record, the survivor first.
class Ranking
{
public:
    struct Key
    {
        int blankName = 0;
        double time = 0;
        int notMirrored = 0;
        QString recordName;
        QString uuid;
        QString uri;

        // Left to right, the first unequal part decides; text in code-point order.
        bool operator<(const Key &other) const;
    };

    explicit Ranking(RecordName recordName = {});

    [[nodiscard]] Key key(const Record &record) const;
    // Stable; each record's key is computed once.
    [[nodiscard]] QList<Record *> sorted(const QList<Record *> &records) const;

private:
    RecordName m_recordName;
};

// Destinations of the cascading to-many relationships of the current model.
[[nodiscard]] const QSet<QString> &ownedEntities();
// The entities whose records stand on their own, in the order the clean-up takes them.
[[nodiscard]] const QStringList &rootEntities();

// Merges every group of copies in `context` and leaves at most one default tax rate. Changes
// the context but never saves it; a failing fetch finds nothing.
[[nodiscard]] Report run(Context &context, const RecordName &recordName = {});

// Moves onto `survivor` what `loser` (a record of the same entity and context) holds that
// would otherwise go with it. Neither deletes the loser nor saves.
void absorb(Record &loser, Record &survivor);

} // namespace Deduplicator
