/*
 * Checks the per-client report in two ways: against rows written out by hand, one client per
 * situation, and against sums rebuilt from a large set of random records. Three questions are kept
 * apart for each document: was it issued in the range, was money received in the range, and is
 * anything owed now. A client gets a row when one of them applies, even if the sums cancel out.
 * The hand-written case also fixes the row order, while the random case looks rows up by name and
 * leaves order aside.
 */
#include "core/reports/ClientReport.h"

#include "core/reports/ReportData.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/reports/ReportTesting.h"

#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using DocumentTesting::at;

// The second quarter of 2025.
const DocumentFilter::Range kQuarter {at(2025, 4, 1, 0), at(2025, 7, 1, 0)};

// One client per reason to be listed, so a missing or extra row points to the rule that broke.
// Amounts passed without a separate net count the same for net and gross.
TEST(ClientReport, a_row_per_client_with_what_was_issued_paid_in_range_and_owed_now)
{
    ReportStore store;
    // Issued and partly paid in the range.
    Client *issued = store.client(QStringLiteral("Issued"));
    Document *invoice = store.document(
        DocumentKind::invoice, DocumentStatus::sent, 11900, at(2025, 4, 10), issued, 10000);
    // Leaves 11900 - 1900 = 10000 open. The payment is inside the range, so it also fills the paid
    // column.
    store.pay(invoice, 1900, at(2025, 5, 2));
    // Issued before the range, still owing 50.00.
    Client *owing = store.client(QStringLiteral("Owing"));
    store.invoice(DocumentStatus::sent, 5000, at(2025, 1, 10), owing);
    // Issued before the range, paid in it.
    Client *payer = store.client(QStringLiteral("payer"));
    // Paid exactly at the start of the range, which still counts. The issue date is earlier, so
    // documents, net and gross stay zero.
    store.pay(
        store.invoice(DocumentStatus::paid, 3000, at(2025, 2, 10), payer), 3000, at(2025, 4, 1, 0));
    // An invoice and the credit note that cancels it, on the range's lower bound.
    Client *cancelled = store.client(QStringLiteral("Cancelled"));
    // No payment is recorded, so paid stays zero although the status says paid.
    store.invoice(DocumentStatus::paid, 2000, at(2025, 4, 1, 0), cancelled);
    store.document(
        DocumentKind::creditNote, DocumentStatus::sent, -2000, at(2025, 4, 1, 0), cancelled);
    // Only a credit note in the range.
    Client *credited = store.client(QStringLiteral("Credited"));
    // A credit note brings its own negative amount and counts as a document, so this client ends
    // at -700.
    store.document(DocumentKind::creditNote, DocumentStatus::paid, -700, at(2025, 6, 30), credited);
    // Nothing that counts: a credit note and an invoice on the upper bound, a draft, a quote,
    // another currency, a fully paid invoice from before.
    Client *none = store.client(QStringLiteral("None"));
    store.document(DocumentKind::creditNote, DocumentStatus::paid, -700, at(2025, 7, 1, 0), none);
    store.invoice(DocumentStatus::paid, 700, at(2025, 7, 1, 0), none);
    store.invoice(DocumentStatus::draft, 700, at(2025, 5, 1), none);
    store.document(DocumentKind::quote, DocumentStatus::sent, 700, at(2025, 5, 1), none);
    store.invoice(DocumentStatus::sent, 700, at(2025, 5, 1), none)
        ->setCurrencyCode(QStringLiteral("USD"));
    // The status is still sent, but nothing is left to pay and the payment lies before the range.
    store.pay(store.invoice(DocumentStatus::sent, 700, at(2025, 1, 1), none), 700, at(2025, 1, 2));
    // Without a client, and with a blank name.
    store.invoice(DocumentStatus::sent, 400, at(2025, 5, 1));
    // Accepted and declined invoices count as issued, but only a sent one is open. That is why the
    // row without a client has 800 gross and 400 open.
    store.invoice(DocumentStatus::accepted, 400, at(2025, 5, 2));
    Client *blank = store.client(QStringLiteral(" \n"));
    // The blank name is replaced for display while the row keeps the client's id, so it doesn't
    // merge with the row that has no client.
    store.invoice(DocumentStatus::declined, 800, at(2025, 5, 2), blank);

    const ClientReport report
        = ClientReport::make(store.context(), kQuarter, QStringLiteral("EUR"));

    using Row = ClientReport::Row;
    // Sorted by gross, largest first, then by name. The two rows at 800 and the three at zero are
    // ties; small p comes after the capitals. Net, gross, paid and open follow the document count.
    const QList<Row> expected {
        {issued->objectID(), QStringLiteral("Issued"), 1, 10000, 11900, 1900, 10000},
        {std::nullopt, QStringLiteral("No client"), 2, 800, 800, 0, 400},
        {blank->objectID(), QStringLiteral("Untitled Client"), 1, 800, 800, 0, 0},
        {cancelled->objectID(), QStringLiteral("Cancelled"), 2, 0, 0, 0, 0},
        {owing->objectID(), QStringLiteral("Owing"), 0, 0, 0, 0, 5000},
        {payer->objectID(), QStringLiteral("payer"), 0, 0, 0, 3000, 0},
        {credited->objectID(), QStringLiteral("Credited"), 1, -700, -700, 0, 0},
    };
    // Stops here on a wrong size, since the loop below indexes both lists.
    ASSERT_EQ(report.rows.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report.rows[i], expected[i]) << expected[i].client.toStdString();
    const Row total = report.total();
    // 1 + 2 + 1 + 2 + 1 documents; the two clients listed only for a payment or a debt add none.
    EXPECT_EQ(total.documents, 7);
    EXPECT_EQ(total.gross, 11900 + 800 + 800 - 700);
}

