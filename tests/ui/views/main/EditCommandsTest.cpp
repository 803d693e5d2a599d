#include "ui/views/main/EditCommands.h"

#include "core/store/UndoManager.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

// An Edit menu over one undo manager that holds one step, which counts `undone`, with a text
// field as the focus. No window is activated: the focus comes from the commands' own hook.
class EditCommandsTest : public ::testing::Test
{
protected:
    EditCommandsTest()
    {
        commands.focusWidget = [this] { return &field; };
        undo.setGroupsByEvent(false);
        undo.beginUndoGrouping();
        undo.registerUndo([this] { ++undone; });
        undo.endUndoGrouping();
    }

    // Whether the field keeps the key from the menu.
    bool fieldClaims(const QKeySequence &keys)
    {
        QKeyEvent event(QEvent::ShortcutOverride, keys[0].key(), keys[0].keyboardModifiers());
        QCoreApplication::sendEvent(&field, &event);
        return event.isAccepted();
    }

    QLineEdit field;
    QMenu menu;
    UndoManager undo;
    EditCommands commands {&menu, &undo};
    int undone = 0;
};

TEST_F(EditCommandsTest, the_field_takes_back_its_typing_first_then_the_document_undoes)
{
    const QKeySequence undoKeys(Qt::CTRL | Qt::Key_Z);
    QTest::keyClicks(&field, QStringLiteral("ab"));
    EXPECT_TRUE(fieldClaims(undoKeys));

    commands.undoAction()->trigger();

    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(undone, 0);
    EXPECT_FALSE(fieldClaims(undoKeys)) << "nothing left to take back, so the menu gets the key";
    EXPECT_TRUE(fieldClaims(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))) << "it can redo";

    commands.undoAction()->trigger();

    EXPECT_EQ(undone, 1);
}

TEST_F(EditCommandsTest, menu_items_name_their_keys_and_act_on_the_focused_field)
{
    QStringList items;
    for (const QAction *action : menu.actions()) {
        items.append(action->isSeparator()
                ? QStringLiteral("--")
                : action->text() + u' ' + action->shortcut().toString(QKeySequence::PortableText));
    }
    EXPECT_EQ(items,
        QStringList({QStringLiteral("Undo Ctrl+Z"), QStringLiteral("Redo Ctrl+Shift+Z"),
            QStringLiteral("--"), QStringLiteral("Cut Ctrl+X"), QStringLiteral("Copy Ctrl+C"),
            QStringLiteral("Paste Ctrl+V"), QStringLiteral("Delete Del"), QStringLiteral("--"),
            QStringLiteral("Select All Ctrl+A")}));

    field.setText(QStringLiteral("hello"));
    commands.selectAllAction()->trigger();
    EXPECT_EQ(field.selectedText(), u"hello");

    // The field keeps its Delete key, and the menu item deletes in it as the key does.
    EXPECT_TRUE(fieldClaims(QKeySequence::Delete));
    field.setSelection(0, 2);
    commands.deleteAction()->trigger();
    EXPECT_EQ(field.text(), u"llo");
}
