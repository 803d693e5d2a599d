/*
 * Checks the figures that reports take from a document, read once from the record and once from
 * its fetched ReportRow: proportional shares, what counts as revenue, how much was paid in a date
 * range, and the plain order of texts. The paid cases are a table of builders; each runs in its
 * own ReportStore, and one expected amount is asked of both readings. The last test fills a store
 * from a fixed seed, saves it and compares rows with records value by value.
 */
#include "core/reports/ReportData.h"

#include "core/documents/Payments.h"
#include "core/reports/ReportBasis.h"
#include "core/reports/ReportRow.h"
#include "tests/core/reports/ReportTesting.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using DocumentTesting::at;

// The end is exclusive: month(3) runs from 1 March 0:00 up to, but not including, 1 April 0:00.
DocumentFilter::Range month(int month)
{
    return {at(2025, month, 1, 0), at(2025, month + 1, 1, 0)};
}

// A share is a * b / c. 1000 / 3 gives 333 and 2000 / 3 gives 667, while 5 / 2 moves away from
// zero to 3 and -5 / 2 to -3. The sign comes from a * b alone, so 5 * 1 / -2 is 3, and a zero
// divisor gives 0.
TEST(ReportData, share_rounds_half_away_from_zero_with_the_sign_of_the_product)
{
    // The last three rows leave the 64-bit range. A result that is too large stops at the type's
    // limit, but kMax * kMax / kMax must come back as kMax, so the product may not be clamped
    // before the division.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct
    {
        int64_t a, b, c, share;
    } rows[] = {
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, 1, -2, 3},
        {1000, 1, 3, 333},
        {2000, 1, 3, 667},
        {7, 3, 0, 0},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, 1, 3, 0},
        {kMax, 2, 1, kMax},
        {kMax, -2, 1, std::numeric_limits<int64_t>::min()},
        {kMax, kMax, kMax, kMax},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ReportData::share(row.a, row.b, row.c), row.share)
            << row.a << " " << row.b << " " << row.c;
}

TEST(ReportData, bases_are_offered_in_order_with_their_titles)
{
    // Asserted rather than expected, because the index accesses below would run past the end of a
    // shorter list.
    ASSERT_EQ(allReportBases.size(), 2u);
    EXPECT_EQ(title(allReportBases[0]), QStringLiteral("By invoice date"));
    EXPECT_EQ(title(allReportBases[1]), QStringLiteral("By payment date"));
}

TEST(ReportData, only_sent_and_settled_invoices_and_credit_notes_count_as_revenue)
{
    // Raw numbers let the table store values that the enums do not name. Kinds 0 and 2 count with
    // statuses 1 to 4, and kind 9 counts on the record as well.
    const struct
    {
        qint16 kindRaw, statusRaw;
        bool counts;
    } rows[] = {
        {0, 0, false},
        {0, 1, true},
        {0, 2, true},
        {0, 3, true},
        {0, 4, true},
        {0, 5, false},
        {2, 2, true},
        {2, 0, false},
        {1, 1, false},
        {3, 1, false},
        {9, 1, true},
    };
    ReportStore store;
    for (const auto &row : rows) {
        Document *document = store.invoice(DocumentStatus::draft, 100);
        document->setKindRaw(row.kindRaw);
        document->setStatusRaw(row.statusRaw);
        // All four kinds are asked for, so that quotes and recurring documents get rows too and
        // countsAsRevenue has to turn them down itself.
        const QList<ReportRow> fetched = ReportRow::fetch(store.context(),
            {{DocumentKind::invoice, DocumentKind::quote, DocumentKind::creditNote,
                 DocumentKind::recurring},
                QStringLiteral("EUR")});
        ReportRow reportRow;
        for (const ReportRow &candidate : fetched) {
            if (candidate.id == document->objectID())
                reportRow = candidate;
        }
        // Unknown kinds are stored but fetched by none of the known ones.
        if (row.kindRaw <= 3) {
            EXPECT_EQ(ReportData::countsAsRevenue(reportRow), row.counts)
                << row.kindRaw << "/" << row.statusRaw;
        }
        EXPECT_EQ(ReportData::countsAsRevenue(*document), row.counts)
            << row.kindRaw << "/" << row.statusRaw;
        store.context()->deleteObject(document);
    }
}

// One case of the amountPaid table: a document to build, a range to ask about and the amount
// expected.
struct PaidRow
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // Called inside the test and not while the table is set up, so the document lands in that
    // test's own store, which owns it.
    std::function<Document *(ReportStore &)> make;
    DocumentFilter::Range range;
    // In minor units, so 6000 stands for 60.00.
    int64_t paid;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of PaidRow. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const PaidRow &row, std::ostream *out)
{
    *out << row.name;
}

