// The time table over 50,000 time entries of 500 clients across three years, a quarter of them
// billed and a running timer among them. What the user waits for: the Time screen as the app
// builds it in its window on a freshly opened library, to the table's first painted rows, and
// a change of the client filter through the screen's picker to the table painted again. Then
// the table's model alone: its first rows, a filter change and back, and one tick of the
// running clock with the footer's total; the tracker's fetch of the listed records, which the
// Overview's unbilled time reads, is timed alone (BM_EntriesOnly). Targets (not asserted):
// first rows 150 ms, a filter change 50 ms, a tick 1 ms.

#include "bench/support/BenchLibrary.h"
#include "core/documents/DayCalendar.h"
#include "core/model/TimeEntry.h"
#include "core/store/DelayTimer.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/time/TimeTableModel.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/time/TimeTable.h"
#include "ui/views/time/TimeView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntryCount = 50'000;
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// A ticker that never fires by itself: the benchmark ticks by hand.
class StillTimer : public DelayTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()> elapsed) override
    {
        m_elapsed = std::move(elapsed);
    }
    void cancel() override { m_elapsed = nullptr; }
    void fire()
    {
        if (auto elapsed = std::exchange(m_elapsed, nullptr))
            elapsed();
    }

private:
    std::function<void()> m_elapsed;
};

void fillEntries(Context *context)
{
    const QList<Client *> clients = BenchLibrary::insertClients(context);
    // A quarter of the time is billed, on 200 invoices.
    QList<QUuid> invoices;
    for (int i = 0; i < 200; ++i) {
        auto *invoice = context->insertNew<Document>();
        invoice->setNumber(QStringLiteral("INV-%1").arg(i));
        invoice->setClient(clients[i % clients.size()]);
        invoices.append(invoice->uuid());
    }
    const QDateTime first(QDate(2023, 1, 2), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kEntryCount; ++i) {
        auto *entry = context->insertNew<TimeEntry>();
        const QDateTime start = first.addSecs(qint64(i) * 1800);
        entry->setStart(start);
        entry->setEnd(start.addSecs(900 + i % 7 * 300));
        entry->setClient(clients[i % clients.size()]);
        entry->setNote(QStringLiteral("Work package %1").arg(i % 97));
        entry->setIsBillable(i % 9 != 0);
        if (i % 4 == 1)
            entry->setInvoiceID(invoices[i % invoices.size()]);
    }
    auto *running = context->insertNew<TimeEntry>();
    running->setStart(kNow.addSecs(-600));
    running->setClient(clients.first());
    running->setIsBillable(true);
}

BenchLibrary::OnDisk &entriesLibrary()
{
    static BenchLibrary::OnDisk library(fillEntries);
    return library;
}

struct Screen
{
    explicit Screen(Context *context)
    {
        Business *business = context->fetchAs<Business>({QStringLiteral("Business")}).first();
        auto made = std::make_unique<StillTimer>();
        ticker = made.get();
        tracker = std::make_unique<TimeTracker>(
            context, business, [this] { return now; }, DayCalendar(), std::move(made));
    }

    QDateTime now = kNow;
    StillTimer *ticker = nullptr;
    std::unique_ptr<TimeTracker> tracker;
};

// Counts the paint events a widget gets.
struct PaintWatch : QObject
{
    explicit PaintWatch(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++seen;
        return false;
    }
    int seen = 0;
};

// Runs the event loop until the widget painted again.
void waitForPaint(const PaintWatch &watch, int before)
{
    for (int turn = 0; turn < 100 && watch.seen == before; ++turn)
        QCoreApplication::processEvents();
}

