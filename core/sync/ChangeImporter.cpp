/*
 * Brings the change files that other devices left in the sync folder into the local library. list
 * finds the files that follow each device's last applied sequence, read decodes them in rounds,
 * and apply stages them in a fresh context, saves it, and has names, stamps, sequences and clock
 * written through the store's save participant. A file that can't be applied throws Refused out of
 * the staging; that attempt is discarded and a new one starts without the file, so a file applies
 * whole or not at all. Of the importer's state, m_bookkeeping is set only around a save, while
 * m_waiting carries counts from one run to the next.
 */
#include "core/sync/ChangeImporter.h"

#include "core/backup/DataArchive.h"
#include "core/documents/Payments.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/store/SyncTables.h"
#include "core/sync/HybridClock.h"
#include "core/sync/SyncKeys.h"
#include "core/values/DateText.h"
#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <unordered_map>

namespace {

// The exporter leaves out history written under this author, so imported changes aren't sent back
// as local ones. The save participant compares it to recognise the import's own save.
const QString kImportAuthor = QStringLiteral("sync");


// Used both for bytes that don't decode and for decoded files that were refused while staging.
SyncError damaged(const QString &device, qint64 sequence)
{
    return SyncError(SyncError::Kind::other,
        QStringLiteral("A change file from another computer is damaged: %1.")
            .arg(device + u'/' + SyncChangeSet::fileName(sequence)));
}

// A file that can't be applied: the run starts again without it.
struct Refused
{
    // An index into the run's flat m_files, not a sequence. It means the same file in the next
    // attempt because each attempt flattens the same Reading in the same order.
    qsizetype file;
};

// The to-one links that tie a record to the record owning it (whose to-many end cascades).
const QList<const RelationshipDescription *> &ownerLinks(
    const ObjectModel &model, const EntityDescription &entity)
{
    // Keyed by the description's address and kept until the process ends, so entity descriptions
    // must stay where they are. The returned reference points into this hash: use it before asking
    // for another entity.
    static QHash<const EntityDescription *, QList<const RelationshipDescription *>> cache;
    const auto found = cache.constFind(&entity);
    if (found != cache.cend())
        return *found;
    QList<const RelationshipDescription *> links;
    for (const RelationshipDescription &relationship : entity.relationships) {
        if (relationship.toMany || relationship.inverse.isEmpty())
            continue;
        const EntityDescription *owner = model.entity(relationship.destination);
        const RelationshipDescription *inverse
            = owner ? owner->relationship(relationship.inverse) : nullptr;
        // Only a cascading to-many end makes an owner. With another delete rule the record can
        // live without the other end, so a missing one doesn't make it an orphan.
        if (inverse && inverse->toMany && inverse->deleteRule == DeleteRule::cascade)
            links.append(&relationship);
    }
    return *cache.insert(&entity, links);
}

// Walks from `target` along the same link; meeting `record` means that linking the two would close
// a loop. Example: A's parent is B, and B is to get A as its parent: the walk goes A, then B,
// which is `record`, so the answer is true. A loop already there that doesn't hold `record` also
// gives true, and `seen` keeps the walk from going round it forever.
bool closesCycle(const Record *record, const Record *target, const QString &relationship)
{
    QSet<const Record *> seen;
    for (const Record *step = target; step; step = step->toOne(relationship)) {
        if (step == record || seen.contains(step))
            return true;
        seen.insert(step);
    }
    return false;
}

// One attempt at applying the ready files in one context.
class ImportRun
{
public:
    // Loads what the staging compares against: last sequences, clock, and rows changed here since
    // the export. The run keeps pointers to the files in `reading`, so that must outlive it.
    ImportRun(Store &store, const ChangeImporter::Reading &reading, const QSet<qsizetype> &refused,
        qint64 now)
        : m_store(store)
        , m_model(store.model())
        , m_tables(store)
        , m_now(now)
        , m_context(store.newContext())
    {
        m_context->setName(kImportAuthor);
        // Without this author the save participant would skip the bookkeeping, and the exporter
        // would take the imported rows for local changes.
        m_context->setTransactionAuthor(kImportAuthor);
        m_context->setRunsRecordHooks(false);
        m_applied = m_tables.lastSequences();
        // A copy from before the staging, because m_applied moves on with each staged file and
        // unseenPast must still tell which devices had files applied here earlier.
        m_known = m_applied;
        m_ownDevice = m_tables.value(SyncKeys::device).value_or(QString());
        // The clock is stored as milliseconds and counter with a space between, as
        // writeBookkeeping writes it: "5000 4" starts at 5000 with counter 4. Text that doesn't
        // split into two parts starts at 0 and 0.
        const QStringList clock = m_tables.value(SyncKeys::clock).value_or(QString()).split(u' ');
        m_clock.emplace(m_ownDevice, clock.size() == 2 ? clock[0].toLongLong() : 0,
            clock.size() == 2 ? clock[1].toInt() : 0);
        // Rows saved here since the export (while the files were read, say) have no stamp yet;
        // they count as changed now, so an older change from elsewhere can't undo them.
        // (Before the first export there is no position, and the history holds the library.)
        const std::optional<QString> position = m_tables.value(SyncKeys::history);
        const QList<HistoryTransaction> since = position
            ? store.fetchHistory(
                  HistoryToken {position->toLongLong()}, HistoryFetchOptions {true, kImportAuthor})
            : QList<HistoryTransaction>();
        for (const HistoryTransaction &transaction : since) {
            for (const HistoryChange &change : transaction.changes) {
                m_changedSinceExport.insert(
                    {change.changedObjectID.entity()->name, change.changedObjectID.primaryKey()});
            }
        }
        // The stamp that target() gives to rows changed here since the export: this run's time,
        // counter 0, this device.
        m_changedNow = HybridClock::Stamp {now, 0, m_ownDevice}.text();
        // Flattens the files device by device. m_fileDevices runs parallel to m_files, and the
        // refused set and m_waitsFor use the same indices.
        for (auto device = reading.files.cbegin(); device != reading.files.cend(); ++device) {
            for (const SyncChangeSet &file : *device) {
                m_files.append(&file);
                m_fileDevices.append(device.key());
            }
        }
        m_refused = refused;
        m_devices = reading.devices;
    }

