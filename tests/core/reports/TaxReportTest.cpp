/*
 * Checks the tax report, which sums net and tax per VAT rate over a date range, either by issue
 * date or by payment. Each table case fills a store, makes the report, compares its rows and
 * entries, then saves and makes it again. By payment, an invoice adds its net and tax in the
 * proportion of the amount paid in the range to its cached total, so that total has to match the
 * lines. A seeded test works out the same sums from the records, and the last test makes reading
 * fail halfway.
 */
#include "core/reports/TaxReport.h"

#include "core/documents/DocumentFigures.h"
#include "core/documents/DocumentTotals.h"
#include "core/model/Discount.h"
#include "core/model/Fee.h"
#include "core/reports/ReportData.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/reports/ReportTesting.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using DocumentTesting::at;
using TaxRow = TaxReport::Row;

// The second quarter of 2025.
const DocumentFilter::Range kTaxQuarter {at(2025, 4, 1, 0), at(2025, 7, 1, 0)};

// One case of the report table. The report covers a whole store, so make returns nothing and may
// add several documents, including ones that must be left out.
struct TaxCase
{
    const char *name;
    ReportBasis basis;
    std::function<void(ReportStore &)> make;
    // Expected sums as rate in basis points, net and tax, with the highest rate first. A row
    // without a rate holds untaxed documents and comes last.
    QList<TaxRow> rows;
    // The entries' numbers and dates, in order.
    QList<std::pair<QString, std::optional<QDateTime>>> entries;
};

void PrintTo(const TaxCase &row, std::ostream *out)
{
    *out << row.name;
}

// Returns the document it was given, so that it can wrap the call that creates one.
Document *numbered(Document *document, const char *number)
{
    document->setNumber(QString::fromUtf8(number));
    return document;
}

// 100.00 net at 19 %, issued in January, with the given payments.
Document *paidInvoice(ReportStore &s, const QList<std::pair<int64_t, QDateTime>> &payments,
    DocumentStatus status = DocumentStatus::sent)
{
    // The total is 10000 + 1900 = 11900. The January issue date lies outside the quarter, so
    // whatever a paid case counts can only come from its payments or paid date.
    Document *invoice = numbered(
        s.taxed(DocumentKind::invoice, status, {{10000, 1900}}, at(2025, 1, 10)), "INV-1");
    for (const auto &[amount, date] : payments)
        s.pay(invoice, amount, date);
    return invoice;
}

