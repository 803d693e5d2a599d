/*
 * Checks the message editor's text as the rest of the program sees it: text() is the whole
 * message, while the widget's document may hold just a beginning of it. Text set from outside must
 * stay silent, whereas typing, pasting and inserted tokens must come out through textEdited. The
 * tests therefore set the starting text first, attach a spy, act, and compare the last signal with
 * text().
 */
#include "ui/views/email/MessageEditor.h"

#include "ui/views/widgets/GrowingTextEdit.h"

#include "tests/support/ClipboardForm.h"
#include "tests/support/EmptyClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// The first setPosition() moves anchor and caret together, the second just the caret, so the caret
// ends at "to". textCursor() returns a copy, which has no effect until it is set back.
void select(MessageEditor &editor, int from, int to)
{
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

TEST(MessageEditorTest, an_insertion_goes_in_a_turn_later_over_the_selection)
{
    MessageEditor editor;
    editor.setText(QStringLiteral("Dear Jane, thanks"));
    QSignalSpy edits(&editor, &MessageEditor::textEdited);
    // Characters 5 to 9 are "Jane".
    select(editor, 5, 9);

    editor.setInsertion(QStringLiteral("{name}"));
    EXPECT_EQ(editor.text(), QStringLiteral("Dear Jane, thanks")) << "not during the update";
    QCoreApplication::processEvents();

    EXPECT_EQ(editor.text(), QStringLiteral("Dear {name}, thanks"));
    // Right after the token: it starts at 5 and "{name}" has 6 characters.
    EXPECT_EQ(editor.textCursor().position(), 11);
    EXPECT_FALSE(editor.textCursor().hasSelection());
    EXPECT_FALSE(editor.insertion());
    ASSERT_GE(edits.size(), 1);
    EXPECT_EQ(edits.last().at(0).toString(), editor.text()) << "heard as typed text";

    // Nothing is selected now, so the second token replaces nothing and lands at position 11.
    editor.setInsertion(QStringLiteral("{total}"));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.text(), QStringLiteral("Dear {name}{total}, thanks")) << "at the caret";
}

TEST(MessageEditorTest, an_empty_clipboard_pastes_nothing)
{
    MessageEditor editor;
    editor.setText(QStringLiteral("Dear Jane"));
    QSignalSpy edits(&editor, &MessageEditor::textEdited);

    pasteFromEmptyClipboard(editor);

    EXPECT_EQ(editor.text(), QStringLiteral("Dear Jane"));
    EXPECT_TRUE(edits.isEmpty());
}

// A clipboard offering "text/plain;charset=utf-8" alone, as some programs fill it, pastes its
// text, cleaned as the message keeps text.
TEST(MessageEditorTest, pastes_text_offered_only_as_utf8)
{
    MessageEditor editor;
    editor.setText(QStringLiteral("Dear "));
    // The paste goes in at the caret, which has to be behind "Dear ".
    editor.moveCursor(QTextCursor::End);
    QSignalSpy edits(&editor, &MessageEditor::textEdited);
    offerOnClipboard(
        QStringLiteral("text/plain;charset=utf-8"), QByteArray("Z\xc3\xbcrich\x01\r\nteam"));

    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);

    // The control character is dropped and the Windows line end becomes a single newline.
    EXPECT_EQ(editor.text(), u"Dear Zürich\nteam");
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().at(0).toString(), editor.text());
}

TEST(MessageEditorTest, an_equal_outside_text_keeps_caret_and_selection_and_is_not_an_edit)
{
    MessageEditor editor;
    editor.setText(QStringLiteral("Hello there"));
    QSignalSpy edits(&editor, &MessageEditor::textEdited);
    // A caret in the middle shows whether the text was replaced, since new content would reset it.
    select(editor, 2, 4);

    editor.setText(QStringLiteral("Hello there"));

    EXPECT_EQ(editor.textCursor().anchor(), 2);
    EXPECT_EQ(editor.textCursor().position(), 4);
    editor.setText(QStringLiteral("Goodbye"));
    EXPECT_EQ(editor.text(), QStringLiteral("Goodbye"));
    // Neither the equal text nor the different one counts as an edit, or setting text from the
    // model would echo back to it.
    EXPECT_TRUE(edits.isEmpty());
}

TEST(MessageEditorTest, typed_quotes_and_dashes_stay_as_typed_and_undo)
{
    MessageEditor editor;
    editor.show();
    editor.setFocus();

    QTest::keyClicks(&editor, QStringLiteral("\"It's\" -- done"));
    EXPECT_EQ(editor.text(), QStringLiteral("\"It's\" -- done"));
    EXPECT_EQ(editor.accessibleName(), QStringLiteral("Message"));

    editor.undo();
    EXPECT_NE(editor.text(), QStringLiteral("\"It's\" -- done"));
}

// A template, or a value filled into it, of a megabyte in one paragraph: laid out whole, it
// held the window for seconds.
TEST(MessageEditorTest, a_body_too_long_to_edit_shows_its_beginning_and_stays_whole)
{
    MessageEditor editor;
    editor.resize(400, 220);
    editor.show();
    QSignalSpy edits(&editor, &MessageEditor::textEdited);
    // 23 characters repeated 46,000 times: 1,058,000 in one paragraph.
    const QString body = QStringLiteral("Thanks for your order. ").repeated(46'000);

    editor.setText(body);

    // Compared inside EXPECT_TRUE so that a failure doesn't print a million characters.
    EXPECT_TRUE(editor.text() == body) << "whole";
    EXPECT_TRUE(editor.isReadOnly());
    // The extra 100 leaves room for the notice shown with the beginning.
    EXPECT_LT(editor.document()->characterCount(), GrowingTextEdit::shownLength + 100)
        << "only the beginning laid out";
    EXPECT_TRUE(editor.document()->toPlainText().startsWith(u"Too long to edit here"));
    editor.setInsertion(QStringLiteral("{name}"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.text() == body) << "no token goes into what only shows";
    // The token is dropped, not kept for later, so it can't turn up in the next short text.
    EXPECT_FALSE(editor.insertion());
    EXPECT_TRUE(edits.isEmpty());

    // A short text makes the same editor writable again, without the notice.
    editor.setText(QStringLiteral("Dear Jane"));
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_EQ(editor.document()->toPlainText(), u"Dear Jane");
}

TEST(MessageEditorTest, a_paste_too_long_to_edit_is_kept_whole_and_heard)
{
    MessageEditor editor;
    editor.resize(400, 220);
    editor.show();
    editor.setText(QStringLiteral("Dear Jane"));
    editor.moveCursor(QTextCursor::End);
    QSignalSpy edits(&editor, &MessageEditor::textEdited);
    // Each piece loses its carriage return, 23 characters becoming 22, so the whole is 9 + 880,000
    // characters.
    const QString pasted = QStringLiteral(", thanks\r\nfor the order").repeated(40'000);
    QGuiApplication::clipboard()->setText(pasted);

    editor.paste();

    const QString whole
        = QStringLiteral("Dear Jane") + QStringLiteral(", thanks\nfor the order").repeated(40'000);
    EXPECT_TRUE(editor.text() == whole);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_TRUE(edits.last().at(0).toString() == whole) << "heard whole";
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_LT(editor.document()->characterCount(), GrowingTextEdit::shownLength + 100)
        << "only the beginning laid out";
}

} // namespace
