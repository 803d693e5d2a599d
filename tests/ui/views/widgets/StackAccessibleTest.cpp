#include "ui/views/widgets/StackAccessible.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class StackAccessibleTest : public ::testing::Test
{
protected:
    StackAccessibleTest()
    {
        StackAccessible::install();
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(stack);
        // Added out of the order the widgets were made in: a stack's children are its pages.
        stack->addWidget(second);
        stack->insertWidget(0, first);
        stack->setCurrentWidget(second);
        window.show();
    }

    static QAccessibleInterface *accessible(QWidget *widget)
    {
        return QAccessible::queryAccessibleInterface(widget);
    }

    QWidget window;
    QStackedWidget *const stack = new QStackedWidget;
    QWidget *const second = new QLineEdit;
    QWidget *const first = new QLabel(QStringLiteral("No invoices"));
};

} // namespace

// An unnamed stack says nothing of its own: a reader passes over it as over a plain container
// (Orca speaks a layered pane, named or not, as the focus comes into it). Its children are its
// pages in the stack's order, as with Qt's interface; the page that shows is the one at a point
// of it. A stack given a name is heard as the layered pane it is.
TEST_F(StackAccessibleTest, an_unnamed_stack_reads_as_a_plain_container_of_its_pages)
{
    QAccessibleInterface *const pages = accessible(stack);

    EXPECT_EQ(pages->role(), QAccessible::Client);
    EXPECT_EQ(pages->role(), accessible(&window)->role());
    ASSERT_EQ(pages->childCount(), 2);
    EXPECT_EQ(pages->child(0)->object(), first);
    EXPECT_EQ(pages->child(1)->object(), second);
    EXPECT_EQ(pages->child(2), nullptr);
    EXPECT_EQ(pages->indexOfChild(accessible(second)), 1);
    EXPECT_EQ(pages->child(1)->parent()->object(), stack);
    const QPoint middle = second->mapToGlobal(second->rect().center());
    ASSERT_NE(pages->childAt(middle.x(), middle.y()), nullptr);
    EXPECT_EQ(pages->childAt(middle.x(), middle.y())->object(), second);

    stack->setAccessibleName(QStringLiteral("Pages"));
    EXPECT_EQ(pages->role(), QAccessible::LayeredPane);
}
