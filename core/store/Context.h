#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ObjectID.h"
#include "core/store/Record.h"

#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class RowReader;
class Statement;
class Store;
class UndoManager;

// The object IDs that one save wrote, or that a merge brings in.
struct ChangeSet
{
    QList<ObjectID> inserted;
    QList<ObjectID> updated;
    QList<ObjectID> deleted;

    [[nodiscard]] bool isEmpty() const
    {
        return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty();
    }
};

// Records that a context saw change since its last processPendingChanges().
struct ObjectChanges
{
    QList<Record *> inserted;
    QList<Record *> updated;
    QList<Record *> deleted;
    // Records whose values were reloaded from the parent or the store (refresh,
    // merges); with mergeChanges their local changes were kept.
    QList<Record *> refreshed;
    // For records of `updated`: the attributes and relationships (a to-many end too, when a
    // record joined or left it) set during the turn. A record without an entry may have
    // changed anywhere.
    QHash<const Record *, QSet<QString>> updatedKeys;
    // What other writers saved (merges), loaded here or not: records made elsewhere reach
    // lists, indexes and figures only this way.
    ChangeSet merged;

    // Whether `record`, one of these records, may have changed in one of `keys`: true for
    // every record but the updated ones whose keys are known.
    [[nodiscard]] bool mayHaveChanged(const Record *record, const QSet<QString> &keys) const
    {
        const auto found = updatedKeys.constFind(record);
        return found == updatedKeys.cend() || found->intersects(keys);
    }

    [[nodiscard]] bool isEmpty() const
    {
        return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && refreshed.isEmpty()
            && merged.isEmpty();
    }
};

// A unit of work over the store: an identity map of records (one Record per
// object and context), their pending inserts, changes and deletions, and the
// operations that save, discard or reload them. A root context saves into the
// database; a child context saves into its parent. Everything runs on the
// thread that made the context (the main thread in the app).
//
// Failures of the database throw StoreError.
class Context : public QObject
{
    Q_OBJECT

public:
    // A child context of `parent`; it sees the parent's current state (pending
    // changes included) when it first loads a record.
    explicit Context(Context *parent);
    ~Context() override;

    [[nodiscard]] Store *store() const { return m_store; }
    [[nodiscard]] Context *parentContext() const { return m_parent; }
    [[nodiscard]] const ObjectModel &model() const;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Written with the history transaction of each save of a root context.
    [[nodiscard]] QString transactionAuthor() const { return m_transactionAuthor; }
    void setTransactionAuthor(const QString &author) { m_transactionAuthor = author; }
    // When on, changes saved into the parent by another context (and, for a root
    // context, saves of the store's other root contexts) are merged into this
    // context's records with its local changes kept, property by property.
    [[nodiscard]] bool automaticallyMergesChangesFromParent() const { return m_autoMerge; }
    void setAutomaticallyMergesChangesFromParent(bool on) { m_autoMerge = on; }
    // When off, records of this context get no awakeFromInsert and no willSave: what another
    // computer saved is written exactly as it was, not refreshed here into other values.
    [[nodiscard]] bool runsRecordHooks() const { return m_runsRecordHooks; }
    void setRunsRecordHooks(bool on) { m_runsRecordHooks = on; }

    // Inserting and deleting.
    Record *insertNewObject(QAnyStringView entityName);
    // Makes room for `count` more inserted records at once: hundreds of thousands inserted one
    // by one would have the context's tables place every record again at each doubling.
    void reserveInserts(qsizetype count);
    template<class T>
    T *insertNew()
    {
        static_assert(std::is_base_of_v<Record, T>);
        Record *record = insertNewObject(QAnyStringView(T::entityName));
        Q_ASSERT(dynamic_cast<T *>(record));
        return static_cast<T *>(record);
    }
    // Marks the record deleted, applies the delete rules of its relationships
    // (cascade deletes, nullify clears the inverse) and clears its links.
    void deleteObject(Record *record);

