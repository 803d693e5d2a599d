// A backup of the library of 50,000 documents, made while the library is open: the
// copy (with its quick_check) and the zip are reported apart. Target (not asserted): the
// whole backup under 2 s.
// The full check the app runs in the background after its first frame, on the same open
// library: PRAGMA integrity_check through a read-only connection. It costs nothing on the
// main thread; reported to see what a start of the app keeps a core busy with.

#include "bench/support/BenchLibrary.h"
#include "core/backup/Backups.h"
#include "core/backup/LibraryCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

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

} // namespace
