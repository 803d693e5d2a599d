// The next invoice number when the sequence's counter sits before a long run of numbers that
// are taken already (typed by hand or imported): 9,000 of them in a library of 50,000
// documents. Target (not asserted): a new invoice's number under 50 ms.

#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include "bench/support/BenchLibrary.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_NextNumberAfterALongTakenRun(benchmark::State &state)
{
    QTemporaryDir folder;
    Store store(DataModel::model(), Store::Location::directory(folder.path()),
        BenchLibrary::quietStore());
    Context *context = store.viewContext();
    Business *business
        = Business::current(context, QLocale(QLocale::English, QLocale::UnitedStates));
    const DayCalendar calendar(QCalendar(), QTimeZone("Europe/Berlin"));
    const QDateTime date(QDate(2025, 3, 7), QTime(12, 0), QTimeZone::utc());
    const auto add = [context](const QString &number) {
        auto *document = context->insertNew<Document>();
        document->setKind(DocumentKind::invoice);
        document->setNumber(number);
    };
    constexpr int taken = 9000;
    for (int i = 1; i <= taken; ++i)
        add(QStringLiteral("INV-2025-%1").arg(i, 3, 10, QLatin1Char('0')));
    for (int i = 1; i <= BenchLibrary::documentCount - taken; ++i)
        add(QStringLiteral("X-%1").arg(i));
    store.save();
    QString number;
    for (auto _ : state)
        number = Numbering::peek(NumberedKind::invoice, date, nullptr, *business, calendar).number;
    if (number != QStringLiteral("INV-2025-%1").arg(taken + 1))
        state.SkipWithError("not the first free number");
    state.SetLabel("target < 50 ms");
}
BENCHMARK(BM_NextNumberAfterALongTakenRun)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
