#pragma once

#include "app/selfcheck/SelfCheck.h"
#include "core/model/DocumentStatus.h"
#include "core/store/Context.h"
#include "core/store/Record.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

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

// Editing ends as when the user clicks away: no widget of the window keeps the focus.
void endEditing(QWidget *window);

// The item of the window's menu bar; records one failed "File › New Catalog Item exists" with
// an empty detail when the menu or the item is missing, nothing otherwise.
[[nodiscard]] std::optional<MenuItem> lookUpMenuItem(
    QMainWindow *window, const QString &item, const QString &menu);

// The user's private temporary folder (the per-user runtime folder's), else the system's; the
// families' throw-away files and folders go there.
[[nodiscard]] QString userTemporaryFolder();

// "<prefix><UUID><suffix>" in the user's private temporary folder (the system's temporary
// folder when there is none), where a check's scratch files go; nothing is made.
[[nodiscard]] QString privateScratchPath(const QString &prefix, const QString &suffix = {});

// The first client of the model named exactly `name`; null without one or without a model.
[[nodiscard]] Client *firstNamed(const ClientsModel *clients, const QString &name);

// Whether some text starts with `prefix` / ends with `suffix` / holds `part`.
[[nodiscard]] bool anyStartsWith(const QStringList &texts, const QString &prefix);
[[nodiscard]] bool anyEndsWith(const QStringList &texts, const QString &suffix);
[[nodiscard]] bool anyContains(const QStringList &texts, const QString &part);

// The status's case name ("draft", "sent", "paid", "accepted", "declined"), for details.
[[nodiscard]] QString statusName(DocumentStatus status);

// `["a", "b"]`: each text quoted, with `"` and `\` escaped, separated by ", ".
[[nodiscard]] QString listText(const QStringList &texts);

// The record of `id` as it is now, or null when it is gone or of another type. Families hold
// records by id across their pauses: a deletion the autosaver saved meanwhile must not leave a
// pointer to follow.
template<class T>
[[nodiscard]] T *liveRecord(Context *context, const ObjectID &id)
{
    if (!context || id.isNull())
        return nullptr;
    Record *record = context->existingObject(id);
    return record && !record->isDeleted() ? dynamic_cast<T *>(record) : nullptr;
}

// Runs `undo` when it goes: a family's change to the app is put back on every way out, an early
// end or an exception included, so that one failure doesn't become the next family's.
class PutBack
{
public:
    explicit PutBack(std::function<void()> undo)
        : m_undo(std::move(undo))
    { }
    ~PutBack()
    {
        if (m_undo)
            m_undo();
    }
    PutBack(const PutBack &) = delete;
    PutBack &operator=(const PutBack &) = delete;

private:
    std::function<void()> m_undo;
};

// A business without a name has the business family's name, "Northwind Studio", for as long
// as this lives, and none again afterwards, saved both times (a failed save is left to the
// autosaver): checks that need the user's details pass in runs without that family.
class BusinessNamedForRun
{
public:
    explicit BusinessNamedForRun(Business *business);
    ~BusinessNamedForRun();
    BusinessNamedForRun(const BusinessNamedForRun &) = delete;
    BusinessNamedForRun &operator=(const BusinessNamedForRun &) = delete;

private:
    Business *m_named = nullptr;
};

// The first client of the context named exactly `name`; null when there is none or the fetch
// fails.
[[nodiscard]] Client *clientNamed(Context *context, const QString &name);

} // namespace SelfCheck