    // Fetching; the results include this context's pending changes.
    [[nodiscard]] QList<Record *> fetch(const FetchRequest &request);
    template<class T>
    [[nodiscard]] QList<T *> fetchAs(FetchRequest request)
    {
        if (request.entityName.isEmpty())
            request.entityName = QAnyStringView(T::entityName).toString();
        QList<T *> result;
        const QList<Record *> records = fetch(request);
        result.reserve(records.size());
        for (Record *record : records)
            result.append(static_cast<T *>(record));
        return result;
    }
    [[nodiscard]] QList<ObjectID> fetchObjectIDs(const FetchRequest &request);
    [[nodiscard]] qint64 count(const FetchRequest &request);
    // The values of one attribute of the matching records, in fetch order,
    // without materialising records for them.
    [[nodiscard]] QVariantList fetchValues(const FetchRequest &request, const QString &keyPath);
    // Plain values of several key paths per matching record, in fetch order, for
    // lists that only display: no records are made. A relationship key gives
    // the destination's ObjectID.
    [[nodiscard]] QList<RowSnapshot> fetchRows(
        const FetchRequest &request, const QStringList &keyPaths);
    // The rows fetchRows gives, in the same order, handed to `read` one by one while the
    // statement steps: long lists decode each column once into their own type and make no
    // intermediate values. Store order only: a request with sort descriptors or a fetch
    // limit throws StoreError. `read` must not change any context. Unlike the other fetches,
    // a value read through a to-one link ("client.name") shows the pending changes of the
    // record linked (one hop deep), also on rows that are themselves unchanged.
    void readRows(const FetchRequest &request, const QStringList &keyPaths,
        const std::function<void(const ObjectID &, const RowReader &)> &read);
    // Counts of the matching records per value of `keyPath` in the database
    // (pending changes are not seen), only groups with more than
    // `havingCountAbove` records, ordered by value.
    [[nodiscard]] QList<GroupCount> groupedCount(
        const FetchRequest &request, const QString &keyPath, qint64 havingCountAbove = 0);

    // Per distinct value of `groupKeyPaths` (none: one group of all matching records, also
    // when nothing matches), the count and the sums of the integer attributes
    // `sumKeyPaths`, ordered by the group values. Pending changes are seen as fetches see
    // them. The key paths name the entity's own attributes and to-one keys (no hops); the
    // request takes no sort descriptors or fetch limit. Otherwise it throws StoreError.
    [[nodiscard]] QList<GroupSum> groupedSum(const FetchRequest &request,
        const QStringList &groupKeyPaths, const QStringList &sumKeyPaths);

    // The record of `id` in this context, loading it when needed; null when the
    // object does not exist (never saved and unknown here, or deleted).
    [[nodiscard]] Record *existingObject(const ObjectID &id);
    // The record only when it is already registered in this context.
    [[nodiscard]] Record *registeredObject(const ObjectID &id) const;

    [[nodiscard]] bool hasChanges() const;
    // Whether this context or one above it holds pending changes to records of the entity
    // named (false for an unknown name).
    [[nodiscard]] bool chainHasChanges(QStringView entityName) const;
    // Whether a context below this one (an open editing session) holds a link to the object
    // that its save would write: a new record, or a link changed there, points at it. Deleting
    // the object here would leave that link with nothing to point at, and the child's save
    // would be refused.
    [[nodiscard]] bool hasPendingLinksBelow(const ObjectID &id) const;
    [[nodiscard]] QList<Record *> insertedObjects() const;
    [[nodiscard]] QList<Record *> updatedObjects() const;
    [[nodiscard]] QList<Record *> deletedObjects() const;
    [[nodiscard]] QList<Record *> registeredObjects() const;

