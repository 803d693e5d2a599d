/*
 * Checks the records that the sample builders put into a store: a year of invoices with payments
 * and a quote, and one overdue invoice with a reminder. Expected dates are day offsets resolved
 * against `now`, so the same table serves an ordinary day and both clock changes. A parameterised
 * test sets `now`, runs a builder, then finds the records and compares them. One further test has
 * the store refuse writes and compares what the context holds with what reached the database.
 */
#include "app/sample/SampleRendering.h"

#include "core/documents/Payments.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "tests/app/sample/SampleTesting.h"
#include "tests/core/model/FailingStore.h"

using SampleRendering::Variant;

namespace {

enum class YearPayment { none, half, full };

// One invoice of the year; days are counted from today.
struct YearInvoice
{
    // Negative lies before today. Each row is 14 days older than the one above it, from -3 down to
    // -353.
    int issue;
    const char *client;
    const char *title;
    // In thousandths, so 1500 is one and a half units.
    int64_t quantity;
    // In minor units: 60000 is 600.00 in a currency with cents.
    int64_t price;
    // In basis points: 700 is 7 percent and 1900 is 19 percent.
    int32_t rate;
    // Read only when `payment` is `half` or `full`; the 7 in the first row has no effect on the
    // test.
    int paymentDay;
    YearPayment payment;
};

// The values run in cycles: four clients, five titles, four quantities and nine prices, with 700
// as the rate in rows 1, 8, 15 and 22. Payment days follow the issue by 10 to 18 days, also in a
// cycle of nine: the sixth row is issued on day -73 and paid 15 days later, on -58. The newest
// five rows are unpaid; rows 6, 12, 18 and 24 are half paid.
const YearInvoice yearInvoices[] = {
    {-3, "Müller GmbH", "Design", 1000, 60000, 700, 7, YearPayment::none},
    {-17, "Café Zürich AG", "Development", 1500, 70000, 1900, -6, YearPayment::none},
    {-31, "Bright Labs Ltd", "Workshop", 2000, 80000, 1900, -19, YearPayment::none},
    {-45, "Atelier Rossi", "Hosting", 2500, 90000, 1900, -32, YearPayment::none},
    {-59, "Müller GmbH", "Consulting", 1000, 100000, 1900, -45, YearPayment::none},
    {-73, "Café Zürich AG", "Design", 1500, 110000, 1900, -58, YearPayment::half},
    {-87, "Bright Labs Ltd", "Development", 2000, 120000, 1900, -71, YearPayment::full},
    {-101, "Atelier Rossi", "Workshop", 2500, 130000, 700, -84, YearPayment::full},
    {-115, "Müller GmbH", "Hosting", 1000, 140000, 1900, -97, YearPayment::full},
    {-129, "Café Zürich AG", "Consulting", 1500, 60000, 1900, -119, YearPayment::full},
    {-143, "Bright Labs Ltd", "Design", 2000, 70000, 1900, -132, YearPayment::full},
    {-157, "Atelier Rossi", "Development", 2500, 80000, 1900, -145, YearPayment::half},
    {-171, "Müller GmbH", "Workshop", 1000, 90000, 1900, -158, YearPayment::full},
    {-185, "Café Zürich AG", "Hosting", 1500, 100000, 1900, -171, YearPayment::full},
    {-199, "Bright Labs Ltd", "Consulting", 2000, 110000, 700, -184, YearPayment::full},
    {-213, "Atelier Rossi", "Design", 2500, 120000, 1900, -197, YearPayment::full},
    {-227, "Müller GmbH", "Development", 1000, 130000, 1900, -210, YearPayment::full},
    {-241, "Café Zürich AG", "Workshop", 1500, 140000, 1900, -223, YearPayment::half},
    {-255, "Bright Labs Ltd", "Hosting", 2000, 60000, 1900, -245, YearPayment::full},
    {-269, "Atelier Rossi", "Consulting", 2500, 70000, 1900, -258, YearPayment::full},
    {-283, "Müller GmbH", "Design", 1000, 80000, 1900, -271, YearPayment::full},
    {-297, "Café Zürich AG", "Development", 1500, 90000, 700, -284, YearPayment::full},
    {-311, "Bright Labs Ltd", "Workshop", 2000, 100000, 1900, -297, YearPayment::full},
    {-325, "Atelier Rossi", "Hosting", 2500, 110000, 1900, -310, YearPayment::half},
    {-339, "Müller GmbH", "Consulting", 1000, 120000, 1900, -323, YearPayment::full},
    {-353, "Café Zürich AG", "Design", 1500, 130000, 1900, -336, YearPayment::full},
};

// The moment the year is made; the spring and autumn clock changes of 2026 fall on 29 March
// and 25 October in Berlin.
struct YearDay
{
    const char *name;
    int month;
    int day;
    int hour;
};

// The names become the ends of the test names, so they must be unique and hold only letters,
// digits and underscores.
const YearDay yearDays[] = {
    {"ordinary_day", 6, 15, 10},
    {"clocks_forward", 3, 29, 12},
    {"clocks_back", 10, 25, 12},
};

class SampleYear : public ::testing::TestWithParam<YearDay>, public SampleStore
{
};

// Compares exact moments, so an invoice issued at another hour of the same day is not found. A
// draft is passed over even when it carries the same date. Returns null when nothing matches.
Document *issuedOn(const QList<Document *> &documents, const QDateTime &issue)
{
    for (Document *document : documents) {
        if (document->issueDate() == issue && document->status() != DocumentStatus::draft)
            return document;
    }
    return nullptr;
}

} // namespace

