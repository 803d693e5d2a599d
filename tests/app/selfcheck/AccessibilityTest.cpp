/*
 * Checks the accessibility helpers against real widgets on screen: collecting texts, pressing
 * buttons by name or fragment, reading the enabled state, listing switches and reading table
 * cells. Most tests fill the fixture's window, show it, and only then query it, because what is
 * visible decides what the helpers report. Clicks are confirmed through signal spies connected
 * before the press, so a press counts only when the widget itself reacted. Near misses, such as
 * other titles, roles and hidden controls, sit beside the target to show what must not match.
 */
#include "app/selfcheck/Accessibility.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown window whose controls the test adds, one below the other.
class AccessibilityWindow : public ::testing::Test
{
protected:
    AccessibilityWindow()
    {
        // The title is itself a text of the window, expected ahead of the texts of its controls.
        window->setWindowTitle(QStringLiteral("Fixture"));
        // The fixed size also limits how many table rows can be in view, which the bounds in the
        // table test rely on.
        window->resize(400, 300);
    }

    // The layout already belongs to the window, so adding the widget makes the window its owner.
    // The returned pointer is borrowed and must not be deleted.
    template<class T, class... Arguments>
    T *add(Arguments &&...arguments)
    {
        auto *widget = new T(std::forward<Arguments>(arguments)...);
        layout->addWidget(widget);
        return widget;
    }

    // A failed assertion here leaves only this helper, and the calling test goes on.
    void show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Declared before the layout, whose initializer needs the window. The window owns the layout
    // and deletes it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *layout = new QVBoxLayout(window.get());
};

// A push button waits a moment before it clicks, as a pressed button does on screen.
bool clickedSoon(QSignalSpy &spy)
{
    // The count comes first because the click may already have arrived. Waiting then would look
    // for a second click and fail after a second.
    return spy.count() > 0 || spy.wait(1000);
}

TEST_F(AccessibilityWindow, walk_reaches_59_levels_below_the_window_but_not_60)
{
    // Both sides of the limit: for 59 the loop makes 58 nested widgets and the button is level 59,
    // for 60 it makes 59 and the button is level 60.
    for (const int depth : {59, 60}) {
        SCOPED_TRACE(depth);
        QWidget root;
        QWidget *parent = &root;
        // The button itself is the last level.
        for (int level = 1; level < depth; ++level) {
            // Each widget is owned by the one above it, so the root on the stack takes the whole
            // chain with it at the end of the round.
            auto *child = new QWidget(parent);
            parent = child;
        }
        auto *button = new QPushButton(QStringLiteral("Deep"), parent);
        root.show();

        const bool found = Accessibility::texts(&root).contains(QStringLiteral("Deep"));

        EXPECT_EQ(found, depth == 59);
        // The button is enabled in both rounds. At 60 the answer is false only because the walk
        // doesn't get to it.
        EXPECT_EQ(Accessibility::isEnabled(QStringLiteral("Deep"), &root), depth == 59);
        (void)button;
    }
}

TEST_F(AccessibilityWindow, hidden_pages_and_labels_give_no_texts_and_the_title_comes_first)
{
    auto *pages = add<QStackedWidget>();
    // A stacked widget shows the first page it is given, so the second one is hidden without any
    // call.
    pages->addWidget(new QLabel(QStringLiteral("Shown page")));
    pages->addWidget(new QLabel(QStringLiteral("Other page")));
    // Hidden explicitly, so showing the window later doesn't bring it back.
    add<QLabel>(QStringLiteral("Hidden warning"))->hide();
    // Checked, so that its state has a value that could turn up as "1" among the texts.
    add<QCheckBox>(QStringLiteral("Remind me"))->setChecked(true);
    show();

    const QStringList texts = Accessibility::texts(window.get());

    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), QStringLiteral("Fixture"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Shown page")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Other page")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Hidden warning")));
    // A check box's state is no text.
    EXPECT_EQ(texts.count(QStringLiteral("Remind me")), 2); // its name and its title
    EXPECT_FALSE(texts.contains(QStringLiteral("1")));
}

TEST_F(AccessibilityWindow, press_by_name_takes_the_exact_title_or_label_of_a_button)
{
    // The first three controls each miss in one way: a longer title, another case, and the right
    // title on a check box. They come before the real target, so a looser match would stop at one
    // of them.
    auto *saveAs = add<QPushButton>(QStringLiteral("Save As"));
    auto *lower = add<QPushButton>(QStringLiteral("save"));
    auto *box = add<QCheckBox>(QStringLiteral("Save"));
    // The ampersand only marks the shortcut key, so the button must be found as "Save" without it.
    auto *save = add<QPushButton>(QStringLiteral("&Save"));
    // The accessible name differs from the title, which lets the test press the same button once
    // by each.
    save->setAccessibleName(QStringLiteral("Store the document"));
    show();
    QSignalSpy saveAsClicks(saveAs, &QPushButton::clicked);
    QSignalSpy lowerClicks(lower, &QPushButton::clicked);
    QSignalSpy boxClicks(box, &QCheckBox::clicked);
    QSignalSpy saveClicks(save, &QPushButton::clicked);

    EXPECT_TRUE(Accessibility::press(QStringLiteral("Save"), window.get()));

    EXPECT_TRUE(clickedSoon(saveClicks));
    EXPECT_EQ(saveAsClicks.count(), 0);
    EXPECT_EQ(lowerClicks.count(), 0);
    EXPECT_EQ(boxClicks.count(), 0);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(Accessibility::press(
        QStringLiteral("Store the document"), window.get(), {QAccessible::Button}));
}

