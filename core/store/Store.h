#pragma once

#include "core/store/History.h"
#include "core/store/LibraryFiles.h"
#include "core/store/LogSync.h"
#include "core/store/ObjectID.h"
#include "core/store/ObjectModel.h"
#include "core/store/StoreError.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Context;
class Database;
struct ChangeSet;
class QTimer;
class Record;

// What a store held when it was read. Two equal stamps of one store mean that every read in
// between answered the same, as long as no context had pending changes.
struct StoreStamp
{
    quint32 store = 0;
    // Rows written through the store's own connection, committed or not.
    qint64 writes = 0;
    // Moves with every commit of another connection or process.
    qint64 dataVersion = 0;

    bool operator==(const StoreStamp &) const = default;
};

struct StoreOptions
{
    // Runs before an existing file is opened, with the file's path; brings an
    // older file up to the model and returns the backup copy it made, if
    // any. What it throws is thrown on unchanged.
    std::function<std::optional<QString>(const QString &storeFile)> upgrade;
    // How often to look for commits by other processes (0: never).
    int remoteChangePollIntervalMs = 1000;
    // How long a statement after opening waits for another connection's lock before it fails
    // with SQLITE_BUSY. The app's main thread keeps it short and lets its autosaver try again.
    int busyTimeoutMs = 5000;
    // Runs when an existing library fails its check for damage at opening, with the file's
    // path and no connection of the store open; mends the file in place and answers whether
    // the file is whole now. When it answers false or throws, the opening fails with the
    // "damaged" error.
    std::function<bool(const QString &storeFile)> repair;
    // Asked once, before an existing library is opened: whether a full check already passed
    // the file as it is now (QuickCheckAhead), which then stands in for the check at opening.
    std::function<bool(const QString &storeFile)> checkedAhead;
    // Told each step of making a new library (tests only).
    LibraryFiles::StepHook creationStep;
    // The rename that gives a new library its name, and the folder syncs that make a new
    // library's or a new log's name durable; the real ones unless set (a test's power-cut model).
    LibraryFiles::FolderSteps folderSteps;
    // A reader beside the app's own store (a build on another thread): opens only an existing
    // library, through a read-only connection with a small page cache, and never writes.
    bool readOnly = false;
    // Makes the write-ahead log's data at the path durable after commits, on the store's own
    // sync thread, and once more at closing; throws StoreError when the disk refused (tests slow
    // it down or make it fail). LogSync::syncFile unless set; a new log's folder is synced
    // through `folderSteps`.
    std::function<void(const QString &logFile)> syncLog;
    // Pages the write-ahead log may hold before the store's sync thread copies it into the file.
    int checkpointPages = 1000;
};

// The app's database: one SQLite file "Library.sqlite" in a data directory (WAL
// journal), or a private in-memory database. A new library is made complete
// under a temporary name and then renamed, so a crash never leaves a half-made
// file under the final name; an existing one must pass PRAGMA quick_check to
// open (or be mended by StoreOptions::repair first), and once a statement met a damaged
// file no save writes into it until resumeWrites(). It owns the main context
// (`viewContext`, named "view", transaction author "app") and writes the saves
// of root contexts together with their history. Several Store objects, in this
// process or others, may open the same file; each emits remoteChange() when
// another one commits.
//
// A commit returns before it is on the disk: the store's sync thread (LogSync) syncs the log
// right after it, and what tells the outside that a change is saved awaits durable() first.
// After a failed sync no commit is durable and every save fails, with its own error, until the
// log was written to the disk in full again.
// Closing the store waits for that thread and syncs the log itself.
//
// Everything runs on the thread that made the store. Failures throw StoreError.
class Store : public QObject
{
    Q_OBJECT

public:
    class Location
    {
    public:
        static Location directory(const QString &path) { return Location(path); }
        static Location inMemory() { return Location(QString()); }

        [[nodiscard]] bool isInMemory() const { return m_directory.isEmpty(); }
        [[nodiscard]] const QString &directoryPath() const { return m_directory; }

    private:
        explicit Location(QString directory)
            : m_directory(std::move(directory))
        { }
        QString m_directory;
    };

    using Options = StoreOptions;