    // Writes the pending changes: a root context into the database in one
    // transaction with one history transaction (nothing at all when there are no
    // changes), a child context into its parent. On failure it throws and keeps
    // every change pending. A child's save changing a record the parent deleted, or
    // linking to one, throws StoreError and changes nothing.
    void save();
    // A row of the library's Meta table for the next save of this root context to write in its
    // own transaction: set to `value`, or removed when none. A later call for the key replaces
    // what is pending; a save with nothing else to write writes it alone. State that must
    // agree with records lives there (an import under way), never the store's own keys.
    void setMetaValue(const QString &key, const std::optional<QString> &value);
    [[nodiscard]] bool hasPendingMetaValues() const { return !m_pendingMeta.isEmpty(); }
    // Drops every pending change: inserted records leave the context, changed
    // and deleted ones return to their last saved state, pending Meta values are forgotten.
    // Clears the undo stack.
    void rollback();
    // The same for these records of this context only; the others keep their changes, and
    // the undo stack is left alone. Roll back every record a change touched (both ends of a
    // link), or links may point at records that left.
    void rollback(const QList<Record *> &records);
    // The same for the listed objects alone (say, what a child's save brought in): inserted
    // ones leave, changed and deleted ones return to their last saved state. The undo stack
    // stays.
    void rollback(const ChangeSet &changes);
    // Reloads the record from the parent or the store. With mergeChanges the
    // local changes are kept (they win property by property); without, they are
    // dropped and the record becomes a fault.
    void refresh(Record *record, bool mergeChanges);
    // Turns every registered record without changes into a fault.
    void refreshAllObjects();
    // Brings in changes that others saved: updated records are refreshed with
    // local changes kept, deleted ones leave the context.
    void mergeChanges(const ChangeSet &changes);
    // Sends objectsDidChange for the changes since the last call, if any. Runs by
    // itself at the end of each event-loop turn that changed something.
    void processPendingChanges();

    // The undo manager that records this context's changes, or none (the
    // default). Not owned.
    [[nodiscard]] UndoManager *undoManager() const;
    void setUndoManager(UndoManager *undoManager);

signals:
    void objectsDidChange(const ObjectChanges &changes);
    // After a successful save, with what it wrote (IDs as they are after it).
    void didSave(const ChangeSet &changes);

private:
    friend class Record;
    friend class Store;

    // A root context of `store`.
    Context(Store *store, QObject *parent);

    // One matching object on its way out of a fetch: its ID, the SQL form of
    // its sort keys and requested values, and its row when the store read it.
    struct Entry
    {
        ObjectID id;
        QVariantList keys;
        int row = -1;
    };
    using Rows = QList<Record::Data>;
    using IndexKey = std::pair<const RelationshipDescription *, ObjectID>;

    const EntityDescription &requireEntity(QAnyStringView name) const;
    bool isRoot() const { return m_parent == nullptr; }
    ObjectID canonical(const ObjectID &id) const;

    // Identity map.
    Record *createRecord(const EntityDescription &entity, const ObjectID &id);
    Record *materialize(const ObjectID &id, Record::Data *row);
    void load(Record *record, Record::Data data);
    void fulfillFault(Record *record);
    bool sourceData(const ObjectID &id, Record::Data &data);
    void detach(Record *record);
    Record::Data readRow(
        const Statement &statement, int firstColumn, const EntityDescription &entity) const;
    QString rowColumns(const EntityDescription &entity) const;

    // Pending state.
    void setPending(Record *record, quint8 state, bool deleted, bool maintainIndex = true);
    bool isIndexed(const Record *record) const;
    bool hasChangesFor(const EntityDescription *entity) const;
    bool chainHasChangesFor(const EntityDescription *entity) const;
    // `key`: the attribute or relationship about to change, empty when unknown.
    void willChange(Record *record, const QString &key = QString());
    void note(QSet<Record *> &set, Record *record);
    void scheduleProcessing();
    void finishSave(const QList<Record *> &saved, const QList<Record *> &deleted);

