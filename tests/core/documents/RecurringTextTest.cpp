/*
 * Checks how {month}, {year} and {period} in a text are replaced for one invoice. Month and year
 * follow the start of the billing period if there is one, and otherwise the issue date, read in
 * the given zone. The zone and document language are the same for all rows; text, dates and locale
 * vary.
 */
#include "core/documents/RecurringText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Table rows print as their name.
using ::PrintTo;

const QTimeZone kRecurringTextBerlin("Europe/Berlin");

// The start of the Berlin day as a UTC instant: 1 March becomes 23:00 on 28 February.
QDateTime day(int y, int m, int d)
{
    return QDate(y, m, d).startOfDay(kRecurringTextBerlin).toUTC();
}

struct FillRow
{
    const char *name;
    const char *text;
    QDateTime issueDate;
    // An invoice issued on 1 January 2026 for December 2025 must say 2025. Left empty, {period}
    // turns into the month and year of the issue date.
    std::optional<DatePeriod> period;
    QLocale locale;
    QString expected;
};

// A fixed locale keeps the expected text independent of the machine's settings.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
// Ends at the start of 31 March, which is printed as the last day of the range.
const DatePeriod kMarch {day(2025, 3, 1), day(2025, 3, 31)};

} // namespace

class RecurringTextFill : public ::testing::TestWithParam<FillRow>
{
};

TEST_P(RecurringTextFill, replaces_placeholders)
{
    const FillRow &row = GetParam();

    // The language stays English even in the German and French rows, so the month names and date
    // order there come from the locale alone.
    const QString filled = RecurringText::fill(QString::fromUtf8(row.text), row.issueDate,
        row.period, DocumentLanguage::english, row.locale, kRecurringTextBerlin);

    EXPECT_EQ(filled, row.expected);
}

// Text that is not an exact placeholder is left as it stands, braces included: wrong case, an
// unknown word or a lone closing brace.
INSTANTIATE_TEST_SUITE_P(Table, RecurringTextFill,
    ::testing::Values(FillRow {"no_opening_brace_is_unchanged", "Services for month}",
                          day(2025, 3, 15), {}, kUS, QStringLiteral("Services for month}")},
        FillRow {"placeholders_are_case_sensitive", "{Month} {YEAR} {other}", day(2025, 3, 15), {},
            kUS, QStringLiteral("{Month} {YEAR} {other}")},
        FillRow {"every_occurrence", "{month}/{month} {year}", day(2025, 3, 15), {}, kUS,
            QStringLiteral("March/March 2025")},
        FillRow {"period_as_long_dates", "Hosting {period}", day(2025, 3, 15), kMarch, kUS,
            QStringLiteral("Hosting March 1, 2025 \u2013 March 31, 2025")},
        FillRow {"period_without_dates_is_month_and_year", "{period}", day(2025, 3, 15), {}, kUS,
            QStringLiteral("March 2025")},
        FillRow {"month_of_a_past_period_start", "{month} {year}", day(2025, 4, 1), kMarch, kUS,
            QStringLiteral("March 2025")},
        FillRow {"standalone_month_in_german", "Wartung {month} {year}", day(2025, 3, 15), {},
            QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Wartung M\u00e4rz 2025")},
        FillRow {"french_period", "{period}", day(2025, 3, 15), kMarch,
            QLocale(QLocale::French, QLocale::France),
            QStringLiteral("1 mars 2025 \u2013 31 mars 2025")},
        // 22:30 UTC on 31 March is already April in Berlin.
        FillRow {"month_in_the_given_zone", "{month}",
            QDateTime(QDate(2025, 3, 31), QTime(22, 30), QTimeZone::utc()), {}, kUS,
            QStringLiteral("April")},
        FillRow {"year_turns_with_the_period_start", "{year}", day(2026, 1, 1),
            DatePeriod {day(2025, 12, 1), day(2025, 12, 31)}, kUS, QStringLiteral("2025")}),
    [](const auto &info) { return std::string(info.param.name); });
