/*
 * Checks a text field that grows with its lines up to a maximum, then scrolls, and that shows only
 * the beginning of a text too long to edit. The first tests compare heights, and the wrapping of a
 * text set before its window shows with that of the same text set afterwards. The later ones go
 * past the length limits and check that the document holds just a part while text() still returns
 * the whole. The last one covers leaving the field by Tab.
 */
#include "ui/views/widgets/GrowingTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A field of `maximumLines` in a shown window of the given width.
struct Shown
{
    // The field is made without a parent; adding it to the layout gives it to the window, which
    // deletes it.
    Shown(int maximumLines, int width)
        : field(new GrowingTextEdit(1, maximumLines))
    {
        (new QVBoxLayout(&window))->addWidget(field);
        window.resize(width, 400);
        window.show();
    }

    QWidget window;
    GrowingTextEdit *const field;
};

TEST(GrowingTextEdit, grows_with_its_lines_up_to_the_maximum)
{
    const Shown shown(3, 300);
    GrowingTextEdit *field = shown.field;
    // The field is still empty, so this is the height of its minimum of one line.
    const int oneLine = field->height();

    field->setText(QStringLiteral("a"));
    const int oneLineScroll = field->verticalScrollBar()->maximum();
    field->setText(QStringLiteral("a\nb"));
    const int twoLines = field->height();
    const int twoLinesScroll = field->verticalScrollBar()->maximum();
    // Five lines in a field of three: the height stops at the third and the other two must be
    // scrolled to.
    field->setText(QStringLiteral("a\nb\nc\nd\ne"));
    const int many = field->height();
    const int manyScroll = field->verticalScrollBar()->maximum();
    field->setText(QString());

    EXPECT_GT(twoLines, oneLine);
    // Three lines are two steps above one. If a line adds 20 pixels, two lines add 20 and the
    // capped field adds 40.
    EXPECT_EQ(many - oneLine, 2 * (twoLines - oneLine)) << "stops at three lines";
    EXPECT_EQ(field->height(), oneLine);
    EXPECT_EQ(oneLineScroll, 0) << "text that fits doesn't scroll";
    EXPECT_EQ(twoLinesScroll, 0);
    EXPECT_GT(manyScroll, 0);
}

TEST(GrowingTextEdit, long_text_wraps_into_more_lines)
{
    const Shown shown(10, 200);
    GrowingTextEdit *field = shown.field;
    const int oneLine = field->height();

    // There is no line break in these 200 characters, so a line count above one comes from
    // wrapping.
    field->setText(QStringLiteral("word ").repeated(40));

    EXPECT_GT(field->lineCount(), 1);
    EXPECT_GT(field->height(), oneLine);
}

// Two fields of one width in a window, as an editor's rows: `early` gets its text while the
// window is hidden, `late` once it shows.
struct EarlyAndLate
{
    // Both fields share a column and so a width; the stretch takes the height they leave over.
    explicit EarlyAndLate(int maximumLines)
        : early(new GrowingTextEdit(1, maximumLines))
        , late(new GrowingTextEdit(1, maximumLines))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(early);
        layout->addWidget(late);
        layout->addStretch();
    }

    QWidget window;
    GrowingTextEdit *const early;
    GrowingTextEdit *const late;
};

// The width the field's text was wrapped at: the room each laid-out line was given.
qreal wrapWidth(const GrowingTextEdit &field)
{
    // A line's width here is the room it was given, not the length of its words, so a short last
    // line doesn't matter. A document without laid-out lines gives 0.
    qreal width = 0;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next())
        for (int line = 0; line < block.layout()->lineCount(); ++line)
            width = std::max(width, block.layout()->lineAt(line).width());
    return width;
}

// Text wrapped wider than the viewport hides its line ends under the scroll bar; narrower,
// it takes more lines than it needs.
void expectWrappedAsLate(const EarlyAndLate &fields)
{
    const GrowingTextEdit &early = *fields.early;
    const GrowingTextEdit &late = *fields.late;
    // The document keeps its margin free on both sides: with a viewport of 380 and a margin of 4,
    // lines get 372.
    EXPECT_EQ(
        wrapWidth(early), early.viewport()->width() - 2 * qCeil(early.document()->documentMargin()))
        << "wrapped at the viewport's width";
    EXPECT_EQ(wrapWidth(early), wrapWidth(late));
    EXPECT_EQ(early.verticalScrollBar()->isVisible(), late.verticalScrollBar()->isVisible());
    EXPECT_EQ(early.lineCount(), late.lineCount());
    EXPECT_EQ(early.height(), late.height());
}