    // Changes made through records.
    void setAttribute(Record *record, int index, const QVariant &value);
    void setToOne(Record *record, int index, Record *destination);
    void setToOneID(Record *record, int index, const ObjectID &id);
    QList<Record *> toManyOf(Record *record, int index);
    void indexRecord(Record *record);
    void unindexRecord(Record *record);
    void unindexSlot(Record *record, int index, const ObjectID &id);

    void markDeleted(Record *record);
    void unDelete(Record *record);
    void unInsert(Record *record);
    void undoInsert(Record *record);
    void reInsert(Record *record);
    // Undoes a deletion that was saved since: the record is inserted again under a new ID.
    void revive(Record *record);
    // The ID under which a record that was deleted and saved came back, or `id` itself.
    [[nodiscard]] ObjectID revivedID(const ObjectID &id) const;
    void registerUndo(std::function<void()> action);

    // Fetching.
    // `wantKeys`: fill Entry::keys (the sort keys, then `extraKeys`).
    QList<Entry> matchingEntries(
        const FetchRequest &request, const QStringList &extraKeys, Rows *rows, bool wantKeys);
    QList<Entry> storeEntries(const FetchRequest &request, const QStringList &extraKeys, Rows *rows,
        int limit, bool wantKeys);
    // Records of `entity` changed anywhere in the chain, each from the context nearest this
    // one that changed it; deleted ones and those `predicate` rejects as null.
    QHash<ObjectID, Record *> pendingOverlay(
        const EntityDescription &entity, const Predicate &predicate) const;

    // Saving and merging.
    void saveToStore();
    void saveToParent();
    // Throws StoreError, before anything changes, for updates of records the parent no longer
    // holds and for links (new or changed) to records it no longer holds.
    // Whether the record's attributes or to-one links differ from its last saved state.
    [[nodiscard]] static bool changesOwnValues(const Record &record);
    void refuseDanglingChanges(
        const QList<Record *> &insertedRecords, const QList<Record *> &updatedRecords);
    void acceptChildSave(Context *child, const ChangeSet &changes);
    void mergeRefresh(Record *record);
    // `saved`: the records that can hold temporary IDs (those of the save); null
    // for every record.
    void adoptPermanentIDs(const QHash<qint64, qint64> &map, const QList<Record *> *saved);
    QList<Context *> descendants() const;

    Store *const m_store;
    Context *const m_parent;
    QList<Context *> m_children;
    QString m_name;
    QString m_transactionAuthor;
    bool m_autoMerge = false;
    bool m_runsRecordHooks = true;
    QPointer<UndoManager> m_undoManager;
    int m_suppressUndo = 0;
    // Meta rows the next save writes (a null value removes the row).
    QHash<QString, std::optional<QString>> m_pendingMeta;
    // Old ID → new ID of records whose saved deletion was undone (revive).
    QHash<ObjectID, ObjectID> m_revived;

    // Every record this context ever made; they live as long as the context.
    std::vector<std::unique_ptr<Record>> m_owned;
    QHash<ObjectID, Record *> m_objects;
    QSet<Record *> m_inserted;
    QSet<Record *> m_updated;
    QSet<Record *> m_deleted;
    QHash<const EntityDescription *, int> m_pendingPerEntity;
    // Records with pending changes by the destination of each of their to-one
    // links. A to-many end is what the level below holds (the parent, or the
    // rows in the file), corrected by these.
    QMultiHash<IndexKey, Record *> m_inverseIndex;
    QSet<Record *> m_deleting;

    // Changes since the last processPendingChanges().
    QSet<Record *> m_noteInserted;
    QSet<Record *> m_noteUpdated;
    QSet<Record *> m_noteDeleted;
    QSet<Record *> m_noteRefreshed;
    ChangeSet m_noteMerged;
    // What changed in the records of m_noteUpdated, while known.
    QHash<const Record *, QSet<QString>> m_noteKeys;
    QSet<const Record *> m_noteAnyKey;
    bool m_processingScheduled = false;
};

Q_DECLARE_METATYPE(ObjectChanges)
Q_DECLARE_METATYPE(ChangeSet)