    [[nodiscard]] Context &context() const { return *m_context; }
    [[nodiscard]] qsizetype fileCount() const { return m_files.size(); }
    [[nodiscard]] const SyncChangeSet &file(qsizetype index) const { return *m_files[index]; }

    // Places every ready file's records in the context; throws Refused for a file that can't be
    // applied, StoreError for the library.
    void stage(ChangeImporter::Result &result)
    {
        // Files that need no further look: staged in this run, or found to be applied already.
        QSet<qsizetype> taken;
        QSet<QString> stopped;
        // A pass that stages something calls for another, since the staged file may be what one
        // earlier in the list waits for. Example: A's only file saw B up to 3, and B's file 3
        // comes later in the list: the first pass holds A's file back and stages B's, the second
        // stages A's. A pass that stages nothing ends the loop.
        for (bool progress = true; progress;) {
            progress = false;
            for (qsizetype index = 0; index < m_files.size(); ++index) {
                const SyncChangeSet &changes = *m_files[index];
                const QString &device = m_fileDevices[index];
                if (taken.contains(index) || stopped.contains(device))
                    continue;
                const qint64 last = m_applied.value(device, 0);
                if (changes.sequence <= last) {
                    // Applied meanwhile.
                    taken.insert(index);
                    continue;
                }
                if (m_refused.contains(index) || changes.sequence != last + 1) {
                    stopped.insert(device);
                    continue;
                }
                if (const QString waited = unseenPast(changes); !waited.isEmpty()) {
                    m_waitsFor.insert(index, waited);
                    continue;
                }
                stageFile(index);
                // Moves on at once, so that the device's next file, and files that saw this one,
                // pass the checks in this same run. m_ready gets the same number because only
                // sequences reached in this run are stored.
                m_applied.insert(device, changes.sequence);
                m_ready.insert(device, changes.sequence);
                taken.insert(index);
                ++result.files;
                progress = true;
            }
        }
        QSet<QString> reported;
        for (qsizetype index = 0; index < m_files.size(); ++index) {
            if (taken.contains(index) || m_refused.contains(index))
                continue;
            ++result.waiting;
            const QString &device = m_fileDevices[index];
            if (m_waitsFor.contains(index) && !stopped.contains(device)
                && !reported.contains(device)) {
                reported.insert(device);
                result.waitingFor.append(
                    {device + u'/' + SyncChangeSet::fileName(m_files[index]->sequence),
                        m_waitsFor.value(index)});
            }
        }
        // The order matters. Links need the records in place, orphans show only once the links are
        // set, and the documents are noted after that, so that parts are followed along their
        // final links and dropped records are passed over. Figures come last, when the parts of
        // each document are settled.
        link();
        dropOrphans();
        for (const Placed &placed : std::as_const(m_placed)) {
            if (Record *record = placed.target->live())
                noteDocumentOf(record);
        }
        refigure();
        // Counts placements, not records: a new record that a later file changes again adds one to
        // inserted and one to updated. Orphans that were left out are deleted by now and count in
        // neither.
        for (const Placed &placed : std::as_const(m_placed)) {
            if (placed.target->record && placed.target->record->isDeleted())
                continue;
            ++(placed.inserted ? result.inserted : result.updated);
        }
        // Counts live records that a file deleted by name, not those that went with an owner or
        // were dropped as orphans.
        result.deleted += m_deletions;
    }

    // True as well when the files changed no row. Their sequences must still be stored, or the
    // same files would be read again on each run.
    [[nodiscard]] bool hasWork() const { return !m_ready.isEmpty(); }

