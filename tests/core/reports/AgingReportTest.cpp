/*
 * Builds a small store per case, makes one aging report from it and compares its rows and column
 * sums with amounts worked out by hand. The current time, the currency and the Berlin calendar are
 * fixed by a shared helper, so only the records differ between tests. Records are complete before
 * the report is made, because the tests compare the finished value. Amounts are whole minor units
 * in an array indexed by bucket.
 */
#include "core/reports/AgingReport.h"

#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/reports/ReportTesting.h"

#include <gtest/gtest.h>

namespace {

using Bucket = AgingReport::Bucket;
using DocumentTesting::at;

// Today is just after midnight in Berlin, two weeks after the spring clock change.
const QDateTime kAgingToday = at(2025, 4, 13, 0, 30);

// Fixing EUR here lets a test add an invoice in USD and expect no trace of it.
AgingReport agingOf(const ReportStore &store)
{
    return AgingReport::make(
        store.context(), kAgingToday, QStringLiteral("EUR"), DocumentTesting::berlinCalendar());
}

TEST(AgingReport, buckets_invoices_by_calendar_days_overdue)
{
    const struct
    {
        std::optional<int> daysAgo;
        Bucket bucket;
    } rows[] = {
        {0, Bucket::current},
        {-1, Bucket::current},
        {std::nullopt, Bucket::current},
        {1, Bucket::days30},
        {13, Bucket::days30},
        {14, Bucket::days30},
        {30, Bucket::days30},
        {31, Bucket::days60},
        {60, Bucket::days60},
        {61, Bucket::days90},
        {90, Bucket::days90},
        {91, Bucket::older},
    };
    // A fresh store per row keeps the report at one invoice, so a wrong bucket can't be hidden by
    // another amount.
    for (const auto &row : rows) {
        ReportStore store;
        Document *invoice = store.invoice(DocumentStatus::sent, 11900);
        // Late in the evening: only the calendar day counts, across the clock change too.
        if (row.daysAgo) {
            // One day ago means 12 April 23:30, only an hour before now, yet it belongs in days30.
            // Fourteen days ago is 30 March 23:30: 13 days and one hour have passed, but 14
            // calendar days.
            const QDate due = QDate(2025, 4, 13).addDays(-*row.daysAgo);
            invoice->setDueDate(at(due.year(), due.month(), due.day(), 23, 30));
        }

        const AgingReport report = agingOf(store);

        ASSERT_EQ(report.rows.size(), 1);
        AgingReport::Amounts expected {};
        // The enum value is the index into the amounts. The other entries stay zero, so an amount
        // that also shows up in a second bucket fails.
        expected[size_t(row.bucket)] = 11900;
        // The label -99 stands for the row without a due date.
        EXPECT_EQ(report.rows[0].amounts, expected) << row.daysAgo.value_or(-99);
    }
    EXPECT_EQ(AgingReport::bucket(-3), Bucket::current);
}

TEST(AgingReport, sums_what_sent_invoices_still_owe_per_client)
{
    ReportStore store;
    Client *brell = store.client(QStringLiteral("Brell"));
    Document *owing = store.invoice(DocumentStatus::sent, 11900, std::nullopt, brell);
    store.pay(owing, 1900, at(2025, 4, 1));
    owing->setCachedLateFeesMinorUnits(500);
    // Owes 11900 - 1900 + 500 = 10500 and is ten days overdue, so it goes to days30.
    owing->setDueDate(at(2025, 4, 3));
    // From 27 February to 13 April is 45 days, so this goes to days60 in the same client's row.
    store.invoice(DocumentStatus::sent, 2000, std::nullopt, brell)->setDueDate(at(2025, 2, 27));
    // A debt of a single minor unit still earns a row.
    Document *cent = store.invoice(
        DocumentStatus::sent, 1, std::nullopt, store.client(QStringLiteral("alpha Ltd")));
    store.invoice(DocumentStatus::sent, 1000);
    store.invoice(DocumentStatus::sent, 500);
    // None of these owes anything the report shows.
    store.pay(store.invoice(DocumentStatus::sent, 1000, std::nullopt, brell), 1000, at(2025, 4, 1));
    // Overpaid by 200. Taken as a negative debt, it would lower the client's sums.
    store.pay(store.invoice(DocumentStatus::sent, 1000, std::nullopt, brell), 1200, at(2025, 4, 1));
    store.invoice(DocumentStatus::paid, 1000, std::nullopt, brell);
    store.invoice(DocumentStatus::draft, 1000, std::nullopt, brell);
    // The amount is positive on purpose: the kind alone has to keep it out.
    store.document(DocumentKind::creditNote, DocumentStatus::sent, 1000, std::nullopt, brell);
    store.document(DocumentKind::quote, DocumentStatus::sent, 1000, std::nullopt, brell);
    store.invoice(DocumentStatus::sent, 1000, std::nullopt, brell)
        ->setCurrencyCode(QStringLiteral("USD"));

    const AgingReport report = agingOf(store);

    // Rows go by total, largest first: 12500, 1500, 1.
    ASSERT_EQ(report.rows.size(), 3);
    EXPECT_EQ(report.rows[0].id, std::optional(brell->objectID()));
    EXPECT_EQ(report.rows[0].client, QStringLiteral("Brell"));
    EXPECT_EQ(report.rows[0].amounts, (AgingReport::Amounts {0, 10500, 2000, 0, 0}));
    EXPECT_EQ(report.rows[0].invoices, 2);
    EXPECT_EQ(report.rows[1].id, std::nullopt);
    EXPECT_EQ(report.rows[1].client, QStringLiteral("No client"));
    EXPECT_EQ(report.rows[1].total(), 1500);
    EXPECT_EQ(report.rows[1].invoices, 2);
    EXPECT_EQ(report.rows[2].id, std::optional(cent->client()->objectID()));
    EXPECT_EQ(report.rows[2].total(), 1);
    // Without a due date the 1000, the 500 and the 1 are all current, which gives 1501.
    EXPECT_EQ(report.totals(), (AgingReport::Amounts {1501, 10500, 2000, 0, 0}));
}

TEST(AgingReport, equal_totals_go_by_name_capitals_first)
{
    ReportStore store;
    // The name expected last is inserted first, so insertion order can't pass for sorting. Capital
    // Z has a lower code than small a.
    for (const char *name : {"alpha Ltd", "Zeta GmbH"})
        store.invoice(
            DocumentStatus::sent, 12000, std::nullopt, store.client(QString::fromUtf8(name)));
    store.invoice(DocumentStatus::sent, 50000, std::nullopt, store.client(QStringLiteral("Mid")));

    const AgingReport report = agingOf(store);

    ASSERT_EQ(report.rows.size(), 3);
    EXPECT_EQ(report.rows[0].client, QStringLiteral("Mid"));
    EXPECT_EQ(report.rows[1].client, QStringLiteral("Zeta GmbH"));
    EXPECT_EQ(report.rows[2].client, QStringLiteral("alpha Ltd"));
}

TEST(AgingReport, a_store_that_cannot_be_read_throws)
{
    FailingStore failing;
    failing.breakTable("Document");

    // An empty report would look as if nobody owed anything, so the read error has to reach the
    // caller.
    EXPECT_THROW(AgingReport::make(failing.context(), kAgingToday, QStringLiteral("EUR"),
                     DocumentTesting::berlinCalendar()),
        StoreError);
}

} // namespace
