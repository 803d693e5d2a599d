/*
 * Checks the texts, buttons and callbacks of the alerts that DocumentAlerts builds, without
 * showing any. The functions are static and return a PendingAlert, so a test reads its title and
 * message and calls the buttons' actions itself. Callbacks append to a log or raise a counter,
 * which shows which answer reaches which callback.
 */
#include "ui/models/commands/DocumentAlerts.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using Kind = DocumentKind;
using Role = PendingAlert::Button::Role;

// A missing document and a document without a number are different cases: the first gives a title
// with no kind in it, the second still names the kind.
struct TitleRow
{
    const char *name;
    std::optional<DocumentAlerts::OpenDocument> document;
    QString title;
};

// A number that is empty or only a space is left out together with the space before it, so the
// title ends in "Invoice?" and not "Invoice ?".
const TitleRow kTitleRows[] = {
    {"invoice", DocumentAlerts::OpenDocument {Kind::invoice, "2026-014"},
        "Save changes to Invoice 2026-014?"},
    {"quote", DocumentAlerts::OpenDocument {Kind::quote, "Q-3"}, "Save changes to Quote Q-3?"},
    {"credit_note", DocumentAlerts::OpenDocument {Kind::creditNote, "CN-1"},
        "Save changes to Credit Note CN-1?"},
    {"recurring_template", DocumentAlerts::OpenDocument {Kind::recurring, "R-2"},
        "Save changes to Recurring Invoice R-2?"},
    {"unnumbered_draft", DocumentAlerts::OpenDocument {Kind::invoice, ""},
        "Save changes to Invoice?"},
    {"untitled_recurring_template", DocumentAlerts::OpenDocument {Kind::recurring, ""},
        "Save changes to Recurring Invoice?"},
    {"blank_number", DocumentAlerts::OpenDocument {Kind::quote, " "}, "Save changes to Quote?"},
    {"no_open_document", std::nullopt, "Save changes?"},
};

class UnsavedTitle : public ::testing::TestWithParam<TitleRow>
{
};

TEST_P(UnsavedTitle, names_the_kind_and_number)
{
    EXPECT_EQ(DocumentAlerts::unsavedTitle(GetParam().document), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Table, UnsavedTitle, ::testing::ValuesIn(kTitleRows),
    [](const auto &info) { return info.param.name; });

TEST(DocumentAlerts, the_unsavable_changes_of_an_untitled_document_name_it_without_a_gap)
{
    // Only the message matters here, so both callbacks are empty. The comma must follow "Recurring
    // Invoice" directly although the number is empty.
    EXPECT_TRUE(DocumentAlerts::quitWithUnsavableChanges(
        DocumentAlerts::OpenDocument {Kind::recurring, ""}, [] {}, [] {})
                    .message.startsWith(QStringLiteral(
                        "Quillmoor can't save the changes to Recurring Invoice, nor any other")));
}

TEST(DocumentAlerts, unpaid_texts_count_documents_and_payments)
{
    // An unknown count reads like a single invoice. Larger counts are written without a thousands
    // separator: 1200, not 1,200.
    EXPECT_EQ(DocumentAlerts::unpaidTitle(std::nullopt), "Mark as unpaid?");
    EXPECT_EQ(DocumentAlerts::unpaidTitle(1), "Mark as unpaid?");
    EXPECT_EQ(DocumentAlerts::unpaidTitle(3), "Mark 3 invoices as unpaid?");
    EXPECT_EQ(DocumentAlerts::unpaidTitle(1200), "Mark 1200 invoices as unpaid?");

    // With an unknown number of payments there is nothing to promise, so the message is empty; one
    // payment gets a sentence of its own instead of "The 1 recorded payments".
    EXPECT_EQ(DocumentAlerts::unpaidMessage(std::nullopt), "");
    EXPECT_EQ(DocumentAlerts::unpaidMessage(1), "Its recorded payment is removed.");
    EXPECT_EQ(DocumentAlerts::unpaidMessage(4), "The 4 recorded payments are removed.");
}

TEST(DocumentAlerts, unsaved_changes_buttons_resolve_or_clear)
{
    QStringList log;
    const PendingAlert alert = DocumentAlerts::unsavedChanges(
        DocumentAlerts::OpenDocument {Kind::invoice, "7"},
        [&log](bool save) { log << (save ? "save" : "discard"); }, [&log] { log << "clear"; });

    ASSERT_EQ(alert.buttons.size(), 3);
    EXPECT_EQ(alert.message, "Your changes are lost if you don't save them.");
    EXPECT_EQ(alert.buttons[0].text, "Save");
    EXPECT_EQ(alert.buttons[1].text, "Don't Save");
    EXPECT_EQ(alert.buttons[1].role, Role::destructive);
    EXPECT_EQ(alert.buttons[2].text, "Cancel");
    EXPECT_EQ(alert.buttons[2].role, Role::cancel);

    // Runs the buttons in order and then dismiss(). Save and Don't Save share one callback and
    // differ in its argument, true or false; Cancel and dismiss() both clear, so "clear" is logged
    // twice. Neither of the first two clears by itself.
    for (const PendingAlert::Button &button : alert.buttons)
        button.action();
    alert.dismiss();
    EXPECT_EQ(log, (QStringList {"save", "discard", "clear", "clear"}));
}

TEST(DocumentAlerts, failures_show_their_text_under_fixed_titles)
{
    int cleared = 0;
    const auto clear = [&cleared] {
        ++cleared;
    };
    // The tags are there to show that the text passes through unchanged, neither escaped nor
    // stripped.
    const QString text = QStringLiteral("The disk is full <b>now</b>.");
    const struct
    {
        PendingAlert alert;
        QString title;
    } rows[] = {
        {DocumentAlerts::exportFailure(text, clear), "Couldn't make the PDF"},
        {DocumentAlerts::recurringFailure(text, clear),
            "Recurring invoices couldn't make their invoices"},
        {DocumentAlerts::saveFailure(text, clear), "Couldn't save"},
        {DocumentAlerts::remoteNotice("Changed on another computer", text, clear),
            "Changed on another computer"},
    };
    // The size is asserted before buttons[0] is read, since indexing an empty list would crash.
    // Dismissing the four alerts has to run the callback once for each, hence 4.
    for (const auto &row : rows) {
        EXPECT_EQ(row.alert.title, row.title);
        EXPECT_EQ(row.alert.message, text);
        ASSERT_EQ(row.alert.buttons.size(), 1);
        EXPECT_EQ(row.alert.buttons[0].text, "OK");
        row.alert.dismiss();
    }
    EXPECT_EQ(cleared, 4);
}

TEST(DocumentAlerts, mark_unpaid_confirms_or_clears)
{
    QStringList log;
    // 3 invoices and 4 payments differ so that a mix-up shows: the first count belongs in the
    // title, the second in the message.
    const PendingAlert alert = DocumentAlerts::markUnpaid(
        3, 4, [&log] { log << "confirm"; }, [&log] { log << "clear"; });

    EXPECT_EQ(alert.title, "Mark 3 invoices as unpaid?");
    EXPECT_EQ(alert.message, "The 4 recorded payments are removed.");
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].text, "Mark as Unpaid");
    EXPECT_EQ(alert.buttons[0].role, Role::destructive);
    alert.buttons[0].action();
    alert.buttons[1].action();
    EXPECT_EQ(log, (QStringList {"confirm", "clear"}));
}

} // namespace
