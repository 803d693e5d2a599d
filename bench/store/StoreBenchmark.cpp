// The store with a list of 50,000 documents: one save of them all, the sorted
// invoice list with client names, a count, and the list again after every
// record was turned back into a fault, and opening the library with its
// quick_check. Targets (not asserted): the save under 1.5 s, the sorted fetch
// under 100 ms.

#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The labels below spell out figures that follow from this count, such as 37,500 invoices, so they
// have to be changed along with it.
constexpr int documentCount = 50'000;
constexpr int clientCount = 500;

// Store options with the poll for remote changes set to 0, so looking for other writers does not
// add to a measurement.
Store::Options quiet()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// Inserts the clients and documents into the context without saving; each caller saves, which lets
// a benchmark time the save apart from the inserts.
void fill(Context *context)
{
    QList<Client *> clients;
    for (int i = 0; i < clientCount; ++i) {
        auto *client = context->insertNew<Client>();
        client->setName(QStringLiteral("Client %1").arg(i));
        clients.append(client);
    }
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < documentCount; ++i) {
        auto *document = context->insertNew<Document>();
        // Three in four get kind 0, which the fetches select: 0, 1 and 2 do, 3 gets kind 1. As 500
        // is a multiple of 4, clients 3, 7, 11 and so on have no document of kind 0.
        document->setKindRaw(qint16(i % 4 == 3 ? 1 : 0));
        document->setNumber(QStringLiteral("INV-%1").arg(i));
        // Scatters the dates so that insertion order is not date order: document 1 falls 7,919
        // hours after the start, document 7 at 55,433 % 50,000 = 5,433 hours. 7919 shares no
        // factor with 50,000, so no two documents get the same hour and the sort has no ties. The
        // largest product, about 396 million, still fits an int.
        document->setIssueDate(start.addSecs(qint64(i * 7919 % documentCount) * 3600));
        document->setClient(clients[i % clientCount]);
        auto *line = context->insertNew<LineItem>();
        line->setTitle(QStringLiteral("Work"));
        line->setUnitPriceMinorUnits(10'000 + i);
        line->setDocument(document);
    }
}

// A library of 50,000 saved documents, made once for the read benchmarks.
struct Library
{
    // Declared before the store, which needs its path when constructed and is destroyed before the
    // folder is removed.
    QTemporaryDir directory;
    Store store {DataModel::model(), Store::Location::directory(directory.path()), quiet()};

    Library()
    {
        fill(store.viewContext());
        store.save();
    }

    static Library &shared()
    {
        // Built on the first call, so the benchmarks call shared() ahead of their timing loops to
        // keep the filling out of the result.
        static Library library;
        return library;
    }
};

const FetchRequest invoicesByDate {
    "Document", Predicate::equal("kindRaw", 0), {{"issueDate", false}}};

// Reads the number and client name of each invoice, so that the client is reached too and not just
// the document. The sum gives the caller a result that depends on all those reads; an invoice
// without a client adds only its number.
qint64 readList(Context *context)
{
    qint64 characters = 0;
    for (Document *document : context->fetchAs<Document>(invoicesByDate)) {
        const Client *client = document->client();
        characters += document->number().size() + (client ? client->name().size() : 0);
    }
    return characters;
}

void BM_SaveDocumentsInOneSave(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        Store store(DataModel::model(), Store::Location::directory(directory.path()), quiet());
        fill(store.viewContext());
        state.ResumeTiming();
        store.save();
    }
    state.SetLabel("50,000 documents with a line each, target < 1.5 s");
}
// The fixed count limits the untimed work, as each iteration fills a new library.
BENCHMARK(BM_SaveDocumentsInOneSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertAndSaveDocuments(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        Store store(DataModel::model(), Store::Location::directory(directory.path()), quiet());
        state.ResumeTiming();
        // Timed here, unlike in the benchmark above, so the gap between the two is roughly the
        // cost of the inserts.
        fill(store.viewContext());
        store.save();
    }
}
BENCHMARK(BM_InsertAndSaveDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FetchInvoicesSortedWithClientNames(benchmark::State &state)
{
    Library &library = Library::shared();
    for (auto _ : state) {
        state.PauseTiming();
        // A new context for each iteration, so that no pass finds records left by the one before.
        std::unique_ptr<Context> context = library.store.newContext();
        state.ResumeTiming();
        benchmark::DoNotOptimize(readList(context.get()));
        state.PauseTiming();
        // Released while the clock is stopped; left to the end of the scope, its destruction would
        // be timed.
        context.reset();
        state.ResumeTiming();
    }
    state.SetLabel("37,500 invoices of 50,000 documents as records");
}
BENCHMARK(BM_FetchInvoicesSortedWithClientNames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FetchRowSnapshotsSortedWithClientNames(benchmark::State &state)
{
    Library &library = Library::shared();
    std::unique_ptr<Context> context = library.store.newContext();
    for (auto _ : state) {
        const QList<RowSnapshot> rows
            = context->fetchRows(invoicesByDate, {"number", "issueDate", "client.name"});
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetLabel("the same list as plain rows, as lists read it, target < 100 ms");
}
BENCHMARK(BM_FetchRowSnapshotsSortedWithClientNames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FetchAgainWithRecordsRegistered(benchmark::State &state)
{
    Library &library = Library::shared();
    std::unique_ptr<Context> context = library.store.newContext();
    // An untimed first read, so that the timed ones all run on a context that has been through
    // this list.
    readList(context.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(readList(context.get()));
}
BENCHMARK(BM_FetchAgainWithRecordsRegistered)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CountInvoices(benchmark::State &state)
{
    Library &library = Library::shared();
    const FetchRequest invoices {"Document", Predicate::equal("kindRaw", 0)};
    for (auto _ : state)
        benchmark::DoNotOptimize(library.store.viewContext()->count(invoices));
}
BENCHMARK(BM_CountInvoices)->Unit(benchmark::kMillisecond);

void BM_RefreshAllThenFetchAgain(benchmark::State &state)
{
    Library &library = Library::shared();
    Context *view = library.store.viewContext();
    readList(view);
    for (auto _ : state) {
        // Timed together with the read that follows.
        view->refreshAllObjects();
        benchmark::DoNotOptimize(readList(view));
    }
}
BENCHMARK(BM_RefreshAllThenFetchAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every opening of a library checks it with PRAGMA quick_check before use.
void BM_QuickCheck(benchmark::State &state)
{
    Library &library = Library::shared();
    // Opened once outside the loop, so that only the check is timed.
    Database db(library.store.filePath(), Database::OpenMode::readOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.passesQuickCheck());
    state.SetLabel("PRAGMA quick_check of 50,000 documents, file in the OS cache");
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenLibrary(benchmark::State &state)
{
    Library &library = Library::shared();
    for (auto _ : state) {
        // A second store on the folder the shared one still has open; its closing at the end of
        // each pass is timed as well.
        Store store(
            DataModel::model(), Store::Location::directory(library.directory.path()), quiet());
        benchmark::DoNotOptimize(store.identifier().size());
    }
    state.SetLabel("opening 50,000 documents: checks, quick_check, WAL");
}
BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