TEST(GrowingTextEdit, text_set_before_showing_wraps_clear_of_the_scroll_bar)
{
    EarlyAndLate fields(10);
    const QString text = QStringLiteral("Consulting and delivery ").repeated(60);
    // Set while the window is hidden, before the field has its final width or knows that its
    // scroll bar will take some of it.
    fields.early->setText(text);
    fields.window.resize(400, 600);

    fields.window.show();
    fields.late->setText(text);

    ASSERT_TRUE(fields.early->verticalScrollBar()->isVisible()) << "more than ten lines";
    expectWrappedAsLate(fields);
}

TEST(GrowingTextEdit, scroll_bar_leaving_before_showing_gives_the_text_its_width)
{
    EarlyAndLate fields(3);
    fields.window.resize(200, 600);
    fields.window.show();
    // Showing once lays the fields out at 200. The resize to 400 while hidden doesn't reach them
    // until the window shows again, so the text set in between wraps at the old width.
    fields.window.hide();
    fields.window.resize(400, 600);
    // More than three lines at the old width, three at the new one.
    const QString text = QStringLiteral("Consulting and delivery ").repeated(4);
    fields.early->setText(text);
    ASSERT_GT(fields.early->lineCount(), 3);

    fields.window.show();
    fields.late->setText(text);

    // At the new width the text fits, so the early field must drop the scroll bar it needed before
    // and wrap over the room that frees.
    ASSERT_FALSE(fields.late->verticalScrollBar()->isVisible());
    expectWrappedAsLate(fields);
}

TEST(GrowingTextEdit, shown_narrower_than_its_scroll_bar_then_widened_wraps_at_its_width)
{
    EarlyAndLate fields(10);
    const QString text = QStringLiteral("Consulting and delivery ").repeated(60);
    fields.early->setText(text);
    // Without a frame, the five pixels below all go to the viewport and the scroll bar.
    fields.early->setFrameShape(QFrame::NoFrame);
    // Wraps into many lines at this width; beside the scroll bar, nothing is left.
    fields.early->setFixedWidth(5);
    fields.window.resize(400, 600);

    fields.window.show();
    fields.early->setFixedWidth(fields.late->width());
    // The early field lost its frame, so this one must too, or their viewports and heights would
    // differ for the same text.
    fields.late->setFrameShape(QFrame::NoFrame);
    fields.late->setText(text);

    expectWrappedAsLate(fields);
}

// A text of `length` characters, words in paragraphs of `paragraph` characters each.
QString paragraphs(qsizetype length, qsizetype paragraph, QChar breaking = u'\n')
{
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        // Breaks count towards the length, so the last paragraph may be shorter. For 30,000
        // characters in paragraphs of 1,000, 29 paragraphs with their breaks take 29,029 and the
        // last gets 971.
        const qsizetype room = std::min(paragraph, length - text.size());
        // The sentence has 14 characters; one repeat more than fits makes sure there is enough to
        // cut from.
        text += QStringLiteral("Paid in full. ").repeated(room / 14 + 1).left(room);
        if (text.size() < length)
            text += breaking;
    }
    return text;
}

struct LengthRow
{
    const char *name;
    QString text;
    bool editable;
};

// Names the row in a failure instead of dumping its bytes.
void PrintTo(const LengthRow &row, std::ostream *out)
{
    *out << row.name;
}

class GrowingTextEditLength : public ::testing::TestWithParam<LengthRow>
{
};

