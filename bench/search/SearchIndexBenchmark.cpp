// The quick-open index of a library of 50,000 documents, 2,000 clients and 1,000 catalog items,
// one client holding 1,000 of the documents. Targets (not asserted): the first build on a
// freshly opened library under 500 ms; opening again (a snapshot) under 5 ms; one changed
// document taken in under 2 ms; the client with 1,000 documents renamed under 50 ms; opening
// and typing an invoice's full number under 20 ms per keystroke, that invoice first. The heap
// the index takes is reported too.

#include "core/model/CatalogItem.h"
#include "core/model/DataModel.h"
#include "core/search/SearchIndex.h"

#include "bench/support/BenchLibrary.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// The total, including the clients fillDocuments makes.
constexpr int kClients = 2'000;
constexpr int kCatalogItems = 1'000;
// Should divide the document count evenly, as it sets the stride at which documents are handed to
// the busy client.
constexpr int kBusyClientDocuments = 1'000;
const QString kNumber = QStringLiteral("INV-2023-12345"); // an invoice of the library

// The library file, made once.
QString libraryFolder()
{
    // Static, so the folder lasts until the process ends and is then removed with its contents.
    static QTemporaryDir folder;
    // The initializer runs on the first call only; later calls just return the path. The store is
    // local to it and is closed before anyone else opens the folder.
    static const bool made = [] {
        Store store(DataModel::model(), Store::Location::directory(folder.path()),
            BenchLibrary::quietStore());
        Context *context = store.viewContext();
        BenchLibrary::fillDocuments(context);
        // Starts after the clients that are already there, so the total comes to kClients and not
        // to that many more.
        for (int i = BenchLibrary::clientCount; i < kClients; ++i)
            context->insertNew<Client>()->setName(QStringLiteral("Client %1").arg(i));
        for (int i = 0; i < kCatalogItems; ++i) {
            auto *item = context->insertNew<CatalogItem>();
            item->setName(QStringLiteral("Consulting hour %1").arg(i));
            item->setDetails(QStringLiteral("Senior consultant, remote"));
        }
        context->save();
        const QList<Client *> clients = context->fetchAs<Client>({});
        const QList<Document *> documents = context->fetchAs<Document>({});
        // Takes documents at even steps across the library: with 50,000 of them the step is 50,
        // giving 0, 50, 100 and so on to 49,950. BM_BusyClientRenamed finds this client again by
        // the same fetch and first(), so the two have to choose alike.
        for (int i = 0; i < kBusyClientDocuments; ++i)
            documents[i * (BenchLibrary::documentCount / kBusyClientDocuments)]->setClient(
                clients.first());
        context->save();
        return true;
    }();
    Q_UNUSED(made);
    return folder.path();
}

// A freshly opened library and its index, built.
struct OpenLibrary
{
    // Opens the store and attaches the index to its context. The entries are read on the first
    // snapshot() call, which is what BM_FirstBuild times.
    OpenLibrary()
        : store(DataModel::model(), Store::Location::directory(libraryFolder()),
            BenchLibrary::quietStore())
        , index(store.viewContext())
    { }

    // Declared before the index, so it is constructed first and destroyed last; the index works on
    // this store's context.
    Store store;
    SearchIndex index;
};

OpenLibrary &library()
{
    static OpenLibrary open;
    // Takes one snapshot while the library is being set up, so that benchmarks using it start from
    // a built index.
    static const bool built = !open.index.snapshot().items().isEmpty();
    Q_UNUSED(built);
    return open;
}