TEST(ClientReport, equal_gross_goes_by_name_capitals_first)
{
    ReportStore store;
    // Inserted in the opposite of the expected order, so the tie has to be broken by name.
    for (const char *name : {"alpha Ltd", "Zeta GmbH"})
        store.invoice(
            DocumentStatus::sent, 12000, at(2025, 5, 1), store.client(QString::fromUtf8(name)));

    const ClientReport report
        = ClientReport::make(store.context(), kQuarter, QStringLiteral("EUR"));

    ASSERT_EQ(report.rows.size(), 2);
    EXPECT_EQ(report.rows[0].client, QStringLiteral("Zeta GmbH"));
    EXPECT_EQ(report.rows[1].client, QStringLiteral("alpha Ltd"));
}

TEST(ClientReport, agrees_with_the_records_on_a_random_store)
{
    ReportStore store;
    const QList<Document *> documents = store.randomDocuments(82, 1500);
    const DocumentFilter::Range period {at(2025, 3, 1, 0), at(2025, 9, 1, 0)};

    // Keyed by the shown name, which also gives documents without a client a key of their own.
    QHash<QString, ClientReport::Row> expected;
    for (const Document *document : documents) {
        if (document->currencyCode() != QStringLiteral("EUR")
            || !ReportData::countsAsRevenue(*document)) {
            continue;
        }
        ClientReport::Row added;
        const bool inRange
            = document->issueDate() && ReportData::contains(period, *document->issueDate());
        if (inRange) {
            added.documents = 1;
            added.net = document->cachedNetMinorUnits();
            added.gross = document->cachedTotalMinorUnits();
        }
        // Credit notes add to what was issued but never to paid or open.
        if (document->kind() != DocumentKind::creditNote) {
            added.paid = ReportData::amountPaid(*document, period);
            if (document->status() == DocumentStatus::sent)
                added.open = std::max<int64_t>(document->cachedAmountDueMinorUnits(), 0);
        }
        // Has to come before the lookup below: operator[] inserts a row, and a client with nothing
        // to show must not have one.
        if (!inRange && added.paid == 0 && added.open == 0)
            continue;
        const QString name = document->client() ? document->client()->displayName()
                                                : QStringLiteral("No client");
        ClientReport::Row &row = expected[name];
        row.client = name;
        if (document->client())
            row.id = document->client()->objectID();
        row.documents += added.documents;
        row.net += added.net;
        row.gross += added.gross;
        row.paid += added.paid;
        row.open += added.open;
    }

    const ClientReport report = ClientReport::make(store.context(), period, QStringLiteral("EUR"));

    ASSERT_EQ(report.rows.size(), expected.size());
    // A name that isn't expected yields a default row and fails the comparison.
    for (const ClientReport::Row &row : report.rows)
        EXPECT_EQ(row, expected.value(row.client)) << row.client.toStdString();
    // Guards the test itself: without payments in the period the paid column would only compare
    // zeros.
    EXPECT_GT(report.total().paid, 0);
}

TEST(ClientReport, a_store_that_cannot_be_read_throws)
{
    FailingStore failing;
    failing.breakTable("Document");

    EXPECT_THROW(
        ClientReport::make(failing.context(), kQuarter, QStringLiteral("EUR")), StoreError);
}

} // namespace
