/*
 * Checks the figures made for one period, one currency and one current time, with days and months
 * cut in Berlin time. The figures follow different clocks: invoiced and paid amounts go by the
 * period, the monthly bars by the twelve months that end with the current one, and open, overdue
 * and quote figures by today alone. Small stores pin one rule at a time, and a random store then
 * compares nearly the whole result with sums rebuilt from the records. Most tests go through one
 * helper that fixes the year 2026, so the dates in a test decide what counts where.
 */
#include "core/reports/OverviewFigures.h"

#include "core/documents/DisplayStatus.h"
#include "core/documents/Payments.h"
#include "core/reports/ReportData.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/reports/ReportTesting.h"

#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using DocumentTesting::at;

// The chart then runs from April 2025 to March 2026, so it overlaps the year 2026 in three months
// only.
const QDateTime kToday = at(2026, 3, 15);

// Half-open: the first instant of 2027 is already outside.
DocumentFilter::Range thisYear()
{
    return {at(2026, 1, 1, 0, 0), at(2027, 1, 1, 0, 0)};
}

// Only today can be moved. The period stays 2026, so a test can shift the bars without changing
// what the period sums cover.
OverviewFigures figuresOf(const ReportStore &store, const QDateTime &today = kToday)
{
    return OverviewFigures::make(store.context(), thisYear(), QStringLiteral("EUR"), today,
        DocumentTesting::berlinCalendar());
}

// Looks a bar up by its first instant instead of its index, because the index of a month depends
// on today.
OverviewFigures::Month monthOf(const OverviewFigures &figures, int year, int month)
{
    for (const OverviewFigures::Month &bar : figures.months) {
        if (bar.start == at(year, month, 1, 0, 0))
            return bar;
    }
    // Doesn't stop the test: the caller goes on with a default bar, and this message tells a
    // missing month from a wrong amount.
    ADD_FAILURE() << "no bar for " << year << '-' << month;
    return {};
}

// The late list as (days overdue, amount due).
QList<std::pair<int64_t, int64_t>> lateOf(const OverviewFigures &figures)
{
    QList<std::pair<int64_t, int64_t>> listed;
    for (const OverviewFigures::Late &late : figures.late)
        listed.append({late.daysOverdue, late.amountDue});
    return listed;
}

TEST(OverviewFigures, twelve_months_end_with_todays_and_take_issued_and_paid_amounts)
{
    ReportStore store;
    // Before the first bar.
    store.invoice(DocumentStatus::sent, 5000, at(2025, 3, 31, 23, 30));
    const OverviewFigures march = figuresOf(store);
    // Stops here if the list is short, as first() and last() need at least one bar.
    ASSERT_EQ(march.months.size(), 12);
    EXPECT_EQ(march.months.first().start, at(2025, 4, 1, 0, 0));
    EXPECT_EQ(march.months.last().start, at(2026, 3, 1, 0, 0));
    // The invoice is half an hour too early for the first bar, so it must not be pulled into April
    // 2025.
    for (const OverviewFigures::Month &bar : march.months)
        EXPECT_EQ(bar.invoiced, 0);

    // Issued in March, paid in April and May: each month its own part, across the clock change.
    Document *invoice = store.invoice(DocumentStatus::sent, 10000, at(2026, 3, 31, 23, 30));
    // Half past midnight in Berlin is still 31 March in UTC. Months cut in UTC would put this
    // payment in March.
    store.pay(invoice, 4000, at(2026, 4, 1, 0, 30));
    store.pay(invoice, 6000, at(2026, 5, 20));
    // The year's sums don't move with today, but the bars now run from July 2025 to June 2026.
    const OverviewFigures june = figuresOf(store, at(2026, 6, 15));
    EXPECT_EQ(june.months.last().start, at(2026, 6, 1, 0, 0));
    EXPECT_EQ(monthOf(june, 2026, 3).invoiced, 10000);
    EXPECT_EQ(monthOf(june, 2026, 3).paid, 0);
    EXPECT_EQ(monthOf(june, 2026, 4).paid, 4000);
    EXPECT_EQ(monthOf(june, 2026, 5).paid, 6000);
    // Both payments fall in 2026, as does the invoice. The one from 2025 is in neither sum, which
    // keeps the count at one.
    EXPECT_EQ(june.paid, 10000);
    EXPECT_EQ(june.invoicedGross, 10000);
    EXPECT_EQ(june.invoiceCount, 1);
}

