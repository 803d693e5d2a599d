#include "ui/views/widgets/GrowingTextEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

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
