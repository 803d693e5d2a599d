#pragma once

#include "core/store/LibraryFiles.h"
#include "core/sync/SyncFolder.h"

#include <qcoro/qcorotask.h>

#include <QUuid>

#include <functional>

class Store;

// Writes this computer's changes into the sync folder as change files. The first run for a
// folder (and a run that finds its own device folder holding files this library didn't
// write: a copied data folder, a restored backup) enrols a new device and writes a snapshot of
// every live record; later runs write what the history holds after the export position,
// leaving out what the import wrote (author "sync"). Each file is made in three steps:
// (a) names, stamps and "pending N" are committed to the library, (b) file N is written,
// (c) the next sequence and the position are committed. A run that finds a pending N adopts
// its file when it exists and writes it again otherwise.
//
// Throws SyncError for the folder, StoreError for the library. The store is read and written
// on the calling thread; the folder's calls can be made elsewhere (runThrough).
class ChangeExporter
{
public:
    // Makes one folder call (`call` owns what it touches) and ends once it has run, or throws
    // SyncError when it takes too long (the call may then still be running).
    using FolderCalls = std::function<QCoro::Task<>(std::function<void()> call)>;

    struct Result
    {
        QUuid device;
        // The files written by this run (none: nothing to write).
        qint64 firstSequence = 0;
        qint64 lastSequence = 0;
        qsizetype records = 0;
        bool enrolled = false;
    };

    // `clock`: the wall clock in ms since the epoch; `step` is told "pending" after (a),
    // "written" and "claimed" within (b), and "committed" after (c).
    ChangeExporter(Store &store, SyncFolder folder, std::function<qint64()> clock = {},
        LibraryFiles::StepHook step = {});

    // Every call on this thread.
    Result run();
    // Every folder call through `calls`, the library's work on this thread between them. The
    // exporter must outlive the task.
    QCoro::Task<Result> runThrough(FolderCalls calls);

private:
    Store &m_store;
    SyncFolder m_folder;
    std::function<qint64()> m_clock;
    LibraryFiles::StepHook m_step;
};