    // Writes the names, stamps, sequences and clock; inside the save's transaction when it
    // wrote rows (`deleted`: the rows it removed).
    void writeBookkeeping(const QList<ObjectID> &deleted)
    {
        // Rows that get an entry from the names below. The pass over `deleted` leaves these alone,
        // so it doesn't write a second time what was just written.
        QSet<QPair<QString, qint64>> written;
        for (const auto &[name, target] : m_names) {
            // Names that were only looked up, as the destination of a link for example, are in
            // m_names untouched, and a dropped record has no row. Neither gets an entry.
            if (!target.touched || target.dropped)
                continue;
            SyncTables::Entry entry {
                target.entity, target.pk, name, target.stamp, target.deleted, true};
            const Record *record = target.record;
            // A record that was changed by a file and then went with its owner isn't marked
            // deleted in its target, so the record itself is asked.
            if (record && record->isDeleted())
                entry.deleted = true;
            if (record && !entry.deleted) {
                // A record inserted by this run has its lasting key only once its row is saved, so
                // the key is taken from the canonical id here and not while staging. An id that is
                // still temporary has no row to name.
                const ObjectID id = m_store.canonical(record->objectID());
                if (id.isTemporaryID())
                    continue;
                entry.pk = id.primaryKey();
            }
            // A delete for a name this library never had leaves the key at 0. The entry still gets
            // written, under a key made for it, so that a change to the same name arriving later
            // finds the tombstone and doesn't bring the record back.
            if (entry.pk == 0)
                entry.pk = m_tables.tombstoneKey(entry.entity);
            m_tables.setEntry(entry);
            written.insert({entry.entity, entry.pk});
        }
        // Rows that went with a deleted owner keep their names as tombstones.
        for (const ObjectID &id : deleted) {
            const QPair<QString, qint64> key {id.entity()->name, id.primaryKey()};
            if (written.contains(key))
                continue;
            if (std::optional<SyncTables::Entry> entry = m_tables.entry(key.first, key.second);
                entry && !entry->deleted) {
                entry->deleted = true;
                m_tables.setEntry(*entry);
            }
        }
        for (auto device = m_ready.cbegin(); device != m_ready.cend(); ++device)
            m_tables.setLastSequence(device.key(), device.value());
        // Staging moved the clock past the stamps it received. Storing it keeps stamps made here
        // later above those, even when this computer's own clock is behind.
        m_tables.setValue(SyncKeys::clock,
            QStringLiteral("%1 %2").arg(m_clock->last().milliseconds).arg(m_clock->last().counter));
        // Turned into keys only now, because a document inserted by this run had no lasting key
        // when its figures were worked out.
        for (const Record *record : std::as_const(m_refiguredAgain)) {
            const ObjectID id = m_store.canonical(record->objectID());
            if (!record->isDeleted() && !id.isTemporaryID())
                m_resend.append({id.entity()->name, id.primaryKey()});
        }
        m_refiguredAgain.clear();
        if (!m_resend.isEmpty()) {
            // Adds to the stored list instead of replacing it, as rows from an earlier import may
            // still be in it. The list is a JSON array of pairs such as ["NumberSequence", 4];
            // missing or unreadable text counts as an empty list. The same row can be in it more
            // than once.
            JSON::Array rows = JSON::tryParsing(m_tables.value(SyncKeys::resend).value_or(QString()).toUtf8())
                                   .value_or(JSON())
                                   .array()
                                   .value_or(JSON::Array());
            for (const QPair<QString, qint64> &row : std::as_const(m_resend))
                rows.append(JSON(JSON::Array {row.first, row.second}));
            m_tables.setValue(SyncKeys::resend, QString::fromUtf8(JSON(std::move(rows)).encoded()));
        }
    }

private:
    // What a record name stands for during the run.
    struct Target
    {
        QString entity;
        // The record here; null when there is none (unknown, or deleted).
        Record *record = nullptr;
        // The row's key when it has one in the library.
        qint64 pk = 0;
        // The stamp of the values held now, which a change must exceed to be applied. It follows
        // the changes of this run.
        QString stamp;
        // The name has an entry in the library. When neither this nor `touched` is set, `entity`
        // says nothing.
        bool known = false;
        // Final: once it is set, stageFile passes over each later change to the name, however new.
        bool deleted = false;
        // Its entry must be written.
        bool touched = false;
        // Inserted, then left out for want of an owner.
        bool dropped = false;

        [[nodiscard]] Record *live() const
        {
            // `record` stays set when the context deletes it, so the pointer alone doesn't show
            // whether the record is still there.
            return record && !record->isDeleted() ? record : nullptr;
        }
    };

    // A record whose values this run set; its links follow once all records are in place.
    struct Placed
    {
        // Points into m_names, while `change` points into the Reading. Both outlive m_placed.
        Target *target;
        const SyncChangeSet::Record *change;
        int modelVersion;
        bool inserted;
    };

    // The first device whose files `changes` saw and that aren't applied here yet; nothing
    // when it may be applied. A device whose files came here before and whose folder is gone
    // sends nothing more: its files are no longer waited for. (One never seen may just not
    // have arrived yet.)
    QString unseenPast(const SyncChangeSet &changes) const
    {
        for (auto seen = changes.seen.cbegin(); seen != changes.seen.cend(); ++seen) {
            // This device's own changes start out here, and the order of the writer's own files is
            // kept by their sequences, so neither has to be waited for.
            if (seen.key() == m_ownDevice || seen.key() == changes.device)
                continue;
            // An empty set of devices is taken as not known, so that it doesn't write off each
            // device at once.
            if (!m_devices.isEmpty() && !m_devices.contains(seen.key())
                && m_known.contains(seen.key()))
                continue;
            // Example: the file saw B up to 7 and B is applied here up to 5. It waits, since it
            // may build on records from B's files 6 and 7.
            if (m_applied.value(seen.key(), 0) < seen.value())
                return seen.key();
        }
        return {};
    }

