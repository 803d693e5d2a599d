/*
 * Times the text work of the value types: reading and writing JSON, parsing typed decimals, and
 * formatting money and quantities. The JSON benchmarks share one generated document, built on
 * first use and kept for the life of the process, so the reader and both writers work on the same
 * content. Locales, input texts and parsed values are prepared ahead of each loop, which leaves
 * the conversion itself in the timed part, and DoNotOptimize keeps the compiler from dropping its
 * unused result.
 */
#include "core/values/DecimalInput.h"
#include "core/values/JSON.h"
#include "core/values/Money.h"
#include "core/values/Quantity.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <QString>

namespace {

// About 1 MB of the kind of document the assistant tools exchange: a list of
// invoices with nested lines, texts, amounts and flags.
QByteArray sampleDocument()
{
    JSON::Array invoices;
    int64_t number = 0;
    while (true) {
        JSON::Array lines;
        for (int line = 0; line < 5; ++line) {
            lines.append(JSON(JSON::Object {
                {QStringLiteral("title"),
                    JSON(QStringLiteral("Consulting, phase %1 – Müller").arg(line))},
                {QStringLiteral("quantityThousandths"), JSON(int64_t(1500 + line))},
                {QStringLiteral("unitPriceMinorUnits"), JSON(int64_t(12'000 + 37 * line))},
                {QStringLiteral("vatRate"), JSON(19.5 + line / 7.0)},
                {QStringLiteral("billable"), JSON(line % 2 == 0)},
            }));
        }
        // A braced list is evaluated left to right, so the id's ++number has happened when the
        // text below reads it: the first invoice gets id 1 and INV-2026-00001.
        invoices.append(JSON(JSON::Object {
            {QStringLiteral("id"), JSON(++number)},
            {QStringLiteral("number"),
                JSON(QStringLiteral("INV-2026-%1").arg(number, 5, 10, QLatin1Char('0')))},
            {QStringLiteral("client"),
                JSON(QStringLiteral("Example Client \"North\"\nSecond line"))},
            {QStringLiteral("note"), JSON()},
            {QStringLiteral("lines"), JSON(std::move(lines))},
        }));
        // Measuring means encoding the whole list, so it is done only at each hundredth invoice;
        // the count ends as a multiple of 100 and the size at or somewhat past 1,000,000 bytes.
        if (number % 100 == 0 && JSON(invoices).encoded().size() >= 1'000'000)
            break;
    }
    return JSON(JSON::Object {{QStringLiteral("invoices"), JSON(std::move(invoices))}}).encoded();
}

const QByteArray &document()
{
    // The first caller pays for the building, so call this ahead of a timed loop, not inside it.
    static const QByteArray bytes = sampleDocument();
    return bytes;
}

void JSONRead(benchmark::State &state)
{
    const QByteArray &bytes = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parsing(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(JSONRead)->Unit(benchmark::kMillisecond);

void JSONWrite(benchmark::State &state)
{
    const QByteArray &bytes = document();
    const JSON value = JSON::parsing(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(value.encoded());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(JSONWrite)->Unit(benchmark::kMillisecond);

void JSONWritePretty(benchmark::State &state)
{
    const JSON value = JSON::parsing(document());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.encoded(true));
}
BENCHMARK(JSONWritePretty)->Unit(benchmark::kMillisecond);

// Typed numbers: one that reads the same everywhere, and one whose single mark
// makes the parser consult the locale.
void DecimalInputParse(benchmark::State &state)
{
    // The second argument picks the locale, the first the text. The dot in "1.234" is the decimal
    // mark in en_US but groups thousands in de_DE.
    const QLocale locale(state.range(1) == 0 ? QStringLiteral("en_US") : QStringLiteral("de_DE"));
    const QString text
        = state.range(0) == 0 ? QStringLiteral("$ 1,234.56") : QStringLiteral("1.234");
    for (auto _ : state)
        benchmark::DoNotOptimize(DecimalInput::parse(text, locale));
}
BENCHMARK(DecimalInputParse)
    ->ArgNames({"asksLocale", "deDE"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1});

// Once per shown amount: list rows, reports and printed documents.
void MoneyFormatted(benchmark::State &state)
{
    const QLocale locale(QStringLiteral("de_DE"));
    // Raised before each use, so every iteration formats a new amount, starting with 123457 minor
    // units (1,234.57 euros).
    int64_t minorUnits = 123456;
    for (auto _ : state)
        benchmark::DoNotOptimize(Money(++minorUnits, QStringLiteral("EUR")).formatted(locale));
}
BENCHMARK(MoneyFormatted);

void QuantityFormat(benchmark::State &state)
{
    const QLocale locale(QStringLiteral("en_US"));
    int64_t thousandths = 1500;
    for (auto _ : state)
        benchmark::DoNotOptimize(Quantity::format(++thousandths, locale));
}
BENCHMARK(QuantityFormat);

} // namespace

BENCHMARK_MAIN();