// What the text engine lays out as one paragraph counts: a line separator breaks only a line.
const LengthRow kLengths[] = {
    {"longest_text", paragraphs(GrowingTextEdit::editableLength, 1'000), true},
    {"longer_text", paragraphs(GrowingTextEdit::editableLength + 1, 1'000), false},
    {"longest_paragraph", paragraphs(30'000, GrowingTextEdit::editableParagraph), true},
    {"longer_paragraph", paragraphs(30'000, GrowingTextEdit::editableParagraph + 1), false},
    {"paragraphs_ended_by_returns",
        paragraphs(30'000, GrowingTextEdit::editableParagraph, u'\r'), true},
    {"paragraphs_ended_by_separators",
        paragraphs(30'000, GrowingTextEdit::editableParagraph, QChar::ParagraphSeparator), true},
    {"lines_broken_inside_one_paragraph",
        paragraphs(30'000, 1'000, QChar::LineSeparator), false},
    {"one_word", QStringLiteral("A").repeated(GrowingTextEdit::editableParagraph + 1), false},
};

TEST_P(GrowingTextEditLength, edits_only_what_lays_out_at_once)
{
    const LengthRow &row = GetParam();
    const Shown shown(10, 300);
    GrowingTextEdit *field = shown.field;
    // Taken while the field is empty, so it is the height of one line.
    const int lines = shown.field->height();
    // Makes the field editable by its owner's choice, so that read-only below can only come from
    // the text.
    field->setReadOnly(false);

    field->setText(row.text);

    EXPECT_EQ(GrowingTextEdit::editable(row.text), row.editable);
    EXPECT_EQ(field->showsBeginningOnly(), !row.editable);
    EXPECT_EQ(field->isReadOnly(), !row.editable);
    // The allowance of 100 leaves room for the notice put before the beginning. The comparison
    // works both ways: an editable text must be in the document beyond that size.
    EXPECT_EQ(field->document()->characterCount() < GrowingTextEdit::shownLength + 100,
        !row.editable)
        << "only the beginning laid out";
    EXPECT_GT(field->height(), lines) << "as tall as ten lines";
}

INSTANTIATE_TEST_SUITE_P(Table, GrowingTextEditLength, ::testing::ValuesIn(kLengths),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GrowingTextEdit, long_text_shows_its_beginning_as_tall_as_ordinary_text)
{
    const Shown shown(3, 300);
    GrowingTextEdit *field = shown.field;
    // Four lines fill the field to its maximum of three, the height that the long text must match.
    field->setText(QStringLiteral("a\nb\nc\nd"));
    const int full = field->height();
    const QString text = QStringLiteral("Delivered on time. ").repeated(60'000);

    field->setText(text);

    // Compared as a bool, so that a failure doesn't print more than a million characters.
    EXPECT_TRUE(field->text() == text) << "whole";
    EXPECT_EQ(field->height(), full) << "three lines";
    EXPECT_TRUE(field->document()->toPlainText().contains(text.left(500)));
    EXPECT_TRUE(field->document()->toPlainText().startsWith(u"Too long to edit here"));
}

TEST(GrowingTextEdit, short_text_after_long_edits_again_read_only_kept)
{
    const Shown shown(3, 300);
    GrowingTextEdit *field = shown.field;
    // One paragraph of 1,048,576 characters, too long to edit.
    const QString text = QStringLiteral("A").repeated(1 << 20);

    field->setText(text);
    field->setText(QStringLiteral("Short"));
    const bool editable = !field->isReadOnly();
    // The field is now read-only by its owner's choice. The long text makes it read-only for its
    // own reason, and when that ends the owner's choice must still hold.
    field->setReadOnly(true);
    field->setText(text);
    field->setText(QStringLiteral("Short"));

    EXPECT_TRUE(editable);
    EXPECT_TRUE(field->isReadOnly()) << "as its owner made it";
    EXPECT_FALSE(field->showsBeginningOnly());
    EXPECT_EQ(field->document()->toPlainText(), u"Short");
}

// Whoever hears of a change reads the whole text, which a paste made too long to edit here.
TEST(GrowingTextEdit, paste_too_long_to_edit_is_kept_whole)
{
    const Shown shown(3, 300);
    GrowingTextEdit *field = shown.field;
    field->setText(QStringLiteral("Start, end"));
    QString heard;
    // Reads the text inside the signal, since a listener must not get the shortened document in
    // place of the whole.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [&] { heard = field->text(); });
    QTextCursor cursor = field->textCursor();
    // Selects "en" of "end", so the paste replaces those two characters and the "d" stays behind
    // it.
    cursor.setPosition(7);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    const QString pasted = QStringLiteral("Paid\r\nlate. ").repeated(20'000);
    QGuiApplication::clipboard()->setText(pasted);

    field->paste();

    // Each pasted return and line feed becomes one line break, so the 240,000 characters on the
    // clipboard add 220,000 to the text.
    const QString whole = QStringLiteral("Start, ")
        + QStringLiteral("Paid\nlate. ").repeated(20'000) + QStringLiteral("d");
    EXPECT_TRUE(field->text() == whole);
    EXPECT_TRUE(heard == whole);
    EXPECT_TRUE(field->showsBeginningOnly());
    EXPECT_TRUE(field->document()->isModified()) << "an edit, for a binding to write";
}

TEST(GrowingTextEdit, finishes_editing_when_focus_leaves_and_tab_moves_on)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new GrowingTextEdit;
    auto *other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    // Only a widget in the active window has the focus, and without it no focus-out would end the
    // editing.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QSignalSpy finished(field, &GrowingTextEdit::editingFinished);

    // Tab must move to the next field instead of being typed, and the focus leaving is what
    // signals the end of editing, once.
    QTest::keyClick(field, Qt::Key_Tab);

    EXPECT_EQ(field->text(), QString()) << "no tab typed";
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
