/*
 * Hands lists of document rows to a summary bar and compares its text pieces with expected
 * strings: a count, one total per currency and, where money is owed, "Open:" with the open
 * amounts. Most cases are table rows run through one parameterized test; a separate test calls
 * setRows twice on one bar to see old figures go.
 */
#include "ui/views/documents/DocumentSummaryBar.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Fixed, because the expected strings depend on how this locale writes numbers and currency
// symbols.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

// Amounts are minor units, so 5000 in USD reads as $50.00.
DocumentRow row(DocumentKind kind, DocumentStatus status, qint64 total,
    const char *currency = "EUR", qint64 paid = 0)
{
    DocumentRow result;
    result.kindRaw = rawValue(kind);
    result.statusRaw = rawValue(status);
    result.cachedTotalMinorUnits = total;
    result.cachedPaidMinorUnits = paid;
    result.currencyCode = QString::fromLatin1(currency);
    return result;
}

// listKind is the bar's kind, which can differ from its rows': the credit note case sits in an
// invoice list.
struct SummaryRow
{
    const char *name;
    DocumentKind listKind;
    QList<DocumentRow> rows;
    QStringList texts;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the struct's
// raw bytes.
void PrintTo(const SummaryRow &row, std::ostream *out)
{
    *out << row.name;
}

// Totals are sorted by currency code, not by row order: 5000 + 2000 gives $70.00, after the euros.
// In the last case 10000 - 2500 leaves €75.00 open, while the total stays €100.00.
const SummaryRow kSummaryRows[] {
    {"empty_invoices", DocumentKind::invoice, {}, {"0 invoices"}},
    {"empty_quotes", DocumentKind::quote, {}, {"0 quotes"}},
    {"currencies_by_code",
        DocumentKind::invoice,
        {row(DocumentKind::invoice, DocumentStatus::draft, 5000, "USD"),
            row(DocumentKind::invoice, DocumentStatus::draft, 1000, "EUR"),
            row(DocumentKind::invoice, DocumentStatus::draft, 2000, "USD")},
        {"3 invoices", "€10.00", "$70.00"}},
    {"one_credit_note_is_one_invoice",
        DocumentKind::invoice,
        {row(DocumentKind::creditNote, DocumentStatus::sent, -1500)},
        {"1 invoice", "-€15.00"}},
    {"quotes_never_owe",
        DocumentKind::quote,
        {row(DocumentKind::quote, DocumentStatus::sent, 4000)},
        {"1 quote", "€40.00"}},
    {"drafts_and_paid_owe_nothing",
        DocumentKind::invoice,
        {row(DocumentKind::invoice, DocumentStatus::draft, 4000),
            row(DocumentKind::invoice, DocumentStatus::paid, 1000, "EUR", 1000)},
        {"2 invoices", "€50.00"}},
    {"partly_paid_owes_the_rest",
        DocumentKind::invoice,
        {row(DocumentKind::invoice, DocumentStatus::sent, 10000, "EUR", 2500),
            row(DocumentKind::invoice, DocumentStatus::sent, 3000, "CHF")},
        {"2 invoices", "CHF\u00a030.00", "€100.00", "Open:", "CHF\u00a030.00", "€75.00"}},
};

class DocumentSummaryBarRows : public ::testing::TestWithParam<SummaryRow>
{ };

TEST_P(DocumentSummaryBarRows, counts_and_sums_what_the_list_shows)
{
    const SummaryRow &summary = GetParam();
    DocumentSummaryBar bar(summary.listKind, kLocale);

    bar.setRows(summary.rows);

    EXPECT_EQ(bar.texts(), summary.texts);
}

// The name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, DocumentSummaryBarRows, ::testing::ValuesIn(kSummaryRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DocumentSummaryBar, updates_in_place_when_the_rows_change)
{
    DocumentSummaryBar bar(DocumentKind::invoice, kLocale);
    bar.setRows({row(DocumentKind::invoice, DocumentStatus::sent, 1000, "EUR"),
        row(DocumentKind::invoice, DocumentStatus::sent, 1000, "USD")});

    // The paid row owes nothing and has no euros, so both the EUR total and the open part must
    // disappear.
    bar.setRows({row(DocumentKind::invoice, DocumentStatus::paid, 1000, "USD", 1000)});

    EXPECT_EQ(bar.texts(), (QStringList {"1 invoice", "$10.00"}));
}

} // namespace