    // Asks the library once for a name; after that the map holds its state, so later files see
    // what earlier ones did to it. An unknown name gets an entry too, with `known` false.
    Target &target(const QString &name)
    {
        auto found = m_names.find(name);
        if (found != m_names.end())
            return found->second;
        Target target;
        if (const std::optional<SyncTables::Entry> entry = m_tables.entryNamed(name)) {
            target.known = true;
            target.entity = entry->entity;
            target.pk = entry->pk;
            target.stamp = entry->stamp;
            target.deleted = entry->deleted;
            // Example: a row stamped at 1000 was edited here after the export and the run's time
            // is 5000, so it counts as stamped at 5000. A change from 4000 then loses, and one
            // from 5500 still wins.
            if (m_changedSinceExport.contains({entry->entity, entry->pk}))
                target.stamp = std::max(target.stamp, m_changedNow);
            if (!target.deleted)
                target.record = recordOf(entry->entity, entry->pk);
            // A row deleted here since counts as deleted: deletes win.
            if (!target.record)
                target.deleted = true;
        }
        return m_names.emplace(name, target).first->second;
    }

    // Finds a row in this run's context from the entity and key of a sync entry, by way of the
    // id's URI form. The result is null for a key of 0 or below, for an entity the model doesn't
    // have, and when the store makes no id of the URI.
    Record *recordOf(const QString &entity, qint64 pk)
    {
        if (pk <= 0 || !m_model.entity(entity))
            return nullptr;
        const std::optional<ObjectID> id
            = m_store.managedObjectID(QStringLiteral("x-quillmoor://%1/%2/p%3")
                                          .arg(m_store.identifier(), entity)
                                          .arg(pk));
        return id ? m_context->existingObject(*id) : nullptr;
    }

    // The values of one record as the store keeps them; refuses the file for a value that
    // doesn't fit its attribute.
    QList<std::pair<const AttributeDescription *, QVariant>> decodedValues(
        const EntityDescription &entity, const SyncChangeSet::Record &change, int modelVersion,
        qsizetype file) const
    {
        QList<std::pair<const AttributeDescription *, QVariant>> values;
        // Goes through the model's attributes, not the file's members, so a value whose name this
        // model doesn't have is passed over and doesn't refuse the file.
        for (const AttributeDescription &attribute : entity.attributes) {
            const auto member = change.values.constFind(attribute.name);
            // A null counts as left out. Example: an attribute has `since` 4. A file of model
            // version 4 that leaves it out clears it, or sets its default when it isn't optional;
            // a file of version 3 can't know it, so the value here stays.
            if (member == change.values.cend() || member->isNull()) {
                // Left out: no value, unless the writer's model didn't have the attribute.
                if (attribute.since <= modelVersion)
                    values.append(
                        {&attribute, attribute.optional ? QVariant() : attribute.defaultValue});
                continue;
            }
            QVariant value = DataArchive::decodedValue(*member, attribute.type);
            if (!value.isValid())
                throw Refused {file};
            values.append({&attribute, std::move(value)});
        }
        return values;
    }

    // Refuses a file whose records or links name a record of another entity than they say.
    void checkEntities(const SyncChangeSet &changes, qsizetype file)
    {
        // The entities of the names in this file. It is filled completely before the links are
        // checked, as a link may name a record that comes later in the same file.
        QHash<QString, QString> inFile;
        for (const SyncChangeSet::Record &change : changes.records) {
            const EntityDescription *entity = m_model.entity(change.entity);
            if (!entity || entity->name.isEmpty())
                throw Refused {file};
            // Two things are compared: what the library or an earlier file says about the name,
            // and what this file said before. For a name the file hasn't listed yet, the lookup
            // falls back to the change's own entity, so the second test passes.
            const QString known = entityOf(change.name);
            if ((!known.isEmpty() && known != change.entity)
                || inFile.value(change.name, change.entity) != change.entity)
                throw Refused {file};
            inFile.insert(change.name, change.entity);
        }
        for (const SyncChangeSet::Record &change : changes.records) {
            const EntityDescription &entity = *m_model.entity(change.entity);
            for (auto link = change.links.cbegin(); link != change.links.cend(); ++link) {
                const RelationshipDescription *relationship = entity.relationship(link.key());
                // Links this model doesn't have, to-many links and empty links are never set by
                // link(), so their names needn't fit.
                if (!relationship || relationship->toMany || !link.value())
                    continue;
                QString named = inFile.value(*link.value());
                if (named.isEmpty())
                    named = entityOf(*link.value());
                // A name that is known nowhere doesn't refuse the file. link() leaves such a link
                // empty.
                if (!named.isEmpty() && named != relationship->destination)
                    throw Refused {file};
            }
        }
    }

    QString entityOf(const QString &name)
    {
        const Target &found = target(name);
        // A name met only through a link is in the map without an entity; the empty result lets
        // callers treat it as unknown.
        return found.known || found.touched ? found.entity : QString();
    }

