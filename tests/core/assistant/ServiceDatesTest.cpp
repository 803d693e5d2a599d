/*
 * Feeds each row's text to ServiceDates::set on a draft invoice and compares the result as one
 * string. The document starts with an old period, so a row can tell a rewrite from a document left
 * untouched. serviceLine turns the stored kind and the two instants into text, and a caught
 * AssistantError becomes "error: " plus its message, which lets success and failure share one
 * expected column. Days are read in the Berlin calendar throughout.
 */
#include "core/assistant/ServiceDates.h"

#include "core/assistant/AssistantError.h"
#include "core/model/Document.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;
using DocumentTesting::berlinCalendar;

struct ServiceRow
{
    const char *name;
    QDate today;
    const char *text;
    const char *expected; // "kind first..last" with kind 2 (date) or 4 (period), or "error: …"
    std::optional<QDate> issued = std::nullopt;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name in
// failures.
void PrintTo(const ServiceRow &row, std::ostream *out)
{
    *out << row.name;
}

// The document's service line as "kind first..last" ("2 2026-03-05.." for a single day).
QString serviceLine(const Document &document)
{
    const DayCalendar calendar = berlinCalendar();
    const auto dayText = [&](const std::optional<QDateTime> &instant) {
        // An absent end gives empty text, which is why a single day reads as "2026-03-11..".
        if (!instant)
            return QString();
        // The day text alone would hide a stray time of day, so each stored instant must also be
        // the start of its Berlin day.
        EXPECT_EQ(*instant, calendar.startOfDay(calendar.day(*instant)));
        return calendar.day(*instant).toString(Qt::ISODate);
    };
    return QString::number(document.deliveryKindRaw()) + u' ' + dayText(document.deliveryStart())
        + QStringLiteral("..") + dayText(document.deliveryEnd());
}

class ServiceDate : public ::testing::TestWithParam<ServiceRow>
{
protected:
    DocumentStore store;
};

TEST_P(ServiceDate, sets_a_day_or_a_period_or_changes_nothing)
{
    const ServiceRow &row = GetParam();
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::draft);
    // A row without an issue date clears it, so "invoice_date" has to fall back to today.
    document->setIssueDate(
        row.issued ? std::optional(berlinCalendar().startOfDay(*row.issued)) : std::nullopt);
    // An earlier period that a failure must leave alone.
    document->setDeliveryKind(DeliveryKind::deliveryPeriod);
    document->setDeliveryStart(at(2025, 1, 1, 0));
    document->setDeliveryEnd(at(2025, 1, 31, 0));
    const QString before = serviceLine(*document);

    QString outcome;
    try {
        // Half past midnight in Berlin is still the day before in UTC, so a day taken in UTC would
        // come out one too early.
        ServiceDates::set(QString::fromUtf8(row.text), *document,
            at(row.today.year(), row.today.month(), row.today.day(), 0, 30), berlinCalendar());
        outcome = serviceLine(*document);
    } catch (const AssistantError &error) {
        outcome = QStringLiteral("error: ") + error.message();
        // In bad_second_day the first day is valid, so this holds only if the whole text is
        // checked before the first setter runs.
        EXPECT_EQ(serviceLine(*document), before) << "nothing written";
    }

    EXPECT_EQ(outcome, QString::fromUtf8(row.expected));
}

// These must stay above the table, which copies them while it is initialised. 1 January 2026 is a
// Thursday, so its week starts on 29 December 2025.
const QDate kWednesday(2026, 3, 11);
const QDate kMonday(2026, 3, 9);
const QDate kNewYear(2026, 1, 1);
const QDate kMonthEnd(2026, 3, 31);

// "this_week" stops at today, while "this_month" runs to the month's last day. A range with equal
// ends stays a period (4), where a lone date is a single day (2). "none" resets only the kind to 0
// and leaves both dates stored.
const ServiceRow kServiceRows[] = {
    {"today", kWednesday, "today", "2 2026-03-11.."},
    {"yesterday", kWednesday, "yesterday", "2 2026-03-10.."},
    {"this_week_so_far", kWednesday, "this_week", "4 2026-03-09..2026-03-11"},
    {"last_week", kWednesday, "last_week", "4 2026-03-02..2026-03-08"},
    {"this_week_on_a_monday", kMonday, "this_week", "4 2026-03-09..2026-03-09"},
    {"this_week_across_the_year", kNewYear, "this_week", "4 2025-12-29..2026-01-01"},
    {"last_week_across_the_year", kNewYear, "last_week", "4 2025-12-22..2025-12-28"},
    {"this_month_whole", kWednesday, "this_month", "4 2026-03-01..2026-03-31"},
    {"last_month", kWednesday, "last_month", "4 2026-02-01..2026-02-28"},
    {"last_month_from_the_31st", kMonthEnd, "last_month", "4 2026-02-01..2026-02-28"},
    {"invoice_date_without_issue_date", kWednesday, "invoice_date", "2 2026-03-11.."},
    {"invoice_date", kWednesday, "invoice_date", "2 2026-03-05..", QDate(2026, 3, 5)},
    {"period", kWednesday, "2026-02-01..2026-02-28", "4 2026-02-01..2026-02-28"},
    {"one_day_period", kWednesday, "2026-02-01..2026-02-01", "4 2026-02-01..2026-02-01"},
    {"period_with_blanks", kWednesday, "2026-02-01 .. 2026-02-28", "4 2026-02-01..2026-02-28"},
    {"single_day", kWednesday, "2026-02-14", "2 2026-02-14.."},
    {"reversed_period", kWednesday, "2026-02-28..2026-02-01",
        "error: The service period ends before it starts."},
    {"bad_second_day", kWednesday, "2026-03-01..2026-02-31",
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026-02-31” isn't one."},
    {"open_start", kWednesday, "..2026-02-28",
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “..2026-02-28” isn't one."},
    {"two_separators", kWednesday, "2026-01-01..2026-01-15..2026-01-31",
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026-01-01..2026-01-15..2026-01-31” "
        "isn't one."},
    {"words_are_case_sensitive", kWednesday, "TODAY",
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “TODAY” isn't one."},
    {"none_keeps_the_dates", kWednesday, "none", "0 2025-01-01..2025-01-31"},
};
// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ServiceDate, ::testing::ValuesIn(kServiceRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