TEST(OverviewFigures, credit_notes_lower_what_was_invoiced_and_nothing_else)
{
    ReportStore store;
    Client *brell = store.client(QStringLiteral("Brell"));
    // The net is given separately, so a mix-up of net and gross can't go unnoticed.
    Document *invoice = store.document(
        DocumentKind::invoice, DocumentStatus::sent, 11900, at(2026, 3, 2), brell, 10000);
    invoice->setDueDate(at(2026, 3, 10));
    store.document(
        DocumentKind::creditNote, DocumentStatus::sent, -2000, at(2026, 3, 3), brell, -1700);
    // Long past its due date, but a draft owes nothing and must not reach the late list.
    store.invoice(DocumentStatus::draft, 999, at(2026, 3, 4), brell)->setDueDate(at(2026, 1, 1));

    const OverviewFigures figures = figuresOf(store);

    // 11900 - 2000 = 9900 gross and 10000 - 1700 = 8300 net. The credit note is subtracted but not
    // counted as an invoice.
    EXPECT_EQ(figures.invoicedGross, 9900);
    EXPECT_EQ(figures.invoicedNet, 8300);
    EXPECT_EQ(figures.invoiceCount, 1);
    EXPECT_EQ(monthOf(figures, 2026, 3).invoiced, 9900);
    EXPECT_EQ(figures.paid, 0);
    // The credit note doesn't settle the invoice: the full 11900 stays open and late.
    EXPECT_EQ(figures.open, 11900);
    EXPECT_EQ(figures.openCount, 1);
    ASSERT_EQ(figures.topClients.size(), 1);
    EXPECT_EQ(figures.topClients[0].name, QStringLiteral("Brell"));
    // The client's gross is lowered by the credit note, like the period's.
    EXPECT_EQ(figures.topClients[0].gross, 9900);
    ASSERT_EQ(figures.late.size(), 1);
    EXPECT_EQ(figures.late[0].amountDue, 11900);
}

TEST(OverviewFigures, open_and_overdue_invoices_are_those_of_today)
{
    // Each case expects open and overdue separately, since an invoice can be open without being
    // late.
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
        // A missing due date is passed on as it is: such an invoice stays open but is never late.
        invoice->setDueDate(row.due);
        if (row.paid != 0)
            store.pay(invoice, row.paid, at(2026, 2, 1));

        const OverviewFigures figures = figuresOf(store);

        EXPECT_EQ(figures.open, row.open) << row.name;
        EXPECT_EQ(figures.openCount, row.open > 0 ? 1 : 0) << row.name;
        EXPECT_EQ(figures.overdue, row.overdue) << row.name;
        EXPECT_EQ(figures.late.size(), row.overdue > 0 ? 1 : 0) << row.name;
        if (row.overdue > 0) {
            // Due at 23:30 the evening before counts as one full day, however few hours have
            // passed.
            EXPECT_EQ(figures.late[0].daysOverdue, 1) << row.name;
        }
        // The payment is dated February 2026, so it counts for the year although the invoice dates
        // from 2020. Paid goes by payment date, invoiced by issue date.
        EXPECT_EQ(figures.paid, row.paid) << row.name;
        EXPECT_EQ(figures.invoicedGross, 0) << row.name;
    }
}

