/*
 * Holds the accessible interface of PlainTextEdit against the one Qt supplies for a plain
 * QPlainTextEdit. The fixture puts both fields in one window with equal size, text and selection,
 * so a difference in an answer comes from the interface and not from the setup. One test compares
 * text, state, caret, selection and text boundaries, and the other checks that a read-only field
 * refuses outside edits.
 */
#include "ui/views/widgets/PlainTextEditAccessible.h"

#include "tests/support/AccessibleText.h"
#include "ui/views/widgets/PlainTextEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

class PlainTextEditAccessibleTest : public ::testing::Test
{
protected:
    PlainTextEditAccessibleTest()
    {
        // The members below are already built when this body runs. Adding the fields to the layout
        // makes them children of the window, which then deletes them.
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(ours);
        layout->addWidget(qts);
        // The cast gives both list elements one type, which a braced list in a range-for needs.
        for (QPlainTextEdit *field : {static_cast<QPlainTextEdit *>(ours), qts}) {
            // Line boundaries follow the wrapped layout, so both fields need the same width to
            // break at the same places.
            field->setFixedSize(140, 120);
            field->setPlainText(QStringLiteral(
                "Design of the new shop pages, with two rounds of changes.\nHosting\n\nTravel"));
            QTextCursor cursor = field->textCursor();
            // The anchor goes to 12 and the caret to 20, which selects "e new sh". The cursor is a
            // copy, so it takes effect only through setTextCursor.
            cursor.setPosition(12);
            cursor.setPosition(20, QTextCursor::KeepAnchor);
            field->setTextCursor(cursor);
        }
        window.show();
    }

    QWidget window;
    PlainTextEdit *const ours = new PlainTextEdit;
    // Qt's own field with Qt's own interface: what a reader got before.
    QPlainTextEdit *const qts = new QPlainTextEdit;
};

} // namespace

// A screen reader reads a multi-line field as it did with Qt's interface: the text, its
// lines as laid out (wrapped), words, the caret and the selection.
TEST_F(PlainTextEditAccessibleTest, reads_as_qts_own_interface)
{
    QAccessibleInterface *const mine = AccessibleText::of(*ours);
    QAccessibleInterface *const theirs = QAccessible::queryAccessibleInterface(qts);
    // Makes sure two different interfaces are compared; otherwise the test could match Qt's with
    // itself.
    ASSERT_TRUE(dynamic_cast<PlainTextEditAccessible *>(mine));
    ASSERT_FALSE(dynamic_cast<PlainTextEditAccessible *>(theirs));
    QAccessibleTextInterface *const text = mine->textInterface();
    QAccessibleTextInterface *const expected = theirs->textInterface();
    ASSERT_TRUE(text && expected);

    EXPECT_EQ(mine->text(QAccessible::Value), theirs->text(QAccessible::Value));
    EXPECT_EQ(mine->role(), theirs->role());
    EXPECT_EQ(mine->state().multiLine, theirs->state().multiLine);
    EXPECT_EQ(mine->state().editable, theirs->state().editable);
    EXPECT_EQ(mine->state().selectableText, theirs->state().selectableText);
    EXPECT_EQ(text->characterCount(), expected->characterCount());
    EXPECT_EQ(text->cursorPosition(), expected->cursorPosition());
    EXPECT_EQ(text->selectionCount(), expected->selectionCount());
    int start = 0, end = 0, expectedStart = 0, expectedEnd = 0;
    text->selection(0, &start, &end);
    expected->selection(0, &expectedStart, &expectedEnd);
    EXPECT_EQ(std::pair(start, end), std::pair(expectedStart, expectedEnd));
    EXPECT_EQ(text->text(3, 40), expected->text(3, 40));

    using B = QAccessible::TextBoundaryType;
    for (const B boundary : {B::CharBoundary, B::WordBoundary, B::LineBoundary,
             B::ParagraphBoundary, B::SentenceBoundary}) {
        // The first paragraph ends at 57, so 58 starts "Hosting" and 60 lies within it. 66 is the
        // empty paragraph, 67 starts "Travel" and 70 is inside it.
        for (const int offset : {0, 5, 30, 58, 60, 66, 67, 70}) {
            const std::string where
                = "boundary " + std::to_string(int(boundary)) + " at " + std::to_string(offset);
            EXPECT_EQ(text->textAtOffset(offset, boundary, &start, &end),
                expected->textAtOffset(offset, boundary, &expectedStart, &expectedEnd))
                << where;
            // Compared before the next calls, which overwrite the same variables.
            EXPECT_EQ(std::pair(start, end), std::pair(expectedStart, expectedEnd)) << where;
            EXPECT_EQ(text->textAfterOffset(offset, boundary, &start, &end),
                expected->textAfterOffset(offset, boundary, &expectedStart, &expectedEnd))
                << where;
            EXPECT_EQ(text->textBeforeOffset(offset, boundary, &start, &end),
                expected->textBeforeOffset(offset, boundary, &expectedStart, &expectedEnd))
                << where;
        }
    }
}

// A field the user can't edit takes no text from a tool either.
TEST_F(PlainTextEditAccessibleTest, a_read_only_field_takes_no_text)
{
    ours->setReadOnly(true);

    AccessibleText::setTextContents(*ours, QStringLiteral("Spoken"));
    AccessibleText::insertText(*ours, QStringLiteral("Spoken"));

    // Had the replacement gone through, the text would start with "Spoken" instead.
    EXPECT_TRUE(ours->toPlainText().startsWith(QStringLiteral("Design of")));
    EXPECT_TRUE(AccessibleText::of(*ours)->state().readOnly);
}
