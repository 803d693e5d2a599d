/*
 * Holds one editing level over the store: records by ID, the changes made to them, and the saving
 * of those changes to the parent context or, at the root, to the SQLite file. Fetches go down the
 * parent chain to the file and lay each level's pending records over the result. Edits pass
 * through willChange, which snapshots the old values and collects notes that one queued call turns
 * into a change notice. setPending keeps the pending sets, the counts per entity and the index of
 * pending links in step. Saving compares with the snapshots, then finishSave clears them.
 */
#include "core/store/Context.h"

#include "core/store/Database.h"
#include "core/store/Query.h"
#include "core/store/RowReader.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/store/UndoManager.h"
#include "core/store/ValueCoding.h"

#include <QDateTime>
#include <QMetaObject>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

using State = quint8;
// These stand for Record::State in numbers: setPending casts between the two, so the values have
// to agree.
constexpr State clean = 0;
constexpr State inserted = 1;
constexpr State updated = 2;
// From this many new rows of an entity on, a save may build the table's indexes anew.
constexpr qsizetype bulkInsertRows = 1000;

// Permanent IDs by primary key, then temporary ones in the order they were made.
bool idBefore(const ObjectID &a, const ObjectID &b)
{
    // A permanent ID comes before a temporary one. Among temporary keys the larger is the older,
    // so -1 sorts before -2, while permanent 4 sorts before 9. Saving, toManyOf and the merge in
    // readRows rely on this one order.
    const bool ta = a.isTemporaryID();
    const bool tb = b.isTemporaryID();
    if (ta != tb)
        return tb;
    if (ta)
        return a.rawKey() > b.rawKey();
    return a.rawKey() < b.rawKey();
}

Query queryFor(const EntityDescription &entity, const Store &store)
{
    // The query keeps a reference to the store through this lambda and must not outlive it. The
    // lambda lets a link held under a temporary ID be resolved to the permanent one.
    return Query(
        entity, store.model(), [&store](const ObjectID &id) { return store.canonical(id); });
}

// Drops the indexes of `table` and gives the statements that make them again.
QStringList dropIndexes(Database &db, const QString &table)
{
    QStringList names;
    QStringList statements;
    {
        // Indexes without SQL text are those SQLite makes itself for primary keys and unique
        // constraints; they can't be dropped, so they are left out. The names are collected first
        // and the statement ends with this block, because an index can't be dropped while a
        // statement is still reading.
        Statement statement = db.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master "
                                                        "WHERE type = 'index' AND tbl_name = ? "
                                                        "AND sql IS NOT NULL"));
        statement.bindText(1, table);
        while (statement.step()) {
            names.append(statement.text(0));
            statements.append(statement.text(1));
        }
    }
    for (const QString &name : std::as_const(names))
        db.execute("DROP INDEX " + ValueCoding::quoteIdentifier(name));
    return statements;
}

// The statement that reads `columns` of the rows matching `request`, in its order. The
// columns' expressions are made first: they may join other tables.
Statement selectMatching(Database &db, Query &query, const FetchRequest &request,
    const QStringList &columns, int limit)
{
    const QString where = query.condition(request.predicate);
    const QString order = query.orderBy(request.sortDescriptors);
    QString sql = "SELECT " + columns.join(", ") + " FROM " + query.fromClause() + " WHERE " + where
        + " ORDER BY " + order;
    if (limit > 0)
        sql += " LIMIT " + QString::number(limit);
    Statement statement = db.prepare(sql);
    query.bind(statement);
    return statement;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal, but a null differs from a valid value that is 0 or empty, so going from
    // null to 0 counts as a change.
    return a.isValid() == b.isValid() && a == b;
}

// A row of readRows straight from the statement: column 0 is the primary key.
class StatementRowReader final : public RowReader
{
public:
    // Keeps references to the statement and the list. It shows whichever row the statement stands
    // on, so one reader serves a whole result, and both must outlive it.
    StatementRowReader(const Statement &statement,
        const QList<const EntityDescription *> &destinations, quint32 storeNumber)
        : m_statement(statement)
        , m_destinations(destinations)
        , m_storeNumber(storeNumber)
    { }

    bool isNull(int column) const override { return m_statement.isNull(column + 1); }
    qint64 integer(int column) const override { return m_statement.int64(column + 1); }
    QString text(int column) const override { return m_statement.text(column + 1); }
    void assignText(int column, QString &text) const override
    {
        // The stored bytes are compared before anything is decoded, so a caller that passes the
        // text it already holds keeps it, without a new allocation, when nothing changed.
        const QByteArrayView bytes = m_statement.textView(column + 1);
        if (bytes.isEmpty()) {
            if (!text.isEmpty() || text.isNull())
                text = ValueCoding::emptyText();
        } else if (!QAnyStringView::equal(text, QUtf8StringView(bytes))) {
            text = QString::fromUtf8(bytes);
        }
    }
    QUuid uuid(int column) const override
    {
        const QByteArrayView bytes = m_statement.blobView(column + 1);
        return bytes.size() == 16 ? QUuid::fromRfc4122(bytes) : QUuid();
    }
    std::optional<QDateTime> date(int column) const override
    {
        if (isNull(column))
            return std::nullopt;
        // Dates are stored as seconds in a real number, so 1.5 is 1500 ms. Without rounding, a
        // product just below a whole millisecond would be cut to the one before.
        return QDateTime::fromMSecsSinceEpoch(
            std::llround(m_statement.real(column + 1) * 1000.0), Qt::UTC);
    }
    ObjectID object(int column) const override
    {
        const EntityDescription *destination = m_destinations.at(column);
        if (!destination || isNull(column))
            return {};
        return ObjectID::make(m_storeNumber, destination, m_statement.int64(column + 1));
    }

private:
    const Statement &m_statement;
    const QList<const EntityDescription *> &m_destinations;
    const quint32 m_storeNumber;
};

// A row of readRows from a record with pending changes, decoded as fetchRows decodes.
class RecordRowReader final : public RowReader
{
public:
    explicit RecordRowReader(QVariantList values)
        : m_values(std::move(values))
    { }

    bool isNull(int column) const override { return !m_values.at(column).isValid(); }
    qint64 integer(int column) const override { return m_values.at(column).toLongLong(); }
    QString text(int column) const override
    {
        return isNull(column) ? ValueCoding::emptyText() : m_values.at(column).toString();
    }
    void assignText(int column, QString &text) const override
    {
        QString value = this->text(column);
        if (value != text || text.isNull())
            text = std::move(value);
    }
    QUuid uuid(int column) const override { return m_values.at(column).toUuid(); }
    std::optional<QDateTime> date(int column) const override
    {
        if (isNull(column))
            return std::nullopt;
        return m_values.at(column).toDateTime();
    }
    ObjectID object(int column) const override { return m_values.at(column).value<ObjectID>(); }

private:
    const QVariantList m_values;
};

// A stored row with some columns taken from records instead: those read through a link to a
// record with pending changes.
class OverlaidRowReader final : public RowReader
{
public:
    OverlaidRowReader(const RowReader &stored, const RowReader &record, const QList<bool> &taken)
        : m_stored(stored)
        , m_record(record)
        , m_taken(taken)
    { }

    bool isNull(int column) const override { return from(column).isNull(column); }
    qint64 integer(int column) const override { return from(column).integer(column); }
    QString text(int column) const override { return from(column).text(column); }
    void assignText(int column, QString &text) const override
    {
        from(column).assignText(column, text);
    }
    QUuid uuid(int column) const override { return from(column).uuid(column); }
    std::optional<QDateTime> date(int column) const override { return from(column).date(column); }
    ObjectID object(int column) const override { return from(column).object(column); }

private:
    // Each column is answered by one of the two readers. m_taken refers to the caller's list,
    // which is filled anew for later rows, so this reader holds for one row.
    const RowReader &from(int column) const { return m_taken.at(column) ? m_record : m_stored; }

    const RowReader &m_stored;
    const RowReader &m_record;
    const QList<bool> &m_taken;
};

} // namespace

// ---------------------------------------------------------------- construction

