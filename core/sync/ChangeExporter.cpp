/*
 * Writes this library's changes as numbered files into a sync folder, so that an interrupted run
 * can be picked up by the next. A run settles which device it writes as, finishes a file left
 * pending, collects rows from a snapshot or from the history, and takes each file through name,
 * writeFile and commit. The stored keys and entries carry the state from one step and one run to
 * the next, so the order of these writes matters. Folder work goes through the given FolderCalls,
 * while the run itself uses the tables and records.
 */
#include "core/sync/ChangeExporter.h"

#include "core/backup/DataArchive.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/SyncTables.h"
#include "core/sync/HybridClock.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncKeys.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>

#include <exception>
#include <memory>
#include <optional>

namespace {



// The time of a snapshot row that goes out with the stamp it came with.
constexpr qint64 kKeptStamp = -1;

// One row to write: its current values, or a tombstone.
struct ExportRow
{
    QString entity;
    qint64 pk = 0;
    bool deleted = false;
    // Milliseconds since the epoch, from which name makes the stamp, or kKeptStamp to leave the
    // stamp alone.
    qint64 time = 0;
};

// A file between (a) and (c).
struct PendingFile
{
    qint64 sequence = 0;
    // The position the library reaches once this, the run's last file, is written.
    std::optional<qint64> history;
    QList<ExportRow> rows;

    // Each row becomes an array of entity, pk, deleted and time, in the order parsed reads them
    // back. The history member is there only for the run's last file.
    [[nodiscard]] QString encoded() const
    {
        JSON::Array encodedRows;
        for (const ExportRow &row : rows)
            encodedRows.append(JSON(JSON::Array {row.entity, row.pk, row.deleted, row.time}));
        JSON::Object members {{QStringLiteral("sequence"), sequence},
            {QStringLiteral("rows"), JSON(std::move(encodedRows))}};
        if (history)
            members.insert(QStringLiteral("history"), *history);
        return QString::fromUtf8(JSON(std::move(members)).encoded());
    }

    // Gives nothing for text that is no JSON object, a row without exactly four parts or a
    // sequence below 1; the run then goes on as if no file were pending.
    [[nodiscard]] static std::optional<PendingFile> parsed(const QString &text)
    {
        const std::optional<JSON> json = JSON::tryParsing(text.toUtf8());
        if (!json || json->type() != JSON::Type::object)
            return std::nullopt;
        PendingFile pending;
        pending.sequence
            = (*json)[QStringLiteral("sequence")].value_or(JSON()).intPayload().value_or(0);
        if (const std::optional<JSON> history = (*json)[QStringLiteral("history")])
            pending.history = history->intPayload();
        for (const JSON &row :
            (*json)[QStringLiteral("rows")].value_or(JSON()).array().value_or(JSON::Array())) {
            const JSON::Array parts = row.array().value_or(JSON::Array());
            if (parts.size() != 4)
                return std::nullopt;
            pending.rows.append(
                {parts[0].string().value_or(QString()), parts[1].intPayload().value_or(0),
                    parts[2].boolValue().value_or(false), parts[3].intPayload().value_or(0)});
        }
        return pending.sequence > 0 ? std::optional(pending) : std::nullopt;
    }
};

// What a folder call gave, handed from the thread that made it.
template<class T>
struct CallOutcome
{
    // Once the call has run, exactly one of value and failure is set.
    std::optional<T> value;
    std::exception_ptr failure;
};

class ExportRun
{
public:
    ExportRun(Store &store, const SyncFolder &folder, const std::function<qint64()> &clock,
        const LibraryFiles::StepHook &step, ChangeExporter::FolderCalls calls)
        : m_store(store)
        , m_tables(store)
        , m_folder(folder)
        , m_now(clock)
        , m_step(step)
        , m_calls(std::move(calls))
        , m_context(store.newContext())
    { }