// 100.00 paid with 60.00 on 1 March and 60.00 on 1 April, and optionally 10.00 on 1 May.
Document *paidTwice(ReportStore &store, bool mayToo = false)
{
    Document *invoice = store.invoice(DocumentStatus::paid, 10000);
    store.pay(invoice, 6000, at(2025, 3, 1));
    // The two payments come to 12000 against a total of 10000, so this one can only fill the 4000
    // that March left open.
    store.pay(invoice, 6000, at(2025, 4, 1));
    if (mayToo)
        store.pay(invoice, 1000, at(2025, 5, 1));
    return invoice;
}

// Payments use up the total in order of date, and only the part used by payments inside the range
// counts. For April that is min(6000, 10000 - 6000) = 4000.
const PaidRow kPaidRows[] = {
    {"first_payment_in_march", [](ReportStore &s) { return paidTwice(s); }, month(3), 6000},
    {"april_only_the_rest", [](ReportStore &s) { return paidTwice(s); }, month(4), 4000},
    {"both_months_the_total", [](ReportStore &s) { return paidTwice(s); },
        {at(2025, 3, 1, 0), at(2025, 5, 1, 0)}, 10000},
    {"after_full_payment_nothing", [](ReportStore &s) { return paidTwice(s, true); }, month(5), 0},
    {"on_the_lower_bound",
        [](ReportStore &s) {
            Document *invoice = s.invoice(DocumentStatus::paid, 10000);
            // A payment at the very start of the range belongs to it.
            s.pay(invoice, 10000, at(2025, 3, 1, 0));
            return invoice;
        },
        month(3), 10000},
    {"on_the_upper_bound",
        [](ReportStore &s) {
            Document *invoice = s.invoice(DocumentStatus::paid, 10000);
            // This payment falls on the exclusive end and belongs to April, so adjoining months do
            // not both count it.
            s.pay(invoice, 10000, at(2025, 4, 1, 0));
            return invoice;
        },
        month(3), 0},
    {"marked_paid_on_a_day_in_range",
        [](ReportStore &s) {
            Document *invoice = s.invoice(DocumentStatus::paid, 10000);
            // With no payment records, the paid date stands for one payment of the whole total.
            invoice->setPaidAt(at(2025, 3, 9));
            return invoice;
        },
        month(3), 10000},
    {"marked_paid_without_a_day",
        [](ReportStore &s) { return s.invoice(DocumentStatus::paid, 10000); }, month(3), 0},
    {"stray_payments_of_an_unpaid_invoice",
        [](ReportStore &s) {
            Document *invoice = s.invoice(DocumentStatus::sent, 10000);
            s.pay(invoice, 5000, at(2025, 3, 9));
            // Must follow pay(), which has just raised the cached amount to 5000. The payment
            // record stays, but a document that is not marked paid and has nothing cached as paid
            // counts 0.
            invoice->setCachedPaidMinorUnits(0);
            return invoice;
        },
        month(3), 0},
    {"negative_total_counts_in_full",
        [](ReportStore &s) {
            // The total is negative and so cannot cap the payment the way an invoice's total does.
            // The answer is the payment's positive 5000.
            Document *credit = s.document(DocumentKind::creditNote, DocumentStatus::paid, -5000);
            s.pay(credit, 5000, at(2025, 3, 9));
            return credit;
        },
        month(3), 5000},
    {"undated_payment_applies_first_but_never_counts",
        [](ReportStore &s) {
            Document *invoice = s.invoice(DocumentStatus::paid, 10000);
            s.pay(invoice, 6000, at(2025, 3, 9));
            // Although added last, the undated payment is applied first and takes 6000 of the
            // total. That leaves 4000 for the one of 9 March.
            s.pay(invoice, 6000, std::nullopt);
            return invoice;
        },
        month(3), 4000},
};

class AmountPaid : public ::testing::TestWithParam<PaidRow>
{
};

TEST_P(AmountPaid, counts_what_was_paid_in_the_range_up_to_the_total)
{
    ReportStore store;
    const Document *document = GetParam().make(store);

    EXPECT_EQ(ReportData::amountPaid(*document, GetParam().range), GetParam().paid);
    // rowOf reports a failure when it finds no row, so a missing row is noticed even in the cases
    // that expect 0.
    EXPECT_EQ(ReportData::amountPaid(store.rowOf(document), GetParam().range), GetParam().paid);
}

