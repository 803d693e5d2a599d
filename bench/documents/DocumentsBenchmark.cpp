// The invoice list of a library of 50,000 documents through the documents model: the rows
// fetched and made visible, then the same rows under a status filter and under a two-word
// search. Targets (not asserted): rows ready under 150 ms, a filter or a search under 50 ms.
// Then the same end to end through the table's model: its first rows, a filter or search
// change reaching it, and the fetch again after one document's status changed elsewhere.
// Then the screens as the app installs them in its window (offscreen): the invoices screen
// from a freshly opened store to its first painted rows (target 150 ms); a keystroke in a
// client's name or phone with the invoice and quote screens built (target 16 ms); one status
// change reaching both lists, their filter bars and the recurring list (target 50 ms).

#include "app/start/DocumentScreens.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/main/RootView.h"

#include "bench/support/BenchLibrary.h"
#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/DelayTimer.h"
#include "core/store/Store.h"

#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

const QDateTime kToday(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// The search applies at once: the quiet period is not what is measured.
class ImmediateTimer : public DelayTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()> elapsed) override { elapsed(); }
    void cancel() override { }
};

// The library's folder, filled once; each Store opened on it reads it afresh.
const QString &libraryFolder()
{
    static QTemporaryDir directory;
    static const QString path = [] {
        Store store(DataModel::model(), Store::Location::directory(directory.path()),
            BenchLibrary::quietStore());
        BenchLibrary::fillDocuments(store.viewContext());
        store.save();
        return directory.path();
    }();
    return path;
}

std::unique_ptr<DocumentsModel> documentsModel(Store &store)
{
    const QList<Business *> businesses = store.viewContext()->fetchAs<Business>({});
    return std::make_unique<DocumentsModel>(store.viewContext(), businesses.first(), nullptr,
        [] { return kToday; }, DayCalendar(), std::make_unique<ImmediateTimer>());
}

struct Library
{
    Store store {DataModel::model(), Store::Location::directory(libraryFolder()),
        BenchLibrary::quietStore()};
    std::unique_ptr<DocumentsModel> model = documentsModel(store);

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

// The main window with the documents sections installed as the app installs them, over a
// store opened afresh on the library.
struct Window
{
    QTemporaryDir settingsFolder;
    QSettings settings {settingsFolder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    std::unique_ptr<Store> store = std::make_unique<Store>(
        DataModel::model(), Store::Location::directory(libraryFolder()), BenchLibrary::quietStore());
    std::unique_ptr<DocumentsModel> model;
    std::unique_ptr<RootView> window;

    Window() { navigator.setSection(SidebarSection::invoices); }
    ~Window()
    {
        window.reset();
        model.reset();
    }

    // The documents model and the empty window, as the app has them before the screens.
    void prepare()
    {
        model = documentsModel(*store);
        window = std::make_unique<RootView>(&navigator, nullptr);
        window->resize(RootView::defaultSize);
    }

    // Installs the screens, shows the invoices and waits for the table's first painted rows.
    void install()
    {
        if (!window)
            prepare();
        (void)DocumentScreens::install(*window, model.get(), {});
        window->show();
        auto *table = window->findChild<QTableView *>(QStringLiteral("documentTable"));
        if (!table)
            return;
        PaintWatch painted(table->viewport());
        for (int turn = 0; turn < 100 && !painted.seen; ++turn)
            QCoreApplication::processEvents();
    }

    // Shows a section once, so that its screen is built, and then the invoices again.
    void visit(SidebarSection section)
    {
        navigator.setSection(section);
        settle();
        navigator.setSection(SidebarSection::invoices);
        settle();
    }

    void settle()
    {
        store->viewContext()->processPendingChanges();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    struct PaintWatch : QObject
    {
        explicit PaintWatch(QWidget *watched) { watched->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                seen = true;
            return false;
        }
        bool seen = false;
    };
};

// The main thread's processor time: on a busy machine it varies less than the time waited.
double mainThreadMs()
{
    timespec time {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

void BM_InvoicesScreenFirstPaint(benchmark::State &state)
{
    double mainThread = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        window->prepare();
        state.ResumeTiming();
        const double before = mainThreadMs();
        window->install();
        mainThread += mainThreadMs() - before;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["mainThreadMs"] = mainThread / double(state.iterations());
    state.SetLabel("screens installed on a fresh store to the first painted rows, target < 150 ms");
}
BENCHMARK(BM_InvoicesScreenFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void clientKeystrokes(benchmark::State &state, bool name)
{
    Window window;
    window.install();
    window.visit(SidebarSection::quotes);
    Client *client = window.store->viewContext()->fetchAs<Client>({}).at(1);
    const QString base = name ? client->name() : QStringLiteral("+43 1 555");
    int typed = 0;
    for (auto _ : state) {
        const QString text = base + QString(QChar(u'a' + typed++ % 26));
        if (name)
            client->setName(text);
        else
            client->setPhone(text);
        window.settle();
    }
    window.store->viewContext()->rollback();
}

void BM_ClientNameKeystroke(benchmark::State &state)
{
    clientKeystrokes(state, true);
    state.SetLabel("both lists alive, target < 16 ms");
}
BENCHMARK(BM_ClientNameKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ClientPhoneKeystroke(benchmark::State &state)
{
    clientKeystrokes(state, false);
    state.SetLabel("both lists alive, target < 16 ms");
}
BENCHMARK(BM_ClientPhoneKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StatusChangeEverywhere(benchmark::State &state)
{
    Window window;
    window.install();
    window.visit(SidebarSection::quotes);
    window.visit(SidebarSection::recurring);
    DocumentListModel table(window.model.get(), DocumentKind::invoice);
    Document *changed = window.model->document(table.uuid(0));
    for (auto _ : state) {
        changed->setStatusRaw(qint16(changed->statusRaw() == 1 ? 0 : 1));
        window.settle();
    }
    window.store->viewContext()->rollback();
    state.SetLabel("both lists, filter bars and the recurring list, target < 50 ms");
}
BENCHMARK(BM_StatusChangeEverywhere)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