// In the paid cases below, net is 10000 * paid / 11900 and tax is 1900 * paid / 11900, each
// rounded by itself, unless a case builds its own document.
const TaxCase kTaxCases[] = {
    {"issued_in_range_counts_in_full", ReportBasis::invoiced,
        [](ReportStore &s) {
            numbered(s.taxed(DocumentKind::invoice, DocumentStatus::sent, {{10000, 1900}},
                         at(2025, 4, 10)),
                "A");
            // A declined invoice still counts, and the first instant of the quarter is inside it.
            // Together with A this gives 10000 + 100 = 10100 net and 1900 + 19 = 1919 tax. B is
            // listed first because entries go by date.
            numbered(s.taxed(DocumentKind::invoice, DocumentStatus::declined, {{100, 1900}},
                         at(2025, 4, 1, 0)),
                "B");
            // Issued exactly at the exclusive end, so it adds neither an amount nor an entry.
            numbered(s.taxed(DocumentKind::invoice, DocumentStatus::sent, {{100, 1900}},
                         at(2025, 7, 1, 0)),
                "late");
        },
        {{1900, 10100, 1919}}, {{"B", at(2025, 4, 1, 0)}, {"A", at(2025, 4, 10)}}},
    {"half_paid_in_range", ReportBasis::paid,
        [](ReportStore &s) {
            // 5950 is half of 11900, so half of the net and half of the tax count, although the
            // invoice is not marked paid.
            paidInvoice(s, {{5950, at(2025, 5, 2)}});
        },
        {{1900, 5000, 950}}, {{"INV-1", at(2025, 5, 2)}}},
    {"one_euro_of_eleven_ninety", ReportBasis::paid,
        [](ReportStore &s) {
            // The total is 1190. Of the 100 paid, 1000 * 100 / 1190 = 84.03 gives 84 net and 190 *
            // 100 / 1190 = 15.97 gives 16 tax, which add up to 100 again.
            Document *invoice = numbered(s.taxed(DocumentKind::invoice, DocumentStatus::sent,
                                             {{1000, 1900}}, at(2025, 1, 10)),
                "S");
            s.pay(invoice, 100, at(2025, 6, 30, 23));
        },
        {{1900, 84, 16}}, {{"S", at(2025, 6, 30, 23)}}},
    {"overpayment_counts_the_whole_amount_only", ReportBasis::paid,
        [](ReportStore &s) {
            // Only 11900 of the 15000 can be applied, so net and tax stop at the invoice's own
            // figures.
            paidInvoice(s, {{15000, at(2025, 5, 2)}}, DocumentStatus::paid);
        },
        {{1900, 10000, 1900}}, {{"INV-1", at(2025, 5, 2)}}},
    {"dated_on_the_later_payment_in_range", ReportBasis::paid,
        [](ReportStore &s) {
            // April and May together pay the 11900 in full. The entry takes the date of the later
            // payment in the range, and the one in August changes neither date nor amount.
            paidInvoice(s, {{5950, at(2025, 4, 5)}, {5950, at(2025, 5, 7)}, {1, at(2025, 8, 1)}},
                DocumentStatus::paid);
        },
        {{1900, 10000, 1900}}, {{"INV-1", at(2025, 5, 7)}}},
    {"a_payment_in_range_takes_only_what_earlier_ones_left", ReportBasis::paid,
        [](ReportStore &s) {
            // March leaves 1900 of the total open, so only 1900 of the 5000 count: 10000 * 1900 /
            // 11900 = 1596.6 gives 1597, and 1900 * 1900 / 11900 = 303.4 gives 303. The paid date
            // adds nothing on top of the payments.
            paidInvoice(s, {{10000, at(2025, 3, 1)}, {5000, at(2025, 5, 2)}}, DocumentStatus::paid)
                ->setPaidAt(at(2025, 5, 2));
        },
        {{1900, 1597, 303}}, {{"INV-1", at(2025, 5, 2)}}},
    {"marked_paid_in_range_after_payments_before_it_counts_nothing", ReportBasis::paid,
        [](ReportStore &s) {
            // The payment in March has used up the total. Since payments exist, the paid date in
            // April does not stand in for one, and the invoice gets no entry at all.
            paidInvoice(s, {{11900, at(2025, 3, 1)}}, DocumentStatus::paid)
                ->setPaidAt(at(2025, 4, 2));
        },
        {}, {}},
    {"marked_paid_without_payments_on_its_paid_day", ReportBasis::paid,
        [](ReportStore &s) { paidInvoice(s, {}, DocumentStatus::paid)->setPaidAt(at(2025, 6, 1)); },
        {{1900, 10000, 1900}}, {{"INV-1", at(2025, 6, 1)}}},
    {"refunded_credit_note_in_full_a_sent_one_not", ReportBasis::paid,
        [](ReportStore &s) {
            // By payment, a credit note counts whole or not at all: it needs the status paid and a
            // paid date in the range. CN-2 has the same date but is only sent, so it stays out.
            numbered(
                s.taxed(DocumentKind::creditNote, DocumentStatus::paid, {{-10000, 1900}}), "CN-1")
                ->setPaidAt(at(2025, 5, 5));
            numbered(
                s.taxed(DocumentKind::creditNote, DocumentStatus::sent, {{-10000, 1900}}), "CN-2")
                ->setPaidAt(at(2025, 5, 5));
        },
        {{1900, -10000, -1900}}, {{"CN-1", at(2025, 5, 5)}}},
    {"rates_highest_first_then_untaxed", ReportBasis::invoiced,
        [](ReportStore &s) {
            // One document can feed several rows, here 2000 at 7 % and 1000 at 0 %.
            numbered(s.taxed(DocumentKind::invoice, DocumentStatus::sent, {{1000, 0}, {2000, 700}},
                         at(2025, 5, 1)),
                "M");
            numbered(s.taxed(DocumentKind::invoice, DocumentStatus::paid, {{3000, 1900}},
                         at(2025, 5, 1)),
                "INV-10");
            // All three share one date, so the number decides their order. It is compared as plain
            // text, which puts INV-10 before INV-9.
            Document *exempt = numbered(s.taxed(DocumentKind::invoice, DocumentStatus::accepted,
                                            {{4000, 1900}}, at(2025, 5, 1)),
                "INV-9");
            // An exempt document goes to the row without a rate, apart from the lines taxed at 0
            // %. The cached totals were computed with tax before the flag was set, so they have to
            // be computed again.
            exempt->setTaxExempt(true);
            DocumentFigures::updateCachedTotals(*exempt);
        },
        {{1900, 3000, 570}, {700, 2000, 140}, {0, 1000, 0}, {std::nullopt, 4000, 0}},
        {{"INV-10", at(2025, 5, 1)}, {"INV-9", at(2025, 5, 1)}, {"M", at(2025, 5, 1)}}},
    {"drafts_quotes_templates_and_other_currencies_never", ReportBasis::invoiced,
        [](ReportStore &s) {
            // Each of these four misses one condition, by status, kind or currency, and would
            // count otherwise.
            s.taxed(DocumentKind::invoice, DocumentStatus::draft, {{1000, 1900}}, at(2025, 5, 1));
            s.taxed(DocumentKind::quote, DocumentStatus::accepted, {{1000, 1900}}, at(2025, 5, 1));
            s.taxed(DocumentKind::recurring, DocumentStatus::sent, {{1000, 1900}}, at(2025, 5, 1));
            // Set afterwards because the store creates its documents in EUR.
            s.taxed(DocumentKind::invoice, DocumentStatus::sent, {{1000, 1900}}, at(2025, 5, 1))
                ->setCurrencyCode(QStringLiteral("USD"));
        },
        {}, {}},
};

