// Quick Open over the index of a library of 50,000 documents, 500 clients, 200 catalog items,
// 50 projects and the palette's actions: each keystroke ranks the whole index. Target (not
// asserted): every query under 20 ms with a prepared Ranking. The plain stable sort, which
// compares titles with the collator on every query, is the baseline; building the Ranking is
// what opening the palette adds.

#include "core/search/QuickSearch.h"

#include "bench/support/BenchLibrary.h"

#include <QLocale>

#include <benchmark/benchmark.h>

namespace {

// Base for all dates in the index, fixed so that they are the same on every run.
const QDateTime kStart(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC);

// Every tenth client is an Acme one. With 500 clients that makes 50 of them, and about a tenth of
// the documents, for the "acme" queries to find.
QString clientName(int i)
{
    return i % 10 == 0 ? QStringLiteral("Acme Müller %1").arg(i)
                       : QStringLiteral("Client %1").arg(i);
}

// Entries with the texts the store's index gives them: numbers as titles, client, amount,
// status and date as subtitles, and the words one may search for as keywords.
QList<SearchItem> makeIndex()
{
    // The default locale shapes amounts and dates, so those texts can differ between machines.
    const QLocale locale;
    QList<SearchItem> items;
    // The extra 800 leaves room for the clients, catalog items, projects and actions, 760 entries
    // in all.
    items.reserve(BenchLibrary::documentCount + 800);
    const QString statuses[] = {QStringLiteral("Draft"), QStringLiteral("Sent"),
        QStringLiteral("Paid"), QStringLiteral("Overdue")};
    for (int i = 0; i < BenchLibrary::documentCount; ++i) {
        // The quote test comes first and wins where both hold: 51 satisfies both and becomes a
        // quote, 101 only the second and becomes recurring. Whatever is left is an invoice.
        const SearchKind kind = i % 4 == 3
            ? SearchKind::quote
            : (i % 50 == 1 ? SearchKind::recurring : SearchKind::invoice);
        // The year comes from i % 6 and is independent of the issue date below. Document 1234 gets
        // 2020 + 4 and so INV-2024-01234, the very number the full_number query types.
        const QString number
            = QStringLiteral("INV-%1-%2").arg(2020 + i % 6).arg(i, 5, 10, QLatin1Char('0'));
        const QString work = QStringLiteral("Work package %1").arg(i % 97);
        const QString client = clientName(i % BenchLibrary::clientCount);
        // Spreads amounts from 100.00 to 5,099.99 in a repeatable way: document 1 gets 10,000 +
        // 7,919 = 17,919 cents, or 179.19.
        const int64_t cents = 10'000 + int64_t(i) * 7919 % 500'000;
        // The cents are padded to two digits, so that 5 cents reads .05 and not .5.
        const QString plain
            = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        const QString money = locale.toCurrencyString(double(cents) / 100, QStringLiteral("€"));
        // Scatters the dates so that list order is not date order. With 50,000 documents each gets
        // an hour of its own within about 5.7 years, because 7919 shares no factor with 50,000.
        const QDateTime issued
            = kStart.addSecs(qint64(i * 7919 % BenchLibrary::documentCount) * 3600);
        // A recurring entry is titled by its work alone, so its number appears in none of its
        // texts. A quote carries both.
        const QString title = kind == SearchKind::invoice ? number
            : kind == SearchKind::quote                   ? number + QStringLiteral(" · ") + work
                                                          : work;
        const QString subtitle = QStringList {client, money, statuses[i % 4],
            locale.toString(issued.date(), QLocale::ShortFormat)}
                                     .join(QStringLiteral(" · "));
        // The whole amount, the plain decimal and the formatted money are all included, so a
        // figure can be typed in several ways. An absent project or tag still takes its place in
        // the join and leaves an extra space.
        const QString keywords = QStringList {client, QStringLiteral("Invoice"),
            QString::number(cents / 100), plain, money,
            i % 3 == 0 ? QStringLiteral("Project %1").arg(i % BenchLibrary::projectCount)
                       : QString(),
            i % 5 == 0 ? QStringLiteral("retainer, web") : QString()}
                                     .join(u' ');
        items.append(SearchItem(QStringLiteral("doc-%1").arg(i), kind, title, subtitle,
            QStringLiteral("doc.text"), keywords, issued, QUuid::createUuid()));
    }
    for (int i = 0; i < BenchLibrary::clientCount; ++i) {
        // arg() replaces every %1 in a string, so one call fills both the customer number and the
        // address.
        items.append(SearchItem(QStringLiteral("client-%1").arg(i), SearchKind::client,
            clientName(i), QStringLiteral("K-%1 · billing@client%1.example · Berlin").arg(i),
            QStringLiteral("building.2"),
            QStringLiteral("K-%1 billing@client%1.example Berlin Anna Schmidt").arg(i),
            kStart.addDays(i), QUuid::createUuid()));
    }
    for (int i = 0; i < 200; ++i) {
        items.append(SearchItem(QStringLiteral("item-%1").arg(i), SearchKind::catalogItem,
            QStringLiteral("Consulting hour %1").arg(i),
            QStringLiteral("Senior consultant, remote"), QStringLiteral("shippingbox"), {},
            kStart.addDays(i), QUuid::createUuid()));
    }
    for (int i = 0; i < BenchLibrary::projectCount; ++i) {
        items.append(SearchItem(QStringLiteral("project-%1").arg(i), SearchKind::project,
            QStringLiteral("Project %1").arg(i), QStringLiteral("%1 documents").arg(i * 3),
            QStringLiteral("folder"), {}, kStart.addDays(i), QUuid::createUuid()));
    }
    for (const char *action : {"New Invoice", "New Quote", "New Client", "Settings", "Reports",
             "Backups", "Lock Quillmoor", "Import Clients", "Time", "Catalog"}) {
        const QString title = QString::fromLatin1(action);
        // Actions have neither a date nor a record, so the index also holds entries with those two
        // values absent.
        items.append(SearchItem(QStringLiteral("action-") + title, SearchKind::action, title, {},
            QStringLiteral("bolt"), QStringLiteral("command"), std::nullopt, std::nullopt));
    }
    return items;
}

// Built on first use and then shared, so the benchmarks all rank the same entries. Callers fetch
// it before their loop, which keeps the building out of their times.
const QList<SearchItem> &index()
{
    static const QList<SearchItem> items = makeIndex();
    return items;
}

// Prepared once over the shared index; the query benchmarks time lookups in it, and
// BM_RankingBuilt times the preparation itself.
const QuickSearch::Ranking &ranking()
{
    static const QuickSearch::Ranking prepared(index());
    return prepared;
}

void BM_EntriesFolded(benchmark::State &state)
{
    const QList<SearchItem> &items = index();
    for (auto _ : state) {
        QList<SearchItem> made;
        // Reserved up front, so that growing the list does not count as part of making the
        // entries.
        made.reserve(items.size());
        for (const SearchItem &item : items) {
            // Goes through the constructor with all the texts instead of copying the entry,
            // because a copy would skip the folding to be measured.
            made.append(SearchItem(item.id(), item.kind(), item.title(), item.subtitle(),
                item.systemImage(), item.keywords(), item.date(), item.recordID()));
        }
        benchmark::DoNotOptimize(made.size());
    }
    state.SetLabel("the index's entries made from their texts, folding included");
}
BENCHMARK(BM_EntriesFolded)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RankingBuilt(benchmark::State &state)
{
    // Fetched ahead of the loop; each iteration then builds a ranking and throws it away.
    const QList<SearchItem> &items = index();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickSearch::Ranking(items));
    state.SetLabel("tie order with collation keys, once per palette opening");
}
BENCHMARK(BM_RankingBuilt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Query(benchmark::State &state, const QString &query)
{
    const QuickSearch::Ranking &prepared = ranking();
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<SearchItem> results = prepared.results(query, 6, 30);
        // The number of results is kept and reported as a counter, so a time can be read together
        // with how much the query returned.
        shown = results.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
    state.SetLabel("target < 20 ms");
}
// Same word and limits as BM_PlainResults, so the two times compare directly.
BENCHMARK_CAPTURE(BM_Query, one_word, QStringLiteral("acme"))->Unit(benchmark::kMillisecond);
// Both words have to be looked for in one entry's texts; document 10, for example, is
// INV-2024-00010 for Acme Müller 10.
BENCHMARK_CAPTURE(BM_Query, two_words, QStringLiteral("acme 2024"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, full_number, QStringLiteral("INV-2024-01234"))
    ->Unit(benchmark::kMillisecond);
// These letters occur in none of the texts made above.
BENCHMARK_CAPTURE(BM_Query, no_match, QStringLiteral("zzqx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, empty, QString())->Unit(benchmark::kMillisecond);

// The first keystroke: a single letter matches nearly every entry, and nothing typed before
// narrows it (the letters alternate).
void BM_FirstLetter(benchmark::State &state)
{
    const QuickSearch::Ranking &prepared = ranking();
    bool other = false;
    for (auto _ : state) {
        // Flipped before use, so the queries run i, a, i, a.
        other = !other;
        benchmark::DoNotOptimize(
            prepared.results(other ? QStringLiteral("i") : QStringLiteral("a"), 6, 30).size());
    }
    state.SetLabel("target < 20 ms with the repaint");
}
BENCHMARK(BM_FirstLetter)->Unit(benchmark::kMillisecond);

void BM_PlainResults(benchmark::State &state)
{
    // Passes the bare list instead of the prepared ranking, so the ordering work is done again in
    // each iteration.
    const QList<SearchItem> &items = index();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickSearch::results(items, QStringLiteral("acme"), 6, 30).size());
    state.SetLabel("baseline: one word by the plain stable sort");
}
// A fixed count keeps the slow baseline from being repeated until the library's minimum time is
// reached.
BENCHMARK(BM_PlainResults)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The index and the ranking are made by the first benchmark that asks for them, so a filtered run
// builds only what it uses.
BENCHMARK_MAIN();
