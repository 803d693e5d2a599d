/*
 * Checks how UndoManager groups registered actions, by event-loop turn or by explicit nesting, and
 * how undo and redo run them.
 */
#include "core/store/UndoManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(UndoManagerTest, groups_by_event_loop_turn_and_redoes_what_undo_registered)
{
    UndoManager undo;
    int value = 0;
    // Undoing calls set again, which registers the opposite step; that is what redo later runs.
    std::function<void(int)> set = [&](int next) {
        const int old = value;
        value = next;
        undo.registerUndo([&, old] { set(old); });
    };

    set(1);
    set(2);
    QCoreApplication::processEvents();
    set(3);
    QCoreApplication::processEvents();

    // The turns were {1, 2} and {3}, so the undos go from 3 to 2, then past 1 to 0.
    undo.undo();
    EXPECT_EQ(value, 2);
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(value, 2);
    set(5);
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManagerTest, explicit_groups_nest_and_undo_closes_an_open_turn)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    QList<int> undone;

    undo.beginUndoGrouping();
    undo.registerUndo([&] { undone.append(1); });
    undo.beginUndoGrouping();
    undo.registerUndo([&] { undone.append(2); });
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    undo.disableUndoRegistration();
    undo.registerUndo([&] { undone.append(3); });
    undo.enableUndoRegistration();
    undo.undo();

    // Last registered runs first, and one undo takes both nested groups.
    EXPECT_EQ(undone, (QList<int> {2, 1}));
    EXPECT_FALSE(undo.canUndo());
}

} // namespace
