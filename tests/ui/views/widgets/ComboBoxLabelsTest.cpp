/*
 * Checks that ComboBoxLabels gives a named combo box a hidden label, which reaches screen readers
 * as the box's labelled-by relation. The tests set a name, show the box and read the relation back
 * through Qt's accessibility interface. Renames, moves to another parent and removed names are
 * picked up when the box is shown again.
 */
#include "ui/views/widgets/ComboBoxLabels.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The names of the elements Qt reports as labelling `box`: what the AT-SPI bridge hands a
// screen reader as the box's labelled-by relation.
QStringList labelNames(QComboBox &box)
{
    QStringList names;
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&box);
    // Asks for label relations only, so the relation part of each pair needs no check.
    for (const auto &[label, relation] : interface->relations(QAccessible::Label))
        names << label->text(QAccessible::Name);
    return names;
}

class ComboBoxLabelsTest : public ::testing::Test
{
protected:
    // No test calls this object; its existence is enough to label the boxes. Declared before
    // `window`, it is there before the first box and outlives the last.
    ComboBoxLabels labels;
    QWidget window;
};

TEST_F(ComboBoxLabelsTest, a_named_box_is_labelled_by_its_name_and_follows_renames_and_moves)
{
    auto *box = new QComboBox(&window);
    box->addItems({QStringLiteral("0%"), QStringLiteral("19%")});
    box->setAccessibleName(QStringLiteral("Tax & fees"));

    window.show();

    // The ampersand must come through whole, not be taken as a mnemonic mark.
    EXPECT_EQ(labelNames(*box), QStringList {QStringLiteral("Tax & fees")});
    ASSERT_NE(ComboBoxLabels::hiddenLabel(box), nullptr);
    EXPECT_FALSE(ComboBoxLabels::hiddenLabel(box)->isVisible());
    // Qt reads the value as the box's own name; the label is what tells it apart.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), u"0%");

    // The name changes while the box is hidden, and showing it again brings the label up to date.
    box->hide();
    box->setAccessibleName(QStringLiteral("Tax"));
    box->show();
    EXPECT_EQ(labelNames(*box), QStringList {QStringLiteral("Tax")});

    auto *row = new QWidget(&window);
    row->show();
    // setParent() hides a widget, so it needs the show() after it. The label has to move along to
    // the new parent and stay invisible there.
    box->setParent(row);
    box->show();
    EXPECT_EQ(labelNames(*box), QStringList {QStringLiteral("Tax")});
    EXPECT_EQ(ComboBoxLabels::hiddenLabel(box)->parentWidget(), row);
    EXPECT_FALSE(ComboBoxLabels::hiddenLabel(box)->isVisible());
}

// A form row made with a text gets a QLabel whose buddy is the field. That already labels the box,
// so a hidden label would announce it twice.
TEST_F(ComboBoxLabelsTest, a_box_with_a_label_of_its_own_or_without_a_name_gets_none)
{
    auto *form = new QFormLayout(&window);
    auto *currency = new QComboBox(&window);
    currency->setAccessibleName(QStringLiteral("Currency"));
    form->addRow(QStringLiteral("Currency"), currency);
    auto *unnamed = new QComboBox(&window);
    form->addRow(unnamed);

    window.show();

    EXPECT_EQ(labelNames(*currency), QStringList {QStringLiteral("Currency")});
    EXPECT_EQ(ComboBoxLabels::hiddenLabel(currency), nullptr);
    EXPECT_TRUE(labelNames(*unnamed).isEmpty());
}

// The label must be removed, not just emptied, or the box would still report a label without a
// name.
TEST_F(ComboBoxLabelsTest, a_box_that_loses_its_name_loses_its_label)
{
    auto *box = new QComboBox(&window);
    box->setAccessibleName(QStringLiteral("Period"));
    window.show();
    ASSERT_NE(ComboBoxLabels::hiddenLabel(box), nullptr);

    box->hide();
    box->setAccessibleName(QString());
    box->show();

    EXPECT_EQ(ComboBoxLabels::hiddenLabel(box), nullptr);
    EXPECT_TRUE(labelNames(*box).isEmpty());
}

} // namespace
