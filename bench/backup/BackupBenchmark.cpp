// A backup of the library of 50,000 documents, made while the library is open: the
// copy (with its quick_check) and the zip are reported apart. Target (not asserted): the
// whole backup under 2 s.
//
// The full check the app runs in the background after its first frame, on the same open
// library: PRAGMA integrity_check through a read-only connection. It costs nothing on the
// main thread; reported to see what a start of the app keeps a core busy with.
//
// The repair of that library with the root page of an index on its documents zeroed, as a
// disk fault leaves it: the check, the copy aside, the rebuild on a working copy, the check of
// the copy and its writing back. The app runs it at opening before it would refuse the file.
// Target (not asserted): under 5 s.
//
// The import of that library's export into an empty library, in the app's steps: reading the
// file, adding the records, saving. Target (not asserted): seconds, not minutes, and no
// step longer than a frame or two.

#include "bench/support/BenchLibrary.h"
#include "core/backup/Backups.h"
#include "core/backup/DataArchive.h"
#include "core/backup/LibraryCheck.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

BenchLibrary::OnDisk &documentsLibrary()
{
    static BenchLibrary::OnDisk documents(BenchLibrary::fillDocuments);
    return documents;
}

void BM_Backup(benchmark::State &state)
{
    BenchLibrary::OnDisk &library = documentsLibrary();
    const QString folder = Backups::defaultFolder(library.directory.path());
    const QMap<QString, qint64> counts = Backups::counts(*library.store.viewContext());
    double copyMs = 0;
    double zipMs = 0;
    qint64 zipBytes = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 copiedAt = 0;
        const auto step = [&](QStringView name) {
            if (name == u"started")
                clock.start();
            else if (name == u"copied")
                copiedAt = clock.nsecsElapsed();
            else if (name == u"zipped")
                zipMs += double(clock.nsecsElapsed() - copiedAt) / 1e6;
        };
        const QString zip = Backups::create(library.file(), folder, false, QStringLiteral("1.0"),
            counts, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(), step);
        copyMs += double(copiedAt) / 1e6;
        zipBytes = QFileInfo(zip).size();
        state.PauseTiming();
        QFile::remove(zip);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["copy_ms"] = copyMs / runs;
    state.counters["zip_ms"] = zipMs / runs;
    state.counters["zip_MB"] = double(zipBytes) / 1e6;
    state.counters["library_MB"] = double(QFileInfo(library.file()).size()
                                       + QFileInfo(library.file() + QStringLiteral("-wal")).size())
        / 1e6;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullCheck(benchmark::State &state)
{
    BenchLibrary::OnDisk &library = documentsLibrary();
    const std::atomic<bool> cancel = false;
    qsizetype faults = 0;
    for (auto _ : state) {
        const std::optional<QStringList> found = LibraryCheck::faults(library.file(), cancel);
        faults = found ? found->size() : -1;
    }
    state.counters["faults"] = double(faults);
    state.counters["library_MB"] = double(QFileInfo(library.file()).size()
                                       + QFileInfo(library.file() + QStringLiteral("-wal")).size())
        / 1e6;
}
BENCHMARK(BM_FullCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

// A copy of the library in `folder` whose first index on documents has a zeroed root page.
QString damagedCopy(BenchLibrary::OnDisk &library, const QString &folder)
{
    const QString copy = QDir(folder).filePath(Store::fileName.toString());
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        Database source(library.file(), Database::OpenMode::readOnly);
        Statement into = source.prepare(QStringLiteral("VACUUM INTO ?1"));
        into.bind(1, copy);
        into.run();
    }
    {
        Database made(copy, Database::OpenMode::readWrite);
        made.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        root = made.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = "
                                          "'index' AND tbl_name = 'Document' ORDER BY name"))
                   .toLongLong();
        pageSize = made.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QFile file(copy);
    if (root > 1 && file.open(QIODevice::ReadWrite) && file.seek((root - 1) * pageSize))
        file.write(QByteArray(pageSize, '\0'));
    return copy;
}

void BM_IndexRepair(benchmark::State &state)
{
    BenchLibrary::OnDisk &library = documentsLibrary();
    const std::atomic<bool> cancel = false;
    bool repaired = true;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString copy = damagedCopy(library, folder.path());
        state.ResumeTiming();
        const LibraryCheck::Result result = LibraryCheck::checkAndRepair(copy,
            folder.filePath(QStringLiteral("Backups")), QDateTime::currentDateTimeUtc(),
            QTimeZone::utc(), cancel);
        repaired = repaired && result.outcome == LibraryCheck::Outcome::repaired;
    }
    state.counters["repaired"] = repaired ? 1 : 0;
}
BENCHMARK(BM_IndexRepair)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State &state)
{
    BenchLibrary::OnDisk &library = documentsLibrary();
    const QByteArray file = DataArchive::exportArchive(
        *library.store.viewContext(), QStringLiteral("1.0"), QDateTime::currentDateTimeUtc());
    double readMs = 0;
    double addMs = 0;
    double saveMs = 0;
    double longestStepMs = 0;
    double longestStepAt = 0; // the progress it started from
    int documents = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        Store target(DataModel::model(), Store::Location::directory(directory.path()),
            BenchLibrary::quietStore());
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // As the app does it: into a context of its own, saved through the main one.
        Context child(target.viewContext());
        DataArchive::Import import(DataArchive::readArchive(file), child);
        readMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        QElapsedTimer step;
        bool finished = false;
        while (!finished) {
            const double before = import.progress();
            step.start();
            finished = import.step(400);
            const double stepMs = double(step.nsecsElapsed()) / 1e6;
            if (stepMs > longestStepMs) {
                longestStepMs = stepMs;
                longestStepAt = before;
            }
        }
        addMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        child.save();
        target.save();
        saveMs += double(clock.nsecsElapsed()) / 1e6;
        documents = import.summary().added.value(QStringLiteral("Document"));
    }
    const double runs = double(state.iterations());
    state.counters["documents"] = documents;
    state.counters["file_MB"] = double(file.size()) / 1e6;
    state.counters["read_ms"] = readMs / runs;
    state.counters["add_ms"] = addMs / runs;
    state.counters["save_ms"] = saveMs / runs;
    state.counters["longest_step_ms"] = longestStepMs;
    state.counters["longest_step_at"] = longestStepAt;
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