TEST(OverviewFigures, open_quotes_are_sent_and_not_expired)
{
    ReportStore store;
    // Issued in 2020, well outside the period, because open quotes don't depend on it.
    const auto quote
        = [&](DocumentStatus status, int64_t total, std::optional<QDateTime> validUntil) {
              store.document(DocumentKind::quote, status, total, at(2020, 1, 1))
                  ->setValidUntil(validUntil);
          };
    // The amounts each use a decimal place of their own, so a wrong sum tells which quote slipped
    // in. 320 is exactly the 20 and the 300.
    quote(DocumentStatus::sent, 1, at(2026, 3, 14, 23, 30));
    // Valid until the first minute of today still means valid all day.
    quote(DocumentStatus::sent, 20, at(2026, 3, 15, 0, 0));
    quote(DocumentStatus::sent, 300, std::nullopt);
    quote(DocumentStatus::accepted, 4000, std::nullopt);
    quote(DocumentStatus::declined, 50000, std::nullopt);
    quote(DocumentStatus::draft, 600000, std::nullopt);

    const OverviewFigures figures = figuresOf(store);

    EXPECT_EQ(figures.openQuotes, 320);
    EXPECT_EQ(figures.openQuoteCount, 2);
    // Quotes are never invoiced amounts, whatever their status.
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

    // Count and sum cover all seven, including the 50 that the list leaves out: 100 + 200 + 900 +
    // 50 + 70 + 60 + 30 = 1410.
    EXPECT_EQ(figures.overdueCount, 7);
    EXPECT_EQ(figures.overdue, 1410);
    EXPECT_EQ(lateOf(figures),
        (QList<std::pair<int64_t, int64_t>> {
            {40, 200}, {10, 70}, {5, 30}, {3, 900}, {3, 100}, {2, 60}}));
    EXPECT_EQ(figures.late[0].client, QStringLiteral("No client"));
}

// Days are Berlin's: on one day the invoice due first is not the most overdue when a larger
// one falls due later that day, and one due just after midnight is a day less overdue. The
// listed invoices carry their numbers and clients.
TEST(OverviewFigures, the_late_list_goes_by_days_not_hours)
{
    ReportStore store;
    Client *client = store.client(QStringLiteral("Brell"));
    // These five take the first five places, so the three invoices below compete for the last one.
    for (const int days : {40, 30, 20, 10, 9})
        store.invoice(DocumentStatus::sent, 10)->setDueDate(at(2026, 3, 15).addDays(-days));
    // Three days overdue, like the next one, and due earliest. It would win if the order went by
    // time instead of by day.
    store.invoice(DocumentStatus::sent, 100)->setDueDate(at(2026, 3, 12, 0, 30));
    Document *larger = store.invoice(DocumentStatus::sent, 500, std::nullopt, client);
    larger->setDueDate(at(2026, 3, 12, 23, 30));
    larger->setNumber(QStringLiteral("INV-7"));
    // Two days overdue in Berlin, but in UTC it is due on 12 March at 23:30. Counted that way it
    // would tie at three days and win with its larger amount.
    store.invoice(DocumentStatus::sent, 900)->setDueDate(at(2026, 3, 13, 0, 30));

    // The same figures are expected before and after save(), so the result must not depend on
    // whether the records have been written yet.
    for (const bool saved : {false, true}) {
        if (saved)
            store.context()->save();
        const OverviewFigures figures = figuresOf(store);

        EXPECT_EQ(figures.overdueCount, 8);
        EXPECT_EQ(lateOf(figures),
            (QList<std::pair<int64_t, int64_t>> {
                {40, 10}, {30, 10}, {20, 10}, {10, 10}, {9, 10}, {3, 500}}));
        // The checks below read index 5.
        ASSERT_EQ(figures.late.size(), 6);
        EXPECT_EQ(figures.late[5].number, QStringLiteral("INV-7"));
        EXPECT_EQ(figures.late[5].client, QStringLiteral("Brell"));
        EXPECT_EQ(figures.late[5].id, larger->objectID());
    }
}