    static constexpr QStringView fileName = u"Library.sqlite";
    // A new library while it is made; a leftover one is removed at the next opening.
    static constexpr QStringView creatingFileName = u"Library-creating.sqlite";
    static constexpr QStringView appAuthor = u"app";

    // Opens or creates the store. `model` must outlive the store. Throws
    // StoreError: the directory cannot be made, the file is not a Quillmoor
    // library, not a regular file or is damaged beyond what `options.repair`
    // mends (it is left untouched), or it cannot be read.
    Store(const ObjectModel &model, const Location &location, const Options &options = Options(),
        QObject *parent = nullptr);
    ~Store() override;

    [[nodiscard]] const ObjectModel &model() const { return *m_model; }
    [[nodiscard]] const Location &location() const { return m_location; }
    // The backup copy that the upgrade made while opening, if any.
    [[nodiscard]] const std::optional<QString> &upgradeBackup() const { return m_upgradeBackup; }
    // The unique identifier kept in the file (new for every new file).
    [[nodiscard]] const QString &identifier() const { return m_identifier; }
    [[nodiscard]] QString filePath() const;

    [[nodiscard]] Context *viewContext() const { return m_viewContext.get(); }
    // The ID in this store of the row another store over the same file (a reader) named.
    [[nodiscard]] ObjectID sameRow(const ObjectID &id) const
    {
        return ObjectID::make(m_number, id.entity(), id.rawKey());
    }
    // Another root context over the same database (no automatic merging, no
    // name or author unless set). The caller owns it; it must go before the store.
    [[nodiscard]] std::unique_ptr<Context> newContext();

    // From now on every save fails with the "damaged" StoreError, as after a statement met
    // damage: for damage a check found beside the store.
    void refuseWrites();
    // Takes saves again once a repair left the file whole: what refuseWrites() and damage met
    // so far stopped is forgotten.
    void resumeWrites();
    // Whether saves are refused for damage.
    [[nodiscard]] bool refusesWrites() const;
    // Set while the library's full check runs beside the store: a repair it makes holds the
    // file's write lock for a few seconds, and a save that finds the file locked meanwhile
    // (heldBack()) is to be made again once the check ends, not reported.
    void setChecking(bool checking);
    [[nodiscard]] bool isChecking() const { return m_checking; }
    [[nodiscard]] bool heldBack(const StoreError &error) const;

    // Saves viewContext() when it has changes or Meta values pending; otherwise does nothing at
    // all.
    // Throws the "damaged" StoreError once any statement met a damaged file.
    void save();

    // The number of the last commit through the store's connection (0 before the first, and
    // always for a store in memory or a reader).
    [[nodiscard]] quint64 lastCommit() const;
    // Finishes once commit `commit` is on the disk, with the StoreError of the sync that
    // covered it when that one failed, or of the failed sync before it that left the log not
    // whole; at once in memory. The main thread goes on meanwhile.
    [[nodiscard]] QFuture<void> durable(quint64 commit) const;
    // Whether a failed sync left the log not whole on the disk, so that saves are refused, and
    // whether that can still mend before the library is opened again. Whole in memory.
    [[nodiscard]] LogSync::State logState() const;

    // How many statements the store was asked to run so far: what tests count to see that
    // a change reads nothing it needn't.
    [[nodiscard]] quint64 statementCount() const;

    // The stamp of what the file holds now, for answers kept until the data changes; nothing
    // while a transaction is open, since what it wrote may still be rolled back. Throws
    // StoreError when the file can't be read.
    [[nodiscard]] std::optional<StoreStamp> stamp() const;

    // What the library keeps under `key` in its Meta table as saved, or none (older libraries
    // lack the keys added since). Context::setMetaValue writes such rows. Throws StoreError.
    [[nodiscard]] std::optional<QString> metaValue(const QString &key) const;

    // The sync record name of an object: nothing for a temporary ID or a row never synced;
    // never fails.
    [[nodiscard]] std::optional<QString> recordName(const ObjectID &id) const;

    // Whether the object's last change came from another computer's sync; false for a
    // temporary ID, a row never synced and on failure.
    [[nodiscard]] bool wasImported(const ObjectID &id) const;