    QCoro::Task<ChangeExporter::Result> run()
    {
        std::function<QUuid()> establishing = [folder = m_folder] {
            return folder.establishIdentity();
        };
        QCoro::Task<QUuid> establishes = call(std::move(establishing));
        const QUuid folderIdentity = co_await std::move(establishes);
        const QUuid device(m_tables.value(SyncKeys::device).value_or(QString()));
        const std::optional<PendingFile> pending
            = PendingFile::parsed(m_tables.value(SyncKeys::pending).value_or(QString()));
        m_sequence = m_tables.value(SyncKeys::sequence).value_or(QString()).toLongLong();
        // The stored sequence and history position mean something only for the folder they were
        // reached in, so another folder needs a new device just as a first run does.
        bool enrols = device.isNull()
            || m_tables.value(SyncKeys::folder) != SyncKeys::deviceText(folderIdentity);
        if (!enrols) {
            QCoro::Task<bool> holding = holdsForeignFiles(device, pending);
            enrols = co_await std::move(holding);
        }
        if (enrols) {
            enrol(folderIdentity);
        } else {
            m_device = device;
            if (pending) {
                QCoro::Task<> finishing = finishPending(*pending);
                co_await std::move(finishing);
            }
        }
        // Starts at zero and is replaced by the stored time if there is one. This has to follow
        // the choice of m_device, which the clock is made with, and precede name, which ticks it.
        m_clock.emplace(SyncKeys::deviceText(m_device), 0, 0);
        restoreClock();

        QList<ExportRow> rows;
        qint64 reached = 0;
        // A snapshot position means that not all records have gone out since enrolling. It stays
        // until the run's last file is committed, so an interrupted first export comes back here
        // and snapshotRows leaves out what was written. Edits made after that position are left to
        // the history of a later run.
        if (const std::optional<QString> snapshot = m_tables.value(SyncKeys::snapshot);
            snapshot && !snapshot->isEmpty()) {
            rows = snapshotRows();
            reached = snapshot->toLongLong();
        } else {
            reached = historyRows(rows);
        }
        QCoro::Task<> writing = writeFiles(rows, reached);
        co_await std::move(writing);
        m_result.device = m_device;
        co_return m_result;
    }

private:
    // One folder call through the run's calls; its result, or what it threw, here.
    template<class T>
    QCoro::Task<T> call(std::function<T()> work)
    {
        // The job may run on another thread, so it catches what the work throws, and the shared
        // outcome brings it back to be thrown here. m_calls may finish its task only after the job
        // has run, or value would be empty below.
        auto outcome = std::make_shared<CallOutcome<T>>();
        std::function<void()> job = [work = std::move(work), outcome] {
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        };
        QCoro::Task<> running = m_calls(std::move(job));
        co_await std::move(running);
        if (outcome->failure)
            std::rethrow_exception(outcome->failure);
        co_return std::move(*outcome->value);
    }

    // A device folder of ours with files this library didn't write: a copy of the library (a
    // copied data folder, a restored backup) writes as the same device.
    QCoro::Task<bool> holdsForeignFiles(QUuid device, std::optional<PendingFile> pending)
    {
        // The lambda holds copies of all it needs and does not touch the run, so it can work on
        // another thread.
        std::function<bool()> looking = [folder = m_folder, device, written = m_sequence,
                                            pendingSequence = pending ? pending->sequence : 0,
                                            store = m_store.identifier()] {
            for (const qint64 sequence : folder.sequences(device)) {
                // With 7 written and 8 pending, file 8 may be our own from an interrupted run, but
                // file 9 cannot be.
                if (sequence > written && sequence != pendingSequence)
                    return true;
            }
            // Numbers alone don't settle it, since a copy may have used the same one. The store
            // identifier inside our latest and our pending file is compared too; 0 stands for no
            // such file.
            for (const qint64 sequence : {written, pendingSequence}) {
                if (sequence <= 0 || !folder.contains(device, sequence))
                    continue;
                try {
                    const SyncChangeSet file = SyncChangeSet::decoded(folder.read(device, sequence),
                        SyncKeys::deviceText(device), SyncChangeSet::fileName(sequence));
                    if (file.store != store)
                        return true;
                } catch (const SyncError &error) {
                    // An error of kind other counts as a foreign file; the remaining kinds end the
                    // run instead of causing a new enrolment.
                    if (error.kind() != SyncError::Kind::other)
                        throw;
                    return true;
                }
            }
            return false;
        };
        QCoro::Task<bool> looks = call(std::move(looking));
        co_return co_await std::move(looks);
    }

