/*
 * Checks how open and overdue invoices are totalled and then worded for two report cards. Each
 * test fills the fixture's store through `make`, then `open` counts what is there as of a fixed
 * day, and the card texts are built from that result. Documents must therefore be made, and
 * payments recorded, before `open` is called.
 */
#include "app/selfcheck/SelfCheckReports.h"

#include "core/documents/Payments.h"
#include "core/model/Document.h"
#include "core/model/PaymentMethod.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;

class ReportsOpenInvoices : public ::testing::Test
{
protected:
    // A document of `total` in `currency`, due on `due`, its figures worked out.
    Document *make(DocumentKind kind, DocumentStatus status, int64_t total, const QDateTime &due,
        const QString &currency = QStringLiteral("EUR"))
    {
        Document *document = store.document(kind, status, total);
        document->setCurrencyCode(currency);
        document->setDueDate(due);
        Payments::refreshFigures(*document);
        return document;
    }

    [[nodiscard]] SelfCheck::OpenInvoices open() const
    {
        return SelfCheck::openInvoices(store.context(), today, DocumentTesting::berlinCalendar());
    }

    // GoogleTest builds a new fixture for each test, so no documents carry over into another
    // test's totals.
    DocumentStore store;
    const QDateTime today = at(2026, 6, 15);
};

TEST_F(ReportsOpenInvoices, only_sent_euro_invoices_with_something_due_count)
{
    // Each total is double the one before, so a wrong sum shows which document slipped in: with
    // the dollar invoice counted, 30000 would become 70000.
    make(DocumentKind::invoice, DocumentStatus::sent, 10000, at(2026, 6, 1));
    make(DocumentKind::invoice, DocumentStatus::sent, 20000, at(2026, 6, 15, 18));
    make(DocumentKind::invoice, DocumentStatus::sent, 40000, at(2026, 5, 1), QStringLiteral("USD"));
    make(DocumentKind::invoice, DocumentStatus::draft, 80000, at(2026, 5, 1));
    make(DocumentKind::creditNote, DocumentStatus::sent, 160000, at(2026, 5, 1));
    Document *paid = make(DocumentKind::invoice, DocumentStatus::sent, 320000, at(2026, 5, 1));
    // Paying the full 320000 leaves nothing due, the only thing that keeps this sent, past-due
    // euro invoice out.
    Payments::recordPayment(*paid, 320000, at(2026, 5, 2), PaymentMethod::bankTransfer, {});

    // The one due today is open but not yet overdue.
    EXPECT_EQ(open(), (SelfCheck::OpenInvoices {2, 30000, 1, 10000}));
    // Amounts are in cents: 10000 + 20000 = 30000 reads €300.00.
    EXPECT_EQ(SelfCheck::openCardText(open()), u"Open: €300.00. 2 invoices waiting to be paid");
    EXPECT_EQ(SelfCheck::overdueCardText(open()), u"Overdue: €100.00. 1 past their due date");
}

TEST_F(ReportsOpenInvoices, one_open_invoice_is_counted_in_the_singular_and_none_overdue_said_so)
{
    make(DocumentKind::invoice, DocumentStatus::sent, 59500, at(2026, 7, 1));

    EXPECT_EQ(open(), (SelfCheck::OpenInvoices {1, 59500, 0, 0}));
    EXPECT_EQ(SelfCheck::openCardText(open()), u"Open: €595.00. 1 invoice waiting to be paid");
    EXPECT_EQ(SelfCheck::overdueCardText(open()), u"Overdue: €0.00. Nothing overdue");
}

} // namespace
