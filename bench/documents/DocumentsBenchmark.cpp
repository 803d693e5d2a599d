// The invoice list of a library of 50,000 documents through the documents model: the rows
// fetched and made visible, then the same rows under a status filter and under a two-word
// search. Targets (not asserted): rows ready under 150 ms, a filter or a search under 50 ms.
// Then the same end to end through the table's model: its first rows, a filter or search
// change reaching it, and the fetch again after one document's status changed elsewhere.

#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"

#include "bench/support/BenchLibrary.h"
#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/DelayTimer.h"
#include "core/store/Store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QDateTime kToday(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// The search applies at once: the quiet period is not what is measured.
class ImmediateTimer : public DelayTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()> elapsed) override { elapsed(); }
    void cancel() override { }
};

struct Library
{
    QTemporaryDir directory;
    Store store {DataModel::model(), Store::Location::directory(directory.path()),
        BenchLibrary::quietStore()};
    std::unique_ptr<DocumentsModel> model;

    Library()
    {
        BenchLibrary::fillDocuments(store.viewContext());
        store.save();
        const QList<Business *> businesses = store.viewContext()->fetchAs<Business>({});
        model = std::make_unique<DocumentsModel>(
            store.viewContext(), businesses.first(), nullptr, [] { return kToday; }, DayCalendar(),
            std::make_unique<ImmediateTimer>());
    }

    static Library &shared()
    {
        static Library library;
        return library;
    }
};

const QList<DocumentKind> invoiceList {DocumentKind::invoice, DocumentKind::creditNote};

void BM_InvoiceRowsReady(benchmark::State &state)
{
    DocumentsModel &model = *Library::shared().model;
    for (auto _ : state) {
        const QList<DocumentRow> shown
            = model.visible(model.rows(invoiceList), DocumentKind::invoice, kToday);
        benchmark::DoNotOptimize(shown.size());
    }
    state.SetLabel("fetch and sort by number, target < 150 ms");
}
BENCHMARK(BM_InvoiceRowsReady)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatusFilter(benchmark::State &state)
{
    DocumentsModel &model = *Library::shared().model;
    const QList<DocumentRow> rows = model.rows(invoiceList);
    DocumentFilter open;
    open.status = DocumentFilter::Status::open;
    model.setFilter(open, DocumentKind::invoice);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.visible(rows, DocumentKind::invoice, kToday).size());
    model.setFilter(DocumentFilter(), DocumentKind::invoice);
    state.SetLabel("open invoices of the fetched rows, target < 50 ms");
}
BENCHMARK(BM_StatusFilter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TwoWordSearch(benchmark::State &state)
{
    DocumentsModel &model = *Library::shared().model;
    const QList<DocumentRow> rows = model.rows(invoiceList);
    model.setSearchText(QStringLiteral("muller 2024"));
    for (auto _ : state)
        benchmark::DoNotOptimize(model.visible(rows, DocumentKind::invoice, kToday).size());
    model.setSearchText(QString());
    state.SetLabel("two words over the fetched rows, target < 50 ms");
}
BENCHMARK(BM_TwoWordSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TableFirstRows(benchmark::State &state)
{
    DocumentsModel &model = *Library::shared().model;
    for (auto _ : state) {
        DocumentListModel table(&model, DocumentKind::invoice);
        benchmark::DoNotOptimize(table.index(0, DocumentListModel::number).data());
    }
    state.SetLabel("the invoice table's first rows, target < 150 ms");
}
BENCHMARK(BM_TableFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TableFilterAndSearch(benchmark::State &state)
{
    DocumentsModel &model = *Library::shared().model;
    DocumentListModel table(&model, DocumentKind::invoice);
    DocumentFilter open;
    open.status = DocumentFilter::Status::open;
    bool filtered = false;
    for (auto _ : state) {
        // Every other round a filter, else a search: each one new identity for the table.
        if (filtered)
            model.setSearchText(
                model.searchText().isEmpty() ? QStringLiteral("muller 2024") : QString());
        else
            model.setFilter(model.filter(DocumentKind::invoice).isEmpty() ? open : DocumentFilter(),
                DocumentKind::invoice);
        filtered = !filtered;
        benchmark::DoNotOptimize(table.rowCount());
    }
    model.setSearchText(QString());
    model.setFilter(DocumentFilter(), DocumentKind::invoice);
    state.SetLabel("a filter or search change reaching the table, target < 50 ms");
}
BENCHMARK(BM_TableFilterAndSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TableAfterStatusChange(benchmark::State &state)
{
    Library &library = Library::shared();
    DocumentsModel &model = *library.model;
    Context *context = library.store.viewContext();
    DocumentListModel table(&model, DocumentKind::invoice);
    Document *changed = model.document(table.uuid(0));
    for (auto _ : state) {
        changed->setStatusRaw(qint16(changed->statusRaw() == 1 ? 0 : 1));
        context->processPendingChanges();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(table.rowCount());
    }
    context->rollback();
    state.SetLabel("the fetch again after one status change elsewhere");
}
BENCHMARK(BM_TableAfterStatusChange)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
