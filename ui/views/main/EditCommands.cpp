/*
 * Fills the Edit menu and sends its commands to the text field that has the focus, or, for Undo,
 * Redo and Delete, to a fallback when no field can take them. Each triggered command asks
 * focusWidget() anew, and each does nothing while AppLock blocks. lineEditOf() lets spin boxes and
 * editable combo boxes count as one-line fields throughout. An application-wide event filter
 * applies the same fieldCanUndo() and fieldCanRedo() tests as undo() and redo(), so that a key
 * press and a menu click reach the same target.
 */
#include "ui/views/main/EditCommands.h"

#include "ui/views/widgets/FieldInput.h"

#include "ui/models/lock/AppLock.h"

#include "core/store/UndoManager.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The line edit inside a field that has one (spin boxes, editable combo boxes).
QLineEdit *lineEditOf(QWidget *widget)
{
    // qobject_cast gives null for null, so a missing focus widget passes through all three tests
    // and returns null.
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line;
    // Null for a combo box that isn't editable, which then counts as no text field.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->lineEdit();
    // QAbstractSpinBox keeps its lineEdit() protected, so the field is found as a child instead.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        return spin->findChild<QLineEdit *>();
    return nullptr;
}

// Returns the action so that the constructor can set its const members while adding the items.
// Members are initialised in the order the class declares them, so that order, not the initialiser
// list's, is the order in the menu.
QAction *addItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &keys)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(keys);
    return action;
}

} // namespace

EditCommands::EditCommands(QMenu *menu, UndoManager *undoManager, QObject *parent)
    : QObject(parent)
    , focusWidget([] { return QApplication::focusWidget(); })
    , m_undoManager(undoManager)
    , m_undo(addItem(menu, QStringLiteral("undo"), tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)))
    , m_redo(addItem(menu, QStringLiteral("redo"), tr("Redo"),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)))
    , m_cut(addItem(menu, QStringLiteral("cut"), tr("Cut"), QKeySequence::Cut))
    , m_copy(addItem(menu, QStringLiteral("copy"), tr("Copy"), QKeySequence::Copy))
    , m_paste(addItem(menu, QStringLiteral("paste"), tr("Paste"), QKeySequence::Paste))
    , m_delete(addItem(menu, QStringLiteral("delete"), tr("Delete"), QKeySequence::Delete))
    , m_selectAll(
          addItem(menu, QStringLiteral("selectAll"), tr("Select All"), QKeySequence::SelectAll))
{
    // Each separator goes before the action named, giving Undo, Redo | Cut, Copy, Paste, Delete |
    // Select All.
    menu->insertSeparator(m_cut);
    menu->insertSeparator(m_selectAll);
    connect(m_undo, &QAction::triggered, this, &EditCommands::undo);
    connect(m_redo, &QAction::triggered, this, &EditCommands::redo);
    connect(m_cut, &QAction::triggered, this, [this] { invokeOnFocus("cut"); });
    connect(m_copy, &QAction::triggered, this, [this] { invokeOnFocus("copy"); });
    connect(m_paste, &QAction::triggered, this, &EditCommands::pasteInFocus);
    connect(m_selectAll, &QAction::triggered, this, [this] { invokeOnFocus("selectAll"); });
    connect(m_delete, &QAction::triggered, this, &EditCommands::deleteInFocus);
    // Undo and Redo are greyed out only for the time the menu is open.
    connect(menu, &QMenu::aboutToShow, this, &EditCommands::refresh);
    // Enabled again once the menu closes: what can be undone changes without telling, and a
    // disabled item would swallow its key.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_undo->setEnabled(true);
        m_redo->setEnabled(true);
    });
    // Installed on the application, the filter sees an event before the field it is meant for.
    qApp->installEventFilter(this);
}

EditCommands::~EditCommands()
{
    qApp->removeEventFilter(this);
}

bool EditCommands::fieldCanUndo(const QWidget *field)
{
    if (!field)
        return false;
    // The const_cast only suits lineEditOf()'s signature; nothing is changed. A read-only field
    // counts as having nothing to undo, even with a history, so Undo passes to the undo manager.
    if (const QLineEdit *line = lineEditOf(const_cast<QWidget *>(field)))
        return line->isUndoAvailable() && !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(field))
        return text->document()->isUndoAvailable() && !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->document()->isUndoAvailable() && !plain->isReadOnly();
    return false;
}