Context::Context(Store *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_parent(nullptr)
{
    m_store->registerRoot(this);
}

Context::Context(Context *parent)
    : QObject(nullptr)
    , m_store(parent->m_store)
    , m_parent(parent)
{
    // The child is no QObject child of its parent, so the parent doesn't delete it. This list is
    // how merges and the search for pending links reach it.
    m_parent->m_children.append(this);
}

Context::~Context()
{
    Q_ASSERT_X(m_children.isEmpty(), "Context", "child contexts must go before their parent");
    if (m_parent)
        m_parent->m_children.removeAll(this);
    else if (m_store)
        m_store->unregisterRoot(this);
    // The records themselves go with m_owned after this body; by then none of them points to this
    // context.
    for (const auto &record : m_owned)
        record->m_context = nullptr;
}

const ObjectModel &Context::model() const
{
    return m_store->model();
}

const EntityDescription &Context::requireEntity(QAnyStringView name) const
{
    const QString text = name.toString();
    const EntityDescription *entity = model().entity(text);
    if (!entity)
        throw StoreError(QStringLiteral("The store has no entity named “%1”.").arg(text));
    return *entity;
}

ObjectID Context::canonical(const ObjectID &id) const
{
    return m_store->canonical(id);
}

QList<Context *> Context::descendants() const
{
    QList<Context *> all;
    for (Context *child : m_children) {
        all.append(child);
        all.append(child->descendants());
    }
    return all;
}

// ---------------------------------------------------------------- identity map

Record *Context::createRecord(const EntityDescription &entity, const ObjectID &id)
{
    std::unique_ptr<Record> record
        = entity.makeRecord ? entity.makeRecord() : std::make_unique<Record>();
    record->m_entity = &entity;
    record->m_context = this;
    record->m_id = id;
    Record *raw = record.get();
    // m_owned keeps the record for as long as the context lives, even after it leaves m_objects.
    // Undo steps and change notes hold plain pointers to records and depend on that.
    m_owned.push_back(std::move(record));
    m_objects.insert(id, raw);
    return raw;
}

Record *Context::materialize(const ObjectID &id, Record::Data *row)
{
    Record *record = m_objects.value(id);
    if (!record)
        record = createRecord(*id.entity(), id);
    // A record already loaded keeps its values, so a fetch can't overwrite pending edits with the
    // stored row. Without a row, a new record stays a fault for the caller to fill.
    if (!record->m_loaded && row)
        load(record, std::move(*row));
    return record;
}

void Context::load(Record *record, Record::Data data)
{
    record->m_data = std::move(data);
    record->m_loaded = true;
}

// Loads a record's values from the level below on first use. If nothing is found there, the record
// is detached, so callers look at m_context afterwards, as existingObject and fetch do.
void Context::fulfillFault(Record *record)
{
    if (record->m_loaded)
        return;
    Record::Data data;
    if (sourceData(record->m_id, data)) {
        load(record, std::move(data));
        return;
    }
    // The object is gone: give the record its defaults and let it leave.
    const EntityDescription &entity = *record->m_entity;
    // The lists are empty in a record that isn't loaded, so the appended defaults land at their
    // attributes' indexes, and code still holding the record finds valid slots.
    for (const AttributeDescription &attribute : entity.attributes)
        record->m_data.values.append(ValueCoding::defaultValue(attribute));
    record->m_data.toOne.resize(entity.relationships.size());
    record->m_loaded = true;
    detach(record);
}

// Reads the values as the level below has them: a child copies from its parent, which may load the
// object from its own parent first, and the root selects the row. False means that the object is
// deleted there, has no row or isn't saved yet.
bool Context::sourceData(const ObjectID &id, Record::Data &data)
{
    if (m_parent) {
        Record *source = m_parent->existingObject(id);
        if (!source || source->m_deleted)
            return false;
        data = source->m_data;
        return true;
    }
    if (id.isTemporaryID())
        return false;
    const EntityDescription &entity = *id.entity();
    Statement statement = m_store->database().prepare("SELECT " + rowColumns(entity) + " FROM "
        + ValueCoding::quoteIdentifier(entity.name) + " t WHERE t.pk = ?");
    statement.bind(1, QVariant(qlonglong(id.primaryKey())));
    if (!statement.step())
        return false;
    data = readRow(statement, 0, entity);
    return true;
}

// readRow reads in this column order, and saveToStore writes in the same order of storedColumns,
// so the three have to change together. The alias t is the one the callers' queries give the
// table.
QString Context::rowColumns(const EntityDescription &entity) const
{
    QStringList columns = ObjectModel::storedColumns(entity);
    columns.removeFirst(); // pk: callers that need it select it themselves
    for (QString &column : columns)
        column = "t." + ValueCoding::quoteIdentifier(column);
    return columns.join(", ");
}

// Reads one row from `column` on: the attributes, then one column per to-one link. toOne still
// gets a slot for each relationship, so that it is indexed like the entity's list. With two
// attributes and the relationships to-one, to-many, to-one, starting at 0, the links are read from
// columns 2 and 3 into slots 0 and 2, and slot 1 stays null.
Record::Data Context::readRow(
    const Statement &statement, int column, const EntityDescription &entity) const
{
    Record::Data data;
    data.values.reserve(entity.attributes.size());
    for (const AttributeDescription &attribute : entity.attributes)
        data.values.append(ValueCoding::readColumn(statement, column++, attribute));
    data.toOne.resize(entity.relationships.size());
    const QList<const EntityDescription *> &destinations = m_store->destinations(entity);
    for (int i = 0; i < entity.relationships.size(); ++i) {
        // A to-many side has no column, so the count must not advance here.
        if (entity.relationships[i].toMany)
            continue;
        if (!statement.isNull(column) && destinations[i])
            data.toOne[i] = m_store->permanentID(*destinations[i], statement.int64(column));
        ++column;
    }
    return data;
}

// Takes a record whose object is gone out of this context. setPending comes first: it finds the
// set to remove the record from through m_context, and unindexes the links while the record still
// counts as indexed.
void Context::detach(Record *record)
{
    if (record->m_context != this)
        return;
    setPending(record, clean, false);
    m_objects.remove(record->m_id);
    record->m_committed.reset();
    record->m_context = nullptr;
    record->m_deleted = true;
}

// Gives the record for an ID, loading it if needed, or null when the ID is null, belongs to
// another store or finds no object. A record deleted here but not saved yet is still returned, so
// callers that mind look at m_deleted.
Record *Context::existingObject(const ObjectID &given)
{
    const ObjectID id = canonical(given);
    if (id.isNull() || id.storeNumber() != m_store->m_number)
        return nullptr;
    if (Record *record = m_objects.value(id)) {
        if (!record->m_loaded)
            fulfillFault(record);
        // fulfillFault may just have found the object gone and detached the record.
        return record->m_context == this ? record : nullptr;
    }
    Record::Data data;
    if (!sourceData(id, data))
        return nullptr;
    Record *record = createRecord(*id.entity(), id);
    load(record, std::move(data));
    return record;
}

Record *Context::registeredObject(const ObjectID &id) const
{
    return m_objects.value(canonical(id));
}

// ---------------------------------------------------------------- pending state

bool Context::isIndexed(const Record *record) const
{
    // The links of these records may differ from the level below, so the inverse index holds them.
    // For other records toManyOf asks the level below.
    return record->m_context == this && record->m_loaded && !record->m_deleted
        && record->m_state != Record::State::clean;
}

// Moves a record between the pending sets and keeps the counts and the inverse index in step.
// Deletion outranks the state: an updated record that is deleted moves from m_updated to
// m_deleted, its entity's count goes down and up by one, and its links leave the index. The state
// itself is kept, so that unDelete can put the record back where it was.
void Context::setPending(Record *record, quint8 state, bool deleted, bool maintainIndex)
{
    const auto before = quint8(record->m_state);
    const bool wasDeleted = record->m_deleted;
    const bool wasIndexed = isIndexed(record);
    auto setFor = [this](quint8 s, bool d) -> QSet<Record *> * {
        if (d)
            return &m_deleted;
        if (s == inserted)
            return &m_inserted;
        if (s == updated)
            return &m_updated;
        return nullptr;
    };
    // A record that isn't this context's is in none of its sets, whatever its fields say.
    QSet<Record *> *from = record->m_context == this ? setFor(before, wasDeleted) : nullptr;
    QSet<Record *> *to = setFor(state, deleted);
    if (from != to) {
        if (from && from->remove(record))
            --m_pendingPerEntity[record->m_entity];
        if (to) {
            to->insert(record);
            ++m_pendingPerEntity[record->m_entity];
        }
    }
    record->m_state = Record::State(state);
    record->m_deleted = deleted;
    // finishSave passes false: it rebuilds the index in one go instead of taking out link by link.
    if (!maintainIndex)
        return;
    const bool indexed = isIndexed(record);
    if (wasIndexed && !indexed)
        unindexRecord(record);
    else if (!wasIndexed && indexed)
        indexRecord(record);
}

bool Context::hasChangesFor(const EntityDescription *entity) const
{
    return m_pendingPerEntity.value(entity) > 0;
}

// Looks at this context and its parents up to the root. Changes in any of them aren't in the file,
// so a query answered by SQL alone would miss them.
bool Context::chainHasChangesFor(const EntityDescription *entity) const
{
    for (const Context *context = this; context; context = context->m_parent) {
        if (context->hasChangesFor(entity))
            return true;
    }
    return false;
}

bool Context::chainHasChanges(QStringView entityName) const
{
    const EntityDescription *entity = model().entity(entityName);
    return entity && chainHasChangesFor(entity);
}

bool Context::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

// The order is that of a hash set and so arbitrary; saveToStore sorts the new records before it
// hands out keys.
QList<Record *> Context::insertedObjects() const
{
    return m_inserted.values();
}

QList<Record *> Context::updatedObjects() const
{
    return m_updated.values();
}

QList<Record *> Context::deletedObjects() const
{
    return m_deleted.values();
}

QList<Record *> Context::registeredObjects() const
{
    return m_objects.values();
}

void Context::note(QSet<Record *> &set, Record *record)
{
    set.insert(record);
    scheduleProcessing();
}

// Queues one call for a whole burst of changes. The flag is tested again inside, because a save
// may have sent the notice directly in the meantime. The call is tied to this object and is
// dropped if the context is destroyed first.
void Context::scheduleProcessing()
{
    if (m_processingScheduled)
        return;
    m_processingScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_processingScheduled)
                processPendingChanges();
        },
        Qt::QueuedConnection);
}

// Turns the collected notes into one notice. A record noted both as inserted and as deleted
// appears in neither list, and one inserted or deleted isn't listed as updated as well.
void Context::processPendingChanges()
{
    m_processingScheduled = false;
    if (m_noteInserted.isEmpty() && m_noteUpdated.isEmpty() && m_noteDeleted.isEmpty()
        && m_noteRefreshed.isEmpty() && m_noteMerged.isEmpty()) {
        return;
    }
    ObjectChanges changes;
    changes.merged = std::exchange(m_noteMerged, {});
    for (Record *record : std::as_const(m_noteInserted)) {
        if (!m_noteDeleted.contains(record))
            changes.inserted.append(record);
    }
    for (Record *record : std::as_const(m_noteUpdated)) {
        if (m_noteInserted.contains(record) || m_noteDeleted.contains(record))
            continue;
        changes.updated.append(record);
        // Keys are told only if each change since the last notice named one. A record missing from
        // updatedKeys may have changed in any property.
        if (const auto keys = m_noteKeys.constFind(record);
            keys != m_noteKeys.cend() && !m_noteAnyKey.contains(record)) {
            changes.updatedKeys.insert(record, *keys);
        }
    }
    for (Record *record : std::as_const(m_noteDeleted)) {
        if (!m_noteInserted.contains(record))
            changes.deleted.append(record);
    }
    for (Record *record : std::as_const(m_noteRefreshed)) {
        if (!m_noteDeleted.contains(record))
            changes.refreshed.append(record);
    }
    // Emptied before the signal, so that changes a receiver makes are collected for a further
    // notice instead of being wiped here.
    m_noteInserted.clear();
    m_noteUpdated.clear();
    m_noteDeleted.clear();
    m_noteRefreshed.clear();
    m_noteKeys.clear();
    m_noteAnyKey.clear();
    if (!changes.isEmpty())
        emit objectsDidChange(changes);
}

// Has to be called before the value changes: the first call copies the record's data into
// m_committed, which saving and merging compare with and rollback returns to. An inserted record
// has no saved values and gets no copy. An empty `key` stands for the record as a whole.
void Context::willChange(Record *record, const QString &key)
{
    if (!record->m_committed && record->m_state != Record::State::inserted)
        record->m_committed = std::make_unique<Record::Data>(record->m_data);
    if (record->m_state == Record::State::clean)
        setPending(record, updated, record->m_deleted);
    // A record inserted since the last notice is told as inserted, whatever changed in it.
    if (m_noteInserted.contains(record))
        return;
    note(m_noteUpdated, record);
    // One change without a key makes the list of keys incomplete, so the record is told without
    // keys in this notice.
    if (key.isEmpty())
        m_noteAnyKey.insert(record);
    else if (!m_noteAnyKey.contains(record))
        m_noteKeys[record].insert(key);
}

// ---------------------------------------------------------------- undo

UndoManager *Context::undoManager() const
{
    return m_undoManager;
}