TEST(OverviewFigures, top_clients_are_the_five_best_with_positive_gross)
{
    ReportStore store;
    const QDateTime issued = at(2026, 2, 1);
    // Zeta comes before Alpha at the same gross, so only the name can put Alpha first.
    const QList<std::pair<const char *, int64_t>> clients {{"Zeta", 500}, {"Alpha", 500},
        {"Brell", 9000}, {"Cove", 100}, {"Dune", 300}, {"Elm", 200}, {"Nil", 0}};
    for (const auto &[name, gross] : clients)
        store.invoice(DocumentStatus::sent, gross, issued, store.client(QString::fromUtf8(name)));
    Client *refunded = store.client(QStringLiteral("Refunded"));
    store.invoice(DocumentStatus::paid, 1000, issued, refunded);
    // Leaves 1000 - 1500 = -500 for this client, who must not appear.
    store.document(DocumentKind::creditNote, DocumentStatus::sent, -1500, issued, refunded);
    // Last year: not in the period.
    store.invoice(
        DocumentStatus::sent, 99999, at(2025, 12, 31), store.client(QStringLiteral("Old")));
    // Invoices without a client are summed as one entry: 400 + 150 = 550, between Brell's 9000 and
    // the two at 500.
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
    // The combined entry has no client behind it, so it carries no id.
    EXPECT_FALSE(figures.topClients[1].id.has_value());
    EXPECT_TRUE(figures.topClients[0].id.has_value());
}

TEST(OverviewFigures, agree_with_the_records_on_a_random_store)
{
    ReportStore store;
    const QList<Document *> documents = store.randomDocuments(83, 1500);
    const DayCalendar calendar = DocumentTesting::berlinCalendar();
    // The period reaches before the chart's months (April 2025 to March 2026).
    const DocumentFilter::Range period {at(2025, 1, 1, 0, 0), at(2025, 7, 1, 0, 0)};

    // Filled by a plain walk over the records, with the rules of the small tests above. Late and
    // top clients are kept in separate variables, because they are compared differently.
    OverviewFigures expected;
    expected.currencyCode = QStringLiteral("EUR");
    // The months are added to a plain date first and turned into a Berlin midnight after, so the
    // clock changes can't shift a bar's start.
    for (int month = 0; month < 12; ++month) {
        const QDate start = QDate(2025, 4, 1).addMonths(month);
        expected.months.append({at(start.year(), start.month(), 1, 0, 0), 0, 0});
    }
    QHash<QString, int64_t> clientGross;
    QList<OverviewFigures::Late> late;
    for (const Document *document : documents) {
        if (document->currencyCode() != expected.currencyCode)
            continue;
        if (document->kind() == DocumentKind::quote) {
            // Judged by the status shown today, which takes expiry into account. The period plays
            // no part.
            if (displayStatus(*document, kToday, calendar) == DisplayStatus::sent) {
                expected.openQuotes += document->cachedTotalMinorUnits();
                ++expected.openQuoteCount;
            }
            continue;
        }
        if (!ReportData::countsAsRevenue(*document))
            continue;
        const std::optional<QDateTime> issued = document->issueDate();
        if (issued && ReportData::contains(period, *issued)) {
            expected.invoicedGross += document->cachedTotalMinorUnits();
            expected.invoicedNet += document->cachedNetMinorUnits();
            // Credit notes go into the sums above but not into this count.
            expected.invoiceCount += document->kind() == DocumentKind::invoice ? 1 : 0;
            // Credit notes are included here too, so a client's gross is already net of them.
            clientGross[document->client() ? document->client()->displayName()
                                           : QStringLiteral("No client")]
                += document->cachedTotalMinorUnits();
        }
        for (qsizetype month = 0; month < 12; ++month) {
            // A bar ends where the next one starts, so no instant is in two bars. The last has no
            // successor and ends on 1 April 2026.
            const DocumentFilter::Range bar {expected.months[month].start,
                month == 11 ? at(2026, 4, 1, 0, 0) : expected.months[month + 1].start};
            if (issued && ReportData::contains(bar, *issued))
                expected.months[month].invoiced += document->cachedTotalMinorUnits();
            // Outside the issue date check: a payment belongs to the month it was made in, even if
            // the invoice was issued in another.
            if (document->kind() == DocumentKind::invoice)
                expected.months[month].paid += ReportData::amountPaid(*document, bar);
        }
        if (document->kind() != DocumentKind::invoice)
            continue;
        expected.paid += ReportData::amountPaid(*document, period);
        const int64_t due = document->cachedAmountDueMinorUnits();
        // Settled and overpaid invoices stop here. Their payments have already been added above.
        if (document->status() != DocumentStatus::sent || due < 1)
            continue;
        expected.open += due;
        ++expected.openCount;
        const int64_t days = Payments::daysOverdue(*document, kToday, calendar);
        // Open but not yet late, so it counts above and not below.
        if (days < 1)
            continue;
        expected.overdue += due;
        ++expected.overdueCount;
        // The client is left blank, since only ids and days of this list are compared.
        late.append({document->objectID(), document->number(), {}, due, days});
    }
    // Stable, so invoices equal in both days and amount keep the order of the records.
    std::stable_sort(late.begin(), late.end(), [](const auto &a, const auto &b) {
        return a.daysOverdue != b.daysOverdue ? a.daysOverdue > b.daysOverdue
                                              : a.amountDue > b.amountDue;
    });

    OverviewFigures figures = OverviewFigures::make(
        store.context(), period, QStringLiteral("EUR"), kToday, calendar);

    EXPECT_GT(expected.paid, 0);
    // Without more late invoices than places, the cut at the limit would go untested.
    EXPECT_GT(expected.overdueCount, OverviewFigures::lateLimit);
    ASSERT_EQ(figures.late.size(), OverviewFigures::lateLimit);
    for (qsizetype index = 0; index < OverviewFigures::lateLimit; ++index) {
        EXPECT_EQ(figures.late[index].id, late[index].id) << index;
        EXPECT_EQ(figures.late[index].daysOverdue, late[index].daysOverdue) << index;
    }
    // Names are looked up instead of positions, so this doesn't check the order. as_const keeps
    // the loop from detaching the list.
    for (const OverviewFigures::TopClient &client : std::as_const(figures.topClients))
        EXPECT_EQ(client.gross, clientGross.value(client.name)) << client.name.toStdString();
    // Can only hold while the random records give no more names than the list takes.
    EXPECT_EQ(figures.topClients.size(), clientGross.size());
    // Both lists have been checked above and are empty in the expected value. Clearing them lets
    // one comparison cover everything else, bars and counts included.
    figures.late.clear();
    figures.topClients.clear();
    EXPECT_EQ(figures, expected);
}