INSTANTIATE_TEST_SUITE_P(Table, AmountPaid, ::testing::ValuesIn(kPaidRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReportData, plain_order_is_by_code_point_after_composing)
{
    // Capital Z (U+005A) comes before small a (U+0061): neither case nor locale plays a part.
    EXPECT_TRUE(ReportData::plainLess(QStringLiteral("Zeta GmbH"), QStringLiteral("alpha Ltd")));
    // Digits are compared one by one, so 1 before 9 decides and the numbers 10 and 9 are not
    // weighed.
    EXPECT_TRUE(ReportData::plainLess(QStringLiteral("INV-10"), QStringLiteral("INV-9")));
    // U+FB01 sorts after an emoji's surrogates by UTF-16 code units, before it by code point.
    EXPECT_TRUE(ReportData::plainLess(QStringLiteral("\uFB01"), QStringLiteral("\U0001F600")));
    // The decomposed and the composed é are equal once composed, so neither may be less than the
    // other.
    EXPECT_FALSE(ReportData::plainLess(QStringLiteral("e\u0301"), QStringLiteral("\u00E9")));
    EXPECT_FALSE(ReportData::plainLess(QStringLiteral("\u00E9"), QStringLiteral("e\u0301")));
}

// Records and rows of the same documents give the same figures.
TEST(ReportData, rows_and_records_agree_on_a_random_store)
{
    // The fixed seed makes a failure repeatable. The checks compare two readings of the same data,
    // so no expected figure depends on what is drawn.
    QRandomGenerator random(20250314);
    ReportStore store;
    QList<Client *> clients;
    // Every seventh client has a blank name, to cover what displayName makes of one.
    for (int i = 0; i < 40; ++i)
        clients.append(
            store.client(i % 7 == 0 ? QStringLiteral("  ") : QStringLiteral("Client %1").arg(i)));
    QList<Document *> documents;
    for (int i = 0; i < 2000; ++i) {
        const auto kind = random.bounded(4) == 0 ? DocumentKind::creditNote : DocumentKind::invoice;
        const int64_t total
            = (kind == DocumentKind::creditNote ? -1 : 1) * random.bounded(1, 100000);
        Document *document = store.document(kind, DocumentStatus(random.bounded(5)), total,
            at(2024, 1 + random.bounded(12), 1 + random.bounded(28)),
            random.bounded(10) == 0 ? nullptr : clients[random.bounded(clients.size())]);
        document->setDueDate(at(2024, 1 + random.bounded(12), 1 + random.bounded(28)));
        const int payments = random.bounded(4);
        for (int p = 0; p < payments; ++p) {
            // Payments of up to 599.99 against totals of up to 999.99 give documents that are
            // partly paid, fully paid and overpaid.
            store.pay(document, random.bounded(1, 60000),
                random.bounded(8) == 0
                    ? std::nullopt
                    : std::optional(at(2024, 1 + random.bounded(12), 1 + random.bounded(28))));
        }
        // Set whatever the status and payments are, so paid dates also occur beside payment
        // records and on unpaid documents.
        if (random.bounded(3) == 0)
            document->setPaidAt(at(2024, 1 + random.bounded(12), 1 + random.bounded(28)));
        documents.append(document);
    }
    store.context()->save();
    const QDateTime today = at(2024, 11, 3);
    const DayCalendar calendar = DocumentTesting::berlinCalendar();

    QHash<ObjectID, ReportRow> rows;
    for (const ReportRow &row : ReportRow::fetch(store.context(),
             {{DocumentKind::invoice, DocumentKind::creditNote}, QStringLiteral("EUR")}))
        rows.insert(row.id, row);

    // Has to come before the lookups: the hash's index operator would quietly insert an empty row
    // for a missing id.
    ASSERT_EQ(rows.size(), documents.size());
    for (const Document *document : documents) {
        const ReportRow &row = rows[document->objectID()];
        for (int m = 1; m <= 12; m += 3) {
            const DocumentFilter::Range quarter {at(2024, m, 1, 0), at(2024, m + 3, 1, 0)};
            ASSERT_EQ(
                ReportData::amountPaid(row, quarter), ReportData::amountPaid(*document, quarter));
        }
        ASSERT_EQ(ReportData::countsAsRevenue(row), ReportData::countsAsRevenue(*document));
        ASSERT_EQ(Payments::daysOverdue(row.dueDate, today, calendar),
            Payments::daysOverdue(*document, today, calendar));
        ASSERT_EQ(row.payments, ReportData::payments(*document));
        // A document without a client must give an empty name in its row.
        ASSERT_EQ(
            row.clientName, document->client() ? document->client()->displayName() : QString());
        ASSERT_EQ(row.cachedAmountDueMinorUnits(), document->cachedAmountDueMinorUnits());
    }
}

} // namespace