    // Places one file's records in file order, after checkEntities has passed the whole file.
    // Links are left to link(), because their destinations may come in later files.
    void stageFile(qsizetype index)
    {
        const SyncChangeSet &changes = *m_files[index];
        checkEntities(changes, index);
        for (const SyncChangeSet::Record &change : changes.records) {
            const EntityDescription &entity = *m_model.entity(change.entity);
            // Each stamp goes through the clock, also that of a change that is passed over below,
            // so the clock here ends up past what the file has seen.
            const std::optional<HybridClock::Stamp> stamp = HybridClock::Stamp::parsed(change.stamp);
            // A stamp from a clock far ahead would carry ours along, past what files can say.
            if (!stamp || !m_clock->receive(*stamp, m_now))
                throw Refused {index};
            Target &target = this->target(change.name);
            // Deletes win: a newer change doesn't bring the record back. The second test is for a
            // record that went with its owner in this run, which leaves its own target unmarked.
            if (target.deleted || (target.record && target.record->isDeleted()))
                continue;
            if (change.deleted) {
                // No stamps are compared, so a delete beats even a newer edit made here. The
                // document is noted first, while the record's links can still be followed. A name
                // without a live record is still marked, which leaves a tombstone for it.
                if (Record *record = target.live()) {
                    noteDocumentOf(record);
                    m_context->deleteObject(record);
                    ++m_deletions;
                }
                target.entity = change.entity;
                target.deleted = true;
                target.stamp = change.stamp;
                target.touched = true;
                continue;
            }
            const bool inserting = !target.record;
            // Stamps are compared as text, so their text form has to sort by age. An equal stamp
            // changes nothing, which makes applying the same change twice harmless.
            if (!inserting && !(change.stamp > target.stamp))
                continue;
            const auto values = decodedValues(entity, change, changes.modelVersion, index);
            Record *record = target.record;
            if (inserting)
                record = m_context->insertNewObject(entity.name);
            else
                noteDocumentOf(record); // the one it may leave
            for (const auto &[attribute, value] : values) {
                // An import never lowers this count on a record that is already here. Example:
                // with 120 here and 117 in the file, 120 stays and the row goes out again; with
                // 130 in the file, 130 is taken. The record's other values and its stamp follow
                // the file either way.
                if (!inserting && entity.name == u"NumberSequence"
                    && attribute->name == u"lastValue"
                    && record->value(attribute->name).toLongLong() > value.toLongLong()) {
                    // The count here is ahead: it stays, and goes out again.
                    m_resend.append({entity.name, target.pk});
                    continue;
                }
                record->setValue(attribute->name, value);
            }
            target.entity = entity.name;
            target.record = record;
            target.stamp = change.stamp;
            target.touched = true;
            m_placed.append({&target, &change, changes.modelVersion, inserting});
        }
    }

    // Links once every record is in place: a name that stands for no live record of the
    // right entity, or one that would close a cycle, leaves the link empty.
    void link()
    {
        for (const Placed &placed : std::as_const(m_placed)) {
            Record *record = placed.target->live();
            if (!record)
                continue;
            const EntityDescription &entity = record->entity();
            for (const RelationshipDescription &relationship : entity.relationships) {
                if (relationship.toMany)
                    continue;
                const auto named = placed.change->links.constFind(relationship.name);
                // A link the file leaves out is emptied, unless the writer's model was too old to
                // have it; then the link here stays.
                if (named == placed.change->links.cend() && relationship.since > placed.modelVersion)
                    continue;
                Record *destination = nullptr;
                if (named != placed.change->links.cend() && named->has_value()) {
                    Record *candidate = target(**named).live();
                    if (candidate && candidate->entity().name == relationship.destination)
                        destination = candidate;
                }
                // Only a link to the record's own entity can loop back through itself. The walk
                // sees the links set so far, so when two changes make each other the parent, the
                // second is caught. Its file is then refused as a whole and the run starts again
                // without it.
                if (destination && relationship.destination == entity.name
                    && closesCycle(record, destination, relationship.name)) {
                    throw Refused {fileOf(placed.change)};
                }
                record->setToOne(relationship.name, destination);
            }
        }
    }

    // Finds the file by address: a list keeps its records in one block, so a pointer between the
    // first and last record belongs to that file. `change` must point into a file of this run and
    // not to a copy.
    qsizetype fileOf(const SyncChangeSet::Record *change) const
    {
        for (qsizetype index = 0; index < m_files.size(); ++index) {
            const QList<SyncChangeSet::Record> &records = m_files[index]->records;
            if (!records.isEmpty() && change >= &records.front() && change <= &records.back())
                return index;
        }
        return -1;
    }

    // The document whose figures depend on `record`: itself, or the one its line (through the
    // lines above it), discount, fee, payment or reminder belongs to.
    void noteDocumentOf(Record *record)
    {
        // Called before a record is changed or deleted, for the document it may leave, and again
        // after linking, for the one it ends up with. A move from one document to another so
        // refreshes both.
        const QString &entity = record->entity().name;
        if (entity == QLatin1StringView(Document::entityName)) {
            m_refigured.insert(record);
            return;
        }
        static const QStringList parts {QStringLiteral("LineItem"), QStringLiteral("Discount"),
            QStringLiteral("Fee"), QStringLiteral("Payment"), QStringLiteral("Reminder")};
        if (!parts.contains(entity))
            return;
        QSet<const Record *> seen;
        // Only lines climb. Example: a line under another line has no document of its own, so the
        // step to its parent finds it. The other parts end after the first look, and `seen` ends
        // the walk if the parents form a loop.
        for (Record *step = record; step && !seen.contains(step); step = step->toOne(u"parent")) {
            seen.insert(step);
            if (Record *document = step->toOne(u"document")) {
                m_refigured.insert(document);
                return;
            }
            if (step->entity().name != u"LineItem")
                return;
        }
    }