TEST_P(SampleYear, makes_26_sent_invoices_with_their_payments_and_a_sent_quote)
{
    const YearDay &row = GetParam();
    // `day` counts from `now`, so this has to be set before an expected date is worked out and
    // before the builder is given the time.
    now = DocumentTesting::at(2026, row.month, row.day, row.hour);
    const QDate today = calendar.day(now);

    SampleRendering::makeYear(*business, context, Variant::german, now, calendar);

    // The builder saves its own work and leaves nothing for the caller to save.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(clientNames(),
        QStringList({QStringLiteral("Atelier Rossi"), QStringLiteral("Bright Labs Ltd"),
            QStringLiteral("Café Zürich AG"), QStringLiteral("Müller GmbH")}));
    const QList<Document *> invoices = documents(DocumentKind::invoice);
    // The table accounts for 26 of them; the builder makes one more, which the loop below doesn't
    // look up.
    EXPECT_EQ(invoices.size(), 27);
    for (const YearInvoice &want : yearInvoices) {
        const QDateTime issue = day(want.issue);
        SCOPED_TRACE(want.issue);
        // Whole calendar days, also across a clock change.
        ASSERT_EQ(calendar.day(issue), today.addDays(want.issue));
        // Midnight has to hold on both sides of a clock change. From 15 June, going back 101 times
        // 24 hours would land on 5 March at 23:00 instead of 6 March at 0:00.
        ASSERT_EQ(issue.toTimeZone(DocumentTesting::berlin()).time(), QTime(0, 0));
        const Document *invoice = issuedOn(invoices, issue);
        ASSERT_NE(invoice, nullptr);
        ASSERT_NE(invoice->client(), nullptr);
        EXPECT_EQ(invoice->client()->name(), QString::fromUtf8(want.client));
        EXPECT_EQ(invoice->sentAt(), issue);
        const QList<LineItem *> lines = invoice->linesInOrder();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first()->title(), QString::fromUtf8(want.title));
        EXPECT_EQ(lines.first()->quantityThousandths(), want.quantity);
        EXPECT_EQ(lines.first()->unitPriceMinorUnits(), want.price);
        EXPECT_EQ(lines.first()->vatBasisPoints(), want.rate);

        const QList<Payment *> payments = invoice->sortedPayments();
        const int64_t total = invoice->cachedTotalMinorUnits();
        // With a total of 0 the amounts below would match without showing that anything was paid.
        EXPECT_GT(total, 0);
        switch (want.payment) {
        case YearPayment::none:
            EXPECT_TRUE(payments.isEmpty());
            EXPECT_EQ(invoice->status(), DocumentStatus::sent);
            break;
        case YearPayment::half:
            ASSERT_EQ(payments.size(), 1);
            // Whole-number division rounds an odd total down: 101 would give a payment of 50.
            EXPECT_EQ(payments.first()->amountMinorUnits(), total / 2);
            EXPECT_EQ(payments.first()->date(), day(want.paymentDay));
            EXPECT_EQ(invoice->status(), DocumentStatus::sent);
            EXPECT_TRUE(invoice->isPartlyPaid());
            break;
        case YearPayment::full:
            ASSERT_EQ(payments.size(), 1);
            EXPECT_EQ(payments.first()->amountMinorUnits(), total);
            EXPECT_EQ(payments.first()->date(), day(want.paymentDay));
            EXPECT_EQ(payments.first()->paymentMethod(), PaymentMethod::bankTransfer);
            EXPECT_EQ(invoice->status(), DocumentStatus::paid);
            EXPECT_EQ(invoice->paidAt(), day(want.paymentDay));
            break;
        }
    }

    const QList<Document *> quotes = documents(DocumentKind::quote);
    ASSERT_EQ(quotes.size(), 1);
    const Document *quote = quotes.first();
    EXPECT_EQ(quote->title(), u"Brand refresh");
    EXPECT_EQ(quote->client()->name(), u"Bright Labs Ltd");
    EXPECT_EQ(quote->issueDate(), day(-5));
    EXPECT_EQ(quote->status(), DocumentStatus::sent);
    // The invoices carry their issue date as the time of sending, but the quote is sent at the
    // moment of the build, five days after its issue date.
    EXPECT_EQ(quote->sentAt(), now);
    ASSERT_EQ(quote->linesInOrder().size(), 1);
    EXPECT_EQ(quote->linesInOrder().first()->title(), u"Brand refresh");
    EXPECT_EQ(quote->linesInOrder().first()->unitPriceMinorUnits(), 480000);
    EXPECT_EQ(quote->linesInOrder().first()->vatBasisPoints(), 1900);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleYear, ::testing::ValuesIn(yearDays),
    [](const auto &info) { return std::string(info.param.name); });

