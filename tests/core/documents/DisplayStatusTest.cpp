/*
 * Checks how a document's stored status is refined for display by today's date and by what has
 * been paid. Each table row is written into a fresh document, and the result is asked for twice,
 * from the document and from its list row, which must agree. Days are compared in the Berlin
 * calendar, so several rows sit just beside midnight around clock changes. A last test covers the
 * raw names and titles of the statuses.
 */
#include "core/documents/DisplayStatus.h"

#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <ostream>

using DocumentTesting::at;

namespace {

// Days of these rows are cut in Berlin time: "today" just after midnight on the
// day after a daylight-saving change shows cuts made by seconds or in UTC.
const QDateTime kToday = at(2025, 3, 7, 10, 0);
// In UTC this is still 22:30 on 30 March, so a cut in UTC would take a due date of 30 March, 23:30
// in Berlin for today and miss that it is overdue.
const QDateTime kAfterSpringChange = at(2025, 3, 31, 0, 30);
const QDateTime kAfterAutumnChange = at(2025, 10, 27, 0, 30);

} // namespace

// The amounts are minor units. The stored status is a raw number so that a row can also hold a
// code that no status uses, such as 8.
struct DisplayRow
{
    const char *name;
    DocumentKind kind;
    qint16 statusRaw;
    QDateTime today;
    std::optional<QDateTime> due;
    std::optional<QDateTime> validUntil;
    int64_t total;
    int64_t paid;
    int64_t lateFees;
    DisplayStatus shown;
};

class DisplayStatusTable : public ::testing::TestWithParam<DisplayRow>
{
};

TEST_P(DisplayStatusTable, refines_the_stored_status_by_date_and_payments)
{
    const DisplayRow &row = GetParam();
    DocumentStore store;
    Document *document = store.document(row.kind, DocumentStatus::draft);
    // Replaces the draft status given at creation. The raw setter is needed because the unknown
    // code has no enum value to pass.
    document->setStatusRaw(row.statusRaw);
    document->setDueDate(row.due);
    document->setValidUntil(row.validUntil);
    document->setCachedTotalMinorUnits(row.total);
    document->setCachedPaidMinorUnits(row.paid);
    document->setCachedLateFeesMinorUnits(row.lateFees);

    EXPECT_EQ(displayStatus(*document, row.today, DocumentTesting::berlinCalendar()), row.shown);
    // The list shows rows rather than records, so this overload must not drift from the one above.
    EXPECT_EQ(displayStatus(DocumentTesting::rowOf(*document), row.today,
                  DocumentTesting::berlinCalendar()),
        row.shown)
        << "the list's row";
}

constexpr auto invoice = DocumentKind::invoice;
constexpr auto quote = DocumentKind::quote;
const std::nullopt_t none = std::nullopt;