void Context::setUndoManager(UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

// Nothing is registered while m_suppressUndo is above 0, as during a rollback or while a child
// saves into this context. It is a counter, so such stretches can nest.
void Context::registerUndo(std::function<void()> action)
{
    if (m_undoManager && m_suppressUndo == 0)
        m_undoManager->registerUndo(std::move(action));
}

// ---------------------------------------------------------------- changes

void Context::setAttribute(Record *record, int index, const QVariant &value)
{
    // The record must be loaded, as its slots are used directly. The old value is taken first, for
    // the undo step.
    const QVariant old = record->m_data.values[index];
    willChange(record, record->m_entity->attributes[index].name);
    record->m_data.values[index] = value;
    // The context is tested before the record, whose memory goes with it. A record that has left
    // the context is not touched.
    registerUndo([context = QPointer<Context>(this), record, index, old] {
        if (context && record->m_context == context)
            record->setAttributeValue(index, old);
    });
}

// Sets a to-one link and, if the other end is to-one too, keeps the pairs matched. With A1-B1 and
// A2-B2 linked, setting A1 to B2 clears B1's link and A2's, then points B2 at A1. Where the
// inverse is to-many there is nothing more to write, because toManyOf works that side out from the
// to-one links.
void Context::setToOne(Record *record, int index, Record *destination)
{
    if (destination && destination->m_context != this) {
        Q_ASSERT_X(false, "Record::setToOne", "records of different contexts");
        return;
    }
    record->fireFault();
    const RelationshipDescription &relationship = record->m_entity->relationships[index];
    const ObjectID id = destination ? destination->m_id : ObjectID();
    const ObjectID old = record->m_data.toOne[index];
    if (old == id)
        return;
    setToOneID(record, index, id);

    // Both ends to-one: keep the other end in step.
    const EntityDescription *destinationEntity = model().entity(relationship.destination);
    const int inverse
        = destinationEntity ? destinationEntity->relationshipIndex(relationship.inverse) : -1;
    if (inverse < 0 || destinationEntity->relationships[inverse].toMany)
        return;
    if (Record *previous = existingObject(old)) {
        // The former end is cleared only while it still points back here; it may belong to another
        // record.
        if (previous->m_data.toOne[inverse] == record->m_id)
            setToOneID(previous, inverse, ObjectID());
    }
    if (destination) {
        destination->fireFault();
        // The new destination's former partner would otherwise keep a link that isn't returned.
        const ObjectID partner = destination->m_data.toOne[inverse];
        if (Record *other = existingObject(partner); other && other != record) {
            if (other->m_data.toOne[index] == destination->m_id)
                setToOneID(other, index, ObjectID());
        }
        setToOneID(destination, inverse, record->m_id);
    }
}

void Context::setToOneID(Record *record, int index, const ObjectID &id)
{
    record->fireFault();
    const ObjectID old = record->m_data.toOne[index];
    if (old == id)
        return;
    const RelationshipDescription *relationship = &record->m_entity->relationships[index];
    willChange(record, relationship->name);
    // Asked after willChange, which may have made the record pending and indexed it under the old
    // link. That entry has to go before the slot changes, since it is looked up by the old ID.
    const bool indexed = isIndexed(record);
    if (indexed)
        unindexSlot(record, index, old);
    record->m_data.toOne[index] = id;
    if (indexed && !id.isNull())
        m_inverseIndex.insert(IndexKey(relationship, id), record);
    // The step goes through setToOneID again and so registers its own reverse. The old destination
    // may have been deleted, saved and brought back under a new ID by then; revivedID finds it.
    registerUndo([context = QPointer<Context>(this), record, index, old] {
        if (context && record->m_context == context)
            context->setToOneID(record, index, context->revivedID(old));
    });

    // The other ends' to-many sets changed: those records count as changed too.
    if (relationship->inverse.isEmpty())
        return;
    for (const ObjectID &end : {old, id}) {
        if (end.isNull())
            continue;
        // Only ends already loaded are told; the link alone is no reason to read a record from the
        // file. They become updated without a changed column of their own, and saveToStore passes
        // over such records.
        Record *other = m_objects.value(end);
        if (other && other->m_loaded && !other->m_deleted && other->m_context == this)
            willChange(other, relationship->inverse);
    }
}

// Works out a to-many side from the to-one links pointing at `record`: what the level below has,
// less the records this context decides about, plus those in the inverse index. If rows 1 and 2
// are stored for owner 7, 2 was unlinked here and 3 was linked here, the query gives 1 and 2, 2 is
// skipped, and the index adds 3.
QList<Record *> Context::toManyOf(Record *record, int index)
{
    const RelationshipDescription &relationship = record->m_entity->relationships[index];
    const EntityDescription *destination = model().entity(relationship.destination);
    if (!destination)
        return {};
    const int inverse = destination->relationshipIndex(relationship.inverse);
    if (inverse < 0 || destination->relationships[inverse].toMany)
        return {};
    const ObjectID owner = record->m_id;
    QList<Record *> result;
    // Members as the level below sees them, except the records this context
    // changed or deleted: for those its own link decides (the index below).
    auto decidedHere = [this](Record *local) {
        return local && (local->m_context != this || local->m_deleted || isIndexed(local));
    };
    if (m_parent) {
        if (Record *source = m_parent->existingObject(owner)) {
            for (Record *member : m_parent->toManyOf(source, index)) {
                Record *local = m_objects.value(member->m_id);
                if (decidedHere(local))
                    continue;
                if (!local)
                    local = createRecord(*destination, member->m_id);
                if (!local->m_loaded)
                    load(local, member->m_data);
                result.append(local);
            }
        }
    } else if (!owner.isTemporaryID()) {
        // An owner with a temporary ID has no rows pointing at it; at the root its members come
        // from the index alone.
        const QString sql = "SELECT t.pk, " + rowColumns(*destination) + " FROM "
            + ValueCoding::quoteIdentifier(destination->name) + " t WHERE t."
            + ValueCoding::quoteIdentifier(ObjectModel::toOneColumn(relationship.inverse)) + " = ?";
        Statement statement = m_store->database().prepare(sql);
        statement.bind(1, QVariant(qlonglong(owner.primaryKey())));
        QList<std::pair<ObjectID, Record::Data>> rows;
        QList<ObjectID> loaded;
        while (statement.step()) {
            const ObjectID id = m_store->permanentID(*destination, statement.int64(0));
            Record *local = m_objects.value(id);
            if (decidedHere(local))
                continue;
            if (local && local->m_loaded)
                loaded.append(id);
            else
                rows.append({id, readRow(statement, 1, *destination)});
        }
        for (const ObjectID &id : std::as_const(loaded))
            result.append(m_objects.value(id));
        for (auto &[id, data] : rows)
            result.append(materialize(id, &data));
    }
    // The key contains the address of the to-one side's description, the same one that indexRecord
    // takes from the linking record's entity.
    const IndexKey key(&destination->relationships[inverse], owner);
    for (auto it = m_inverseIndex.constFind(key); it != m_inverseIndex.cend() && it.key() == key;
         ++it) {
        if (!result.contains(it.value()))
            result.append(it.value());
    }
    std::sort(result.begin(), result.end(),
        [](const Record *a, const Record *b) { return idBefore(a->m_id, b->m_id); });
    return result;
}

void Context::indexRecord(Record *record)
{
    const auto &relationships = record->m_entity->relationships;
    for (int i = 0; i < relationships.size(); ++i) {
        const ObjectID &id = record->m_data.toOne.value(i);
        if (!id.isNull())
            m_inverseIndex.insert(IndexKey(&relationships[i], id), record);
    }
}

// Removes the entry that pairs this record with `id`, which has to be the link it was indexed
// under. Other records linking to the same destination share the key, hence the walk.
void Context::unindexSlot(Record *record, int index, const ObjectID &id)
{
    if (id.isNull())
        return;
    const IndexKey key(&record->m_entity->relationships[index], id);
    for (auto it = m_inverseIndex.find(key); it != m_inverseIndex.end() && it.key() == key; ++it) {
        if (it.value() == record) {
            m_inverseIndex.erase(it);
            return;
        }
    }
}

// Has to run while m_data still holds the links that were indexed; callers replace them
// afterwards.
void Context::unindexRecord(Record *record)
{
    if (!record->m_loaded)
        return;
    for (int i = 0; i < record->m_data.toOne.size(); ++i)
        unindexSlot(record, i, record->m_data.toOne[i]);
}

// ---------------------------------------------------------------- insert, delete

Record *Context::insertNewObject(QAnyStringView entityName)
{
    const EntityDescription &entity = requireEntity(entityName);
    // The temporary ID stands until a root save gives a primary key. The record counts as loaded
    // from the start, with the entity's defaults, since there is nothing below to load it from.
    Record *record = createRecord(entity, m_store->temporaryID(entity));
    record->m_data.values = m_store->defaults(entity);
    record->m_data.toOne.resize(entity.relationships.size());
    record->m_loaded = true;
    setPending(record, inserted, false);
    note(m_noteInserted, record);
    registerUndo([context = QPointer<Context>(this), record] {
        if (context)
            context->undoInsert(record);
    });
    // Runs last, when the record is registered as inserted, so values the hook sets are treated
    // like other edits.
    if (m_runsRecordHooks)
        record->awakeFromInsert();
    return record;
}

void Context::reserveInserts(qsizetype count)
{
    m_owned.reserve(m_owned.size() + size_t(count));
    m_objects.reserve(m_objects.size() + count);
    m_inserted.reserve(m_inserted.size() + count);
    // Saved in steps, the records' permanent keys are noted as they go.
    m_store->m_permanentKeys.reserve(m_store->m_permanentKeys.size() + count);
}

// Deletes a record by its relationships' rules. Cascade deletes the linked records as well;
// otherwise the links to this one are cleared. m_deleting holds the records whose deletion is
// under way, so a cascade that leads back to one of them stops there.
void Context::deleteObject(Record *record)
{
    if (!record || record->m_context != this || record->m_deleted || m_deleting.contains(record))
        return;
    record->fireFault();
    if (record->m_context != this)
        return;
    const EntityDescription &entity = *record->m_entity;
    // Every to-many side is read before anything changes, so that a store that fails to
    // answer leaves the record and its links as they were and the delete can be tried again.
    QList<QList<Record *>> membersOf(entity.relationships.size());
    for (int i = 0; i < entity.relationships.size(); ++i) {
        if (entity.relationships[i].toMany)
            membersOf[i] = toManyOf(record, i);
    }
    m_deleting.insert(record);
    // Takes the mark off if something below throws; while it stayed, later attempts to delete the
    // record would return at once.
    auto unmark = qScopeGuard([this, record] { m_deleting.remove(record); });
    for (int i = 0; i < entity.relationships.size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships[i];
        if (relationship.toMany) {
            const QList<Record *> &members = membersOf[i];
            const EntityDescription *destination = model().entity(relationship.destination);
            const int inverse = destination->relationshipIndex(relationship.inverse);
            for (Record *member : members) {
                if (relationship.deleteRule == DeleteRule::cascade)
                    deleteObject(member);
                else if (!member->m_deleted)
                    setToOneID(member, inverse, ObjectID());
            }
        } else {
            const ObjectID id = record->m_data.toOne[i];
            if (id.isNull())
                continue;
            Record *destination = existingObject(id);
            // Clearing through setToOne also clears a to-one inverse that points back, or marks a
            // loaded other end's to-many side as changed.
            setToOne(record, i, nullptr);
            if (relationship.deleteRule == DeleteRule::cascade && destination)
                deleteObject(destination);
        }
    }
    unmark.dismiss();
    m_deleting.remove(record);
    // A record that was not saved yet just leaves; for a saved one the deletion waits for the next
    // save.
    if (record->m_state == Record::State::inserted)
        unInsert(record);
    else
        markDeleted(record);
}

// Marks the record while keeping its state, for unDelete to return to. willChange sees to it that
// m_committed exists, from which saveToStore takes the UUID for the history. It also notes an
// update, which is taken back in favour of the deletion.
void Context::markDeleted(Record *record)
{
    willChange(record);
    setPending(record, quint8(record->m_state), true);
    m_noteUpdated.remove(record);
    note(m_noteDeleted, record);
    registerUndo([context = QPointer<Context>(this), record] {
        if (context)
            context->unDelete(record);
    });
}

// Undoes a deletion. Before a save, the record goes back to the set that its kept state names.
// Once the deletion was saved, detach has cut the record off, and it comes back through revive as
// a new object.
void Context::unDelete(Record *record)
{
    if (!record->m_context && record->m_deleted) {
        revive(record);
        return;
    }
    if (record->m_context != this || !record->m_deleted)
        return;
    setPending(record, quint8(record->m_state), false);
    m_noteDeleted.remove(record);
    note(m_noteUpdated, record);
    registerUndo([context = QPointer<Context>(this), record] {
        if (context)
            context->markDeleted(record);
    });
}

void Context::undoInsert(Record *record)
{
    // Saved since it was inserted: taking the insert back deletes it, and undoing that
    // brings it back again.
    if (record->m_context == this && !record->m_deleted
        && record->m_state != Record::State::inserted) {
        markDeleted(record);
        return;
    }
    unInsert(record);
}

// Takes a record that was inserted here out again and does nothing for others, so rollback can
// pass it whatever it has. The record stays in memory with its values and its temporary ID, which
// reInsert needs to bring it back.
void Context::unInsert(Record *record)
{
    if (record->m_context != this || record->m_state != Record::State::inserted)
        return;
    // Comes before m_context is cleared, because setPending removes the record from its set only
    // while it belongs here.
    setPending(record, clean, false);
    m_objects.remove(record->m_id);
    record->m_context = nullptr;
    record->m_deleted = true;
    m_noteInserted.remove(record);
    note(m_noteDeleted, record);
    registerUndo([context = QPointer<Context>(this), record] {
        if (context)
            context->reInsert(record);
    });
}

void Context::reInsert(Record *record)
{
    if (record->m_context)
        return;
    record->m_context = this;
    record->m_deleted = false;
    // Clean at first, so that setPending sees a move into m_inserted and indexes the links.
    record->m_state = Record::State::clean;
    m_objects.insert(record->m_id, record);
    setPending(record, inserted, false);
    m_noteDeleted.remove(record);
    note(m_noteInserted, record);
    registerUndo([context = QPointer<Context>(this), record] {
        if (context)
            context->undoInsert(record);
    });
}

void Context::revive(Record *record)
{
    // Only a deletion made here registers this; the record is still this context's own.
    // The file never reuses a key, so the record comes back as a new object with its old
    // values; links that later undo steps restore find it through its old ID.
    const ObjectID old = canonical(record->m_id);
    // From here on the record counts as new: m_committed goes as well, and the next root save
    // inserts it under a fresh key.
    record->m_id = m_store->temporaryID(*record->m_entity);
    m_revived.insert(old, record->m_id);
    record->m_context = this;
    record->m_deleted = false;
    record->m_state = Record::State::clean;
    record->m_committed.reset();
    m_objects.insert(record->m_id, record);
    setPending(record, inserted, false);
    note(m_noteInserted, record);
    registerUndo([context = QPointer<Context>(this), record] {
        if (context)
            context->undoInsert(record);
    });
}

// Follows an old ID to the one its object has now. Say 5 was deleted and came back as -8, was
// saved as 12, deleted again and came back as -9: 5 leads to -8, which is now known as 12, and 12
// leads to -9, for which there is no entry.
ObjectID Context::revivedID(const ObjectID &id) const
{
    ObjectID current = id;
    // A record may come back more than once, each time under a new ID.
    for (auto it = m_revived.constFind(canonical(current)); it != m_revived.cend();
         it = m_revived.constFind(canonical(current))) {
        // An entry that leads to itself would keep the loop going.
        if (*it == current)
            break;
        current = *it;
    }
    return current;
}

// ---------------------------------------------------------------- fetching

QList<Context::Entry> Context::storeEntries(
    const FetchRequest &request, const QStringList &extraKeys, Rows *rows, int limit, bool wantKeys)
{
    const EntityDescription &entity = requireEntity(request.entityName);
    Query query = queryFor(entity, *m_store);
    // The reading below depends on the order of the columns: the primary key, the sort keys, the
    // extra keys, then the row. With two sort descriptors and one extra key, the keys are columns
    // 1 to 3 and the row starts at 4.
    QStringList columns {QStringLiteral("t.pk")};
    if (wantKeys) {
        for (const SortDescriptor &sort : request.sortDescriptors)
            columns.append(query.expression(sort.keyPath));
        for (const QString &key : extraKeys)
            columns.append(query.expression(key));
    }
    const int keyCount = int(columns.size()) - 1;
    if (rows)
        columns.append(rowColumns(entity));
    Statement statement = selectMatching(m_store->database(), query, request, columns, limit);
    QList<Entry> entries;
    while (statement.step()) {
        Entry entry;
        entry.id = m_store->permanentID(entity, statement.int64(0));
        if (keyCount > 0) {
            entry.keys.reserve(keyCount);
            for (int i = 1; i <= keyCount; ++i)
                entry.keys.append(statement.value(i));
        }
        if (rows) {
            // A record already loaded keeps its values, so decoding its row would be wasted work.
            // Its entry gets no row number.
            Record *registered = m_objects.value(entry.id);
            if (!registered || !registered->m_loaded) {
                entry.row = int(rows->size());
                rows->append(readRow(statement, keyCount + 1, entity));
            }
        }
        entries.append(std::move(entry));
    }
    return entries;
}

// Finds the matching IDs in order, with this context's pending changes laid over what the level
// below answers. Changed records are taken out of that answer, and those that match with their
// present values are put in again by evaluating the request in memory. Each parent does the same
// first, so the nearest context's version is the one that remains.
QList<Context::Entry> Context::matchingEntries(
    const FetchRequest &request, const QStringList &extraKeys, Rows *rows, bool wantKeys)
{
    const EntityDescription &entity = requireEntity(request.entityName);
    const bool overlay = request.includesPendingChanges && hasChangesFor(&entity);
    QSet<ObjectID> changed;
    QList<Record *> candidates;
    if (overlay) {
        for (const QSet<Record *> *set : {&m_inserted, &m_updated, &m_deleted}) {
            for (Record *record : *set) {
                if (record->m_entity != &entity)
                    continue;
                changed.insert(record->m_id);
                if (!record->m_deleted)
                    candidates.append(record);
            }
        }
    }
    // The changed records can take at most as many of the first rows below as there are of
    // them, so a limit still holds below with that many more.
    const int limit = overlay && request.fetchLimit > 0
        ? int(std::min<qsizetype>(request.fetchLimit + changed.size(), INT_MAX))
        : request.fetchLimit;

    QList<Entry> entries;
    if (m_parent) {
        // With a limit of 10 and 3 changed records, 13 are asked for: even if those 3 are among
        // them, 10 remain.
        FetchRequest below = request;
        below.fetchLimit = limit;
        // The overlay needs the sort keys even if the caller doesn't, to sort both sources
        // together. Rows are read at the root only, so the parent gets no list to fill.
        entries = m_parent->matchingEntries(below, extraKeys, nullptr, wantKeys || overlay);
    } else {
        entries = storeEntries(request, extraKeys, rows, limit, wantKeys || overlay);
    }
    if (!overlay)
        return entries;

    entries.removeIf([&changed](const Entry &entry) { return changed.contains(entry.id); });

    Query query = queryFor(entity, *m_store);
    for (Record *record : std::as_const(candidates)) {
        if (!query.matches(request.predicate, record))
            continue;
        Entry entry;
        entry.id = record->m_id;
        // The keys go in as storeEntries selects them, sort keys first, and as SQL values, so that
        // compareSql can set them against the stored ones.
        for (const SortDescriptor &sort : request.sortDescriptors)
            entry.keys.append(query.sqlValue(sort.keyPath, record));
        for (const QString &key : extraKeys)
            entry.keys.append(query.sqlValue(key, record));
        entries.append(std::move(entry));
    }

    const auto &sorts = request.sortDescriptors;
    // Equal sort keys are settled by ID; without that, ties could fall differently from one fetch
    // to the next.
    std::sort(entries.begin(), entries.end(), [&sorts](const Entry &a, const Entry &b) {
        for (int i = 0; i < sorts.size(); ++i) {
            const int order = ValueCoding::compareSql(a.keys[i], b.keys[i]);
            if (order != 0)
                return sorts[i].ascending ? order < 0 : order > 0;
        }
        return idBefore(a.id, b.id);
    });
    if (request.fetchLimit > 0 && entries.size() > request.fetchLimit)
        entries.resize(request.fetchLimit);
    return entries;
}

QList<Record *> Context::fetch(const FetchRequest &request)
{
    Rows rows;
    QList<Entry> entries = matchingEntries(request, {}, isRoot() ? &rows : nullptr, false);
    m_objects.reserve(m_objects.size() + rows.size());
    QList<Record *> records;
    records.reserve(entries.size());
    for (Entry &entry : entries) {
        Record *record = materialize(entry.id, entry.row >= 0 ? &rows[entry.row] : nullptr);
        if (!record->m_loaded)
            fulfillFault(record);
        // A fault whose object is gone was detached just now and is left out, so there may be
        // fewer records than entries.
        if (record->m_context == this)
            records.append(record);
    }
    return records;
}

QList<ObjectID> Context::fetchObjectIDs(const FetchRequest &request)
{
    const QList<Entry> entries = matchingEntries(request, {}, nullptr, false);
    QList<ObjectID> ids;
    ids.reserve(entries.size());
    for (const Entry &entry : entries)
        ids.append(entry.id);
    return ids;
}

// With pending changes of the entity in this context or a parent, the matches have to be worked
// out in memory; otherwise SQLite counts them.
qint64 Context::count(const FetchRequest &request)
{
    const EntityDescription &entity = requireEntity(request.entityName);
    if (request.includesPendingChanges && chainHasChangesFor(&entity))
        return matchingEntries(request, {}, nullptr, false).size();
    Query query = queryFor(entity, *m_store);
    const QString where = query.condition(request.predicate);
    QString inner = "SELECT 1 FROM " + query.fromClause() + " WHERE " + where;
    // The limit belongs inside the counted query: COUNT(*) gives a single row, which an outer
    // limit wouldn't shorten.
    if (request.fetchLimit > 0)
        inner += " LIMIT " + QString::number(request.fetchLimit);
    Statement statement = m_store->database().prepare("SELECT COUNT(*) FROM (" + inner + u')');
    query.bind(statement);
    return statement.step() ? statement.int64(0) : 0;
}

// Reads values by key path without making records. If no context up to the root has pending
// changes of the entity, the statement's columns are decoded directly; otherwise matchingEntries
// supplies the values as extra keys. Both ways give one value per key path, in the order asked.
QList<RowSnapshot> Context::fetchRows(const FetchRequest &request, const QStringList &keyPaths)
{
    const EntityDescription &entity = requireEntity(request.entityName);
    Query query = queryFor(entity, *m_store);
    // How to decode each key path: an attribute type, or the destination of a
    // relationship key.
    QList<const AttributeDescription *> attributes;
    QList<const EntityDescription *> destinations;
    for (const QString &keyPath : keyPaths) {
        attributes.append(query.finalAttribute(keyPath));
        destinations.append(query.finalDestination(keyPath));
    }
    QList<RowSnapshot> rows;
    if (!(request.includesPendingChanges && chainHasChangesFor(&entity))) {
        // The stored rows alone: each value is decoded as the statement gives it, and the
        // sort keys stay in SQL.
        QStringList columns {QStringLiteral("t.pk")};
        for (const QString &keyPath : keyPaths)
            columns.append(query.expression(keyPath));
        Statement statement = selectMatching(
            m_store->database(), query, request, columns, request.fetchLimit);
        while (statement.step()) {
            RowSnapshot &row = rows.emplaceBack();
            row.id = m_store->permanentID(entity, statement.int64(0));
            row.values.reserve(keyPaths.size());
            for (qsizetype i = 0; i < keyPaths.size(); ++i) {
                const int column = int(i) + 1;
                if (attributes[i])
                    row.values.append(ValueCoding::fromColumn(attributes[i]->type, statement, column));
                else if (destinations[i] && !statement.isNull(column))
                    row.values.append(QVariant::fromValue(ObjectID::make(m_store->m_number,
                        destinations[i], statement.value(column).toLongLong())));
                else
                    row.values.append(QVariant());
            }
        }
        return rows;
    }
    QList<Entry> entries = matchingEntries(request, keyPaths, nullptr, true);
    // matchingEntries puts the sort keys first. With two of them and three key paths, each entry
    // has five keys, and the first two are dropped below.
    const qsizetype first = request.sortDescriptors.size();
    rows.reserve(entries.size());
    for (Entry &entry : entries) {
        RowSnapshot row;
        row.id = entry.id;
        // Decoded in place: a list per row is one allocation fewer on long lists.
        row.values = std::move(entry.keys);
        row.values.remove(0, first);
        for (qsizetype i = 0; i < keyPaths.size(); ++i) {
            QVariant &value = row.values[i];
            if (attributes[i])
                value = ValueCoding::fromSql(attributes[i]->type, value);
            else if (value.isValid() && destinations[i])
                value = QVariant::fromValue(
                    ObjectID::make(m_store->m_number, destinations[i], value.toLongLong()));
            else
                value = QVariant();
        }
        rows.append(std::move(row));
    }
    return rows;
}

// For each record of the entity changed in this context or a parent, tells what to show in place
// of its stored row: the record, or null if it is deleted or doesn't match. The walk starts at
// this context and skips IDs already seen, so the nearest change wins.
QHash<ObjectID, Record *> Context::pendingOverlay(
    const EntityDescription &entity, const Predicate &predicate) const
{
    QHash<ObjectID, Record *> overlay;
    for (const Context *context = this; context; context = context->m_parent) {
        if (!context->hasChangesFor(&entity))
            continue;
        Query query = queryFor(entity, *m_store);
        for (const QSet<Record *> *set :
            {&context->m_inserted, &context->m_updated, &context->m_deleted}) {
            for (Record *record : *set) {
                if (record->m_entity != &entity || overlay.contains(record->m_id))
                    continue;
                const bool shown = !record->m_deleted && query.matches(predicate, record);
                overlay.insert(record->m_id, shown ? record : nullptr);
            }
        }
    }
    return overlay;
}

// Passes the matching rows to `read` one by one, merging two ordered streams: stored rows and
// pending records. With rows 2 and 7 stored and unchanged, and pending records 4, 9 and a new one,
// the calls come for 2, 4, 7, 9 and then the new one.
void Context::readRows(const FetchRequest &request, const QStringList &keyPaths,
    const std::function<void(const ObjectID &, const RowReader &)> &read)
{
    if (!request.sortDescriptors.isEmpty() || request.fetchLimit > 0)
        throw StoreError(QStringLiteral("Rows are read in store order only."));
    const EntityDescription &entity = requireEntity(request.entityName);
    Query query = queryFor(entity, *m_store);
    QList<const AttributeDescription *> attributes;
    QList<const EntityDescription *> destinations;
    QStringList columns {QStringLiteral("t.pk")};
    for (const QString &keyPath : keyPaths) {
        attributes.append(query.finalAttribute(keyPath));
        destinations.append(query.finalDestination(keyPath));
        columns.append(query.expression(keyPath));
    }

    // What this context or one below it changed replaces the stored row; merged in by ID,
    // which is the order fetchRows gives.
    QSet<ObjectID> replaced;
    QList<Record *> pending;
    if (request.includesPendingChanges) {
        const QHash<ObjectID, Record *> overlay = pendingOverlay(entity, request.predicate);
        replaced.reserve(overlay.size());
        for (auto it = overlay.cbegin(); it != overlay.cend(); ++it) {
            replaced.insert(it.key());
            if (it.value())
                pending.append(it.value());
        }
        std::sort(pending.begin(), pending.end(),
            [](const Record *a, const Record *b) { return idBefore(a->m_id, b->m_id); });
    }
    const auto decoded = [&](qsizetype i, const QVariant &sqlValue) {
        if (attributes.at(i))
            return ValueCoding::fromSql(attributes.at(i)->type, sqlValue);
        if (sqlValue.isValid() && destinations.at(i))
            return QVariant::fromValue(
                ObjectID::make(m_store->m_number, destinations.at(i), sqlValue.toLongLong()));
        return QVariant();
    };
    qsizetype nextPending = 0;
    Query memory = queryFor(entity, *m_store);
    // Reads the pending records that come before `stored`, or the rest of them when it is null.
    // nextPending carries on from call to call, so each is read once.
    const auto readPendingBefore = [&](const ObjectID *stored) {
        for (; nextPending < pending.size(); ++nextPending) {
            Record *record = pending.at(nextPending);
            if (stored && !idBefore(record->m_id, *stored))
                return;
            QVariantList values;
            values.reserve(keyPaths.size());
            for (qsizetype i = 0; i < keyPaths.size(); ++i)
                values.append(decoded(i, memory.sqlValue(keyPaths.at(i), record)));
            // The reader is a temporary that ends with this call, so `read` must not keep it.
            read(record->m_id, RecordRowReader(std::move(values)));
        }
    };

    // A stored row reads the records it links to as stored too. Where one of those has
    // pending changes (a client renamed while its documents stay as they are), the values
    // read through that link come from the record; one hop deep.
    struct Linked
    {
        const EntityDescription *destination;
        Query memory;
        // The link's column in the statement.
        int column = 0;
        // The key paths read through the link, and the rest of each path from its record.
        QList<qsizetype> keyPaths;
        QStringList rests;
        // Records with pending changes by ID; null for deleted ones.
        QHash<ObjectID, Record *> changed;
    };
    std::vector<Linked> linked;
    if (request.includesPendingChanges) {
        // Leads from a link's name to its place in `linked`, or to -1 if its destination has no
        // changes to apply, so that further key paths through it are passed over.
        QHash<QString, qsizetype> byLink;
        for (qsizetype i = 0; i < keyPaths.size(); ++i) {
            const qsizetype dot = keyPaths.at(i).indexOf(u'.');
            if (dot < 0)
                continue;
            // For client.name the link is client, and the rest, read from the linked record, is
            // name.
            const QString link = keyPaths.at(i).left(dot);
            auto found = byLink.find(link);
            if (found == byLink.end()) {
                const EntityDescription *destination = query.finalDestination(link);
                QHash<ObjectID, Record *> changed;
                for (const Context *context = this; destination && context;
                     context = context->m_parent) {
                    if (!context->hasChangesFor(destination))
                        continue;
                    // Inserted records are left out: a stored row can't link to one that has no
                    // key yet.
                    for (const QSet<Record *> *set : {&context->m_updated, &context->m_deleted}) {
                        for (Record *record : *set) {
                            if (record->m_entity == destination && !changed.contains(record->m_id))
                                changed.insert(record->m_id, record->m_deleted ? nullptr : record);
                        }
                    }
                }
                if (changed.isEmpty()) {
                    byLink.insert(link, -1);
                    continue;
                }
                found = byLink.insert(link, qsizetype(linked.size()));
                // The number of columns is taken before the link's own is added and so is that
                // column's index: 4 after the primary key and three key paths.
                linked.push_back({destination, queryFor(*destination, *m_store),
                    int(columns.size()), {}, {}, std::move(changed)});
                columns.append(query.expression(link));
            }
            if (*found < 0)
                continue;
            linked[size_t(*found)].keyPaths.append(i);
            linked[size_t(*found)].rests.append(keyPaths.at(i).mid(dot + 1));
        }
    }
    QList<bool> taken(linked.empty() ? 0 : keyPaths.size(), false);

    const QString where = query.condition(request.predicate);
    const QString order = query.orderBy({});
    Statement statement = m_store->database().prepare("SELECT " + columns.join(", ") + " FROM "
        + query.fromClause() + " WHERE " + where + " ORDER BY " + order);
    query.bind(statement);
    const StatementRowReader stored(statement, destinations, m_store->m_number);
    while (statement.step()) {
        const ObjectID id = m_store->permanentID(entity, statement.int64(0));
        if (!replaced.isEmpty() && replaced.contains(id))
            continue;
        readPendingBefore(&id);
        QVariantList values;
        for (Linked &link : linked) {
            if (statement.isNull(link.column))
                continue;
            const auto found = link.changed.constFind(
                m_store->permanentID(*link.destination, statement.int64(link.column)));
            if (found == link.changed.cend())
                continue;
            // An empty list means that no link of this row has met a changed record so far; rows
            // without one don't pay for the lists.
            if (values.isEmpty()) {
                values.resize(keyPaths.size());
                taken.fill(false);
            }
            for (qsizetype k = 0; k < link.keyPaths.size(); ++k) {
                const qsizetype i = link.keyPaths.at(k);
                // A deleted destination reads as null through the link.
                values[i] = *found ? decoded(i, link.memory.sqlValue(link.rests.at(k), *found))
                                   : QVariant();
                taken[i] = true;
            }
        }
        if (values.isEmpty())
            read(id, stored);
        else
            read(id, OverlaidRowReader(stored, RecordRowReader(std::move(values)), taken));
    }
    // What comes after the last stored row, new records included.
    readPendingBefore(nullptr);
}

QVariantList Context::fetchValues(const FetchRequest &request, const QString &keyPath)
{
    QVariantList values;
    const QList<RowSnapshot> rows = fetchRows(request, {keyPath});
    values.reserve(rows.size());
    for (const RowSnapshot &row : rows)
        values.append(row.values.value(0));
    return values;
}

// Counts stored rows by value; pending changes aren't looked at. The bound is exclusive: with 1,
// the values that occur at least twice are given, in SQL order.
QList<GroupCount> Context::groupedCount(
    const FetchRequest &request, const QString &keyPath, qint64 havingCountAbove)
{
    const EntityDescription &entity = requireEntity(request.entityName);
    Query query = queryFor(entity, *m_store);
    const QString column = query.expression(keyPath);
    const AttributeDescription *attribute = query.finalAttribute(keyPath);
    const QString where = query.condition(request.predicate);
    const QString sql = "SELECT " + column + ", COUNT(*) FROM " + query.fromClause() + " WHERE "
        + where + " GROUP BY " + column + " HAVING COUNT(*) > ? ORDER BY " + column;
    Statement statement = m_store->database().prepare(sql);
    query.bind(statement);
    // The HAVING parameter stands last in the text, so its number follows those the predicate
    // uses.
    statement.bind(query.bindingCount() + 1, QVariant(qlonglong(havingCountAbove)));
    QList<GroupCount> groups;
    while (statement.step()) {
        GroupCount group;
        group.value = attribute ? ValueCoding::fromSql(attribute->type, statement.value(0))
                                : statement.value(0);
        group.count = statement.int64(1);
        groups.append(group);
    }
    return groups;
}

// Counts rows and sums integer columns per group. SQLite sums the stored rows, without those that
// pending changes replace; the pending records that match are then added from memory. Groups are
// kept by their SQL values until the end, so that both sources meet in the same group, and are
// decoded last.
QList<GroupSum> Context::groupedSum(
    const FetchRequest &request, const QStringList &groupKeyPaths, const QStringList &sumKeyPaths)
{
    if (!request.sortDescriptors.isEmpty() || request.fetchLimit > 0)
        throw StoreError(QStringLiteral("Grouped sums take no order or limit."));
    const EntityDescription &entity = requireEntity(request.entityName);
    Query query = queryFor(entity, *m_store);
    for (const QString &keyPath : groupKeyPaths + sumKeyPaths) {
        // A path through a link would read other records, whose pending changes this entity's
        // overlay doesn't cover.
        if (keyPath.contains(u'.'))
            throw StoreError(QStringLiteral("The key path “%1” leaves the entity.").arg(keyPath));
    }
    QStringList groups;
    for (const QString &keyPath : groupKeyPaths)
        groups.append(query.expression(keyPath));
    QStringList sums;
    for (const QString &keyPath : sumKeyPaths) {
        const AttributeDescription *attribute = query.finalAttribute(keyPath);
        if (!attribute
            || (attribute->type != AttributeType::integer16
                && attribute->type != AttributeType::integer32
                && attribute->type != AttributeType::integer64)) {
            throw StoreError(QStringLiteral("The key path “%1” is no integer.").arg(keyPath));
        }
        sums.append(query.expression(keyPath));
    }

    // Groups by their SQL values, in the order SQL compares them.
    const auto before = [](const QVariantList &a, const QVariantList &b) {
        for (qsizetype i = 0; i < a.size(); ++i) {
            const int order = ValueCoding::compareSql(a.at(i), b.at(i));
            if (order != 0)
                return order < 0;
        }
        return false;
    };
    std::map<QVariantList, GroupSum, decltype(before)> found(before);
    const auto group = [&](const QVariantList &values) -> GroupSum & {
        auto it = found.find(values);
        if (it == found.end()) {
            GroupSum fresh;
            fresh.sums.assign(size_t(sumKeyPaths.size()), 0);
            it = found.emplace(values, std::move(fresh)).first;
        }
        return it->second;
    };
    // Without group keys there is one total, which exists with a count of 0 even if no row
    // matches.
    if (groupKeyPaths.isEmpty())
        group({});

    // Stored rows that pending changes replace are left to the records that hold them.
    QHash<ObjectID, Record *> overlay;
    if (request.includesPendingChanges)
        overlay = pendingOverlay(entity, request.predicate);
    QVariantList replaced;
    for (auto it = overlay.cbegin(); it != overlay.cend(); ++it) {
        if (!it.key().isTemporaryID())
            replaced.append(QVariant(it.key().rawKey()));
    }
    const QString where = query.condition(request.predicate);
    // Declared out here because the statement gets a pointer to it, which must stay valid while it
    // runs.
    const ValueCoding::ValueSet set = ValueCoding::makeValueSet(replaced);
    const int keyCount = int(groupKeyPaths.size());
    // SQLite's SUM fails when a running total leaves 64 bits. Then the sums are taken again
    // over the high and low halves of the values, which never overflow (below 2^31 rows) and
    // give the exact total together.
    const auto sumStored = [&](bool halves) {
        QStringList columns = groups;
        columns.append(QStringLiteral("COUNT(*)"));
        for (const QString &column : sums) {
            // 5000000000 is split into 1 and 705032704, and 1 * 2^32 + 705032704 gives it back.
            // The shift keeps the sign: -1 becomes -1 and 4294967295, which come to -1 again.
            if (halves)
                columns << "SUM(" + column + " >> 32)"
                        << "SUM(" + column + " & 4294967295)";
            else
                columns << "SUM(" + column + u')';
        }
        // Without the parentheses, the AND added below would bind to just the last part of an OR.
        QString sql = "SELECT " + columns.join(", ") + " FROM " + query.fromClause() + " WHERE ("
            + where + u')';
        if (!replaced.isEmpty())
            sql += " AND NOT qm_in(t.pk, ?)";
        if (!groups.isEmpty())
            sql += " GROUP BY " + groups.join(", ");
        Statement statement = m_store->database().prepare(sql);
        query.bind(statement);
        if (!replaced.isEmpty())
            statement.bindPointer(query.bindingCount() + 1, &set, ValueCoding::valueSetPointerType);
        while (statement.step()) {
            const qint64 count = statement.int64(keyCount);
            // Without GROUP BY, SQLite returns one row even when nothing matched; its sums are
            // null and it is passed over.
            if (count == 0)
                continue;
            QVariantList values;
            for (int i = 0; i < keyCount; ++i)
                values.append(statement.value(i));
            GroupSum &sum = group(values);
            sum.count += count;
            for (size_t i = 0; i < sum.sums.size(); ++i) {
                // After the keys and the count comes one column per sum, or two for halves. With
                // two group keys, the second sum is column 4, or columns 5 and 6 in halves.
                const int column = keyCount + 1 + (halves ? 2 : 1) * int(i);
                sum.sums[i] += halves ? ExactSum(statement.int64(column)) * (ExactSum(1) << 32)
                        + statement.int64(column + 1)
                                      : ExactSum(statement.int64(column));
            }
        }
    };
    try {
        sumStored(false);
    } catch (const StoreError &error) {
        // The low byte is SQLite's primary result code. Only an overflowing sum is tried again;
        // other errors go on to the caller.
        if ((error.sqliteCode() & 0xff) != SQLITE_ERROR
            || !error.message().contains(u"integer overflow"))
            throw;
        // Groups filled before the error would otherwise be counted twice.
        found.clear();
        if (groupKeyPaths.isEmpty())
            group({});
        sumStored(true);
    }
    for (Record *record : std::as_const(overlay)) {
        if (!record)
            continue;
        QVariantList values;
        for (const QString &keyPath : groupKeyPaths)
            values.append(query.sqlValue(keyPath, record));
        GroupSum &sum = group(values);
        ++sum.count;
        for (qsizetype i = 0; i < sumKeyPaths.size(); ++i)
            sum.sums[size_t(i)] += query.sqlValue(sumKeyPaths.at(i), record).toLongLong();
    }

    QList<GroupSum> result;
    result.reserve(qsizetype(found.size()));
    for (auto &[values, sum] : found) {
        sum.values = values;
        for (qsizetype i = 0; i < keyCount; ++i) {
            QVariant &value = sum.values[i];
            if (const AttributeDescription *attribute = query.finalAttribute(groupKeyPaths.at(i)))
                value = ValueCoding::fromSql(attribute->type, value);
            else if (const EntityDescription *destination
                     = query.finalDestination(groupKeyPaths.at(i));
                     destination && value.isValid())
                value = QVariant::fromValue(
                    ObjectID::make(m_store->m_number, destination, value.toLongLong()));
            else
                value = QVariant();
        }
        result.append(std::move(sum));
    }
    return result;
}

// ---------------------------------------------------------------- saving

void Context::save()
{
    if (!hasChanges() && m_pendingMeta.isEmpty())
        return;
    // Records that willSave() changes get their own call in a further round.
    QList<Record *> called;
    // A hook may change or insert further records, which get their call in the next round, up to
    // eight rounds. m_willSaveCalled lets each record be called once per save, so hooks that touch
    // each other's records come to an end.
    for (int round = 0; round < (m_runsRecordHooks ? 8 : 0); ++round) {
        QList<Record *> pending;
        for (const QSet<Record *> *set : {&m_inserted, &m_updated}) {
            for (Record *record : *set) {
                if (!record->m_willSaveCalled)
                    pending.append(record);
            }
        }
        if (pending.isEmpty())
            break;
        for (Record *record : std::as_const(pending)) {
            record->m_willSaveCalled = true;
            called.append(record);
            // An earlier hook may have deleted the record or taken it out.
            if (record->m_context == this && !record->m_deleted)
                record->willSave();
        }
    }
    for (Record *record : std::as_const(called))
        record->m_willSaveCalled = false;
    // Receivers get the notice before the save, so what they change in response is saved with it.
    // They may also have saved or rolled back themselves, hence the second look for changes.
    processPendingChanges();
    if (!hasChanges() && m_pendingMeta.isEmpty())
        return;
    if (isRoot())
        saveToStore();
    else
        saveToParent();
}

// Brings the state in memory in line with a save that succeeded: saved records become clean,
// deleted ones are detached. An updated record that another writer deleted comes in both lists and
// is first cleaned, then detached.
void Context::finishSave(const QList<Record *> &saved, const QList<Record *> &deleted)
{
    for (Record *record : saved) {
        if (record->m_context != this)
            continue;
        record->m_committed.reset();
        setPending(record, clean, false, false);
    }
    for (Record *record : deleted)
        detach(record);
    // Walking a set visits all the room it has: room reserved for a whole import saved in
    // steps would make every later save walk it again.
    for (QSet<Record *> *set : {&m_inserted, &m_updated, &m_deleted}) {
        if (set->isEmpty())
            *set = {};
    }
    // Only records with pending changes are indexed; what is left is rebuilt.
    m_inverseIndex.clear();
    for (const QSet<Record *> *set : {&m_inserted, &m_updated}) {
        for (Record *record : *set) {
            if (isIndexed(record))
                indexRecord(record);
        }
    }
}

// Writes the pending changes in one transaction: keys, inserts, updates, deletions, history and
// meta values. Until the commit, records and pending sets are left as they were, so a save that
// throws can be tried again. Afterwards finishSave cleans up, permanent IDs are adopted, and then
// the signals go out.
void Context::saveToStore()
{
    m_store->refuseWritesIfDamaged();
    Database &db = m_store->database();
    // Keys follow the order of insertion, so that store order is creation order.
    QList<Record *> insertedRecords = m_inserted.values();
    std::sort(insertedRecords.begin(), insertedRecords.end(),
        [](const Record *a, const Record *b) { return idBefore(a->m_id, b->m_id); });
    const QList<Record *> updatedRecords = m_updated.values();
    const QList<Record *> deletedRecords = m_deleted.values();

    struct Change
    {
        const EntityDescription *entity;
        qint64 pk;
        HistoryChangeType type;
        QString properties;
        QVariant tombstone;
    };
    std::vector<Change> changes;
    changes.reserve(size_t(m_inserted.size() + m_updated.size() + m_deleted.size()));
    QHash<qint64, qint64> permanent;
    permanent.reserve(insertedRecords.size());
    QStringList rebuildIndexes;
    // The key before the first one given to each entity's new records.
    QHash<const EntityDescription *, qint64> firstKeys;
    QList<Record *> vanished;

    WriteTransaction transaction(db);
    // Primary keys are never reused, so that IDs in the history stay unique.
    QHash<const EntityDescription *, QList<Record *>> byEntity;
    for (Record *record : insertedRecords)
        byEntity[record->m_entity].append(record);
    // Keys are given to the new records of every entity before any row is written, so two new
    // records can link to each other, whichever is inserted first.
    for (auto it = byEntity.cbegin(); it != byEntity.cend(); ++it) {
        const EntityDescription *entity = it.key();
        qint64 next = 0;
        {
            // Reset before the indexes may be dropped: no statement may be running then.
            Statement read
                = db.prepare(QStringLiteral("SELECT maximum FROM PrimaryKey WHERE entity = ?"));
            read.bindText(1, entity->name);
            next = read.step() ? read.int64(0) : 0;
        }
        // The highest key also serves as an upper bound for the number of rows: 1500 new rows have
        // the indexes rebuilt against a highest key of 900, but not against 5000.
        const qint64 used = db.scalar("SELECT COALESCE(MAX(pk), 0) FROM "
                                  + ValueCoding::quoteIdentifier(entity->name))
                                .toLongLong();
        // The recorded maximum covers keys of rows deleted since, MAX(pk) covers rows whose key
        // wasn't recorded. With 12 recorded and 10 as the highest row, the first new key is 13.
        next = std::max(next, used);
        // The inserts below count up from here again over the same list, which gives each record
        // the key noted in `permanent`.
        firstKeys.insert(entity, next);
        // Many new rows in a table holding fewer: its indexes are made anew from all rows
        // at once, which is far cheaper than placing each row in each of them.
        if (it.value().size() >= bulkInsertRows && it.value().size() > used)
            rebuildIndexes += dropIndexes(db, entity->name);
        for (Record *record : it.value())
            permanent.insert(record->m_id.rawKey(), ++next);
        Statement write = db.prepare(QStringLiteral(
            "INSERT INTO PrimaryKey (entity, maximum) VALUES (?, ?) ON CONFLICT(entity) DO "
            "UPDATE SET maximum = excluded.maximum"));
        write.bind(1, QVariant(entity->name));
        write.bind(2, QVariant(qlonglong(next)));
        write.run();
    }

    // The primary key a link is written with; none for no link or one not saved yet.
    auto keyOf = [&](const ObjectID &id) -> std::optional<qint64> {
        if (id.isNull())
            return std::nullopt;
        if (!id.isTemporaryID())
            return id.primaryKey();
        // First the keys given in this save, which are adopted only after the commit; then,
        // through canonical, those of earlier saves.
        if (auto it = permanent.constFind(id.rawKey()); it != permanent.constEnd())
            return *it;
        const ObjectID known = canonical(id);
        return known.isTemporaryID() ? std::nullopt : std::optional(known.primaryKey());
    };
    auto bindKey = [&](Statement &statement, int index, const ObjectID &id) {
        if (const std::optional<qint64> key = keyOf(id))
            statement.bindInteger(index, *key);
        else
            statement.bindNull(index);
    };

    for (auto it = byEntity.cbegin(); it != byEntity.cend(); ++it) {
        const EntityDescription &entity = *it.key();
        QStringList names = ObjectModel::storedColumns(entity);
        for (QString &name : names)
            name = ValueCoding::quoteIdentifier(name);
        QStringList marks(names.size(), QStringLiteral("?"));
        Statement statement = db.prepare("INSERT INTO " + ValueCoding::quoteIdentifier(entity.name)
            + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ')');
        // Keys were given in this order, one after the other.
        qint64 pk = firstKeys.value(&entity);
        for (const Record *record : it.value()) {
            const Record::Data &data = record->m_data;
            int column = 1;
            statement.bindInteger(column++, ++pk);
            for (int i = 0; i < entity.attributes.size(); ++i)
                ValueCoding::bind(
                    statement, column++, entity.attributes[i].type, data.values.at(i));
            for (int i = 0; i < entity.relationships.size(); ++i) {
                if (!entity.relationships[i].toMany)
                    bindKey(statement, column++, data.toOne.at(i));
            }
            statement.run();
            statement.rewind();
            changes.push_back({&entity, pk, HistoryChangeType::insert, QString(), QVariant()});
        }
    }

    // After the last insert, so that each index is built once from the full table.
    for (const QString &statement : std::as_const(rebuildIndexes))
        db.execute(statement);
    // Writes the columns that differ from m_committed and no others, so that another writer's
    // change to a different column of the row survives.
    for (Record *record : updatedRecords) {
        if (!record->m_committed)
            continue;
        const EntityDescription &entity = *record->m_entity;
        QStringList assignments;
        QStringList properties;
        QVariantList values;
        for (int i = 0; i < entity.attributes.size(); ++i) {
            if (sameValue(record->m_data.values[i], record->m_committed->values.value(i)))
                continue;
            assignments.append(ValueCoding::quoteIdentifier(entity.attributes[i].name) + " = ?");
            properties.append(entity.attributes[i].name);
            values.append(ValueCoding::toSql(entity.attributes[i].type, record->m_data.values[i]));
        }
        for (int i = 0; i < entity.relationships.size(); ++i) {
            const RelationshipDescription &relationship = entity.relationships[i];
            if (relationship.toMany
                || record->m_data.toOne[i] == record->m_committed->toOne.value(i)) {
                continue;
            }
            assignments.append(
                ValueCoding::quoteIdentifier(ObjectModel::toOneColumn(relationship.name)) + " = ?");
            properties.append(relationship.name);
            const std::optional<qint64> key = keyOf(record->m_data.toOne[i]);
            values.append(key ? QVariant(qlonglong(*key)) : QVariant());
        }
        // Records marked only because a link to them changed end here, without a statement or a
        // history entry.
        if (assignments.isEmpty())
            continue;
        Statement statement = db.prepare("UPDATE " + ValueCoding::quoteIdentifier(entity.name)
            + " SET " + assignments.join(", ") + " WHERE pk = ?");
        int column = 1;
        for (const QVariant &value : std::as_const(values))
            statement.bind(column++, value);
        statement.bind(column, QVariant(qlonglong(record->m_id.primaryKey())));
        statement.run();
        if (db.changes() == 0) {
            // Deleted by another writer meanwhile: the record goes too.
            vanished.append(record);
            continue;
        }
        changes.push_back({&entity, record->m_id.primaryKey(), HistoryChangeType::update,
            properties.join(u','), QVariant()});
    }

    for (Record *record : deletedRecords) {
        const EntityDescription &entity = *record->m_entity;
        Statement statement = db.prepare(
            "DELETE FROM " + ValueCoding::quoteIdentifier(entity.name) + " WHERE pk = ?");
        statement.bind(1, QVariant(qlonglong(record->m_id.primaryKey())));
        statement.run();
        // The values as last saved; the record may have been edited before it was deleted.
        const Record::Data &last = record->m_committed ? *record->m_committed : record->m_data;
        const int uuid = entity.attributeIndex(u"uuid");
        QVariant tombstone;
        // Kept in the history because the row can't be asked for it any more.
        if (uuid >= 0 && entity.attributes[uuid].type == AttributeType::uuid)
            tombstone = ValueCoding::toSql(AttributeType::uuid, last.values.value(uuid));
        changes.push_back(
            {&entity, record->m_id.primaryKey(), HistoryChangeType::remove, QString(), tombstone});
    }

    if (!changes.empty()) {
        Statement header
            = db.prepare(QStringLiteral("INSERT INTO HistoryTransaction (timestamp, author, "
                                        "contextName) VALUES (?, ?, ?)"));
        header.bind(1, QVariant(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0));
        header.bind(2,
            QVariant(
                m_transactionAuthor.isNull() ? ValueCoding::emptyText() : m_transactionAuthor));
        header.bind(3, QVariant(m_name.isNull() ? ValueCoding::emptyText() : m_name));
        header.run();
        const qint64 number = db.lastInsertRowId();
        Statement statement = db.prepare(QStringLiteral(
            "INSERT INTO HistoryChange (transactionPk, entity, entityPk, changeType, "
            "updatedProperties, tombstoneUUID) VALUES (?, ?, ?, ?, ?, ?)"));
        for (size_t i = 0; i < changes.size(); ++i) {
            const Change &change = changes[i];
            if (change.type == HistoryChangeType::insert) {
                // New rows of one entity have keys one after the other: their changes are
                // written in one statement, in the same order.
                size_t last = i;
                // Keys 13, 14 and 15 of one entity become a single INSERT that selects them with
                // BETWEEN 13 AND 15. It reads the new rows themselves, so it has to come after
                // they are written. `i` then moves to the last of them.
                while (last + 1 < changes.size() && changes[last + 1].entity == change.entity
                    && changes[last + 1].type == HistoryChangeType::insert
                    && changes[last + 1].pk == changes[last].pk + 1) {
                    ++last;
                }
                Statement inserts = db.prepare(
                    QStringLiteral("INSERT INTO HistoryChange (transactionPk, entity, entityPk, "
                                   "changeType, updatedProperties, tombstoneUUID) SELECT ?, ?, "
                                   "pk, ?, '', NULL FROM ")
                    + ValueCoding::quoteIdentifier(change.entity->name)
                    + QStringLiteral(" WHERE pk BETWEEN ? AND ? ORDER BY pk"));
                inserts.bindInteger(1, number);
                inserts.bindText(2, change.entity->name);
                inserts.bindInteger(3, int(HistoryChangeType::insert));
                inserts.bindInteger(4, change.pk);
                inserts.bindInteger(5, changes[last].pk);
                inserts.run();
                i = last;
                continue;
            }
            statement.rewind();
            statement.bindInteger(1, number);
            statement.bindText(2, change.entity->name);
            statement.bindInteger(3, change.pk);
            statement.bindInteger(4, int(change.type));
            statement.bindText(5, change.properties);
            statement.bind(6, change.tombstone);
            statement.run();
        }
    }
    ChangeSet result;
    for (const Change &change : std::as_const(changes)) {
        const ObjectID id = m_store->permanentID(*change.entity, change.pk);
        if (change.type == HistoryChangeType::insert)
            result.inserted.append(id);
        else if (change.type == HistoryChangeType::update)
            result.updated.append(id);
        else
            result.deleted.append(id);
    }
    // A key without a value is removed; one with a value is added or replaced.
    for (auto meta = m_pendingMeta.cbegin(); meta != m_pendingMeta.cend(); ++meta) {
        Statement statement = db.prepare(meta.value()
                ? QStringLiteral("INSERT INTO Meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO "
                                 "UPDATE SET value = excluded.value")
                : QStringLiteral("DELETE FROM Meta WHERE key = ?"));
        statement.bindText(1, meta.key());
        if (meta.value())
            statement.bindText(2, *meta.value());
        statement.run();
    }
    if (m_store->m_saveParticipant && !changes.empty()) {
        // The participant may ask for the permanent IDs of this save's new records.
        m_store->m_savingKeys = &permanent;
        // The map is local to this call, so the pointer is taken back even if the participant
        // throws.
        const auto done = qScopeGuard([this] { m_store->m_savingKeys = nullptr; });
        // Called before the commit, so an exception from it keeps the save from being committed.
        m_store->m_saveParticipant(m_transactionAuthor, result);
    }
    transaction.commit();
    m_pendingMeta.clear();

    const QList<Record *> saved = insertedRecords + updatedRecords;
    finishSave(saved, deletedRecords + vanished);
    // Before the signals, so that receivers find the records under their permanent IDs.
    m_store->adoptPermanentIDs(permanent, this, saved);
    if (!changes.empty()) {
        emit didSave(result);
        m_store->rootDidSave(this, result);
    }
}

// Checks that what this save changes and links to still exists, before anything is replayed on the
// parent, so that a refusal leaves the pending changes as they were. A link may lead to a new
// record of this same save or to an object the parent has and hasn't deleted.
void Context::refuseDanglingChanges(
    const QList<Record *> &insertedRecords, const QList<Record *> &updatedRecords)
{
    Context *parent = m_parent;
    const auto exists = [this, parent](const ObjectID &id) {
        if (const Record *own = registeredObject(id); own && own->m_context == this
            && own->m_state == Record::State::inserted && !own->m_deleted) {
            return true;
        }
        const Record *there = parent->existingObject(id);
        return there && !there->m_deleted;
    };
    for (const Record *record : updatedRecords) {
        // A record touched only because a link to it changed has nothing of its own to lose.
        if (!exists(record->m_id) && changesOwnValues(*record)) {
            throw StoreError(QStringLiteral(
                "These changes can't be saved: what they change was deleted meanwhile."));
        }
    }
    for (const QList<Record *> *records : {&insertedRecords, &updatedRecords}) {
        for (const Record *record : *records) {
            for (int i = 0; i < record->m_data.toOne.size(); ++i) {
                const ObjectID &destination = record->m_data.toOne[i];
                // Only links this save writes: a new record's, or one changed here.
                if (destination.isNull()
                    || (record->m_committed && destination == record->m_committed->toOne.value(i)))
                    continue;
                if (!exists(destination)) {
                    throw StoreError(QStringLiteral("These changes can't be saved: they link to "
                                                    "something that was deleted meanwhile."));
                }
            }
        }
    }
}

// Tells an edited record from one that was marked because a link to it changed. Without
// m_committed there is nothing to compare with, and true is the careful answer.
bool Context::changesOwnValues(const Record &record)
{
    if (!record.m_committed)
        return true;
    const Record::Data &before = *record.m_committed;
    for (int i = 0; i < record.m_data.values.size(); ++i) {
        if (!sameValue(record.m_data.values[i], before.values.value(i)))
            return true;
    }
    for (int i = 0; i < record.m_data.toOne.size(); ++i) {
        if (record.m_data.toOne[i] != before.toOne.value(i))
            return true;
    }
    return false;
}

// Tells whether a child context, at any depth, holds an unsaved link to `id` that its own parent
// doesn't have. IDs are compared in canonical form, since one side may still be temporary.
bool Context::hasPendingLinksBelow(const ObjectID &id) const
{
    const ObjectID target = canonical(id);
    for (const Context *child : m_children) {
        for (const QSet<Record *> *set : {&child->m_inserted, &child->m_updated}) {
            for (const Record *record : *set) {
                if (record->m_context != child || record->m_deleted)
                    continue;
                for (int i = 0; i < record->m_data.toOne.size(); ++i) {
                    const ObjectID &destination = record->m_data.toOne[i];
                    if (destination.isNull() || canonical(destination) != target)
                        continue;
                    // A link the parent holds already is the parent's to count.
                    if (!record->m_committed || record->m_committed->toOne.value(i) != destination)
                        return true;
                }
            }
        }
        if (child->hasPendingLinksBelow(target))
            return true;
    }
    return false;
}

// Replays this context's changes on the parent's records; they reach the file when the root saves.
// Properties are compared with m_committed, so one that wasn't changed here leaves the parent's
// value alone, even if that has changed meanwhile. The parent registers no undo steps during the
// replay.
void Context::saveToParent()
{
    Context *parent = m_parent;
    const QList<Record *> insertedRecords = m_inserted.values();
    const QList<Record *> updatedRecords = m_updated.values();
    const QList<Record *> deletedRecords = m_deleted.values();
    refuseDanglingChanges(insertedRecords, updatedRecords);
    ChangeSet result;

    ++parent->m_suppressUndo;
    for (Record *record : insertedRecords) {
        // The copy keeps the temporary ID, so both contexts know the object by one ID, and the
        // root's sort still finds the order of creation.
        Record *copy = parent->createRecord(*record->m_entity, record->m_id);
        copy->m_data = record->m_data;
        copy->m_loaded = true;
        parent->setPending(copy, inserted, false);
        parent->note(parent->m_noteInserted, copy);
        result.inserted.append(record->m_id);
    }
    for (Record *record : updatedRecords) {
        Record *target = parent->existingObject(record->m_id);
        // Gone in the parent: refuseDanglingChanges has made sure that no value of the record's
        // own is lost.
        if (!target || target->m_deleted)
            continue;
        const EntityDescription &entity = *record->m_entity;
        bool any = false;
        for (int i = 0; i < entity.attributes.size(); ++i) {
            if (record->m_committed
                && sameValue(record->m_data.values[i], record->m_committed->values.value(i))) {
                continue;
            }
            if (!sameValue(target->m_data.values[i], record->m_data.values[i])) {
                parent->setAttribute(target, i, record->m_data.values[i]);
                any = true;
            }
        }
        for (int i = 0; i < entity.relationships.size(); ++i) {
            if (entity.relationships[i].toMany)
                continue;
            if (record->m_committed
                && record->m_data.toOne[i] == record->m_committed->toOne.value(i))
                continue;
            if (target->m_data.toOne[i] != record->m_data.toOne[i]) {
                // setToOneID rather than setToOne: the other end of a to-one pair was changed here
                // as well and is carried over as a record of its own.
                parent->setToOneID(target, i, record->m_data.toOne[i]);
                any = true;
            }
        }
        // Even with nothing written, the parent's record is marked, so that a change of its
        // to-many side is told there too.
        if (!any)
            parent->willChange(target);
        result.updated.append(record->m_id);
    }
    for (Record *record : deletedRecords) {
        // The parent applies the delete rules to its own records; those already deleted there are
        // passed over.
        if (Record *target = parent->existingObject(record->m_id))
            parent->deleteObject(target);
        result.deleted.append(record->m_id);
    }
    --parent->m_suppressUndo;

    finishSave(insertedRecords + updatedRecords, deletedRecords);
    emit didSave(result);
    parent->acceptChildSave(this, result);
}

// The saving child has the values already; its siblings take them over if they merge
// automatically.
void Context::acceptChildSave(Context *child, const ChangeSet &changes)
{
    for (Context *other : std::as_const(m_children)) {
        if (other != child && other->m_autoMerge)
            other->mergeChanges(changes);
    }
}

// ---------------------------------------------------------------- discarding, merging

void Context::setMetaValue(const QString &key, const std::optional<QString> &value)
{
    // Only saveToStore writes meta values, so one set in a child would not get to the file.
    Q_ASSERT(isRoot());
    Q_ASSERT(key != u"application" && key != u"modelVersion" && key != u"storeIdentifier");
    m_pendingMeta.insert(key, value);
}

void Context::rollback()
{
    m_pendingMeta.clear();
    rollback(m_inserted.values() + m_updated.values() + m_deleted.values());
    // The undo steps describe edits that no longer exist.
    if (m_undoManager)
        m_undoManager->removeAllActions();
}

// Inserted records leave, the others go back to m_committed. unInsert passes over records that
// weren't inserted, and the second loop over those that just left.
void Context::rollback(const QList<Record *> &records)
{
    ++m_suppressUndo;
    for (Record *record : records)
        unInsert(record);
    for (Record *record : records) {
        if (record->m_context != this || !record->hasChanges())
            continue;
        // Before the values go back: the index entries are found by the links as they are now.
        setPending(record, clean, false);
        if (record->m_committed) {
            record->m_data = std::move(*record->m_committed);
            record->m_committed.reset();
        }
        m_noteUpdated.remove(record);
        m_noteDeleted.remove(record);
        note(m_noteRefreshed, record);
    }
    --m_suppressUndo;
}

void Context::rollback(const ChangeSet &changes)
{
    QList<Record *> records;
    for (const QList<ObjectID> *ids : {&changes.inserted, &changes.updated, &changes.deleted}) {
        for (const ObjectID &id : *ids) {
            if (Record *record = registeredObject(id))
                records.append(record);
        }
    }
    rollback(records);
}

// Lets a record take the values from below again. With mergeChanges the local edits stay; without
// it they are dropped, and the record becomes a fault that is loaded at its next use. New and
// deleted records are left alone.
void Context::refresh(Record *record, bool mergeChanges)
{
    if (!record || record->m_context != this || record->m_state == Record::State::inserted
        || record->m_deleted) {
        return;
    }
    if (mergeChanges) {
        mergeRefresh(record);
        return;
    }
    // Comes before the data is emptied, since the links to take out of the index are read from it.
    setPending(record, clean, false);
    record->m_committed.reset();
    // Emptied fully, because fulfillFault appends to the list if the object turns out to be gone.
    record->m_data = Record::Data();
    record->m_loaded = false;
    m_noteUpdated.remove(record);
    note(m_noteRefreshed, record);
}

// Merges the values from below into a record, property by property, with m_committed as the common
// base. If the base is 5 and the record still has 5, a new 8 is taken; a local 7 stays. The new
// values then become the base, so the next save writes what differs from them.
void Context::mergeRefresh(Record *record)
{
    if (!record->m_loaded)
        return;
    Record::Data fresh;
    if (!sourceData(record->m_id, fresh)) {
        // The note holds a plain pointer, which stays valid after the detach because m_owned keeps
        // the record.
        note(m_noteDeleted, record);
        detach(record);
        return;
    }
    const bool indexed = isIndexed(record);
    if (indexed)
        unindexRecord(record);
    if (record->m_committed) {
        // Local changes win property by property; the rest takes the new values.
        const Record::Data &base = *record->m_committed;
        for (int i = 0; i < record->m_data.values.size(); ++i) {
            if (sameValue(record->m_data.values[i], base.values.value(i)))
                record->m_data.values[i] = fresh.values.value(i);
        }
        for (int i = 0; i < record->m_data.toOne.size(); ++i) {
            if (record->m_data.toOne[i] == base.toOne.value(i))
                record->m_data.toOne[i] = fresh.toOne.value(i);
        }
        *record->m_committed = std::move(fresh);
    } else {
        record->m_data = std::move(fresh);
    }
    if (indexed)
        indexRecord(record);
    note(m_noteRefreshed, record);
}

void Context::refreshAllObjects()
{
    // A copy of the list, since a refresh may detach a record and so change m_objects.
    const QList<Record *> records = m_objects.values();
    for (Record *record : records) {
        if (record->m_loaded)
            refresh(record, record->hasChanges());
    }
}

// Takes over what another context or writer saved: records of deleted objects are detached,
// updated ones merged, and inserted ones just named in the next notice.
void Context::mergeChanges(const ChangeSet &changes)
{
    m_noteMerged.inserted += changes.inserted;
    m_noteMerged.updated += changes.updated;
    m_noteMerged.deleted += changes.deleted;
    for (const ObjectID &given : changes.deleted) {
        Record *record = m_objects.value(canonical(given));
        if (!record)
            continue;
        note(m_noteDeleted, record);
        detach(record);
    }
    for (const ObjectID &given : changes.updated) {
        Record *record = m_objects.value(canonical(given));
        if (record && record->m_context == this && !record->m_deleted
            && record->m_state != Record::State::inserted) {
            mergeRefresh(record);
        }
    }
    // After this context's own records, because a child reads its new values from them.
    for (Context *child : std::as_const(m_children)) {
        if (child->m_autoMerge)
            child->mergeChanges(changes);
    }
    // The merged IDs have to be told even if no record here was touched.
    scheduleProcessing();
}

// Replaces the temporary IDs that a save made permanent, in the records' own IDs, their links and
// their saved copies. `map` leads from temporary raw keys to primary keys. With `saved`, those
// records alone are walked; without it each owned record is, detached ones included, since undo
// may bring them back.
void Context::adoptPermanentIDs(const QHash<qint64, qint64> &map, const QList<Record *> *saved)
{
    if (map.isEmpty())
        return;
    auto convert = [&](ObjectID &id) {
        if (!id.isTemporaryID())
            return false;
        auto it = map.constFind(id.rawKey());
        if (it == map.constEnd())
            return false;
        id = ObjectID::make(id.storeNumber(), id.entity(), *it);
        return true;
    };
    auto adopt = [&](Record *record) {
        // Asked while the record still has its old ID, under which it is registered.
        const bool registered
            = record->m_context == this && m_objects.value(record->m_id) == record;
        bool relinked = false;
        for (const ObjectID &id : std::as_const(record->m_data.toOne)) {
            if (id.isTemporaryID() && map.contains(id.rawKey()))
                relinked = true;
        }
        const bool indexed = isIndexed(record);
        // The index is keyed by the linked ID: entries under the temporary one have to be taken
        // out before it changes and are made again afterwards.
        if (relinked && indexed)
            unindexRecord(record);
        const ObjectID old = record->m_id;
        if (convert(record->m_id) && registered) {
            m_objects.remove(old);
            m_objects.insert(record->m_id, record);
        }
        for (ObjectID &id : record->m_data.toOne)
            convert(id);
        // The saved copy has to follow, or the next comparison would take the new form of an ID
        // for a changed link.
        if (record->m_committed) {
            for (ObjectID &id : record->m_committed->toOne)
                convert(id);
        }
        if (relinked && indexed)
            indexRecord(record);
    };
    if (saved) {
        for (Record *record : *saved)
            adopt(record);
    } else {
        for (const auto &owned : m_owned)
            adopt(owned.get());
    }
}

#include "moc_Context.cpp"
