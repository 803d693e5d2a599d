#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;
class UndoManager;

// The Edit menu: Undo, Redo, Cut, Copy, Paste, Delete and Select All. Undo and Redo act on the focused
// text field while it has typing of its own to take back, and on the window's undo manager
// otherwise; the others act on the focused text field.
//
// Text fields claim Ctrl+Z for themselves even when they have nothing to undo, so an
// application-wide filter lets the menu have the key then.
class EditCommands : public QObject
{
    Q_OBJECT

public:
    // Fills `menu`; `undoManager` (not owned) may go away first.
    EditCommands(QMenu *menu, UndoManager *undoManager, QObject *parent = nullptr);
    ~EditCommands() override;

    [[nodiscard]] QAction *undoAction() const { return m_undo; }
    [[nodiscard]] QAction *redoAction() const { return m_redo; }
    [[nodiscard]] QAction *cutAction() const { return m_cut; }
    [[nodiscard]] QAction *copyAction() const { return m_copy; }
    [[nodiscard]] QAction *pasteAction() const { return m_paste; }
    // In a text field, deletes as its Delete key does; elsewhere runs deleteSelection, the
    // screen's own delete. Its key reaches it from every widget that doesn't keep Delete for
    // itself, so it never passes the key on: that would come straight back here.
    [[nodiscard]] QAction *deleteAction() const { return m_delete; }
    [[nodiscard]] QAction *selectAllAction() const { return m_selectAll; }

    // Whether the text field takes back its own typing now.
    [[nodiscard]] static bool fieldCanUndo(const QWidget *field);
    [[nodiscard]] static bool fieldCanRedo(const QWidget *field);

    void undo();
    void redo();

    // The widget the commands act on; the application's focus widget unless replaced.
    std::function<QWidget *()> focusWidget;
    // Delete outside text fields: asks the screen on display to delete its selection. May be
    // empty.
    std::function<void()> deleteSelection;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void deleteInFocus();
    void pasteInFocus();
    // Runs the slot of the focused text field, if one has the focus.
    void invokeOnFocus(const char *slot) const;

    const QPointer<UndoManager> m_undoManager;
    QAction *const m_undo;
    QAction *const m_redo;
    QAction *const m_cut;
    QAction *const m_copy;
    QAction *const m_paste;
    QAction *const m_delete;
    QAction *const m_selectAll;
};