    // Takes a fresh device and starts its numbering at 0. The position is read before the snapshot
    // is collected, so a change made in between still lies after it in the history. The keys
    // change together, which keeps the new device from meeting the old sequence or pending file.
    void enrol(const QUuid &folderIdentity)
    {
        m_device = QUuid::createUuid();
        m_sequence = 0;
        m_result.enrolled = true;
        const QString position = QString::number(m_store.currentHistoryToken().transactionNumber);
        m_tables.write([&] {
            m_tables.setValue(SyncKeys::folder, SyncKeys::deviceText(folderIdentity));
            m_tables.setValue(SyncKeys::device, SyncKeys::deviceText(m_device));
            m_tables.setValue(SyncKeys::sequence, QStringLiteral("0"));
            m_tables.setValue(SyncKeys::history, position);
            m_tables.setValue(SyncKeys::snapshot, position);
            m_tables.setValue(SyncKeys::pending, QString());
        });
    }

    // A file whose (a) was committed: adopted when it exists, else written again.
    QCoro::Task<> finishPending(PendingFile pending)
    {
        m_clock.emplace(SyncKeys::deviceText(m_device), 0, 0);
        restoreClock();
        std::function<bool()> looking = [folder = m_folder, device = m_device,
                                            sequence = pending.sequence] {
            return folder.contains(device, sequence);
        };
        QCoro::Task<bool> looks = call(std::move(looking));
        // The file may have been written just before the stop, and then only the commit is
        // missing. Otherwise it is written under the same sequence with the stamps already
        // committed.
        if (!co_await std::move(looks)) {
            QCoro::Task<> writing = writeFile(pending);
            co_await std::move(writing);
        }
        commit(pending);
    }

    void restoreClock()
    {
        const QStringList parts = m_tables.value(SyncKeys::clock).value_or(QString()).split(u' ');
        // Milliseconds and counter with a space between, as name stores them; other text leaves
        // the clock as it was.
        if (parts.size() == 2)
            m_clock.emplace(SyncKeys::deviceText(m_device), parts[0].toLongLong(), parts[1].toInt());
    }

    // Every live record that this device hasn't written yet, in the model's order. A record
    // whose last change here is the import's keeps the stamp it came with: a newer one would
    // beat edits made elsewhere since.
    QList<ExportRow> snapshotRows()
    {
        // A stamp with this ending was given by this device, so a resumed snapshot skips the
        // record.
        const QString mine = u'-' + SyncKeys::deviceText(m_device);
        const qint64 now = m_now();
        QHash<QPair<QString, qint64>, bool> lastByImport;
        for (const HistoryTransaction &transaction :
            m_store.fetchHistory(HistoryToken {}, HistoryFetchOptions {true, {}})) {
            for (const HistoryChange &change : transaction.changes) {
                // insert replaces an earlier value, so the last change visited decides. A record
                // without history reads as false below and gets a new stamp.
                lastByImport.insert(
                    {change.changedObjectID.entity()->name, change.changedObjectID.primaryKey()},
                    transaction.author == u"sync");
            }
        }
        QList<ExportRow> rows;
        for (const EntityDescription &entity : m_store.model().entities()) {
            FetchRequest request;
            request.entityName = entity.name;
            for (const Record *record : m_context->fetch(request)) {
                const qint64 pk = record->objectID().primaryKey();
                const std::optional<SyncTables::Entry> entry = m_tables.entry(entity.name, pk);
                if (entry && entry->stamp.endsWith(mine))
                    continue;
                // An entry made by nameLinkTargets has an empty stamp, so there is nothing to keep
                // and the record is stamped with now.
                const bool kept = entry && entry->imported && !entry->stamp.isEmpty()
                    && lastByImport.value({entity.name, pk});
                rows.append({entity.name, pk, false, kept ? kKeptStamp : now});
            }
        }
        return rows;
    }

