#include "core/reports/OverviewFigures.h"

#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/reports/ReportTesting.h"

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;

const QDateTime kToday = at(2026, 3, 15);

DocumentFilter::Range thisYear()
{
    return {at(2026, 1, 1, 0, 0), at(2027, 1, 1, 0, 0)};
}

OverviewFigures figuresOf(const ReportStore &store, const QDateTime &today = kToday)
{
    return OverviewFigures::make(store.context(), thisYear(), QStringLiteral("EUR"), today,
        DocumentTesting::berlinCalendar());
}

OverviewFigures::Month monthOf(const OverviewFigures &figures, int year, int month)
{
    for (const OverviewFigures::Month &bar : figures.months) {
        if (bar.start == at(year, month, 1, 0, 0))
            return bar;
    }
    ADD_FAILURE() << "no bar for " << year << '-' << month;
    return {};
}

TEST(OverviewFigures, twelve_months_end_with_todays_and_take_issued_and_paid_amounts)
{
    ReportStore store;
    // Before the first bar.
    store.invoice(DocumentStatus::sent, 5000, at(2025, 3, 31, 23, 30));
    const OverviewFigures march = figuresOf(store);
    ASSERT_EQ(march.months.size(), 12);
    EXPECT_EQ(march.months.first().start, at(2025, 4, 1, 0, 0));
    EXPECT_EQ(march.months.last().start, at(2026, 3, 1, 0, 0));
    for (const OverviewFigures::Month &bar : march.months)
        EXPECT_EQ(bar.invoiced, 0);

    // Issued in March, paid in April and May: each month its own part, across the clock change.
    Document *invoice = store.invoice(DocumentStatus::sent, 10000, at(2026, 3, 31, 23, 30));
    store.pay(invoice, 4000, at(2026, 4, 1, 0, 30));
    store.pay(invoice, 6000, at(2026, 5, 20));
    const OverviewFigures june = figuresOf(store, at(2026, 6, 15));
    EXPECT_EQ(june.months.last().start, at(2026, 6, 1, 0, 0));
    EXPECT_EQ(monthOf(june, 2026, 3).invoiced, 10000);
    EXPECT_EQ(monthOf(june, 2026, 3).paid, 0);
    EXPECT_EQ(monthOf(june, 2026, 4).paid, 4000);
    EXPECT_EQ(monthOf(june, 2026, 5).paid, 6000);
    EXPECT_EQ(june.paid, 10000);
    EXPECT_EQ(june.invoicedGross, 10000);
    EXPECT_EQ(june.invoiceCount, 1);
}

TEST(OverviewFigures, credit_notes_lower_what_was_invoiced_and_nothing_else)
{
    ReportStore store;
    Client *brell = store.client(QStringLiteral("Brell"));
    Document *invoice = store.document(
        DocumentKind::invoice, DocumentStatus::sent, 11900, at(2026, 3, 2), brell, 10000);
    invoice->setDueDate(at(2026, 3, 10));
    store.document(
        DocumentKind::creditNote, DocumentStatus::sent, -2000, at(2026, 3, 3), brell, -1700);
    store.invoice(DocumentStatus::draft, 999, at(2026, 3, 4), brell)->setDueDate(at(2026, 1, 1));

    const OverviewFigures figures = figuresOf(store);

    EXPECT_EQ(figures.invoicedGross, 9900);
    EXPECT_EQ(figures.invoicedNet, 8300);
    EXPECT_EQ(figures.invoiceCount, 1);
    EXPECT_EQ(monthOf(figures, 2026, 3).invoiced, 9900);
    EXPECT_EQ(figures.paid, 0);
    EXPECT_EQ(figures.open, 11900);
    EXPECT_EQ(figures.openCount, 1);
    ASSERT_EQ(figures.topClients.size(), 1);
    EXPECT_EQ(figures.topClients[0].name, QStringLiteral("Brell"));
    EXPECT_EQ(figures.topClients[0].gross, 9900);
    ASSERT_EQ(figures.late.size(), 1);
    EXPECT_EQ(figures.late[0].amountDue, 11900);
}

TEST(OverviewFigures, open_and_overdue_invoices_are_those_of_today)
{
    const struct
    {
        const char *name;
        std::optional<QDateTime> due;
        int64_t paid;
        int64_t open;
        int64_t overdue;
    } rows[] = {
        {"due yesterday", at(2026, 3, 14, 23, 30), 0, 10000, 10000},
        {"due today", at(2026, 3, 15, 0, 0), 0, 10000, 0},
        {"no due date", std::nullopt, 2500, 7500, 0},
        {"owes nothing", at(2026, 1, 1), 10000, 0, 0},
    };
    for (const auto &row : rows) {
        ReportStore store;
        // Issued long ago: open and overdue don't depend on the period.
        Document *invoice = store.invoice(DocumentStatus::sent, 10000, at(2020, 1, 1));
        invoice->setDueDate(row.due);
        if (row.paid != 0)
            store.pay(invoice, row.paid, at(2026, 2, 1));

        const OverviewFigures figures = figuresOf(store);

        EXPECT_EQ(figures.open, row.open) << row.name;
        EXPECT_EQ(figures.openCount, row.open > 0 ? 1 : 0) << row.name;
        EXPECT_EQ(figures.overdue, row.overdue) << row.name;
        EXPECT_EQ(figures.late.size(), row.overdue > 0 ? 1 : 0) << row.name;
        if (row.overdue > 0) {
            EXPECT_EQ(figures.late[0].daysOverdue, 1) << row.name;
        }
        EXPECT_EQ(figures.paid, row.paid) << row.name;
        EXPECT_EQ(figures.invoicedGross, 0) << row.name;
    }
}