// Refinement touches sent documents (raw 1); a draft past its due date stays a draft. Whole days
// count: due at 00:00 today is still sent, due at 23:59 yesterday is overdue. Overdue wins over
// partly paid. Late fees raise what is owed, so 10000 paid of 10000 plus a fee of 500 is partly
// paid, but with nothing paid a fee changes nothing. A cached full payment alone does not turn
// sent into paid. Past due dates matter for invoices here, not for quotes, credit notes or
// recurring documents; quotes expire by their validity instead.
const DisplayRow kDisplayRows[] = {
    {"draft", invoice, 0, kToday, at(2025, 3, 1), none, 10000, 0, 0, DisplayStatus::draft},
    {"unknown_status_is_draft", invoice, 8, kToday, none, none, 0, 0, 0, DisplayStatus::draft},
    {"paid", invoice, 2, kToday, at(2025, 3, 1), none, 10000, 0, 0, DisplayStatus::paid},
    {"accepted", quote, 3, kToday, none, at(2025, 3, 1), 0, 0, 0, DisplayStatus::accepted},
    {"declined", quote, 4, kToday, none, none, 0, 0, 0, DisplayStatus::declined},
    {"due_yesterday_overdue", invoice, 1, kToday, at(2025, 3, 6, 23, 59), none, 10000, 0, 0,
        DisplayStatus::overdue},
    {"due_at_midnight_today_sent", invoice, 1, kToday, at(2025, 3, 7, 0, 0), none, 10000, 0, 0,
        DisplayStatus::sent},
    {"due_later_today_sent", invoice, 1, kToday, at(2025, 3, 7, 18, 0), none, 10000, 0, 0,
        DisplayStatus::sent},
    {"partly_paid_due_next_week", invoice, 1, kToday, at(2025, 3, 14), none, 10000, 4000, 0,
        DisplayStatus::partlyPaid},
    {"partly_paid_due_yesterday_overdue", invoice, 1, kToday, at(2025, 3, 6), none, 10000, 4000, 0,
        DisplayStatus::overdue},
    {"fully_paid_by_cache_sent", invoice, 1, kToday, none, none, 10000, 10000, 0,
        DisplayStatus::sent},
    {"paid_total_with_late_fee_open_partly_paid", invoice, 1, kToday, none, none, 10000, 10000, 500,
        DisplayStatus::partlyPaid},
    {"late_fee_only_sent", invoice, 1, kToday, none, none, 10000, 0, 500, DisplayStatus::sent},
    {"spring_change_due_before_midnight_overdue", invoice, 1, kAfterSpringChange,
        at(2025, 3, 30, 23, 30), none, 10000, 0, 0, DisplayStatus::overdue},
    {"spring_change_due_at_midnight_sent", invoice, 1, kAfterSpringChange, at(2025, 3, 31, 0, 0),
        none, 10000, 0, 0, DisplayStatus::sent},
    {"autumn_change_due_before_midnight_overdue", invoice, 1, kAfterAutumnChange,
        at(2025, 10, 26, 23, 45), none, 10000, 0, 0, DisplayStatus::overdue},
    {"autumn_change_due_after_midnight_sent", invoice, 1, kAfterAutumnChange,
        at(2025, 10, 27, 0, 15), none, 10000, 0, 0, DisplayStatus::sent},
    {"credit_note_past_due_sent", DocumentKind::creditNote, 1, kToday, at(2025, 3, 1), none, 10000,
        0, 0, DisplayStatus::sent},
    {"recurring_past_due_sent", DocumentKind::recurring, 1, kToday, at(2025, 3, 1), none, 10000, 0,
        0, DisplayStatus::sent},
    {"quote_valid_until_yesterday_expired", quote, 1, kToday, none, at(2025, 3, 6, 23, 59), 0, 0, 0,
        DisplayStatus::expired},
    {"quote_valid_until_today_sent", quote, 1, kToday, none, at(2025, 3, 7, 0, 0), 0, 0, 0,
        DisplayStatus::sent},
    {"quote_without_validity_sent", quote, 1, kToday, none, none, 0, 0, 0, DisplayStatus::sent},
    {"quote_valid_until_the_change_day_expired", quote, 1, kAfterSpringChange, none,
        at(2025, 3, 30, 23, 0), 0, 0, 0, DisplayStatus::expired},
    {"quote_past_due_is_not_overdue", quote, 1, kToday, at(2025, 3, 1), none, 0, 0, 0,
        DisplayStatus::sent},
};

INSTANTIATE_TEST_SUITE_P(Table, DisplayStatusTable, ::testing::ValuesIn(kDisplayRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DisplayStatus, raw_values_round_trip_and_paid_credit_notes_are_refunded)
{
    for (DisplayStatus status : allDisplayStatuses)
        EXPECT_EQ(displayStatusFromRawValue(rawValue(status)), status);
    // Titles are not raw names: the lookup is exact, and an unmatched text gives no status rather
    // than a default.
    EXPECT_EQ(displayStatusFromRawValue(u"Paid"), std::nullopt);
    // Fixes the spelling itself, which the round trip above would not notice if both directions
    // changed together.
    EXPECT_EQ(rawValue(DisplayStatus::partlyPaid), QStringLiteral("partlyPaid"));
    EXPECT_EQ(title(DisplayStatus::paid, DocumentKind::invoice), QStringLiteral("Paid"));
    EXPECT_EQ(title(DisplayStatus::paid, DocumentKind::creditNote), QStringLiteral("Refunded"));
}
