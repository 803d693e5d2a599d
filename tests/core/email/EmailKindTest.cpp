/*
 * Pins the numbers and ids under which email kinds and placeholders are stored, how an email kind
 * is derived from a document kind or a reminder level and back, and which placeholders are offered
 * for a kind. The calls are plain conversions without a store, so the tests do not depend on each
 * other.
 */
#include "core/email/EmailKind.h"

#include "core/email/EmailPlaceholder.h"

#include <gtest/gtest.h>

using P = EmailPlaceholder;

TEST(EmailKind, raw_values_are_those_stored_and_nothing_else)
{
    for (EmailKind kind : allEmailKinds)
        EXPECT_EQ(emailKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(EmailKind::reminder), 11);
    EXPECT_EQ(rawValue(EmailKind::finalNotice), 13);
    // The reminders start at 11, which leaves a gap above the document kinds. A number from the
    // gap has to give nothing instead of a neighbouring kind.
    EXPECT_EQ(emailKindFromRawValue(3), std::nullopt);
    EXPECT_EQ(emailKindFromRawValue(-1), std::nullopt);
}

TEST(EmailKind, is_made_from_document_kinds_and_reminder_levels)
{
    // A recurring document shares the email of an invoice, so the way back through documentKind
    // cannot tell the two apart.
    EXPECT_EQ(emailKind(DocumentKind::recurring), EmailKind::invoice);
    EXPECT_EQ(emailKind(DocumentKind::creditNote), EmailKind::creditNote);
    EXPECT_EQ(rawValue(emailKind(ReminderLevel::first)), 11);
    EXPECT_EQ(emailKind(ReminderLevel::final), EmailKind::finalNotice);

    EXPECT_EQ(documentKind(EmailKind::secondReminder), DocumentKind::invoice);
    EXPECT_EQ(documentKind(EmailKind::quote), DocumentKind::quote);
    EXPECT_EQ(reminderLevel(EmailKind::secondReminder), ReminderLevel::second);
    EXPECT_EQ(reminderLevel(EmailKind::invoice), std::nullopt);
    EXPECT_EQ(title(EmailKind::finalNotice), u"Final Notice");
}

TEST(EmailPlaceholder, tokens_are_ids_in_braces_and_only_ids_are_read)
{
    EXPECT_EQ(token(P::dueDate), u"{due_date}");
    EXPECT_EQ(emailPlaceholderFromRawValue(u"days_overdue"), P::daysOverdue);
    // Reading is exact: an id in camel case, with braces or with a capital letter gives nothing.
    EXPECT_EQ(emailPlaceholderFromRawValue(u"dueDate"), std::nullopt);
    EXPECT_EQ(emailPlaceholderFromRawValue(u"{name}"), std::nullopt);
    EXPECT_EQ(emailPlaceholderFromRawValue(u"Name"), std::nullopt);
    for (EmailPlaceholder placeholder : allEmailPlaceholders) {
        EXPECT_EQ(emailPlaceholderFromRawValue(rawValue(placeholder)), placeholder);
        EXPECT_FALSE(summary(placeholder).isEmpty());
    }
}

struct AvailableRow
{
    const char *name;
    EmailKind kind;
    // Names what is left out, so a newly added placeholder is expected for a kind until its row
    // lists it here.
    QList<EmailPlaceholder> missing;
};

class EmailPlaceholderAvailable : public ::testing::TestWithParam<AvailableRow>
{
};

TEST_P(EmailPlaceholderAvailable, offers_all_but_the_missing_in_case_order)
{
    const AvailableRow &row = GetParam();
    QList<EmailPlaceholder> expected;
    for (EmailPlaceholder placeholder : allEmailPlaceholders) {
        if (!row.missing.contains(placeholder))
            expected.append(placeholder);
    }

    // Comparing lists checks the order as well as the contents.
    EXPECT_EQ(availablePlaceholders(row.kind), expected);
}

// Of the fourteen placeholders an invoice leaves out four and offers ten. Reminders lack just the
// valid-until date.
const AvailableRow kAvailableRows[] = {
    {"invoice_ten", EmailKind::invoice, {P::validUntil, P::payBy, P::lateFee, P::daysOverdue}},
    {"quote_nine", EmailKind::quote,
        {P::dueDate, P::amountDue, P::payBy, P::lateFee, P::daysOverdue}},
    {"credit_note_nine", EmailKind::creditNote,
        {P::validUntil, P::amountDue, P::payBy, P::lateFee, P::daysOverdue}},
    {"reminder_thirteen", EmailKind::reminder, {P::validUntil}},
    {"second_reminder_thirteen", EmailKind::secondReminder, {P::validUntil}},
    {"final_notice_thirteen", EmailKind::finalNotice, {P::validUntil}},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailPlaceholderAvailable, ::testing::ValuesIn(kAvailableRows),
    [](const auto &info) { return std::string(info.param.name); });
