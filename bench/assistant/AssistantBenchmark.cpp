// The assistant's document lookups over a library of 50,000 documents and 500 clients: they run
// on the main thread, so the window waits while they answer. Target (not asserted): each call
// under 150 ms, on a freshly opened library (first call) and again (later calls).

#include "core/assistant/AssistantActions.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"

#include "bench/support/BenchLibrary.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The library file, made and saved once by a store that is closed again, so that nothing but
// the runner's store holds the library's records.
QString libraryFolder()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        Store store(DataModel::model(), Store::Location::directory(folder.path()),
            BenchLibrary::quietStore());
        BenchLibrary::fillDocuments(store.viewContext());
        store.save();
        return true;
    }();
    Q_UNUSED(made);
    return folder.path();
}

// A freshly opened library and a tool runner over its main context.
struct OpenLibrary
{
    OpenLibrary()
        : store(DataModel::model(), Store::Location::directory(libraryFolder()),
            BenchLibrary::quietStore())
        , actions(store.viewContext(), Business::current(store.viewContext(), QLocale::c()))
    { }

    ToolResult call(const QString &name, const JSON &arguments)
    {
        return QCoro::waitFor(actions.call(name, arguments));
    }

    Store store;
    AssistantActions actions;
};

void runTool(benchmark::State &state, const QString &name, const JSON &arguments, bool fresh)
{
    libraryFolder();
    auto open = std::make_unique<OpenLibrary>();
    qsizetype length = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            open = std::make_unique<OpenLibrary>();
            state.ResumeTiming();
        }
        const ToolResult result = open->call(name, arguments);
        if (result.isError)
            state.SkipWithError(result.text.toStdString().c_str());
        length = result.text.size();
    }
    state.counters["text"] = double(length);
    state.SetLabel("target < 150 ms per call");
}

const JSON kNoArguments = JSON(JSON::Object());
const JSON kQuery = JSON::fromPairs({{QStringLiteral("query"), JSON("acme müller")}});

void BM_FindDocumentsFirstCall(benchmark::State &state)
{
    runTool(state, QStringLiteral("find_documents"), kNoArguments, true);
}
BENCHMARK(BM_FindDocumentsFirstCall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindDocuments(benchmark::State &state)
{
    runTool(state, QStringLiteral("find_documents"), kNoArguments, false);
}
BENCHMARK(BM_FindDocuments)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FindDocumentsQuery(benchmark::State &state)
{
    runTool(state, QStringLiteral("find_documents"), kQuery, false);
}
BENCHMARK(BM_FindDocumentsQuery)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MoneyOverviewFirstCall(benchmark::State &state)
{
    runTool(state, QStringLiteral("get_money_overview"), kNoArguments, true);
}
BENCHMARK(BM_MoneyOverviewFirstCall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoneyOverview(benchmark::State &state)
{
    runTool(state, QStringLiteral("get_money_overview"), kNoArguments, false);
}
BENCHMARK(BM_MoneyOverview)->Unit(benchmark::kMillisecond)->Iterations(10);

// Later calls that can't reuse the kept figures, as after any change to the library.
void BM_MoneyOverviewWorkedOutAgain(benchmark::State &state)
{
    libraryFolder();
    OpenLibrary open;
    for (auto _ : state) {
        state.PauseTiming();
        open.actions.setOverviewMemo(nullptr);
        state.ResumeTiming();
        const ToolResult result = open.call(QStringLiteral("get_money_overview"), kNoArguments);
        if (result.isError)
            state.SkipWithError(result.text.toStdString().c_str());
    }
    state.SetLabel("target < 150 ms per call");
}
BENCHMARK(BM_MoneyOverviewWorkedOutAgain)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
