#include "bench/support/BenchLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

// The real app, started offscreen on a prepared library: the time from exec to the main
// window's first paint (the mark the app prints under QUILLMOOR_STARTUP_TRACE), and its
// resident memory once start-up is over. The binary's path comes from QUILLMOOR_BINARY, else the build's.

namespace {

QString binary()
{
    const QString given = qEnvironmentVariable("QUILLMOOR_BINARY");
    return given.isEmpty() ? QStringLiteral(QUILLMOOR_BUILD_BINARY) : given;
}

// A home of its own: the data folder under it holds the library, if any.
struct Home
{
    QTemporaryDir directory;

    explicit Home(void (*filler)(Context *) = nullptr)
    {
        if (filler)
            fill(filler);
    }

    [[nodiscard]] QString dataFolder() const
    {
        return QDir(directory.path()).filePath(QStringLiteral("data/com.brell.brindle"));
    }

    void fill(void (*fill)(Context *)) const
    {
        QDir().mkpath(dataFolder());
        Store store {DataModel::model(), Store::Location::directory(dataFolder()),
            BenchLibrary::quietStore()};
        fill(store.viewContext());
        store.save();
    }

    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = directory.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUILLMOOR_STARTUP_TRACE"), QStringLiteral("1"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return environment;
    }
};

std::optional<double> residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

// One start: milliseconds to the first paint, and the resident memory once the start-up's
// deferred work has run; nothing when the app never painted.
std::optional<std::pair<double, double>> startOnce(const Home &home, QByteArray &trace)
{
    QProcess app;
    app.setProcessEnvironment(home.environment());
    app.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    app.start(binary(), {});
    QByteArray seen;
    std::optional<double> paintedAt;
    std::optional<std::pair<double, double>> result;
    while (clock.elapsed() < 30'000 && app.state() != QProcess::NotRunning) {
        app.waitForReadyRead(5);
        seen += app.readAllStandardError();
        if (!paintedAt && seen.contains(" first paint"))
            paintedAt = double(clock.nsecsElapsed()) / 1e6;
        // Memory once the work deferred past the first paint is done as well.
        if (paintedAt && (seen.contains(" recurring scheduler") || clock.elapsed() > *paintedAt + 5000)) {
            result = {*paintedAt, residentMegabytes(app.processId()).value_or(0)};
            break;
        }
    }
    trace = seen;
    app.terminate();
    if (!app.waitForFinished(10'000)) {
        app.kill();
        app.waitForFinished();
    }
    return result;
}

void startUp(benchmark::State &state, const Home &home)
{
    double memory = 0;
    QByteArray trace;
    for (auto _ : state) {
        const std::optional<std::pair<double, double>> run = startOnce(home, trace);
        if (!run) {
            state.SkipWithError("the app never painted its window");
            return;
        }
        state.SetIterationTime(run->first / 1000.0);
        memory = std::max(memory, run->second);
    }
    state.counters["rss_MB"] = memory;
    // Where the last start spent its time.
    std::fputs(trace.constData(), stderr);
}

void BM_StartupEmpty(benchmark::State &state)
{
    static const Home home;
    startUp(state, home);
}

void BM_StartupFiftyThousandDocuments(benchmark::State &state)
{
    static const Home home([](Context *context) { BenchLibrary::fillDocuments(context); });
    startUp(state, home);
}

} // namespace

// Targets: ≤ 300 ms empty; ≤ 400 ms and ≤ 150 MB resident with 50,000 documents.
BENCHMARK(BM_StartupEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupFiftyThousandDocuments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
