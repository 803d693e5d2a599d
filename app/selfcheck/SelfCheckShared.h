#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

// Checks and texts that several check families share.
namespace SelfCheck {

// Records `name`, passing when the action's shortcut is exactly `expected`, modifiers included;
// the detail is the shortcut the action has, in portable text ("Ctrl+Shift+N"), or "none".
// Answers whether it passed.
bool shortcutCheck(const QString &name, const QAction *action, const QKeySequence &expected);

// Records "the cursor is in its name": the application's focus widget is an editable text
// input inside `window`. The detail names its class and accessible name. Answers that input, or
// null.
QWidget *cursorInNameCheck(QWidget *window);

// `["a", "b"]`: each text quoted, with `"` and `\` escaped, separated by ", ".
[[nodiscard]] QString listText(const QStringList &texts);

} // namespace SelfCheck
