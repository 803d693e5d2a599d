#include "ui/views/widgets/GrowingTextEdit.h"

#include <QApplication>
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
    const int oneLine = field->height();

    field->setPlainText(QStringLiteral("a"));
    const int oneLineScroll = field->verticalScrollBar()->maximum();
    field->setPlainText(QStringLiteral("a\nb"));
    const int twoLines = field->height();
    const int twoLinesScroll = field->verticalScrollBar()->maximum();
    field->setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
    const int many = field->height();
    const int manyScroll = field->verticalScrollBar()->maximum();
    field->setPlainText(QString());

    EXPECT_GT(twoLines, oneLine);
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

    field->setPlainText(QStringLiteral("word ").repeated(40));

    EXPECT_GT(field->lineCount(), 1);
    EXPECT_GT(field->height(), oneLine);
}

// Two fields of one width in a window, as an editor's rows: `early` gets its text while the
// window is hidden, `late` once it shows.
struct EarlyAndLate
{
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
    fields.early->setPlainText(text);
    fields.window.resize(400, 600);

    fields.window.show();
    fields.late->setPlainText(text);

    ASSERT_TRUE(fields.early->verticalScrollBar()->isVisible()) << "more than ten lines";
    expectWrappedAsLate(fields);
}

TEST(GrowingTextEdit, scroll_bar_leaving_before_showing_gives_the_text_its_width)
{
    EarlyAndLate fields(3);
    fields.window.resize(200, 600);
    fields.window.show();
    fields.window.hide();
    fields.window.resize(400, 600);
    // More than three lines at the old width, three at the new one.
    const QString text = QStringLiteral("Consulting and delivery ").repeated(4);
    fields.early->setPlainText(text);
    ASSERT_GT(fields.early->lineCount(), 3);

    fields.window.show();
    fields.late->setPlainText(text);

    ASSERT_FALSE(fields.late->verticalScrollBar()->isVisible());
    expectWrappedAsLate(fields);
}

TEST(GrowingTextEdit, shown_narrower_than_its_scroll_bar_then_widened_wraps_at_its_width)
{
    EarlyAndLate fields(10);
    const QString text = QStringLiteral("Consulting and delivery ").repeated(60);
    fields.early->setPlainText(text);
    fields.early->setFrameShape(QFrame::NoFrame);
    // Wraps into many lines at this width; beside the scroll bar, nothing is left.
    fields.early->setFixedWidth(5);
    fields.window.resize(400, 600);

    fields.window.show();
    fields.early->setFixedWidth(fields.late->width());
    fields.late->setFrameShape(QFrame::NoFrame);
    fields.late->setPlainText(text);

    expectWrappedAsLate(fields);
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
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QSignalSpy finished(field, &GrowingTextEdit::editingFinished);

    QTest::keyClick(field, Qt::Key_Tab);

    EXPECT_EQ(field->toPlainText(), QString()) << "no tab typed";
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
