/*
 * Drives the editor for the file name pattern as a settings pane would: appear, type, disappear.
 * Text that parses goes straight to the business, while refused text stays in the editor with a
 * complaint until it disappears. The example is built from the stored pattern, sample invoice
 * values and a fixed clock, so the expected names can be written out in full.
 */
#include "ui/models/settings/FileNameFormatEditing.h"

#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

namespace {

// Passed to the editor as its clock, so dates and the year in the invoice number don't depend on
// the day the test runs.
QDateTime fixedNowFileNameFormatEditing()
{
    return DocumentTesting::at(2026, 3, 7);
}

class FileNameFormatEditingTest : public ::testing::Test
{
protected:
    // The body runs after the members below are initialised, so the editor already has its
    // business here.
    FileNameFormatEditingTest() { editing.appear(); }

    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    FileNameFormatEditing editing {business, &fixedNowFileNameFormatEditing};
};

TEST_F(FileNameFormatEditingTest, example_fills_the_stored_pattern_with_the_next_invoice)
{
    EXPECT_EQ(editing.text(), u"{type} {number} - {client}");
    // The cleaning drops the full stop of "Acme Inc." before the extension.
    EXPECT_EQ(editing.example(), u"Invoice INV-2026-001 - Acme Inc.pdf");

    business->setName(u"Studio Nord"_qs);
    editing.setText(u"{yyyy}-{mm}-{dd} {business} {title} {number}"_qs);

    // Month 3 and day 7 are padded to two digits, giving 2026-03-07.
    EXPECT_EQ(editing.example(), u"2026-03-07 Studio Nord Website INV-2026-001.pdf");
}

TEST_F(FileNameFormatEditingTest, refused_patterns_store_nothing_and_give_way_when_hidden)
{
    const struct
    {
        const char *name;
        QString pattern;
        QString complaint;
    } rows[] = {
        {"unknown", u"{customer} {number}"_qs, u"{customer} isn't a placeholder."_qs},
        {"no_number", u"{type} - {client}"_qs,
            u"Include {number} so two documents never get the same file name."_qs},
        {"empty", u""_qs, u"Enter a file name format."_qs},
        {"brace", u"{number"_qs, u"Every { needs a matching }."_qs},
    };
    for (const auto &row : rows) {
        editing.setText(row.pattern);

        EXPECT_EQ(editing.complaint(), row.complaint) << row.name;
        EXPECT_EQ(business->fileNameFormat(), u"{type} {number} - {client}") << row.name;
        // The example keeps following the stored pattern, not the refused text in the field.
        EXPECT_EQ(editing.example(), u"Invoice INV-2026-001 - Acme Inc.pdf") << row.name;

        // Also resets the shared editor, so the next row starts from the stored pattern.
        editing.disappear();

        EXPECT_EQ(editing.text(), u"{type} {number} - {client}") << row.name;
        EXPECT_TRUE(editing.complaint().isEmpty()) << row.name;
    }
}

TEST_F(FileNameFormatEditingTest, each_valid_keystroke_is_stored)
{
    const QString typed = u"{number} {title}"_qs;
    QString field;
    QStringList stored;
    for (const QChar c : typed) {
        field += c;
        editing.setText(field);
        stored.append(business->fileNameFormat());
    }

    // Index 7 is the closing brace, the first point at which the text parses. Index 8 adds the
    // space, and index 10, "{number} {t", is refused, so the pattern from index 8 remains.
    EXPECT_EQ(stored.at(7), u"{number}");
    EXPECT_EQ(stored.at(8), u"{number} ");
    EXPECT_EQ(stored.at(10), u"{number} ");
    EXPECT_EQ(stored.last(), typed);
}

TEST_F(FileNameFormatEditingTest, a_stored_pattern_that_does_not_parse_has_no_example)
{
    // Set on the business directly, past the editor's check. It lacks {number}, so there is
    // nothing valid to show.
    business->setFileNameFormat(u"{client}"_qs);

    editing.refreshExample();

    EXPECT_TRUE(editing.example().isEmpty());
}

} // namespace