class TaxReportCases : public ::testing::TestWithParam<TaxCase>
{
};

TEST_P(TaxReportCases, count_each_document_by_its_basis)
{
    ReportStore store;
    GetParam().make(store);

    const TaxReport report
        = TaxReport::make(store.context(), kTaxQuarter, GetParam().basis, QStringLiteral("EUR"));

    EXPECT_EQ(report.basis, GetParam().basis);
    EXPECT_EQ(report.rows, GetParam().rows);
    QList<std::pair<QString, std::optional<QDateTime>>> entries;
    int64_t entryNet = 0;
    int64_t entryTax = 0;
    for (const TaxReport::Entry &entry : report.entries) {
        entries.append({entry.number, entry.date});
        entryNet += entry.net;
        entryTax += entry.tax;
    }
    EXPECT_EQ(entries, GetParam().entries);
    // The entries must add up to the total to the cent, so no rounding difference may arise
    // between the list and the sums.
    EXPECT_EQ(entryNet, report.total().net);
    EXPECT_EQ(entryTax, report.total().tax);

    // The documents are chosen in memory while unsaved and by the database once saved.
    store.context()->save();
    const TaxReport saved
        = TaxReport::make(store.context(), kTaxQuarter, GetParam().basis, QStringLiteral("EUR"));
    EXPECT_EQ(saved.rows, report.rows);
    EXPECT_EQ(saved.entries.size(), report.entries.size());
}

