#include "bench/support/AppHome.h"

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

// One start: milliseconds to the first paint, and the resident memory once the start-up's
// deferred work has run; nothing when the app never painted.
std::optional<std::pair<double, double>> startOnce(const AppHome::Home &home, QByteArray &trace)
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
            result = {*paintedAt, AppHome::residentMegabytes(app.processId()).value_or(0)};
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

void startUp(benchmark::State &state, const AppHome::Home &home)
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
    static const AppHome::Home home;
    startUp(state, home);
}

void BM_StartupFiftyThousandDocuments(benchmark::State &state)
{
    static const AppHome::Home home([](Context *context) { BenchLibrary::fillDocuments(context); });
    startUp(state, home);
}

} // namespace

// Targets: ≤ 300 ms empty; ≤ 400 ms and ≤ 150 MB resident with 50,000 documents.
BENCHMARK(BM_StartupEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupFiftyThousandDocuments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