TEST(OverviewFigures, currencies_by_use_then_code)
{
    ReportStore store;
    EXPECT_TRUE(OverviewFigures::currencies(store.context()).isEmpty());
    const QList<std::pair<const char *, int>> documents {
        {"USD", 3}, {"EUR", 3}, {"CHF", 5}, {"", 4}};
    for (const auto &[code, count] : documents) {
        for (int index = 0; index < count; ++index) {
            // Alternates kinds, so a code's use is the sum over invoices and quotes. Drafts count
            // as well.
            const auto kind = index % 2 == 0 ? DocumentKind::invoice : DocumentKind::quote;
            store.document(kind, DocumentStatus::draft, 100)
                ->setCurrencyCode(QString::fromLatin1(code));
        }
    }
    // Nine uses would put this code first, but recurring documents don't count.
    for (int index = 0; index < 9; ++index) {
        store.document(DocumentKind::recurring, DocumentStatus::draft, 100)
            ->setCurrencyCode(QStringLiteral("GBP"));
    }
    store.context()->save();

    // CHF leads with five uses. EUR and USD have three each, so the code decides, although USD was
    // inserted first.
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
    // The currency list reads the store on its own, so it needs its own check that an error isn't
    // turned into an empty list.
    EXPECT_THROW(OverviewFigures::currencies(failing.context()), StoreError);
}

} // namespace
