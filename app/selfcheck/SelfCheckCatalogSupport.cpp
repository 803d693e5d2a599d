/*
 * Looks up menu items and records checks on shortcuts and on where the cursor is. What went wrong
 * goes into the record through check(), so a caller needs the returned value just to decide
 * whether to go on.
 */
#include "app/selfcheck/SelfCheck.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace SelfCheck {

std::optional<MenuItem> lookUpMenuItem(
    QMainWindow *window, const QString &item, const QString &menu)
{
    QMenu *found = menuBarMenu(window, menu);
    if (found) {
        const QList<QAction *> actions = found->actions();
        for (int i = 0; i < actions.size(); ++i) {
            // The index counts separators too: in a menu of New, a separator and Save, Save gets
            // 2.
            if (!actions[i]->isSeparator() && actionTitle(actions[i]) == item)
                return MenuItem {found, actions[i], i};
        }
    }
    // One record whatever is missing: the menu or the item in it.
    check(QStringLiteral("%1 › %2 exists").arg(menu, item), false, QString());
    return std::nullopt;
}

bool shortcutCheck(const QString &name, const QAction *action, const QKeySequence &expected)
{
    const QKeySequence actual = action ? action->shortcut() : QKeySequence();
    // An empty expected sequence fails even when the action has no shortcut, which a plain
    // comparison would count as a match.
    const bool passed = !expected.isEmpty() && actual == expected;
    const QString text = actual.toString(QKeySequence::PortableText);
    check(name, passed, text.isEmpty() ? QStringLiteral("no shortcut") : text);
    return passed;
}

QLineEdit *cursorInNameCheck(QWidget *window, const QString &name)
{
    QWidget *focus = QApplication::focusWidget();
    bool editable = false;
    if (focus && window && window->isAncestorOf(focus)) {
        // A spin box edits through an inner QLineEdit, which is ruled out here by its parent.
        if (const auto *line = qobject_cast<QLineEdit *>(focus))
            editable
                = !line->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(line->parentWidget());
        else if (const auto *text = qobject_cast<QTextEdit *>(focus))
            editable = !text->isReadOnly();
        else if (const auto *plain = qobject_cast<QPlainTextEdit *>(focus))
            editable = !plain->isReadOnly();
    }
    const QString detail = focus
        ? QStringLiteral("%1 \"%2\"")
              .arg(QString::fromLatin1(focus->metaObject()->className()), focus->accessibleName())
        : QStringLiteral("no focus");
    check(name, editable, detail);
    // Null doesn't mean the check failed: a QTextEdit or QPlainTextEdit can pass it and is still
    // no QLineEdit.
    return editable ? qobject_cast<QLineEdit *>(focus) : nullptr;
}

} // namespace SelfCheck