    // What others than the import changed after the export position; answers the position
    // the history reaches.
    qint64 historyRows(QList<ExportRow> &rows)
    {
        const HistoryToken from {m_tables.value(SyncKeys::history).value_or(QString()).toLongLong()};
        const QList<HistoryTransaction> transactions
            = m_store.fetchHistory(from, HistoryFetchOptions {true, QStringLiteral("sync")});
        qint64 reached = from.transactionNumber;
        QHash<QPair<QString, qint64>, qsizetype> index;
        for (const HistoryTransaction &transaction : transactions) {
            reached = std::max(reached, transaction.transactionNumber);
            for (const HistoryChange &change : transaction.changes) {
                const ObjectID &id = change.changedObjectID;
                const QPair<QString, qint64> key {id.entity()->name, id.primaryKey()};
                const ExportRow row {key.first, key.second,
                    change.changeType == HistoryChangeType::remove,
                    transaction.timestamp.toMSecsSinceEpoch()};
                // One row for each record: a later change replaces the earlier one in its place. A
                // record edited and then removed goes out once, as a tombstone with the time of
                // the removal.
                const auto found = index.constFind(key);
                if (found == index.cend()) {
                    index.insert(key, rows.size());
                    rows.append(row);
                } else {
                    rows[*found] = row;
                }
            }
        }
        const JSON resend = JSON::tryParsing(m_tables.value(SyncKeys::resend).value_or(QString()).toUtf8())
                                .value_or(JSON());
        const qint64 now = m_now();
        // Pairs of entity and key to send again although nothing changed. Those already found in
        // the history go out anyway, and those without an entry were never named; both are
        // skipped.
        for (const JSON &row : resend.array().value_or(JSON::Array())) {
            const JSON::Array parts = row.array().value_or(JSON::Array());
            if (parts.size() != 2)
                continue;
            const QPair<QString, qint64> key {
                parts[0].string().value_or(QString()), parts[1].intPayload().value_or(0)};
            if (!index.contains(key) && m_tables.entry(key.first, key.second)) {
                index.insert(key, rows.size());
                rows.append({key.first, key.second, false, now});
            }
        }
        // A row made and removed between two runs was never told: nothing to take back.
        rows.removeIf([this](const ExportRow &row) {
            return row.deleted && !m_tables.entry(row.entity, row.pk);
        });
        return reached;
    }

    QCoro::Task<> writeFiles(QList<ExportRow> rows, qint64 reached)
    {
        // No file is made and no sequence used, but the position moves on so that the next run
        // need not read the same history again.
        if (rows.isEmpty()) {
            m_tables.write([&] {
                m_tables.setValue(SyncKeys::history, QString::number(reached));
                m_tables.setValue(SyncKeys::snapshot, QString());
                m_tables.setValue(SyncKeys::resend, QString());
            });
            co_return;
        }
        // Declared outside the loop: the compiler mishandles locals of a loop's body that live
        // across a co_await.
        PendingFile pending;
        std::optional<QCoro::Task<>> writing;
        for (qsizetype start = 0; start < rows.size(); start += SyncChangeSet::maxRecords) {
            pending = PendingFile();
            pending.sequence = m_sequence + 1;
            pending.rows = rows.mid(start, SyncChangeSet::maxRecords);
            // Only the last file carries the new position. If the limit were 100, 250 rows would
            // start files at 0, 100 and 200, and only 200 + 100 reaches 250. A stop before that
            // leaves the old position, so the next run collects from there again.
            if (start + SyncChangeSet::maxRecords >= rows.size())
                pending.history = reached;
            // Names and stamps have to be committed before the file, and the file written before
            // its sequence. commit moves m_sequence, which gives the next round its number.
            name(pending);
            writing.emplace(writeFile(pending));
            co_await std::move(*writing);
            commit(pending);
        }
    }

    // (a): names and stamps of the file's rows, and the file as pending.
    void name(const PendingFile &pending)
    {
        // Entries, clock and pending file go into one write: the pending file could not be written
        // again without its stamps, and a clock left behind could give the same stamp twice.
        m_tables.write([&] {
            for (const ExportRow &row : pending.rows) {
                const std::optional<SyncTables::Entry> entry = m_tables.entry(row.entity, row.pk);
                const bool kept = row.time == kKeptStamp && entry && !entry->stamp.isEmpty();
                const QString stamp = kept ? entry->stamp : m_clock->tick(row.time).text();
                // An existing recordName is used again, since the files already written know the
                // record by it.
                m_tables.setEntry(
                    {row.entity, row.pk, entry ? entry->recordName : SyncKeys::deviceText(QUuid::createUuid()),
                        stamp, row.deleted, kept});
                if (!row.deleted)
                    nameLinkTargets(row);
            }
            m_tables.setValue(SyncKeys::clock,
                QStringLiteral("%1 %2")
                    .arg(m_clock->last().milliseconds)
                    .arg(m_clock->last().counter));
            m_tables.setValue(SyncKeys::pending, pending.encoded());
        });
        notify(u"pending");
    }