class SampleYearTest : public ::testing::Test, public SampleStore
{
};

TEST_F(SampleYearTest, the_english_year_has_english_clients_and_sales_tax_on_every_line)
{
    SampleRendering::makeYear(*business, context, Variant::english, now, calendar);

    EXPECT_EQ(clientNames(),
        QStringList({QStringLiteral("Bright Labs Ltd"), QStringLiteral("Harbour Labs"),
            QStringLiteral("Maple & Co"), QStringLiteral("Northpeak Inc")}));
    int lines = 0;
    for (const LineItem *line : all<LineItem>()) {
        EXPECT_EQ(line->vatBasisPoints(), 850) << qPrintable(line->title());
        ++lines;
    }
    // The four lines of the invoice outside the table, one line for each of the 26 others and one
    // for the quote. The count also shows that the loop above had lines to check.
    EXPECT_EQ(lines, 4 + 26 + 1);
}

// Both builders work in the same context, so the year is built while the overdue invoice is still
// waiting to be saved. Neither failed save may throw or drop the records.
TEST(SampleYearFailingStore, saves_that_fail_throw_nothing_and_leave_the_records_unsaved)
{
    FailingStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(QStringLiteral("de_DE")));
    context->save();
    // Comes after the first save, so the business is already stored when writes to Document begin
    // to be refused.
    store.refuseWrites("Document", "1");
    const DayCalendar calendar = DocumentTesting::berlinCalendar();
    const QDateTime now = DocumentTesting::at(2026, 6, 15, 10, 30);

    const Document *overdue
        = SampleRendering::makeOverdue(*business, context, Variant::german, now, calendar);
    SampleRendering::makeYear(*business, context, Variant::german, now, calendar);

    ASSERT_NE(overdue, nullptr);
    EXPECT_EQ(overdue->status(), DocumentStatus::sent);
    EXPECT_TRUE(context->hasChanges());
    // The fetch also finds records that aren't saved yet: the overdue invoice, the year's 27
    // invoices and its quote, 29 in all.
    EXPECT_EQ(context->fetchAs<Document>(FetchRequest {}).size(), 1 + 27 + 1);
    // Asks the database itself and not the context, so only rows that were really written would
    // count.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM Document"), 0);
}

namespace {

struct OverdueRow
{
    const char *name;
    Variant variant;
    const char *note;
    DocumentLanguage language;
    // The day it is made on, in 2026.
    int month;
    int day;
};

// In the last row the issue date, 11 March, and the due date, 25 March, lie before the clock
// change of 29 March, while the payment on 31 March and the reminder on 8 April lie after it.
const OverdueRow overdueRows[] = {
    {"german", Variant::german, "Anzahlung", DocumentLanguage::german, 6, 15},
    {"english", Variant::english, "Deposit", DocumentLanguage::english, 6, 15},
    {"across_the_clock_change", Variant::german, "Anzahlung", DocumentLanguage::german, 4, 20},
};

class SampleOverdue : public ::testing::TestWithParam<OverdueRow>, public SampleStore
{
};

} // namespace

// Made on 15 June, the invoice is issued on 6 May, due on 20 May and partly paid on 26 May. The
// reminder follows on 3 June and asks for payment by 10 June, so that date has passed as well.
TEST_P(SampleOverdue, is_26_days_overdue_partly_paid_and_reminded)
{
    const OverdueRow &row = GetParam();
    now = DocumentTesting::at(2026, row.month, row.day, 10, 30);

    const Document *invoice
        = SampleRendering::makeOverdue(*business, context, row.variant, now, calendar);

    ASSERT_NE(invoice, nullptr);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(invoice->issueDate(), day(-40));
    EXPECT_EQ(invoice->dueDate(), day(-26));
    EXPECT_EQ(invoice->language(), row.language);
    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(invoice->sentAt(), day(-40));
    // Calendar days, not hours: from the start of 25 March to the start of 20 April only 623 hours
    // pass, which makes 25 full steps of 24 hours, yet 26 days are expected.
    EXPECT_EQ(Payments::daysOverdue(*invoice, now, calendar), 26);
    EXPECT_TRUE(invoice->isPartlyPaid());
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 100000);

    const QList<Payment *> payments = invoice->sortedPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first()->amountMinorUnits(), 100000);
    EXPECT_EQ(payments.first()->date(), day(-20));
    EXPECT_EQ(payments.first()->paymentMethod(), PaymentMethod::bankTransfer);
    EXPECT_EQ(payments.first()->note(), QString::fromUtf8(row.note));

    const QList<Reminder *> reminders = invoice->sortedReminders();
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders.first()->reminderLevel(), ReminderLevel::first);
    EXPECT_EQ(reminders.first()->feeMinorUnits(), 0);
    EXPECT_EQ(reminders.first()->date(), day(-12));
    EXPECT_EQ(reminders.first()->payBy(), day(-5));
}

INSTANTIATE_TEST_SUITE_P(Table, SampleOverdue, ::testing::ValuesIn(overdueRows),
    [](const auto &info) { return std::string(info.param.name); });