TEST(OverviewFigures, open_quotes_are_sent_and_not_expired)
{
    ReportStore store;
    const auto quote
        = [&](DocumentStatus status, int64_t total, std::optional<QDateTime> validUntil) {
              store.document(DocumentKind::quote, status, total, at(2020, 1, 1))
                  ->setValidUntil(validUntil);
          };
    quote(DocumentStatus::sent, 1, at(2026, 3, 14, 23, 30));
    quote(DocumentStatus::sent, 20, at(2026, 3, 15, 0, 0));
    quote(DocumentStatus::sent, 300, std::nullopt);
    quote(DocumentStatus::accepted, 4000, std::nullopt);
    quote(DocumentStatus::declined, 50000, std::nullopt);
    quote(DocumentStatus::draft, 600000, std::nullopt);

    const OverviewFigures figures = figuresOf(store);

    EXPECT_EQ(figures.openQuotes, 320);
    EXPECT_EQ(figures.openQuoteCount, 2);
    EXPECT_EQ(figures.invoicedGross, 0);
}

TEST(OverviewFigures, lists_the_six_most_overdue_and_counts_them_all)
{
    ReportStore store;
    // (days overdue, amount due); equal days put the larger amount first.
    const QList<std::pair<int, int64_t>> invoices {
        {3, 100}, {40, 200}, {3, 900}, {1, 50}, {10, 70}, {2, 60}, {5, 30}};
    for (const auto &[days, amount] : invoices) {
        const QDate due = QDate(2026, 3, 15).addDays(-days);
        store.invoice(DocumentStatus::sent, amount)
            ->setDueDate(at(due.year(), due.month(), due.day()));
    }

    const OverviewFigures figures = figuresOf(store);

    EXPECT_EQ(figures.overdueCount, 7);
    EXPECT_EQ(figures.overdue, 1410);
    QList<std::pair<int64_t, int64_t>> listed;
    for (const OverviewFigures::Late &late : figures.late)
        listed.append({late.daysOverdue, late.amountDue});
    EXPECT_EQ(listed,
        (QList<std::pair<int64_t, int64_t>> {
            {40, 200}, {10, 70}, {5, 30}, {3, 900}, {3, 100}, {2, 60}}));
    EXPECT_EQ(figures.late[0].client, QStringLiteral("No client"));
}

TEST(OverviewFigures, top_clients_are_the_five_best_with_positive_gross)
{
    ReportStore store;
    const QDateTime issued = at(2026, 2, 1);
    const QList<std::pair<const char *, int64_t>> clients {{"Zeta", 500}, {"Alpha", 500},
        {"Brell", 9000}, {"Cove", 100}, {"Dune", 300}, {"Elm", 200}, {"Nil", 0}};
    for (const auto &[name, gross] : clients)
        store.invoice(DocumentStatus::sent, gross, issued, store.client(QString::fromUtf8(name)));
    Client *refunded = store.client(QStringLiteral("Refunded"));
    store.invoice(DocumentStatus::paid, 1000, issued, refunded);
    store.document(DocumentKind::creditNote, DocumentStatus::sent, -1500, issued, refunded);
    // Last year: not in the period.
    store.invoice(
        DocumentStatus::sent, 99999, at(2025, 12, 31), store.client(QStringLiteral("Old")));
    store.invoice(DocumentStatus::sent, 400, issued);
    store.invoice(DocumentStatus::sent, 150, issued);

    const OverviewFigures figures = figuresOf(store);

    QStringList names;
    for (const OverviewFigures::TopClient &client : figures.topClients)
        names.append(client.name);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Brell"), QStringLiteral("No client"), QStringLiteral("Alpha"),
            QStringLiteral("Zeta"), QStringLiteral("Dune")}));
    EXPECT_EQ(figures.topClients[1].gross, 550);
    EXPECT_FALSE(figures.topClients[1].id.has_value());
    EXPECT_TRUE(figures.topClients[0].id.has_value());
}

TEST(OverviewFigures, currencies_by_use_then_code)
{
    ReportStore store;
    EXPECT_TRUE(OverviewFigures::currencies(store.context()).isEmpty());
    const QList<std::pair<const char *, int>> documents {
        {"USD", 3}, {"EUR", 3}, {"CHF", 5}, {"", 4}};
    for (const auto &[code, count] : documents) {
        for (int index = 0; index < count; ++index) {
            const auto kind = index % 2 == 0 ? DocumentKind::invoice : DocumentKind::quote;
            store.document(kind, DocumentStatus::draft, 100)
                ->setCurrencyCode(QString::fromLatin1(code));
        }
    }
    for (int index = 0; index < 9; ++index) {
        store.document(DocumentKind::recurring, DocumentStatus::draft, 100)
            ->setCurrencyCode(QStringLiteral("GBP"));
    }
    store.context()->save();

    EXPECT_EQ(OverviewFigures::currencies(store.context()),
        (QStringList {QStringLiteral("CHF"), QStringLiteral("EUR"), QStringLiteral("USD")}));
}

TEST(OverviewFigures, a_store_that_cannot_be_read_throws)
{
    FailingStore failing;
    failing.breakTable("Document");

    EXPECT_THROW(OverviewFigures::make(failing.context(), thisYear(), QStringLiteral("EUR"), kToday,
                     DocumentTesting::berlinCalendar()),
        StoreError);
    EXPECT_THROW(OverviewFigures::currencies(failing.context()), StoreError);
}

} // namespace