    // Linked records get their names now, so that the link can say which one it means.
    void nameLinkTargets(const ExportRow &row)
    {
        const Record *record = recordOf(row);
        if (!record)
            return;
        for (const RelationshipDescription &relationship : record->entity().relationships) {
            if (relationship.toMany)
                continue;
            const ObjectID target = record->toOneID(relationship.name);
            // A temporary ID has no lasting key to name. The new entry's stamp is empty, so the
            // record does not count as written and a snapshot still sends it.
            if (target.isNull() || target.isTemporaryID()
                || m_tables.entry(target.entity()->name, target.primaryKey()))
                continue;
            m_tables.setEntry({target.entity()->name, target.primaryKey(),
                SyncKeys::deviceText(QUuid::createUuid()), QString(), false, false});
        }
    }

    // (b): the file, from the rows' current values and their committed names and stamps.
    QCoro::Task<> writeFile(PendingFile pending)
    {
        SyncChangeSet changes;
        changes.device = SyncKeys::deviceText(m_device);
        changes.sequence = pending.sequence;
        changes.store = m_store.identifier();
        // Earlier files state the position already stored, since the new one holds only once the
        // last file is there.
        changes.history = pending.history.value_or(
            m_tables.value(SyncKeys::history).value_or(QString()).toLongLong());
        changes.modelVersion = m_store.model().version();
        // What this library had applied of the others when it wrote these values: a reader
        // applies those first.
        changes.seen = m_tables.lastSequences();
        changes.seen.remove(changes.device);
        for (const ExportRow &row : pending.rows) {
            const std::optional<SyncTables::Entry> entry = m_tables.entry(row.entity, row.pk);
            if (!entry)
                continue;
            // Starts as a tombstone and turns live only if the record is found, so a record
            // removed since it was named is written as deleted too.
            SyncChangeSet::Record written {
                row.entity, entry->recordName, entry->stamp, true, {}, {}};
            if (const Record *record = row.deleted ? nullptr : recordOf(row)) {
                written.deleted = false;
                for (const AttributeDescription &attribute : record->entity().attributes) {
                    JSON value
                        = DataArchive::encodedValue(record->value(attribute.name), attribute.type);
                    // Nulls are left out, so a reader has to take a missing attribute as null.
                    if (value.type() != JSON::Type::null)
                        written.values.insert(attribute.name, std::move(value));
                }
                for (const RelationshipDescription &relationship : record->entity().relationships) {
                    if (relationship.toMany)
                        continue;
                    const ObjectID target = record->toOneID(relationship.name);
                    const std::optional<SyncTables::Entry> named = target.isNull()
                        ? std::nullopt
                        : m_tables.entry(target.entity()->name, target.primaryKey());
                    // A relationship that points to nothing is still written, with an empty link,
                    // so it can be told from one the file does not mention.
                    written.links.insert(
                        relationship.name, named ? std::optional(named->recordName) : std::nullopt);
                }
            }
            changes.records.append(std::move(written));
        }
        // Commits reach the disk after they return: the file waits for its names and stamps to
        // be there, or after a power cut the others would hold what this library lost.
        std::function<bool()> writing = [folder = m_folder, device = m_device,
                                            sequence = pending.sequence,
                                            bytes = changes.encoded(), step = m_step,
                                            named = m_store.durable(m_store.lastCommit())] {
            // The captured future is const in here, hence the copy. Waiting inside the job puts
            // the delay with the folder call and not with the run.
            QFuture<void> synced = named;
            synced.waitForFinished();
            return folder.write(device, sequence, bytes, step);
        };
        QCoro::Task<bool> writes = call(std::move(writing));
        // The throw leaves the file pending, so on the next run holdsForeignFiles looks inside the
        // file that holds this sequence.
        if (!co_await std::move(writes)) {
            throw SyncError(SyncError::Kind::other,
                QStringLiteral("Another copy of this library writes as this computer."));
        }
        // Sequences start at 1, so 0 means no file yet. A pending file that had to be written
        // again counts as well.
        if (m_result.firstSequence == 0)
            m_result.firstSequence = pending.sequence;
        m_result.lastSequence = pending.sequence;
        m_result.records += changes.records.size();
    }

