// The time table's model over 50,000 time entries of 500 clients across three years, a
// running timer among them, on a freshly opened library: the first rows, a change of the
// client filter and back, and one tick of the running clock with the footer's total. The
// tracker's fetch of the listed entries is also timed alone (BM_EntriesOnly), the part of the
// first rows that reading records costs. Targets (not asserted): first rows 150 ms, a filter
// change 50 ms, a tick 1 ms.

#include "bench/support/BenchLibrary.h"
#include "core/documents/DayCalendar.h"
#include "core/model/TimeEntry.h"
#include "core/store/DelayTimer.h"
#include "ui/models/time/TimeTableModel.h"
#include "ui/models/time/TimeTracker.h"

#include <QElapsedTimer>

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
    const QDateTime first(QDate(2023, 1, 2), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kEntryCount; ++i) {
        auto *entry = context->insertNew<TimeEntry>();
        const QDateTime start = first.addSecs(qint64(i) * 1800);
        entry->setStart(start);
        entry->setEnd(start.addSecs(900 + i % 7 * 300));
        entry->setClient(clients[i % clients.size()]);
        entry->setNote(QStringLiteral("Work package %1").arg(i % 97));
        entry->setIsBillable(i % 9 != 0);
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
    const QUuid client = model.entries().first()->client()->uuid();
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
