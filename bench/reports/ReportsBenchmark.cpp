// The reports over a library of 50,000 invoices across ten years, three lines each and
// payments on most: a year's tax report on each basis, the aging report and the client
// report. Target (not asserted): a tax report under 150 ms. For the tax report the
// reading of its candidate documents (with their payments) is printed apart from the whole
// report (rows_fetch_ms, report_ms; rest_ms is the lines read and the computing). The
// overview of a year and the currency list that comes with it: target (not asserted) 150 ms
// together.

#include "bench/support/BenchLibrary.h"
#include "core/documents/DayCalendar.h"
#include "core/reports/AgingReport.h"
#include "core/reports/ClientReport.h"
#include "core/reports/OverviewFigures.h"
#include "core/reports/ReportRow.h"
#include "core/reports/TaxReport.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

const QString kEuro = QStringLiteral("EUR");
const DocumentFilter::Range kYear {QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
    QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)};

BenchLibrary::OnDisk &invoicesLibrary()
{
    static BenchLibrary::OnDisk invoices(BenchLibrary::fillInvoices);
    return invoices;
}

void BM_TaxReport(benchmark::State &state)
{
    Context *context = invoicesLibrary().store.viewContext();
    const auto basis = ReportBasis(state.range(0));
    state.SetLabel(rawValue(basis).toStdString());
    double fetchMs = 0;
    double reportMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(TaxReport::candidates(context, kYear, basis, kEuro));
        const qint64 fetched = clock.nsecsElapsed();
        benchmark::DoNotOptimize(TaxReport::make(context, kYear, basis, kEuro));
        fetchMs += double(fetched) / 1e6;
        reportMs += double(clock.nsecsElapsed() - fetched) / 1e6;
    }
    const double runs = double(state.iterations());
    state.counters["report_ms"] = reportMs / runs;
    state.counters["rows_fetch_ms"] = fetchMs / runs;
    state.counters["rest_ms"] = (reportMs - fetchMs) / runs;
}
BENCHMARK(BM_TaxReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AgingReport(benchmark::State &state)
{
    Context *context = invoicesLibrary().store.viewContext();
    const QDateTime today(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(AgingReport::make(context, today, kEuro, DayCalendar()));
}
BENCHMARK(BM_AgingReport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ClientReport(benchmark::State &state)
{
    Context *context = invoicesLibrary().store.viewContext();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClientReport::make(context, kYear, kEuro));
}
BENCHMARK(BM_ClientReport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Overview(benchmark::State &state)
{
    Context *context = invoicesLibrary().store.viewContext();
    const QDateTime today(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
    const DayCalendar calendar;
    double figuresMs = 0;
    double currenciesMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(OverviewFigures::make(context, kYear, kEuro, today, calendar));
        const qint64 figured = clock.nsecsElapsed();
        benchmark::DoNotOptimize(OverviewFigures::currencies(context));
        figuresMs += double(figured) / 1e6;
        currenciesMs += double(clock.nsecsElapsed() - figured) / 1e6;
    }
    const double runs = double(state.iterations());
    state.counters["figures_ms"] = figuresMs / runs;
    state.counters["currencies_ms"] = currenciesMs / runs;
}
BENCHMARK(BM_Overview)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
