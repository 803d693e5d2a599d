#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

class Client;
class ClientsModel;
class QAction;
class QMainWindow;
class QWidget;

// Checks and texts that several check families share.
namespace SelfCheck {

// Records `name`, passing when the action's shortcut is exactly `expected`, modifiers included;
// the detail is the shortcut the action has, in portable text ("Ctrl+Shift+N"), or "none".
// Answers whether it passed.
bool shortcutCheck(const QString &name, const QAction *action, const QKeySequence &expected);

// The application's focus widget as the checks' details show it: its class and accessible
// name ("QLineEdit \"Item\""), or "no focus".
[[nodiscard]] QString focusDescription();

// Records `name`: the application's focus widget is an editable text input inside `window` (a
// spin box's own field doesn't count). The detail names its class and accessible name. Answers
// that input, or null.
QWidget *cursorInNameCheck(
    QWidget *window, const QString &name = QStringLiteral("the cursor is in its name"));

// The item of the window's menu bar; records one failed "File › New Catalog Item exists" with
// an empty detail when the menu or the item is missing, nothing otherwise.
[[nodiscard]] std::optional<MenuItem> lookUpMenuItem(
    QMainWindow *window, const QString &item, const QString &menu);

// The first client of the model named exactly `name`; null without one or without a model.
[[nodiscard]] Client *firstNamed(const ClientsModel *clients, const QString &name);

// `["a", "b"]`: each text quoted, with `"` and `\` escaped, separated by ", ".
[[nodiscard]] QString listText(const QStringList &texts);

} // namespace SelfCheck