bool EditCommands::fieldCanRedo(const QWidget *field)
{
    if (!field)
        return false;
    if (const QLineEdit *line = lineEditOf(const_cast<QWidget *>(field)))
        return line->isRedoAvailable() && !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(field))
        return text->document()->isRedoAvailable() && !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->document()->isRedoAvailable() && !plain->isReadOnly();
    return false;
}

// The slot is called by name because the three field classes share no base class that declares it.
// A name passed here must therefore be a slot of QLineEdit, QTextEdit and QPlainTextEdit alike.
void EditCommands::invokeOnFocus(const char *slot) const
{
    if (AppLock::blocks())
        return;
    QWidget *focus = focusWidget ? focusWidget() : nullptr;
    if (!focus)
        return;
    // From here the inner line edit stands in for the combo box or spin box around it.
    if (QLineEdit *line = lineEditOf(focus))
        focus = line;
    // With any other widget focused the command is dropped quietly; invoking a slot it lacks would
    // log a warning.
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus)) {
        QMetaObject::invokeMethod(focus, slot);
    }
}

void EditCommands::pasteInFocus()
{
    if (AppLock::blocks())
        return;
    QWidget *focus = focusWidget ? focusWidget() : nullptr;
    // Through the one step that cleans what a one-line field takes in; QLineEdit::paste()
    // would store control characters and line breaks as they came. Multi-line fields clean
    // whatever reaches them.
    if (QLineEdit *line = lineEditOf(focus))
        FieldInput::paste(*line);
    else
        invokeOnFocus("paste");
}

void EditCommands::deleteInFocus()
{
    if (AppLock::blocks())
        return;
    QWidget *focus = focusWidget ? focusWidget() : nullptr;
    // With no focus widget this and both casts below fail, so Delete still reaches
    // deleteSelection. So does a focused combo box that isn't editable.
    if (QLineEdit *line = lineEditOf(focus)) {
        line->del(); // nothing in a read-only field
        return;
    }
    QTextCursor cursor;
    bool readOnly = false;
    if (const auto *text = qobject_cast<QTextEdit *>(focus)) {
        cursor = text->textCursor();
        readOnly = text->isReadOnly();
    } else if (const auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        cursor = plain->textCursor();
        readOnly = plain->isReadOnly();
    } else {
        // May be empty, and calling an empty std::function throws.
        if (deleteSelection)
            deleteSelection();
        return;
    }
    // The cursor edits the field's own document, as typing Delete there does.
    if (!readOnly)
        cursor.deleteChar();
}

// Takes one step from one history per call. With two steps of typing in the field, the first two
// calls take those back and the third goes to the undo manager.
void EditCommands::undo()
{
    if (AppLock::blocks())
        return;
    if (fieldCanUndo(focusWidget ? focusWidget() : nullptr))
        invokeOnFocus("undo");
    else if (m_undoManager && m_undoManager->canUndo())
        m_undoManager->undo();
}

// Chooses by what can be redone now, not by where the last undo went: a field with something to
// redo comes before the undo manager.
void EditCommands::redo()
{
    if (AppLock::blocks())
        return;
    if (fieldCanRedo(focusWidget ? focusWidget() : nullptr))
        invokeOnFocus("redo");
    else if (m_undoManager && m_undoManager->canRedo())
        m_undoManager->redo();
}

bool EditCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A field asks to keep Ctrl+Z and Ctrl+Shift+Z; it gets them only while it has typing of
    // its own to take back or redo, so that the document's changes undo otherwise.
    if (event->type() == QEvent::ShortcutOverride && focusWidget && watched == focusWidget()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        // The watched object equals the focus widget here, so the cast to QWidget holds.
        auto *field = static_cast<QWidget *>(watched);
        // Compared with the actions' current shortcuts, so the filter follows if those are
        // changed.
        if ((pressed == m_undo->shortcut() && !fieldCanUndo(field))
            || (pressed == m_redo->shortcut() && !fieldCanRedo(field))) {
            // Returning true keeps the field from seeing the event and claiming the key; left
            // ignored, the key is then matched against shortcuts and triggers the menu's action. A
            // field with typing to undo gets the event as usual.
            key->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Uses the same two sources as undo() and redo(), so an enabled item has something to act on. The
// other items are never disabled here.
void EditCommands::refresh()
{
    QWidget *focus = focusWidget ? focusWidget() : nullptr;
    m_undo->setEnabled(fieldCanUndo(focus) || (m_undoManager && m_undoManager->canUndo()));
    m_redo->setEnabled(fieldCanRedo(focus) || (m_undoManager && m_undoManager->canRedo()));
}

#include "moc_EditCommands.cpp"