    // Totals and payment state follow the parts both computers added: each side's cache only
    // counted its own. Figures that come out other than they arrived go out again, so that a
    // writer whose cache was behind its parts learns them too.
    void refigure()
    {
        static const QStringList figures {QStringLiteral("cachedNetMinorUnits"),
            QStringLiteral("cachedTotalMinorUnits"), QStringLiteral("cachedPaidMinorUnits"),
            QStringLiteral("cachedLateFeesMinorUnits"), QStringLiteral("statusRaw"),
            QStringLiteral("sentAt"), QStringLiteral("paidAt")};
        for (Record *record : std::as_const(m_refigured)) {
            // A document noted early may have been deleted or dropped since, so that is checked
            // again before its figures are touched.
            auto *document = dynamic_cast<Document *>(record);
            if (!document || record->isDeleted() || !record->managedObjectContext())
                continue;
            // Kept for comparison: a document is sent again only when a figure really changed.
            // Without this, computers that already agree would go on sending the same document to
            // each other.
            QVariantList before;
            for (const QString &key : figures)
                before.append(record->value(key));
            Payments::refreshFigures(*document);
            for (qsizetype i = 0; i < figures.size(); ++i) {
                if (record->value(figures[i]) != before[i]) {
                    m_refiguredAgain.append(record);
                    break;
                }
            }
        }
    }

    // New owned records whose owner isn't here are left out.
    void dropOrphans()
    {
        for (const Placed &placed : std::as_const(m_placed)) {
            Record *record = placed.target->live();
            // Only new records are left out. One that was here before stays, even if its owner
            // link has become empty.
            if (!placed.inserted || !record)
                continue;
            const QList<const RelationshipDescription *> &owners
                = ownerLinks(m_model, record->entity());
            // An entity without owner links stands on its own and can't be an orphan.
            if (owners.isEmpty())
                continue;
            // One owner is enough: a record that can belong to several kinds of owner normally has
            // just one of the links set.
            const bool owned = std::any_of(owners.cbegin(), owners.cend(),
                [record](const RelationshipDescription *link) {
                    return record->toOne(link->name) != nullptr;
                });
            if (!owned) {
                m_context->deleteObject(record);
                placed.target->dropped = true;
            }
        }
        // Records that went with a dropped one are left out too.
        for (const Placed &placed : std::as_const(m_placed)) {
            // A record that a file deleted by name is left out of this, so that its tombstone is
            // still written.
            if (placed.inserted && placed.target->record && placed.target->record->isDeleted()
                && !placed.target->deleted)
                placed.target->dropped = true;
        }
    }

    Store &m_store;
    const ObjectModel &m_model;
    SyncTables m_tables;
    qint64 m_now;
    std::unique_ptr<Context> m_context;
    // The files belong to the Reading the run was made from.
    QList<const SyncChangeSet *> m_files;
    QStringList m_fileDevices;
    QSet<qsizetype> m_refused;
    QSet<QString> m_devices;
    // The devices' last sequences applied before this run.
    QMap<QString, qint64> m_known;
    // Files held back this run, with the device they wait for.
    QHash<qsizetype, QString> m_waitsFor;
    // The last applied sequence of each device, counting the files staged so far in this run.
    QMap<QString, qint64> m_applied;
    // The devices whose files this run applies, with the last one.
    QMap<QString, qint64> m_ready;
    QString m_ownDevice;
    // Optional only because the stored clock has to be read first; the constructor always fills
    // it.
    std::optional<HybridClock> m_clock;
    QSet<QPair<QString, qint64>> m_changedSinceExport;
    QString m_changedNow;
    struct NameHash
    {
        size_t operator()(const QString &name) const { return qHash(name); }
    };
    // Node-based: Placed keeps pointers to its targets while more names come in.
    std::unordered_map<QString, Target, NameHash> m_names;
    QList<Placed> m_placed;
    QSet<Record *> m_refigured;
    // Refigured documents whose figures changed here: they go out again.
    QList<Record *> m_refiguredAgain;
    // Rows the next export is to send again, as entity name and key.
    QList<QPair<QString, qint64>> m_resend;
    qsizetype m_deletions = 0;
};

} // namespace

// A single problem is given as it is, so its kind isn't lost; several are folded into one partial
// error.
std::optional<SyncError> ChangeImporter::Result::error() const
{
    if (problems.isEmpty())
        return std::nullopt;
    if (problems.size() == 1)
        return problems.front();
    return SyncError::partial(problems);
}

ChangeImporter::ChangeImporter(const ObjectModel &model, const QString &dataDirectory,
    SyncFolder folder, std::function<qint64()> clock, LibraryFiles::StepHook step)
    : m_folder(std::move(folder))
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_step(std::move(step))
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    m_store = std::make_unique<Store>(model, Store::Location::directory(dataDirectory), options);
    // Runs inside the save, so the rows and the record of which files they came from are stored
    // together: a save that fails leaves neither, and the files are applied again later. The
    // participant keeps `this`, so the importer must stay at its address.
    m_store->setSaveParticipant([this](const QString &author, const ChangeSet &saved) {
        if (author == kImportAuthor && m_bookkeeping)
            m_bookkeeping(saved.deleted);
    });
}

ChangeImporter::~ChangeImporter() = default;

