/*
 * Tests the dates the payments self-check works with and its early exit when the client it needs
 * is missing. The dates come from a table of days around Berlin's clock changes and are compared
 * as local midnights. The early exit runs the whole family over a small store and then confirms
 * that the business is untouched.
 */
#include "app/selfcheck/SelfCheckPayments.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/documents/DocumentsModel.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// Midnight of the day in Berlin, as the family's dates must be.
QDateTime berlinMidnight(int year, int month, int day)
{
    return DocumentTesting::at(year, month, day, 0);
}

// Expected results as plain calendar days, which the test turns into Berlin midnights.
struct PaymentsDatesRow
{
    const char *name;
    QDateTime now;
    QDate today;
    QDate issue;
    QDate due;
    QDate payBy;
};

// Issue is 40 days before today, due 14 days after issue and pay-by 7 days after today. From 28
// March 2026, 7 times 24 hours would end at 01:00 on 4 April, as the 29th has 23 hours; from 24
// October they would end at 23:00 on the 30th, a day early.
TEST(PaymentsCheckDates, count_calendar_days_from_the_start_of_today_across_clock_changes)
{
    const PaymentsDatesRow rows[] = {
        {"the day before the spring change", DocumentTesting::at(2026, 3, 28, 23, 30),
            {2026, 3, 28}, {2026, 2, 16}, {2026, 3, 2}, {2026, 4, 4}},
        {"the day after the spring change", DocumentTesting::at(2026, 3, 30, 0, 30), {2026, 3, 30},
            {2026, 2, 18}, {2026, 3, 4}, {2026, 4, 6}},
        {"the day before the autumn change", DocumentTesting::at(2026, 10, 24, 12), {2026, 10, 24},
            {2026, 9, 14}, {2026, 9, 28}, {2026, 10, 31}},
        {"the day after the autumn change, early", DocumentTesting::at(2026, 10, 26, 0, 30),
            {2026, 10, 26}, {2026, 9, 16}, {2026, 9, 30}, {2026, 11, 2}},
        {"the first of a month", DocumentTesting::at(2026, 3, 1, 9), {2026, 3, 1}, {2026, 1, 20},
            {2026, 2, 3}, {2026, 3, 8}},
    };
    for (const PaymentsDatesRow &row : rows) {
        SCOPED_TRACE(row.name);
        const SelfCheck::PaymentsCheckDates dates
            = SelfCheck::paymentsCheckDates(row.now, DocumentTesting::berlinCalendar());

        const auto midnight = [](QDate day) {
            return berlinMidnight(day.year(), day.month(), day.day());
        };
        EXPECT_EQ(dates.today, midnight(row.today));
        EXPECT_EQ(dates.issue, midnight(row.issue));
        EXPECT_EQ(dates.due, midnight(row.due));
        EXPECT_EQ(dates.payBy, midnight(row.payBy));
    }
}

// Without "Müller GmbH" the family says so and leaves the business as it was.
TEST(PaymentsChecks, without_mueller_gmbh_the_family_records_only_that_and_changes_nothing)
{
    // There's no fixture to empty the shared list, so the test does it at both ends.
    SelfCheck::clearChecks();
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    // Neither value is zero, so a reset by the family would show below.
    business->setReminderPaymentDays(14);
    business->setLateFeeMinorUnits(250);
    Client *client = store.context()->insertNew<Client>();
    // Shares the first word with the name the family looks for, so a match on part of the name
    // would be noticed.
    client->setName(QStringLiteral("Müller AG"));
    store.context()->save();
    DocumentsModel documents(
        store.context(), business, nullptr, [] { return DocumentTesting::at(2026, 3, 20, 10); },
        DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
    SelfCheck::Subjects subjects;
    subjects.business = business;
    subjects.documents = &documents;

    QCoro::waitFor(SelfCheck::checkPayments(subjects));

    EXPECT_EQ(SelfCheck::checks(),
        (QList<SelfCheck::Check> {{QStringLiteral("there's a client to invoice"), false, {}}}));
    // The store was saved before the run, so nothing may be pending now.
    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_EQ(business->lateFeeKindRaw(), 0);
    EXPECT_EQ(business->lateFeeMinorUnits(), 250);
    EXPECT_EQ(business->reminderPaymentDays(), 14);
    EXPECT_FALSE(documents.session());
    SelfCheck::clearChecks();
}

} // namespace
