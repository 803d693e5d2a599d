/*
 * Checks the accessibility interface that ComboBoxAccessible installs for combo boxes. A plain box
 * offers its current value through a text interface, fully selected while it has the focus; an
 * editable box offers none, since its line edit already does. Role, name, children and actions
 * have to stay as Qt gives them.
 */
#include "ui/views/widgets/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Holds one plain and one editable box, both owned by `window`. The factory is installed before a
// test asks for an interface, because Qt keeps the one it first creates for a widget. The last
// item of the plain box is empty on purpose, for the case of a value without text.
class ComboBoxAccessibleTest : public ::testing::Test
{
protected:
    ComboBoxAccessibleTest()
    {
        ComboBoxAccessible::install();
        box->addItems({QStringLiteral("Bank transfer"), QStringLiteral("Cash"), QString()});
        box->setAccessibleName(QStringLiteral("Method"));
        editable->setEditable(true);
        editable->addItems({QStringLiteral("Hours"), QStringLiteral("Days")});
    }

    static QAccessibleInterface *accessible(QWidget *widget)
    {
        return QAccessible::queryAccessibleInterface(widget);
    }

    static QString textOf(QWidget *widget)
    {
        QAccessibleTextInterface *text = accessible(widget)->textInterface();
        return text ? text->text(0, text->characterCount()) : QStringLiteral("<none>");
    }

    QWidget window;
    QComboBox *box = new QComboBox(&window);
    QComboBox *editable = new QComboBox(&window);
};

TEST_F(ComboBoxAccessibleTest, offers_the_value_as_its_text_and_the_rest_as_qt_does)
{
    window.show();
    QAccessibleInterface *interface = accessible(box);

    EXPECT_EQ(interface->role(), QAccessible::ComboBox);
    ASSERT_NE(interface->textInterface(), nullptr);
    EXPECT_EQ(textOf(box), u"Bank transfer");
    // Offset 5 is just after "Bank " and -1 means up to the end.
    EXPECT_EQ(interface->textInterface()->text(5, -1), u"transfer");
    // The label is a relation; the name stays the value, as Qt's own interface gives it.
    EXPECT_EQ(interface->text(QAccessible::Name), u"Bank transfer");
    EXPECT_EQ(interface->text(QAccessible::Value), u"Bank transfer");
    // The list view is the only child here; the editable box below has its line edit as a second
    // one.
    ASSERT_EQ(interface->childCount(), 1);
    EXPECT_EQ(interface->child(0)->object(), static_cast<QObject *>(box->view()));
    EXPECT_EQ(interface->indexOfChild(interface->child(0)), 0);
    EXPECT_TRUE(interface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));

    // An editable box's value is its line edit, a child of its own.
    EXPECT_EQ(textOf(editable), u"<none>");
    ASSERT_EQ(accessible(editable)->childCount(), 2);
    EXPECT_EQ(
        accessible(editable)->child(1)->object(), static_cast<QObject *>(editable->lineEdit()));
    EXPECT_EQ(accessible(editable)->text(QAccessible::Value), u"Hours");
}

TEST_F(ComboBoxAccessibleTest, the_whole_value_is_selected_only_while_the_box_has_the_focus)
{
    window.show();
    // Fetched once and kept, so the selection must be worked out at each call and not stored when
    // the interface is made.
    QAccessibleTextInterface *text = accessible(box)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->selectionCount(), 0);

    // A widget has the focus only in the active window, so the window is activated first.
    QApplication::setActiveWindow(&window);
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    // "Bank transfer" is 13 characters long, so the selection runs from 0 to 13.
    EXPECT_EQ(std::pair(start, end), std::pair(0, 13));
}

TEST_F(ComboBoxAccessibleTest, the_text_follows_the_value_and_an_editable_box_keeps_none)
{
    window.show();
    QAccessibleTextInterface *text = accessible(box)->textInterface();
    ASSERT_NE(text, nullptr);

    box->setCurrentIndex(1);
    EXPECT_EQ(textOf(box), u"Cash");
    EXPECT_EQ(text->characterCount(), 4);
    box->setCurrentIndex(2);
    EXPECT_EQ(textOf(box), QString());

    // Changing the value must not bring a text interface to the editable box; only its Value
    // follows.
    editable->setCurrentIndex(1);
    EXPECT_EQ(textOf(editable), u"<none>");
    EXPECT_EQ(accessible(editable)->text(QAccessible::Value), u"Days");
}

} // namespace