TEST_F(AccessibilityWindow, press_with_the_check_box_role_toggles_a_switch)
{
    auto *box = add<QCheckBox>(QStringLiteral("Save"));
    show();

    // Naming the role is what lets the check box match. Without it, as in the test before, the
    // same title leaves a check box alone.
    EXPECT_TRUE(Accessibility::press(QStringLiteral("Save"), window.get(), {QAccessible::CheckBox}));

    // Read straight after the press with no waiting, so the toggle must have happened by the time
    // the call returns.
    EXPECT_TRUE(box->isChecked());
}

TEST_F(AccessibilityWindow, a_disabled_button_is_not_pressed_and_reads_as_disabled)
{
    auto *next = add<QPushButton>(QStringLiteral("Continue"));
    next->setEnabled(false);
    auto *back = add<QPushButton>(QStringLiteral("Back"));
    show();
    QSignalSpy clicks(next, &QPushButton::clicked);

    EXPECT_FALSE(Accessibility::press(QStringLiteral("Continue"), window.get()));
    EXPECT_FALSE(Accessibility::isEnabled(QStringLiteral("Continue"), window.get()));
    // An absent control reads as not enabled too, so false alone doesn't tell disabled from
    // missing.
    EXPECT_FALSE(Accessibility::isEnabled(QStringLiteral("Missing"), window.get()));
    EXPECT_TRUE(Accessibility::isEnabled(QStringLiteral("Back"), window.get()));
    // A click can come a moment after the press, so a count taken at once would be zero even if
    // the button had been pressed.
    QTest::qWait(200);
    EXPECT_EQ(clicks.count(), 0);
    (void)back;
}

TEST_F(AccessibilityWindow, press_by_fragment_presses_the_first_button_that_contains_it)
{
    // The label and the check box hold the fragment too and come first, but neither is a button,
    // so both must be passed over.
    add<QLabel>(QStringLiteral("Create Invoice from here"));
    auto *box = add<QCheckBox>(QStringLiteral("Create Invoice later"));
    auto *create = add<QPushButton>(QStringLiteral("Create Invoice…"));
    show();
    QSignalSpy clicks(create, &QPushButton::clicked);

    EXPECT_TRUE(Accessibility::pressContaining(QStringLiteral("Create Invoice"), window.get()));

    EXPECT_TRUE(clickedSoon(clicks));
    EXPECT_FALSE(box->isChecked());
    // Only the label holds this fragment, so there is no button to press.
    EXPECT_FALSE(Accessibility::pressContaining(QStringLiteral("from here"), window.get()));
}

TEST_F(AccessibilityWindow, switch_names_come_from_the_name_the_buddy_label_or_nothing)
{
    add<QCheckBox>(QStringLiteral("Sync"));
    auto *buddy = add<QLabel>(QStringLiteral("Remind me"));
    auto *unnamed = add<QCheckBox>();
    // The box has no text of its own and takes its name from this label.
    buddy->setBuddy(unnamed);
    add<QCheckBox>();
    add<QPushButton>(QStringLiteral("Sync Now"));
    show();

    // Switches come in the order they were added. One without a name stays in the list as an empty
    // string, and the push button is left out.
    EXPECT_EQ(Accessibility::switchNames(window.get()),
        (QStringList {QStringLiteral("Sync"), QStringLiteral("Remind me"), QString()}));
    // The description isn't narrowed to matches: it has a line for each of the three check boxes
    // and the button, and none for the label.
    const QStringList lines = Accessibility::describe(QStringLiteral("Sync"), window.get())
                                  .split(QStringLiteral("; "));
    ASSERT_EQ(lines.size(), 4);
    // After the role come the name, the title and the label that titles the control. The second
    // box shows why they are apart: its name comes from the label while its title is empty.
    EXPECT_EQ(lines[0], QStringLiteral("CheckBox  “Sync” “Sync” titled by none"));
    EXPECT_EQ(lines[1], QStringLiteral("CheckBox  “Remind me” “” titled by “Remind me”"));
    EXPECT_EQ(lines[2], QStringLiteral("CheckBox  “” “” titled by none"));
    EXPECT_EQ(lines[3], QStringLiteral("Button  “Sync Now” “Sync Now” titled by none"));
}

TEST_F(AccessibilityWindow, table_texts_are_the_rows_in_view_of_a_long_table)
{
    QStandardItemModel model(5000, 2);
    for (int row = 0; row < 5000; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("INV-%1").arg(row)));
        auto *amount = new QStandardItem(QStringLiteral("%1.00").arg(row));
        // The accessible text differs from the shown one, so the test can tell which of them was
        // read: "0 euros" is expected and "0.00" is not.
        amount->setData(QStringLiteral("%1 euros").arg(row), Qt::AccessibleTextRole);
        model.setItem(row, 1, amount);
    }
    auto *table = add<QTableView>();
    table->setModel(&model);
    show();

    const QStringList top = Accessibility::tableTexts(window.get());
    table->scrollToBottom();
    const QStringList bottom = Accessibility::tableTexts(window.get());

    EXPECT_TRUE(top.contains(QStringLiteral("INV-0")));
    EXPECT_TRUE(top.contains(QStringLiteral("0 euros")));
    EXPECT_FALSE(top.contains(QStringLiteral("0.00")));
    EXPECT_FALSE(top.contains(QStringLiteral("INV-60")));
    // Two columns of fewer than 40 rows, against 10000 cells in the model.
    EXPECT_LT(top.size(), 2 * 40);
    EXPECT_TRUE(bottom.contains(QStringLiteral("INV-4999")));
    EXPECT_FALSE(bottom.contains(QStringLiteral("INV-0")));
    // The window's own walk reads the rows in view the same way, never every cell.
    EXPECT_LT(Accessibility::texts(window.get()).size(), 2 * 40 + 20);
}

} // namespace
