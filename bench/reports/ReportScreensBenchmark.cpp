// The Overview and Reports screens as the user waits for them: a library of 50,000 invoices
// over ten years is opened afresh, the screen is made and shown, and the time until it has
// built its figures is measured. Targets (not asserted): each screen under 2 s (set for
// 5,000 invoices; here ten times as many).

#include "bench/support/BenchLibrary.h"
#include "core/model/QuietFetch.h"
#include "core/store/ContinuousTimer.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/reports/FilePanels.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/views/reports/OverviewView.h"
#include "ui/views/reports/ReportsView.h"

#include <QElapsedTimer>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The screens never save a file here.
class NoPanels final : public FilePanels
{
public:
    QCoro::Task<std::optional<QString>> save(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> open(QString, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString, QString) override
    {
        co_return std::nullopt;
    }
};

BenchLibrary::OnDisk &screensLibrary()
{
    static BenchLibrary::OnDisk invoices(BenchLibrary::fillInvoices);
    return invoices;
}

// The app's models over a store opened afresh from the library's folder.
struct OpenedLibrary
{
    QTemporaryDir settingsFolder;
    QSettings settings {settingsFolder.filePath(QStringLiteral("s.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    Store store {DataModel::model(), Store::Location::directory(screensLibrary().directory.path()),
        BenchLibrary::quietStore()};
    Business *business = QuietFetch::first<Business>(store.viewContext(), FetchRequest());
    DocumentsModel documents {store.viewContext(), business, &navigator,
        [] { return QDateTime(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC); },
        DayCalendar::system(), std::make_unique<ContinuousTimer>()};
    NoPanels panels;
    ReportsModel reports {store.viewContext(), business, &panels};
};

template<class Make>
void measureScreen(benchmark::State &state, Make make)
{
    screensLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<OpenedLibrary>();
        state.ResumeTiming();
        std::unique_ptr<QWidget> screen(make(*library));
        screen->resize(1100, 800);
        screen->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        screen.reset();
        library.reset();
        state.ResumeTiming();
    }
}

void BM_OverviewScreen(benchmark::State &state)
{
    measureScreen(state, [](OpenedLibrary &library) {
        return new OverviewView(&library.reports, &library.documents, nullptr, &library.navigator,
            [] { return QDateTime(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC); });
    });
    state.SetLabel("this year's figures and chart, target < 2 s");
}
BENCHMARK(BM_OverviewScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TaxReportScreen(benchmark::State &state)
{
    measureScreen(state, [](OpenedLibrary &library) {
        library.reports.setPeriod(DocumentFilter::Period::lastYear);
        return new ReportsView(&library.reports, &library.documents, &library.navigator,
            nullptr, [] { return QDateTime(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC); });
    });
    state.SetLabel("last year's tax report by invoice date, target < 2 s");
}
BENCHMARK(BM_TaxReportScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