// The main window on the Time section over a store opened afresh, the tracker and the
// documents model made as the app makes them; the screen is installed by install().
struct Window
{
    QTemporaryDir settingsFolder;
    QSettings settings {settingsFolder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    std::unique_ptr<Store> store = std::make_unique<Store>(DataModel::model(),
        Store::Location::directory(entriesLibrary().directory.path()), BenchLibrary::quietStore());
    std::unique_ptr<Screen> screen;
    std::unique_ptr<DocumentsModel> documents;
    std::unique_ptr<RootView> window;
    TimeView *view = nullptr;

    Window()
    {
        navigator.setSection(SidebarSection::time);
        screen = std::make_unique<Screen>(store->viewContext());
        documents = std::make_unique<DocumentsModel>(store->viewContext(),
            screen->tracker->business(), &navigator, [] { return kNow; }, DayCalendar(),
            std::make_unique<StillTimer>());
        window = std::make_unique<RootView>(&navigator, nullptr);
        window->resize(RootView::defaultSize);
    }
    ~Window()
    {
        window.reset();
        documents.reset();
        screen.reset();
    }

    // As main does: the window is given the screen's maker, which runs at once since the Time
    // section shows, and the window shows; until the table's first painted rows.
    void install()
    {
        window->setScreenMaker(SidebarSection::time, [this] {
            view = new TimeView(screen->tracker.get(), documents.get(), store->viewContext(),
                window->presenter(), [] { return kNow; });
            window->setScreen(SidebarSection::time, view, view->header());
        });
        if (!view)
            return;
        PaintWatch painted(view->table()->viewport());
        window->show();
        waitForPaint(painted, 0);
    }
};

void BM_ScreenFirstRows(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        state.ResumeTiming();
        window->install();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetLabel("the Time screen on a fresh store to its first painted rows, target < 150 ms");
}
BENCHMARK(BM_ScreenFirstRows)->Unit(benchmark::kMillisecond)->Iterations(8);

// A client picked in the screen's Client picker, then "Any Client" again, each to the table
// painted again.
void BM_ScreenFilterChange(benchmark::State &state)
{
    Window window;
    window.install();
    QComboBox *picker = window.view->clientPicker();
    const int client = picker->findText(QStringLiteral("Client 1"));
    const int any = picker->findData(QString());
    PaintWatch painted(window.view->table()->viewport());
    bool filtered = false;
    for (auto _ : state) {
        filtered = !filtered;
        const int index = filtered ? client : any;
        const int before = painted.seen;
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        waitForPaint(painted, before);
    }
    state.SetLabel("a client picked and back, to the table painted, target < 50 ms");
}
BENCHMARK(BM_ScreenFilterChange)->Unit(benchmark::kMillisecond)->Iterations(6);

// The rows as a freshly opened library gives them: a new store, a new tracker, a new model.
void BM_FirstRows(benchmark::State &state)
{
    const QString folder = entriesLibrary().directory.path();
    for (auto _ : state) {
        state.PauseTiming();
        Store store(
            DataModel::model(), Store::Location::directory(folder), BenchLibrary::quietStore());
        Screen screen(store.viewContext());
        state.ResumeTiming();
        TimeTableModel model(screen.tracker.get(), [] { return kNow; });
        benchmark::DoNotOptimize(model.index(0, TimeTableModel::amount).data());
        benchmark::DoNotOptimize(model.totals());
    }
}
BENCHMARK(BM_FirstRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EntriesOnly(benchmark::State &state)
{
    const QString folder = entriesLibrary().directory.path();
    for (auto _ : state) {
        state.PauseTiming();
        Store store(
            DataModel::model(), Store::Location::directory(folder), BenchLibrary::quietStore());
        Screen screen(store.viewContext());
        state.ResumeTiming();
        benchmark::DoNotOptimize(screen.tracker->entries(kNow));
    }
}
BENCHMARK(BM_EntriesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterChange(benchmark::State &state)
{
    Screen screen(entriesLibrary().store.viewContext());
    TimeTableModel model(screen.tracker.get(), [] { return kNow; });
    const QUuid client = model.rows().first().clientID();
    bool filtered = false;
    for (auto _ : state) {
        filtered = !filtered;
        screen.tracker->setClientFilter(filtered ? client : QUuid());
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_Tick(benchmark::State &state)
{
    Screen screen(entriesLibrary().store.viewContext());
    TimeTableModel model(screen.tracker.get(), [] { return kNow; });
    for (auto _ : state) {
        screen.now = screen.now.addSecs(1);
        screen.ticker->fire();
        benchmark::DoNotOptimize(model.index(0, TimeTableModel::hours).data());
        benchmark::DoNotOptimize(model.totals());
    }
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
