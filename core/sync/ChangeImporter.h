#pragma once

#include "core/store/LibraryFiles.h"
#include "core/store/ObjectID.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncFolder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class ObjectModel;
class Store;

// Applies the change files other computers wrote into the sync folder to this library. Each
// device's files are taken strictly in sequence after the last one applied here, and a file
// waits until every file it had seen itself is applied here. All files ready in a run go into
// one save of a root context named and authored "sync" (on a store of its own, so the app's
// store hears of it as a remote change), without record hooks; the record names, stamps,
// devices' sequences and the clock are written inside that same transaction.
//
// The rules, per record name: unknown → inserted; a newer stamp → every attribute and link
// set; an older or equal one → ignored; a tombstone → deleted with the delete rules, and
// anything later for that name ignored (deletes win over concurrent edits). A link to an
// unknown or deleted record is left empty, an owned record whose owner is missing is left out,
// and a number sequence never counts down.
//
// A file that is damaged or breaks the model (values of the wrong type or range, links to the
// wrong entity, a cycle of parents) applies nothing, stops its device for this run and is tried
// again next time; a file of a newer version stops its device too. A file cut short or not
// filled in yet (another computer's file still being copied in) stops its device without a
// problem until it is whole, and so does a gap before a device's later files; either is
// reported once it has stayed so for some runs (a copy: runs without progress).
//
// Main thread, except read(). apply() throws StoreError when the library can't be written (the
// library is left as it was).
class ChangeImporter
{
public:
    // Files of a device that are missing before a later one of it: `first` to `last`.
    struct Gap
    {
        qint64 first = 0;
        qint64 last = 0;
        bool operator==(const Gap &) const = default;
    };
    // A file whose copy into the folder hasn't completed (cut short, or not filled in yet).
    struct Incomplete
    {
        qint64 sequence = 0;
        // Its bytes as read: a copy that changes is under way.
        size_t digest = 0;
    };

    // What reading the folder found.
    struct Reading
    {
        // Per device (upper-case UUID text), its files after the last applied, in order and
        // without gaps; a file that couldn't be read ends its device's list.
        QMap<QString, QList<SyncChangeSet>> files;
        // Why a device's list ended early: a file that couldn't be read (its own error), a
        // damaged one, or one of a newer version.
        QList<SyncError> problems;
        // Every device with a folder there, this computer's too; empty when not known.
        QSet<QString> devices;
        // The devices whose list ended at a file that couldn't be read.
        QSet<QString> ended;
        // Those of `ended` whose file is still being copied in (cut short, or zeros where its
        // bytes are still to come), with the file: no problem, it is read again on a later run.
        QMap<QString, Incomplete> arriving;
        // Per device, the files missing before its later files there (as Pending's).
        QMap<QString, QList<Gap>> missing;
    };

    // The change files waiting in the folder: per device but this computer, its files after
    // the last applied, in order and without gaps.
    struct Pending
    {
        QMap<QString, QList<qint64>> sequences;
        // Every device with a folder there, this computer's too.
        QSet<QString> devices;
        // Per device, the files missing before its later files there (a file-sync tool copying
        // out of order, or a file lost): its files wait behind the first gap.
        QMap<QString, QList<Gap>> missing;

        [[nodiscard]] bool isEmpty() const { return sequences.isEmpty(); }
        // Forgets `device`'s files up to `sequence`, or all of them.
        void drop(const QString &device, qint64 sequence = std::numeric_limits<qint64>::max());
    };

    // After how many runs in a row files that wait are reported: for another device's files,
    // behind a gap, or behind a copy that made no progress since the run before.
    static constexpr int reportWaitingAfterRuns = 3;

    struct Result
    {
        // The files applied.
        qsizetype files = 0;
        qsizetype inserted = 0;
        qsizetype updated = 0;
        qsizetype deleted = 0;
        // Files read but held back: they saw files that aren't here yet, or follow one that
        // couldn't be applied.
        qsizetype waiting = 0;
        // The first file of each device held back for another device's files: its
        // "device/name", and the device it waits for.
        QList<std::pair<QString, QString>> waitingFor;
        // Files that stopped their device, with their names.
        QList<SyncError> problems;
        // The devices with a file that applies nothing (damaged, or breaking the model).
        QSet<QString> refusedDevices;
        qint64 readMilliseconds = 0;
        qint64 applyMilliseconds = 0;

        // The problems as one error: nothing without any, the one, or a partial failure.
        [[nodiscard]] std::optional<SyncError> error() const;
    };

    // Opens a store of its own on the library in `dataDirectory`. `clock`: the wall clock in
    // ms since the epoch; `step` is told "read" once the files are decoded, "applied" once
    // they are in the context, and "saved" after the save.
    ChangeImporter(const ObjectModel &model, const QString &dataDirectory, SyncFolder folder,
        std::function<qint64()> clock = {}, LibraryFiles::StepHook step = {});
    ~ChangeImporter();

    [[nodiscard]] Store &store() const { return *m_store; }
    [[nodiscard]] const SyncFolder &folder() const { return m_folder; }

    // The files of every device but `ownDevice` after `applied` (device → last sequence
    // applied). Touches no store: runs on any thread. Throws SyncError when the folder itself
    // can't be listed.
    [[nodiscard]] static Reading read(
        const SyncFolder &folder, const QString &ownDevice, const QMap<QString, qint64> &applied);
    // The names alone, as read() would list them; throws as read() does.
    [[nodiscard]] static Pending list(
        const SyncFolder &folder, const QString &ownDevice, const QMap<QString, qint64> &applied);
    // The first files of `pending`, the next file of each device in turn, until `budget` is
    // spent (one file at least): on a slow folder a read of a few files ends in time where one
    // of the whole backlog wouldn't. Runs on any thread.
    [[nodiscard]] static Reading read(const SyncFolder &folder, const Pending &pending,
        std::chrono::milliseconds budget = std::chrono::milliseconds::max());

    // Where reading starts: this computer's device and each device's last sequence applied.
    struct Position
    {
        QString ownDevice;
        QMap<QString, qint64> applied;
    };
    [[nodiscard]] Position position() const;

    // Reads, then applies, all on this thread. Throws as read() and apply() do.
    Result runNow();
    // `endOfRun`: the last reading applied in this run, which counts the runs files waited.
    Result apply(const Reading &reading, bool endOfRun = true);

private:
    Result applyRead(const Reading &reading, qint64 readTime);
    // Counts the runs each file has waited, each gap has stayed and each copy has made no
    // progress; reports those waiting too long among the problems.
    void noteWaiting(Result &result, const Reading &reading);

    std::unique_ptr<Store> m_store;
    SyncFolder m_folder;
    std::function<qint64()> m_clock;
    LibraryFiles::StepHook m_step;
    // The bookkeeping of the save under way, written by the store's save participant.
    std::function<void(const QList<ObjectID> &deleted)> m_bookkeeping;
    // What waits at the end of a run: a held-back file, a gap or an incomplete copy.
    struct Waiting
    {
        // Runs in a row it has waited (for an incomplete copy: without progress).
        int runs = 0;
        // When it was first seen waiting (ms since the epoch).
        qint64 since = 0;
        size_t digest = 0;
    };
    QHash<QString, Waiting> m_waiting;
};