    // (c): the sequence, and the position once the run's last file is written.
    void commit(const PendingFile &pending)
    {
        // The new sequence and the emptied pending key belong together: after a stop before this
        // write, the next run finds the pending file and finishes it. Snapshot and resend are
        // cleared only with the last file, as rows may remain until then.
        m_tables.write([&] {
            m_tables.setValue(SyncKeys::sequence, QString::number(pending.sequence));
            if (pending.history) {
                m_tables.setValue(SyncKeys::history, QString::number(*pending.history));
                m_tables.setValue(SyncKeys::snapshot, QString());
                m_tables.setValue(SyncKeys::resend, QString());
            }
            m_tables.setValue(SyncKeys::pending, QString());
        });
        m_sequence = pending.sequence;
        notify(u"committed");
    }

    // Goes from the stored entity name and key back to a record through the text form of its ID.
    // Null means that the entity is not in the model or the record cannot be found, which
    // writeFile turns into a tombstone.
    const Record *recordOf(const ExportRow &row)
    {
        const EntityDescription *entity = m_store.model().entity(row.entity);
        if (!entity)
            return nullptr;
        const std::optional<ObjectID> id
            = m_store.managedObjectID(QStringLiteral("x-quillmoor://%1/%2/p%3")
                                          .arg(m_store.identifier(), row.entity)
                                          .arg(row.pk));
        return id ? m_context->existingObject(*id) : nullptr;
    }

    void notify(QStringView step) const
    {
        if (m_step)
            m_step(step);
    }

    Store &m_store;
    SyncTables m_tables;
    // The folder, clock and step hook are references into the ChangeExporter, which therefore has
    // to outlive the run.
    const SyncFolder &m_folder;
    const std::function<qint64()> &m_now;
    const LibraryFiles::StepHook &m_step;
    const ChangeExporter::FolderCalls m_calls;
    std::unique_ptr<Context> m_context;
    QUuid m_device;
    qint64 m_sequence = 0;
    std::optional<HybridClock> m_clock;
    ChangeExporter::Result m_result;
};

// Keeps a task's result or failure: a task nobody awaits would drop what it threw.
QCoro::Task<> collect(QCoro::Task<ChangeExporter::Result> task,
    std::optional<ChangeExporter::Result> &result, std::exception_ptr &failure)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace

ChangeExporter::ChangeExporter(
    Store &store, SyncFolder folder, std::function<qint64()> clock, LibraryFiles::StepHook step)
    : m_store(store)
    , m_folder(std::move(folder))
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_step(std::move(step))
{ }

ChangeExporter::Result ChangeExporter::run()
{
    // Each call made at once: the task ends before it returns.
    ChangeExporter::FolderCalls here = [](std::function<void()> call) -> QCoro::Task<> {
        call();
        co_return;
    };
    std::optional<Result> result;
    std::exception_ptr failure;
    QCoro::Task<Result> task = runThrough(std::move(here));
    QCoro::Task<> running = collect(std::move(task), result, failure);
    // Holds because the calls above run their job without suspending, so the run never waits for
    // an event loop and either result or failure is set by now.
    Q_ASSERT(running.isReady());
    if (failure)
        std::rethrow_exception(failure);
    return result.value();
}

QCoro::Task<ChangeExporter::Result> ChangeExporter::runThrough(FolderCalls calls)
{
    // The run lives in this coroutine's frame, and awaiting its task here keeps it alive until the
    // task ends. Returning the task directly would leave it with a destroyed run.
    ExportRun run(m_store, m_folder, m_clock, m_step, std::move(calls));
    QCoro::Task<Result> running = run.run();
    co_return co_await std::move(running);
}
