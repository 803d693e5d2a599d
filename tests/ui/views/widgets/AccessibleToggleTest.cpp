/*
 * Checks that the accessibility interface AccessibleToggle gives a check box turns the toggle
 * action into a real click, refuses it for a disabled box, and reports a name free of mnemonic
 * marks. follow() comes first and the interface is queried after it, because an interface obtained
 * earlier is replaced.
 */
#include "ui/views/widgets/AccessibleToggle.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(AccessibleToggle, the_toggle_action_clicks_a_box_that_listens_only_to_clicks)
{
    QCheckBox box(QStringLiteral("&Lock with your login password"));
    // Read once before, as a screen reader would have: the box's own interface replaces it.
    (void)QAccessible::queryAccessibleInterface(&box);
    AccessibleToggle::follow(&box);
    // QCheckBox emits clicked for a click but not for setChecked(), so this spy tells a real click
    // from a mere change of state.
    QSignalSpy clicks(&box, &QCheckBox::clicked);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(interface, nullptr);
    ASSERT_NE(interface->actionInterface(), nullptr);

    interface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(interface->role(), QAccessible::CheckBox);
    EXPECT_EQ(interface->text(QAccessible::Name), QStringLiteral("Lock with your login password"));
    EXPECT_TRUE(interface->state().checkable);
    EXPECT_TRUE(interface->state().checked);
}

// The action is missing from the list, and calling it anyway must do nothing either. The explicit
// accessible name wins over the box's own text.
TEST(AccessibleToggle, a_disabled_box_offers_no_toggle_and_stays_as_it_is)
{
    QCheckBox box(QStringLiteral("Archived"));
    box.setAccessibleName(QStringLiteral("Archive the project"));
    box.setEnabled(false);
    AccessibleToggle::follow(&box);
    QSignalSpy clicks(&box, &QCheckBox::clicked);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&box);

    EXPECT_FALSE(interface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    interface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(interface->text(QAccessible::Name), QStringLiteral("Archive the project"));
}

// A doubled "&&" becomes one "&", while a single mark is dropped, even at the end with no letter
// after it.
TEST(AccessibleToggle, mnemonic_marks_are_removed_and_doubled_ampersands_kept)
{
    EXPECT_EQ(AccessibleToggle::withoutMnemonic(QStringLiteral("&Save")), QStringLiteral("Save"));
    EXPECT_EQ(AccessibleToggle::withoutMnemonic(QStringLiteral("Terms && &Conditions")),
        QStringLiteral("Terms & Conditions"));
    EXPECT_EQ(AccessibleToggle::withoutMnemonic(QStringLiteral("Save&")), QStringLiteral("Save"));
}

} // namespace