// What list needs from the library. It may be out of date by the time the files are applied, so
// the staging reads the sequences again and skips files applied in between.
ChangeImporter::Position ChangeImporter::position() const
{
    const SyncTables tables(*m_store);
    return {tables.value(SyncKeys::device).value_or(QString()), tables.lastSequences()};
}

// Takes the device's files up to and including `sequence` off the list: from 4, 5, 6, dropping 5
// leaves 6. A device with nothing left is removed altogether.
void ChangeImporter::Pending::drop(const QString &device, qint64 sequence)
{
    const auto found = sequences.find(device);
    if (found == sequences.end())
        return;
    found->removeIf([sequence](qint64 file) { return file <= sequence; });
    if (found->isEmpty())
        sequences.erase(found);
}

ChangeImporter::Pending ChangeImporter::list(
    const SyncFolder &folder, const QString &ownDevice, const QMap<QString, qint64> &applied)
{
    // A missing folder is told apart from one that merely holds no devices, which would look like
    // nothing to import.
    if (!QFileInfo(folder.folder()).isDir())
        throw SyncError(SyncError::Kind::folderUnavailable);
    Pending pending;
    for (const QUuid &device : folder.devices()) {
        const QString name = SyncKeys::deviceText(device);
        // Noted before the own device is skipped, and also for devices without new files, since a
        // known device that isn't in this set counts as gone when files are held back.
        pending.devices.insert(name);
        if (name == ownDevice)
            continue;
        QList<qint64> files;
        QList<Gap> gaps;
        // Example: applied up to 4, and the folder holds 5, 6, 9, 10 and 12. Then 5 and 6 are
        // listed for reading and the gaps are 7 to 8 and 11 to 11; 9, 10 and 12 are left until the
        // gaps close. This counts on the sequences coming in ascending order.
        qint64 next = applied.value(name, 0) + 1;
        for (const qint64 sequence : folder.sequences(device)) {
            if (sequence < next)
                continue;
            // The files after a gap wait for the missing ones.
            if (sequence != next)
                gaps.append({next, sequence - 1});
            else if (gaps.isEmpty())
                files.append(sequence);
            next = sequence + 1;
        }
        if (!files.isEmpty())
            pending.sequences.insert(name, std::move(files));
        if (!gaps.isEmpty())
            pending.missing.insert(name, std::move(gaps));
    }
    return pending;
}

ChangeImporter::Reading ChangeImporter::read(
    const SyncFolder &folder, const Pending &pending, std::chrono::milliseconds budget)
{
    const QDeadlineTimer spent(budget == std::chrono::milliseconds::max()
            ? QDeadlineTimer(QDeadlineTimer::Forever)
            : QDeadlineTimer(budget));
    Reading reading;
    reading.devices = pending.devices;
    reading.missing = pending.missing;
    QMap<QString, qsizetype> next;
    // Each round takes at most one file from each device, so a device with a long backlog doesn't
    // use up the budget before the others get a turn.
    for (bool more = true; more;) {
        more = false;
        for (auto device = pending.sequences.cbegin(); device != pending.sequences.cend();
             ++device) {
            const QString &name = device.key();
            const qsizetype index = next.value(name, 0);
            if (index >= device->size() || reading.ended.contains(name))
                continue;
            // The budget counts only once a file has been decoded, so even a very short one gets
            // something read, if there is anything readable.
            if (!reading.files.isEmpty() && spent.hasExpired())
                return reading;
            const qint64 sequence = device->at(index);
            next.insert(name, index + 1);
            std::optional<QByteArray> bytes;
            try {
                bytes = folder.read(QUuid(name), sequence);
                // Decoded before the device has a list: one that couldn't be read adds none.
                SyncChangeSet file
                    = SyncChangeSet::decoded(*bytes, name, SyncChangeSet::fileName(sequence));
                reading.files[name].append(std::move(file));
            } catch (const SyncError &error) {
                // The device's later files follow on from this one, so no more of them are read;
                // other devices go on. A file that is cut short isn't a problem yet: it goes to
                // `arriving` with a digest of its bytes, by which noteWaiting tells a copy under
                // way from one that has stopped.
                reading.ended.insert(name);
                // A file that couldn't be read says why; one that doesn't decode is newer,
                // still being copied in, or damaged.
                if (!bytes || error.kind() != SyncError::Kind::other)
                    reading.problems.append(error);
                else if (SyncChangeSet::isCutShort(*bytes))
                    reading.arriving.insert(
                        name, {sequence, qHashBits(bytes->constData(), size_t(bytes->size()))});
                else
                    reading.problems.append(damaged(name, sequence));
                continue;
            }
            more = true;
        }
    }
    return reading;
}

ChangeImporter::Reading ChangeImporter::read(
    const SyncFolder &folder, const QString &ownDevice, const QMap<QString, qint64> &applied)
{
    return read(folder, list(folder, ownDevice, applied));
}

// Does everything on the calling thread. The read time covers listing and reading, but not the
// look into the library before them.
ChangeImporter::Result ChangeImporter::runNow()
{
    const Position at = position();
    QElapsedTimer timer;
    timer.start();
    const Reading found = read(m_folder, at.ownDevice, at.applied);
    return applyRead(found, timer.elapsed());
}

ChangeImporter::Result ChangeImporter::applyRead(const Reading &reading, qint64 readTime)
{
    if (m_step)
        m_step(u"read");
    Result result = apply(reading);
    result.readMilliseconds = readTime;
    return result;
}