INSTANTIATE_TEST_SUITE_P(Table, TaxReportCases, ::testing::ValuesIn(kTaxCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaxReport, entries_name_the_document_and_its_client)
{
    ReportStore store;
    // The spaces around the name must be gone in the entry.
    Client *client = store.client(QStringLiteral("  Brell "));
    Document *credit = store.taxed(
        DocumentKind::creditNote, DocumentStatus::sent, {{-1000, 1900}}, at(2025, 5, 1), client);

    const TaxReport report = TaxReport::make(
        store.context(), kTaxQuarter, ReportBasis::invoiced, QStringLiteral("EUR"));

    // Asserted so that the access to the first entry below cannot reach into an empty list.
    ASSERT_EQ(report.entries.size(), 1);
    const TaxReport::Entry &entry = report.entries[0];
    EXPECT_EQ(entry.id, credit->objectID());
    EXPECT_EQ(entry.kind, DocumentKind::creditNote);
    EXPECT_EQ(entry.client, QStringLiteral("Brell"));
    // Gross is net plus tax: -1000 - 190 = -1190.
    EXPECT_EQ(entry.gross(), -1190);
}

// The report read from rows gives what the same rules give over the records.
TEST(TaxReport, agrees_with_the_records_on_a_random_store)
{
    QRandomGenerator random(79);
    ReportStore store;
    QList<Document *> documents;
    const int32_t rates[] = {0, 700, 1900, 2000};
    for (int i = 0; i < 2000; ++i) {
        const bool credit = random.bounded(5) == 0;
        Document *document
            = store.document(credit ? DocumentKind::creditNote : DocumentKind::invoice,
                DocumentStatus(random.bounded(5)), 0,
                at(2025, 1 + random.bounded(12), 1 + random.bounded(28)));
        // 2000 documents share at most 500 numbers, so duplicates are certain.
        document->setNumber(QStringLiteral("N-%1").arg(random.bounded(500)));
        document->setTaxExempt(random.bounded(10) == 0);
        const int lines = random.bounded(1, 4);
        for (int l = 0; l < lines; ++l) {
            LineItem *line = store.addLine(document, (credit ? -1 : 1) * random.bounded(1, 50000));
            line->setVatBasisPoints(rates[random.bounded(4)]);
            // Drawn from three values, so lines of one document can share a sort index.
            line->setSortIndex(random.bounded(3));
            // The first line never gets a child, so each document keeps at least one line without
            // any. A child has its own rate and a positive price, even in a credit note.
            if (l > 0 && random.bounded(3) == 0) {
                LineItem *child = store.addLine(document, random.bounded(1, 9000));
                child->setParent(line);
                child->setVatBasisPoints(rates[random.bounded(4)]);
            }
        }
        if (random.bounded(4) == 0) {
            auto *discount = store.context()->insertNew<Discount>();
            discount->setKindRaw(qint16(random.bounded(2)));
            // Both a percentage and an amount are set, so there is a value for whichever kind was
            // drawn.
            discount->setBasisPoints(random.bounded(1, 3000));
            discount->setAmountMinorUnits(random.bounded(1, 3000));
            discount->setSortIndex(random.bounded(2));
            discount->setDocument(document);
        }
        if (random.bounded(5) == 0) {
            auto *fee = store.context()->insertNew<Fee>();
            fee->setAmountMinorUnits(random.bounded(1, 2000));
            fee->setVatBasisPoints(rates[random.bounded(4)]);
            fee->setDocument(document);
        }
        // Has to follow the lines, discount, fee and exempt flag, because the paid shares below
        // divide by the cached total.
        DocumentFigures::updateCachedTotals(*document);
        for (int p = random.bounded(3); p > 0; --p)
            store.pay(document, random.bounded(1, 40000),
                at(2025, 1 + random.bounded(12), 1 + random.bounded(28)));
        if (random.bounded(3) == 0)
            document->setPaidAt(at(2025, 1 + random.bounded(12), 1 + random.bounded(28)));
        documents.append(document);
    }
    store.context()->save();
    // Despite its name this covers six months, 1 March up to 1 September, so that dates fall
    // before, inside and after it.
    const DocumentFilter::Range year {at(2025, 3, 1, 0), at(2025, 9, 1, 0)};

    for (const ReportBasis basis : allReportBases) {
        // Net and tax by rate in basis points. The key -1, which is none of the rates drawn,
        // collects what has no rate.
        std::map<int32_t, std::pair<int64_t, int64_t>> expected;
        for (const Document *document : documents) {
            if (!ReportData::countsAsRevenue(*document))
                continue;
            // A share of 1 / 1 leaves amounts unchanged. It stays that way for the invoiced basis
            // and for credit notes, which count whole.
            int64_t paid = 1;
            int64_t whole = 1;
            if (basis == ReportBasis::invoiced) {
                // The issue date can be read without a check because each document above was given
                // one.
                if (!ReportData::contains(year, *document->issueDate()))
                    continue;
            } else if (document->kind() == DocumentKind::creditNote) {
                if (document->status() != DocumentStatus::paid || !document->paidAt()
                    || !ReportData::contains(year, *document->paidAt()))
                    continue;
            } else {
                paid = ReportData::amountPaid(*document, year);
                whole = document->cachedTotalMinorUnits();
                // Skipped rather than added as zero, since merely indexing the map would create an
                // entry that the comparison then sees.
                if (paid == 0 || whole == 0)
                    continue;
            }
            const Totals::Result totals = DocumentTotals::calculate(*document);
            if (document->taxExempt() || totals.taxLines.isEmpty()) {
                expected[-1].first += ReportData::share(totals.net, paid, whole);
                continue;
            }
            for (const Totals::TaxLine &line : totals.taxLines) {
                // Each share is rounded before it is added, and the report must do likewise. Two
                // shares of 333.3 make 333 + 333 = 666, whereas rounding their sum would give 667.
                expected[line.basisPoints].first += ReportData::share(line.base, paid, whole);
                expected[line.basisPoints].second += ReportData::share(line.tax, paid, whole);
            }
        }

        const TaxReport report
            = TaxReport::make(store.context(), year, basis, QStringLiteral("EUR"));

        std::map<int32_t, std::pair<int64_t, int64_t>> actual;
        // Assigned, not added, as the report should have one row per rate. A second row for a rate
        // would replace the first and show up as a difference.
        for (const TaxRow &row : report.rows)
            actual[row.basisPoints.value_or(-1)] = {row.net, row.tax};
        EXPECT_EQ(actual, expected) << rawValue(basis).toStdString();
        // Makes sure the comparison covered a good number of documents and did not just match two
        // nearly empty results.
        EXPECT_GT(report.entries.size(), 100);
    }
}

TEST(TaxReport, a_store_that_cannot_be_read_throws)
{
    FailingStore failing;
    auto *invoice = failing.context()->insertNew<Document>();
    // Status, currency and issue date make the invoice one that the report picks, so that it goes
    // on to read the lines.
    invoice->setStatus(DocumentStatus::sent);
    invoice->setCurrencyCode(QStringLiteral("EUR"));
    invoice->setIssueDate(at(2025, 5, 1));
    // The save must come before the table is broken, so that the invoice is stored and can still
    // be found.
    failing.context()->save();
    // The invoice reads; its lines do not.
    failing.breakTable("LineItem");

    // The error has to reach the caller. A report returned without the unread lines would look
    // complete while its tax was wrong.
    EXPECT_THROW(TaxReport::make(
                     failing.context(), kTaxQuarter, ReportBasis::invoiced, QStringLiteral("EUR")),
        StoreError);
}

} // namespace
