/*
 * Finds records that stand for the same thing and folds each group into its best-ranked copy. A
 * run first groups by uuid over the root entities, then by a key built from the content for a few
 * entities, and last leaves at most one default tax rate. In each group Ranking picks the
 * survivor, and absorb hands it children, links and values of a loser before that loser is
 * deleted. The key pass fetches anew, so it works on what the uuid pass left. Changes stay unsaved
 * in the context, and the Report gathers counts and replacements.
 */
#include "core/sync/Deduplicator.h"

#include "core/documents/Payments.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Record.h"
#include "core/store/StoreError.h"
#include "core/values/Units.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <utility>

namespace Deduplicator {

namespace {

// The keyed entities, in the order their pass takes them.
const QStringList &keyedEntities()
{
    // Each name here needs its case in derivedKey: without one the key is nothing and the pass
    // merges no record of that entity.
    static const QStringList names {QStringLiteral("Business"), QStringLiteral("NumberSequence"),
        QStringLiteral("TaxRate"), QStringLiteral("CustomUnit"), QStringLiteral("EmailTemplate")};
    return names;
}

QList<Record *> fetchQuietly(Context &context, const FetchRequest &request)
{
    try {
        return context.fetch(request);
    } catch (const StoreError &) {
        return {};
    }
}

bool hasAttribute(const Record &record, QStringView name)
{
    return record.entity().attribute(name) != nullptr;
}

QUuid uuidOf(const Record &record)
{
    return hasAttribute(record, u"uuid") ? record.uuidValue(u"uuid") : QUuid();
}

// A null uuid becomes empty text, which sorts before any other. Upper case without braces gives
// each uuid one spelling to compare.
QString uuidText(const QUuid &uuid)
{
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Surrogate pairs sort above the rest of the basic plane in code-point order, not in UTF-16.
int compareCodePoints(const QString &a, const QString &b)
{
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QChar x = a.at(i);
        const QChar y = b.at(i);
        if (x == y)
            continue;
        if (x.isSurrogate() || y.isSurrogate()) {
            const QList<uint> left = a.mid(i).toUcs4();
            const QList<uint> right = b.mid(i).toUcs4();
            return std::lexicographical_compare(
                       left.cbegin(), left.cend(), right.cbegin(), right.cend())
                ? -1
                : (left == right ? 0 : 1);
        }
        return x.unicode() < y.unicode() ? -1 : 1;
    }
    // Equal as far as the shorter text goes: the shorter one sorts first, so "ab" comes before
    // "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Makes " VAT " and "vat" the same key part. An attribute that is missing or isn't a string counts
// as empty text.
QString normalised(const Record &record, QStringView attribute)
{
    const AttributeDescription *description = record.entity().attribute(attribute);
    if (description == nullptr || description->type != AttributeType::string)
        return {};
    return record.stringValue(attribute).trimmed().toLower();
}

bool isBlankName(const QString &name)
{
    // An empty name is blank too, since all_of holds for an empty range.
    return std::all_of(name.cbegin(), name.cend(),
        [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

double secondsSinceReference(const std::optional<QDateTime> &date)
{
    static const qint64 reference
        = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // A missing date becomes infinity, so an undated copy ranks behind the dated ones.
    if (!date || !date->isValid())
        return std::numeric_limits<double>::infinity();
    return double(date->toMSecsSinceEpoch() - reference) / 1000.0;
}

// The time part of a record's rank; the smaller value wins. It is compared only within a group,
// which holds a single entity, so the entities may measure it differently.
double timeOf(const Record &record)
{
    const QString &entity = record.entity().name;
    if (entity == u"EmailTemplate") {
        const auto modified
            = hasAttribute(record, u"modifiedAt") ? record.dateValue(u"modifiedAt") : std::nullopt;
        // Negated so that the latest change wins: templates modified at 100 and 200 seconds give
        // -100 and -200, and the second sorts first. One never modified goes last.
        return modified ? -secondsSinceReference(modified)
                        : std::numeric_limits<double>::infinity();
    }
    if (hasAttribute(record, u"createdAt"))
        return secondsSinceReference(record.dateValue(u"createdAt"));
    // Without a creation date the position in the list stands in, the lowest first.
    if (hasAttribute(record, u"sortIndex")) {
        const QVariant index = record.value(u"sortIndex");
        return index.isValid() ? double(index.toInt()) : std::numeric_limits<double>::infinity();
    }
    return std::numeric_limits<double>::infinity();
}

// The key pass's group of a record; nothing leaves the record out.
std::optional<QString> derivedKey(const Record &record)
{
    const QString &entity = record.entity().name;
    // All businesses share the empty key and form one group, so a single business remains after
    // the pass.
    if (entity == u"Business")
        return QString();
    if (entity == u"NumberSequence")
        return normalised(record, u"key");
    // The rate is part of the key: "VAT" at 1900 gives "vat|1900" and stays apart from "vat|700".
    if (entity == u"TaxRate")
        return normalised(record, u"name") + u'|'
            + QString::number(record.int32Value(u"basisPoints"));
    if (entity == u"CustomUnit") {
        QString singular = normalised(record, u"singular");
        // Units without a name have nothing in common, so they are left out instead of being
        // merged with each other.
        if (singular.isEmpty())
            return std::nullopt;
        return singular;
    }
    if (entity == u"EmailTemplate")
        return QString::number(record.int16Value(u"kindRaw")) + u'|'
            + normalised(record, u"languageCode");
    return std::nullopt;
}

// Decides which gaps absorbBusiness may fill. Empty text counts as a gap just like a missing
// value, but for the types under default a stored 0 or false is a value and is kept.
bool isEmptyValue(const Record &record, const AttributeDescription &attribute)
{
    switch (attribute.type) {
    case AttributeType::string:
        return record.stringValue(attribute.name).isEmpty();
    case AttributeType::date:
        return !record.dateValue(attribute.name).has_value();
    case AttributeType::uuid:
        return record.uuidValue(attribute.name).isNull();
    case AttributeType::binary:
        return record.binaryValue(attribute.name).isNull();
    default:
        return !record.value(attribute.name).isValid();
    }
}

// Leaves the survivor with the higher lastValue: 9 against a loser's 12 becomes 12, while 12
// against 9 stays. A loser's value that is no number counts as 0, and a survivor without a number
// takes only a positive one.
void absorbNumberSequence(Record &loser, Record &survivor)
{
    const QVariant loserValue = loser.value(u"lastValue");
    bool loserIsNumber = false;
    const qint64 lost = loserValue.toLongLong(&loserIsNumber);
    const qint64 candidate = loserIsNumber ? lost : 0;
    const QVariant kept = survivor.value(u"lastValue");
    bool keptIsNumber = false;
    const qint64 keptValue = kept.toLongLong(&keptIsNumber);
    if (keptIsNumber ? keptValue < candidate : candidate > 0)
        survivor.setInt64Value(u"lastValue", candidate);
}

// Records of `entity` whose `attribute` holds `from` now hold `to`.
void repoint(Context &context, const QString &entity, const QString &attribute,
    const QVariant &from, const QVariant &to)
{
    FetchRequest request;
    request.entityName = entity;
    request.predicate = Predicate::equal(attribute, from);
    // The references are plain values and not relationships, so the store doesn't move them by
    // itself. If the fetch fails they stay as they were.
    for (Record *record : fetchQuietly(context, request))
        record->setValue(attribute, to);
}

void absorbTaxRate(Record &loser, Record &survivor)
{
    // The flag is only ever set here. Several rates may be default afterwards, which is why
    // oneDefaultTaxRate runs at the end.
    if (loser.boolValue(u"isDefault"))
        survivor.setBoolValue(u"isDefault", true);
    const QUuid lost = uuidOf(loser);
    const QUuid kept = uuidOf(survivor);
    if (lost.isNull() || kept.isNull() || loser.managedObjectContext() == nullptr)
        return;
    repoint(*loser.managedObjectContext(), QStringLiteral("CatalogItem"),
        QStringLiteral("taxRateID"), QVariant::fromValue(lost), QVariant::fromValue(kept));
}

// Items and lines name a custom unit by its uuid; left alone they would name a deleted unit.
void absorbCustomUnit(Record &loser, Record &survivor)
{
    const QUuid lost = uuidOf(loser);
    const QUuid kept = uuidOf(survivor);
    // In the uuid pass the copies share one uuid, so the references already name the survivor and
    // nothing needs fetching.
    if (lost.isNull() || kept.isNull() || lost == kept || loser.managedObjectContext() == nullptr)
        return;
    for (const QString &entity : {QStringLiteral("CatalogItem"), QStringLiteral("LineItem")}) {
        repoint(*loser.managedObjectContext(), entity, QStringLiteral("unit"),
            Units::customUnitID(lost), Units::customUnitID(kept));
    }
}

void absorbBusiness(Record &loser, Record &survivor)
{
    // Fills the survivor's gaps and never overwrites what it holds. With several losers the
    // best-ranked one that has a value fills the gap, and later ones find it taken. The uuid and
    // creation date are skipped, so the survivor keeps its own identity and age.
    for (const AttributeDescription &attribute : loser.entity().attributes) {
        if (attribute.name == u"uuid" || attribute.name == u"createdAt")
            continue;
        if (isEmptyValue(survivor, attribute) && !isEmptyValue(loser, attribute))
            survivor.setValue(attribute.name, loser.value(attribute.name));
    }
}

// Records sharing a key, in the given order within a group; only groups of two or more.
template<class Key, class KeyOf>
QList<QList<Record *>> groupsOfSeveral(const QList<Record *> &records, KeyOf keyOf)
{
    // Maps a key to its group's index in `groups`. An index stays right when the list grows, where
    // a pointer into it might not.
    QHash<Key, qsizetype> position;
    QList<QList<Record *>> groups;
    for (Record *record : records) {
        const std::optional<Key> key = keyOf(*record);
        if (!key)
            continue;
        const auto found = position.constFind(*key);
        if (found == position.cend()) {
            position.insert(*key, groups.size());
            groups.append({record});
        } else {
            groups[*found].append(record);
        }
    }
    // Single records go only at the end: removing a group earlier would shift the indexes held in
    // `position`.
    groups.removeIf([](const QList<Record *> &group) { return group.size() < 2; });
    return groups;
}

// Same-uuid groups of one entity: the database names the duplicated identifiers, so an
// entity without duplicates loads no records.
QList<QList<Record *>> sameUUID(Context &context, const QString &entity)
{
    FetchRequest request;
    request.entityName = entity;
    request.predicate = Predicate::isNotNull(QStringLiteral("uuid"));
    QVariantList identifiers;
    try {
        for (const GroupCount &group : context.groupedCount(request, QStringLiteral("uuid"), 1)) {
            if (group.value.canConvert<QUuid>() && !group.value.value<QUuid>().isNull())
                identifiers.append(group.value);
        }
    } catch (const StoreError &) {
        // Without the counts there is nothing to go by, so the entity is passed over and the run
        // goes on.
        return {};
    }
    if (identifiers.isEmpty())
        return {};
    // The same request is used again, now narrowed from all records with a uuid to those with a
    // duplicated one.
    request.predicate = Predicate::in(QStringLiteral("uuid"), identifiers);
    return groupsOfSeveral<QUuid>(fetchQuietly(context, request),
        [](const Record &record) { return std::optional<QUuid>(uuidOf(record)); });
}

// Folds one group into its best-ranked live record and notes each loser in the report. The records
// must share an entity, as absorb reads the loser's relationships and attributes by name on both
// sides.
void merge(
    const QList<Record *> &group, const QString &entity, const Ranking &ranking, Report &report)
{
    // The groups were formed before any of them was merged, so a record may be gone by its turn. A
    // deleted one must neither survive nor be absorbed, and with fewer than two left there is
    // nothing to merge.
    QList<Record *> live;
    for (Record *record : group) {
        if (!record->isDeleted() && record->managedObjectContext() != nullptr)
            live.append(record);
    }
    if (live.size() < 2)
        return;
    const QList<Record *> ordered = ranking.sorted(live);
    Record *survivor = ordered.first();
    for (qsizetype i = 1; i < ordered.size(); ++i) {
        Record *loser = ordered.at(i);
        // Has to come before the deletion: children still attached to the loser could be deleted
        // along with it.
        absorb(*loser, *survivor);
        const ObjectID lostID = loser->objectID();
        survivor->managedObjectContext()->deleteObject(loser);
        report.merged[entity] += 1;
        // A survivor of the uuid pass can lose in the key pass, which adds an entry of its own: A
        // to B, then B to C. Earlier entries aren't rewritten, so finding the final record means
        // following the chain.
        report.replaced.insert(lostID, survivor->objectID());
    }
    // A document may have gained children from the losers, so its figures are refreshed once,
    // after the last of them.
    if (auto *document = dynamic_cast<Document *>(survivor))
        Payments::refreshFigures(*document);
}

// Keeps the default flag on the rate with the lowest sortIndex and clears it on the others; the
// uuid text settles a tie. With no default or one, nothing changes, and none is chosen.
void oneDefaultTaxRate(Context &context)
{
    FetchRequest request;
    request.entityName = QStringLiteral("TaxRate");
    request.predicate = Predicate::equal(QStringLiteral("isDefault"), true);
    QList<Record *> defaults = fetchQuietly(context, request);
    defaults.removeIf([](const Record *record) { return record->isDeleted(); });
    if (defaults.size() < 2)
        return;
    std::stable_sort(defaults.begin(), defaults.end(), [](const Record *a, const Record *b) {
        const qint32 left = a->int32Value(u"sortIndex");
        const qint32 right = b->int32Value(u"sortIndex");
        if (left != right)
            return left < right;
        return compareCodePoints(uuidText(uuidOf(*a)), uuidText(uuidOf(*b))) < 0;
    });
    for (qsizetype i = 1; i < defaults.size(); ++i)
        defaults.at(i)->setBoolValue(u"isDefault", false);
}

} // namespace

int64_t Report::total() const
{
    int64_t sum = 0;
    for (const int64_t count : merged)
        sum += count;
    return sum;
}

bool Ranking::Key::operator<(const Key &other) const
{
    // A business with a name (0) beats a blank one (1), however old the blank one is.
    if (blankName != other.blankName)
        return blankName < other.blankName;
    // Two infinite times are equal, so copies without a date go on to the next part.
    if (time != other.time)
        return time < other.time;
    // The mirrored copy (0) is preferred to one that isn't mirrored (1).
    if (notMirrored != other.notMirrored)
        return notMirrored < other.notMirrored;
    for (const auto &[mine, theirs] : {std::pair(&recordName, &other.recordName),
             std::pair(&uuid, &other.uuid), std::pair(&uri, &other.uri)}) {
        if (const int order = compareCodePoints(*mine, *theirs); order != 0)
            return order < 0;
    }
    return false;
}

Ranking::Ranking(RecordName recordName)
    : m_recordName(std::move(recordName))
{ }

Ranking::Key Ranking::key(const Record &record) const
{
    Key key;
    if (record.entity().name == u"Business")
        key.blankName = isBlankName(record.stringValue(u"name")) ? 1 : 0;
    key.time = timeOf(record);
    // Without a callback no copy counts as mirrored. This part and the record name then tie, and
    // the uuid and uri decide.
    const std::optional<QString> name
        = m_recordName ? m_recordName(record.objectID()) : std::nullopt;
    key.notMirrored = name ? 0 : 1;
    key.recordName = name.value_or(QString());
    key.uuid = uuidText(uuidOf(record));
    // In the uuid pass the uuids are equal, so this is what settles a full tie there.
    key.uri = record.objectID().uriRepresentation();
    return key;
}

QList<Record *> Ranking::sorted(const QList<Record *> &records) const
{
    QList<std::pair<Key, Record *>> keyed;
    keyed.reserve(records.size());
    for (Record *record : records)
        keyed.append({key(*record), record});
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Record *> result;
    result.reserve(keyed.size());
    for (const auto &entry : keyed)
        result.append(entry.second);
    return result;
}

// These entities get no pass of their own. Their records are compared by absorb, as members of the
// owners being merged. The set is built once from the model and kept.
const QSet<QString> &ownedEntities()
{
    static const QSet<QString> owned = [] {
        QSet<QString> names;
        for (const EntityDescription &entity : DataModel::model().entities()) {
            for (const RelationshipDescription &relationship : entity.relationships) {
                if (relationship.toMany && relationship.deleteRule == DeleteRule::cascade)
                    names.insert(relationship.destination);
            }
        }
        return names;
    }();
    return owned;
}

const QStringList &rootEntities()
{
    static const QStringList roots = [] {
        const ObjectModel &model = DataModel::model();
        const QSet<QString> &owned = ownedEntities();
        // A name in the preferred list that the model lacks, or that another entity owns, drops
        // out silently.
        const auto isRoot = [&](const QString &name) {
            return model.entity(name) != nullptr && !owned.contains(name);
        };
        static const QStringList preferred {QStringLiteral("Business"),
            QStringLiteral("NumberSequence"), QStringLiteral("TaxRate"),
            QStringLiteral("CustomUnit"), QStringLiteral("EmailTemplate"),
            QStringLiteral("TextPreset"), QStringLiteral("Project"), QStringLiteral("SavedView"),
            QStringLiteral("Client"), QStringLiteral("CatalogItem"), QStringLiteral("Document"),
            QStringLiteral("TimeEntry")};
        QStringList names;
        for (const QString &name : preferred) {
            if (isRoot(name))
                names.append(name);
        }
        // An entity missing from the preferred list still gets its uuid pass, after the listed
        // ones. Sorting the names keeps that order independent of the model's.
        QStringList others;
        for (const EntityDescription &entity : model.entities()) {
            if (isRoot(entity.name) && !preferred.contains(entity.name))
                others.append(entity.name);
        }
        std::sort(others.begin(), others.end(),
            [](const QString &a, const QString &b) { return compareCodePoints(a, b) < 0; });
        return names + others;
    }();
    return roots;
}

Report run(Context &context, const RecordName &recordName)
{
    Report report;
    const Ranking ranking(recordName);
    for (const QString &entity : rootEntities()) {
        for (const QList<Record *> &group : sameUUID(context, entity))
            merge(group, entity, ranking, report);
    }
    // No predicate here: every record of these entities is loaded, since the key is worked out
    // from its content.
    for (const QString &entity : keyedEntities()) {
        FetchRequest request;
        request.entityName = entity;
        for (const QList<Record *> &group :
            groupsOfSeveral<QString>(fetchQuietly(context, request), derivedKey))
            merge(group, entity, ranking, report);
    }
    // Must follow both passes, because merging tax rates can carry the default flag on to a
    // survivor.
    oneDefaultTaxRate(context);
    return report;
}

void absorb(Record &loser, Record &survivor)
{
    // Children of the loser that the survivor already has, by object id, each with the survivor's
    // counterpart. They stay with the loser, and links to them are redirected below.
    QHash<ObjectID, Record *> twins;
    QList<Record *> moved;
    for (const RelationshipDescription &relationship : loser.entity().relationships) {
        if (!relationship.toMany) {
            // The survivor's own link wins; the loser's is used only where the survivor has none.
            if (survivor.toOneID(relationship.name).isNull()
                && !loser.toOneID(relationship.name).isNull())
                survivor.setToOne(relationship.name, loser.toOne(relationship.name));
            continue;
        }
        QHash<QUuid, Record *> kept;
        for (Record *member : survivor.toMany(relationship.name)) {
            // A member without a uuid can't be matched, so it is left out here and, on the loser's
            // side, always moved.
            if (const QUuid uuid = uuidOf(*member); !uuid.isNull())
                kept.insert(uuid, member);
        }
        QList<std::pair<QString, Record *>> lost;
        for (Record *member : loser.toMany(relationship.name))
            lost.append({member->objectID().uriRepresentation(), member});
        // Sorted so that members are added in a fixed order, whatever order the relationship
        // yields them in.
        std::sort(lost.begin(), lost.end(),
            [](const auto &a, const auto &b) { return compareCodePoints(a.first, b.first) < 0; });
        for (const auto &[uri, member] : lost) {
            const QUuid uuid = uuidOf(*member);
            if (Record *twin = uuid.isNull() ? nullptr : kept.value(uuid)) {
                twins.insert(member->objectID(), twin);
            } else {
                survivor.addToMany(relationship.name, member);
                moved.append(member);
            }
        }
    }
    // A moved child may link to a sibling that stayed with the loser. Say the loser holds A and B,
    // the survivor holds C with A's uuid, and B links to A: B moves and must then link to C. This
    // waits until all relationships are done, as A may be matched in a later one than the one that
    // moved B.
    for (Record *record : std::as_const(moved)) {
        for (const RelationshipDescription &relationship : record->entity().relationships) {
            if (relationship.toMany)
                continue;
            if (Record *twin = twins.value(record->toOneID(relationship.name)))
                record->setToOne(relationship.name, twin);
        }
    }
    // What relationships don't cover: plain values, and references held as values, which need a
    // rule for each entity.
    const QString &entity = loser.entity().name;
    if (entity == u"NumberSequence")
        absorbNumberSequence(loser, survivor);
    else if (entity == u"TaxRate")
        absorbTaxRate(loser, survivor);
    else if (entity == u"CustomUnit")
        absorbCustomUnit(loser, survivor);
    else if (entity == u"Business")
        absorbBusiness(loser, survivor);
}

} // namespace Deduplicator