ChangeImporter::Result ChangeImporter::apply(const Reading &reading, bool endOfRun)
{
    QElapsedTimer timer;
    timer.start();
    QSet<qsizetype> refused;
    QList<SyncError> refusals;
    // Each turn builds a new ImportRun with its own context, so nothing from an aborted attempt is
    // left. The loop ends because a refused file isn't staged again and the files are limited in
    // number.
    for (;;) {
        ImportRun run(*m_store, reading, refused, m_clock());
        // Made anew for each attempt, or the counts of an aborted one would be added to the next.
        Result result;
        try {
            run.stage(result);
        } catch (const Refused &refusal) {
            // The file applies nothing: everything starts again without it.
            refused.insert(refusal.file);
            const SyncChangeSet &file = run.file(refusal.file);
            refusals.append(damaged(file.device, file.sequence));
            continue;
        }
        result.problems = reading.problems + refusals;
        for (const qsizetype file : std::as_const(refused))
            result.refusedDevices.insert(run.file(file).device);
        // Comes before the early return, because a run that can apply nothing is just the one in
        // which waiting files have to be counted.
        if (endOfRun)
            noteWaiting(result, reading);
        if (!run.hasWork()) {
            result.applyMilliseconds = timer.elapsed();
            return result;
        }
        if (m_step)
            m_step(u"applied");
        bool written = false;
        m_bookkeeping = [&](const QList<ObjectID> &deleted) {
            run.writeBookkeeping(deleted);
            written = true;
        };
        // The callback refers to locals of this turn, so it is cleared on each way out, also when
        // the save throws.
        const auto done = qScopeGuard([this] { m_bookkeeping = nullptr; });
        run.context().save();
        // Nothing changed rows (every change was older, or equal): the bookkeeping alone.
        if (!written)
            SyncTables(*m_store).write([&] { run.writeBookkeeping({}); });
        if (m_step)
            m_step(u"saved");
        result.applyMilliseconds = timer.elapsed();
        return result;
    }
}

namespace {

// "<device>/000000000003.json", "<device>/000000000003.json to 000000000009.json", joined.
QString missingFiles(const QString &device, const QList<ChangeImporter::Gap> &gaps)
{
    QStringList names;
    for (const ChangeImporter::Gap &gap : gaps) {
        QString name = device + u'/' + SyncChangeSet::fileName(gap.first);
        if (gap.last != gap.first)
            name += QStringLiteral(" to ") + SyncChangeSet::fileName(gap.last);
        names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

QString momentText(qint64 msecsSinceEpoch)
{
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, SystemZone::current());
    const QLocale locale = QLocale::system();
    return DateText::abbreviatedDate(moment, locale) + QStringLiteral(", ")
        + locale.toString(moment.time(), QLocale::ShortFormat);
}

} // namespace

void ChangeImporter::noteWaiting(Result &result, const Reading &reading)
{
    const qint64 now = m_clock();
    QHash<QString, Waiting> waiting;
    // One more run for `key`; whether it has waited long enough to be reported.
    const auto waited = [&](const QString &key, std::optional<size_t> digest = std::nullopt) {
        // A new key starts with no runs and the present time. When a changed digest starts the
        // count again, `since` stays, so the message gives the time the file was first seen
        // incomplete.
        Waiting entry = m_waiting.value(key, Waiting {0, now, 0});
        // A copy that changed since the last run is under way: its count starts again.
        if (digest && entry.runs > 0 && entry.digest != *digest)
            entry.runs = 0;
        ++entry.runs;
        entry.digest = digest.value_or(0);
        waiting.insert(key, entry);
        // Gives back the time of the first run, not just yes or no, because the message about
        // incomplete files shows it.
        return entry.runs >= reportWaitingAfterRuns ? std::optional(entry.since) : std::nullopt;
    };
    const auto waitsFor = [&](const QString &device, const QString &files) {
        result.problems.append(SyncError(SyncError::Kind::other,
            QStringLiteral("A change file from another computer waits for changes from %1 "
                           "that haven't arrived: %2.")
                .arg(device, files)));
    };
    for (const auto &[file, device] : std::as_const(result.waitingFor)) {
        if (waited(file))
            waitsFor(device, file);
    }
    for (auto device = reading.missing.cbegin(); device != reading.missing.cend(); ++device) {
        const QString files = missingFiles(device.key(), *device);
        // The prefix keeps this key apart from that of a file held back under the same name. The
        // key holds the file names of the gaps, so when some of them arrive it changes and the
        // count starts at one again.
        if (waited(QStringLiteral("missing ") + files))
            waitsFor(device.key(), files);
    }
    // Only these files are compared by digest; the two lists above count runs alone.
    for (auto device = reading.arriving.cbegin(); device != reading.arriving.cend(); ++device) {
        const QString file = device.key() + u'/' + SyncChangeSet::fileName(device->sequence);
        if (const std::optional<qint64> since = waited(file, device->digest)) {
            result.problems.append(SyncError(SyncError::Kind::other,
                QStringLiteral("A change file from another computer has been incomplete since "
                               "%1: %2.")
                    .arg(momentText(*since), file)));
        }
    }
    // Only keys met in this run are kept. A file that stopped waiting is forgotten, and starts
    // from the first run if it has to wait again.
    m_waiting = std::move(waiting);
}