void BM_FirstBuild(benchmark::State &state)
{
    // Makes the library file before the loop, since creating it is far more work than opening it.
    libraryFolder();
    qsizetype entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new store and index for each iteration, because an index that has been built would
        // answer from what it holds. Opening and closing them happen with the clock paused.
        auto open = std::make_unique<OpenLibrary>();
        state.ResumeTiming();
        entries = open->index.snapshot().size();
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
    state.SetLabel("target < 500 ms: the palette's first opening on a freshly opened library");
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAgain(benchmark::State &state)
{
    // The shared index is already built and nothing changes between iterations, so this is the
    // cost of asking again.
    SearchIndex &index = library().index;
    for (auto _ : state)
        benchmark::DoNotOptimize(index.snapshot().size());
    state.SetLabel("target < 5 ms");
}
BENCHMARK(BM_OpenAgain)->Unit(benchmark::kMillisecond);

void BM_DocumentChanged(benchmark::State &state)
{
    OpenLibrary &open = library();
    Context *context = open.store.viewContext();
    // An arbitrary but fixed position, the same one BM_DocumentChangedWhileShown uses, so that the
    // two times can be compared.
    Document *document = context->fetchAs<Document>({}).at(4242);
    int round = 0;
    for (auto _ : state) {
        // The counter makes each title differ from the last, so no iteration sets the value
        // already there.
        document->setTitle(QStringLiteral("Changed %1").arg(++round));
        context->processPendingChanges();
        benchmark::DoNotOptimize(open.index.snapshot().size());
    }
    // The titles were never saved, so rollback restores the stored one. The snapshot after it
    // brings the shared index back in line, and the next benchmark does not pay for that.
    context->rollback();
    open.index.snapshot();
    state.SetLabel("target < 2 ms: the entry read again and moved to its place");
}
BENCHMARK(BM_DocumentChanged)->Unit(benchmark::kMillisecond);

void BM_DocumentChangedWhileShown(benchmark::State &state)
{
    OpenLibrary &open = library();
    Context *context = open.store.viewContext();
    Document *document = context->fetchAs<Document>({}).at(4242);
    int round = 0;
    for (auto _ : state) {
        // Held until the end of the iteration, so the index has to change while an earlier ranking
        // is still in use. It is released before the next round, so each round meets the same
        // situation.
        const QuickSearch::Ranking shown = open.index.snapshot();
        document->setTitle(QStringLiteral("Changed %1").arg(++round));
        context->processPendingChanges();
        benchmark::DoNotOptimize(open.index.snapshot().size());
    }
    context->rollback();
    open.index.snapshot();
    state.SetLabel("the same while a palette holds the ranking: the index copies its data once");
}
BENCHMARK(BM_DocumentChangedWhileShown)->Unit(benchmark::kMillisecond);

void BM_BusyClientRenamed(benchmark::State &state)
{
    OpenLibrary &open = library();
    Context *context = open.store.viewContext();
    // The client that libraryFolder gave the extra documents. Its name is part of their entries,
    // so one rename touches all of those as well.
    Client *client = context->fetchAs<Client>({}).first();
    int round = 0;
    for (auto _ : state) {
        client->setName(QStringLiteral("Renamed %1").arg(++round));
        context->processPendingChanges();
        benchmark::DoNotOptimize(open.index.snapshot().size());
    }
    // Undoes the unsaved renames and lets the index catch up outside the timed loop.
    context->rollback();
    open.index.snapshot();
    state.SetLabel("target < 50 ms: the client and its 1,000 documents");
}
BENCHMARK(BM_BusyClientRenamed)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenAndTypeNumber(benchmark::State &state)
{
    SearchIndex &index = library().index;
    bool first = false;
    for (auto _ : state) {
        // One snapshot serves the whole number, as when a palette is opened once and then typed
        // into.
        const QuickSearch::Ranking ranking = index.snapshot();
        // Types the number one character at a time, from "I" to all 14 characters. An iteration of
        // 140 ms therefore means 10 ms per keystroke.
        for (qsizetype typed = 1; typed <= kNumber.size(); ++typed) {
            const QList<SearchItem> shown = ranking.results(kNumber.left(typed), 6, 30);
            // Checked only once the number is complete, since shorter prefixes fit many invoices.
            // The emptiness test guards first().
            if (typed == kNumber.size())
                first = !shown.isEmpty() && shown.first().title() == kNumber;
        }
    }
    state.counters["keystrokes"] = double(kNumber.size());
    state.counters["found first"] = first ? 1 : 0;
    state.SetLabel("target < 20 ms per keystroke: divide by the keystrokes");
}
BENCHMARK(BM_OpenAndTypeNumber)->Unit(benchmark::kMillisecond)->Iterations(5);

// Heap in use over every thread's arena, once freed pages went back.
double heapMegabytes()
{
    // Hands free heap pages back to the system before the figures are read.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped separately and are not counted in uordblks, so hblkhd is added to
    // cover them.
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void BM_IndexMemory(benchmark::State &state)
{
    libraryFolder();
    for (auto _ : state) {
        // Opens a store of its own, because the shared library's index may already have loaded its
        // records there.
        const Store store(DataModel::model(), Store::Location::directory(libraryFolder()),
            BenchLibrary::quietStore());
        // Taken after the store is open and before the index exists, so the store's own opening
        // cost is left out of the difference.
        const double before = heapMegabytes();
        SearchIndex index(store.viewContext());
        // This call builds the index, so it has to come before the second heap reading. The index
        // is still alive then and its memory is counted.
        state.counters["entries"] = double(index.snapshot().size());
        state.counters["MB"] = heapMegabytes() - before;
    }
    state.SetLabel("the heap the built index takes, with the records it loaded");
}
// Once is enough, as the result is the counters and not the time.
BENCHMARK(BM_IndexMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The store and the index want an application object, as in the app.