    // Runs inside every root context's save transaction, after its rows and history are
    // written, with the save's author and the saved objects by permanent ID. What it throws
    // fails the save as a failing write would: nothing is written and the changes stay pending.
    using SaveParticipant = std::function<void(const QString &author, const ChangeSet &saved)>;
    void setSaveParticipant(SaveParticipant participant) { m_saveParticipant = std::move(participant); }

    // History.
    [[nodiscard]] HistoryToken currentHistoryToken() const;
    [[nodiscard]] QList<HistoryTransaction> fetchHistory(
        const HistoryToken &after, const HistoryFetchOptions &options = {}) const;

    // The current form of an ID: a temporary ID whose object was saved since (or, inside
    // the save participant, is being saved) becomes its permanent ID.
    [[nodiscard]] ObjectID canonical(const ObjectID &id) const;
    // The ID that ObjectID::uriRepresentation() gave as text; nothing for text of another
    // store, an unknown entity or a malformed key. Whether the object still exists is the
    // context's question (Context::existingObject).
    [[nodiscard]] std::optional<ObjectID> managedObjectID(QStringView uri) const;

signals:
    // Another Store object or process committed to the same file.
    void remoteChange();
    // Saves are refused for damage from now on: a statement met a damaged page (told from the
    // event loop) or refuseWrites() was called (told at once). Once per refusal.
    void writesRefused();
    // setChecking(false): saves held back meanwhile can be made.
    void checkEnded();

private:
    friend class Context;
    friend class SyncTables;

    void open(const Options &options);
    void createLibrary(const QString &file, const Options &options);
    // Opens an existing library for reading alone (StoreOptions::readOnly).
    void openReader(const QString &file);
    void createSchema(Database &db);
    // The application, model version and layout; with `wholeFile` every page too.
    void checkLibrary(bool wholeFile = true);
    // The connection's settings, checkLibrary() and readIdentity(), their failures named for
    // `file`; the connection is closed when they fail.
    void checkOpened(const QString &file, bool wholeFile);
    void readIdentity(const QString &file);
    void validateSchema();
    // For contexts: throws before a write when the file showed damage, or while a failed sync
    // left the log not whole on the disk (LogSync::requireWhole()).
    void refuseWritesIfDamaged() const;
    void checkForRemoteChange();
    void notifyPeers();
    void noteRefusal();

    // For contexts.
    ObjectID temporaryID(const EntityDescription &entity);
    ObjectID permanentID(const EntityDescription &entity, qint64 pk) const;
    void registerRoot(Context *context);
    void unregisterRoot(Context *context);
    void rootDidSave(Context *context, const struct ChangeSet &changes);
    void adoptPermanentIDs(
        const QHash<qint64, qint64> &map, Context *saver, const QList<Record *> &saved);
    Database &database() const { return *m_database; }
    const QList<QVariant> &defaults(const EntityDescription &entity) const;
    // The destination entity of each relationship of `entity`, by index.
    const QList<const EntityDescription *> &destinations(const EntityDescription &entity) const;

    const ObjectModel *m_model;
    Location m_location;
    std::optional<QString> m_upgradeBackup;
    QString m_identifier;
    quint32 m_number = 0;
    std::unique_ptr<Database> m_database;
    // Syncs and checkpoints the log of m_database; closed before it.
    std::unique_ptr<LogSync> m_logSync;
    std::unique_ptr<Context> m_viewContext;
    QList<Context *> m_roots;
    qint64 m_nextTemporary = 0;
    QHash<qint64, qint64> m_permanentKeys; // temporary serial (negative) -> pk
    // While the save participant runs: that save's temporary serials -> pk.
    const QHash<qint64, qint64> *m_savingKeys = nullptr;
    qint64 m_dataVersion = 0;
    QTimer *m_pollTimer = nullptr;
    QString m_canonicalPath;
    SaveParticipant m_saveParticipant;
    bool m_refusesWrites = false;
    bool m_checking = false;
    bool m_refusalNoted = false;
    mutable QHash<const EntityDescription *, QList<QVariant>> m_defaults;
    mutable QHash<const EntityDescription *, QList<const EntityDescription *>> m_destinations;
};
