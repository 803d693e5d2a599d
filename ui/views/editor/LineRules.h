#pragma once

#include "core/values/UnitChoice.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

class DocumentSession;
class UnitLibrary;
class DocumentsModel;
class LineItem;

// The rules of the line rows that need no window: what a line's menu offers, what a dropped
// line does, and where additions go.
namespace LineRules {

enum class Action { addBelow, addSubItem, makeItem, makeSubItem, moveUp, moveDown, remove };

// One item of a line's menu; an entry without an action is a separator.
struct MenuEntry
{
    std::optional<Action> action;
    QString title;
    bool enabled = true;
    bool destructive = false;

    bool operator==(const MenuEntry &) const = default;
};

// The line's siblings in order: its parent's sub-lines, or the document's top-level lines.
[[nodiscard]] QList<LineItem *> siblings(const LineItem &line);
// The line's index among its siblings; 0 when it is not among them.
[[nodiscard]] int position(const LineItem &line);

// The items of the line's menu in order, only those shown.
[[nodiscard]] QList<MenuEntry> menu(const LineItem &line);
// Carries out a menu action through the session; additions ask the model to focus the new
// line, and a delete that takes the focused line with it clears the model's focused line.
// Returns the line added, if any.
LineItem *perform(Action action, LineItem &line, DocumentSession &session, DocumentsModel &model);

// The text a dragged line carries: its uuid without braces.
[[nodiscard]] QString dragText(const LineItem &line);
// Where the line that `text` names goes when dropped on `target`: its new index among its
// siblings, or none when the drop is refused (not a uuid, not a line of this document, the
// target itself, or another level or parent).
struct Drop
{
    LineItem *moved = nullptr;
    int position = 0;
};
[[nodiscard]] std::optional<Drop> drop(const LineItem &target, QStringView text);

// The unit picker's choices for the line: "–" for no unit, the library's choices, and the
// line's own unit when the library has no such choice (a deleted custom unit), labelled with the
// line's stored word for its quantity in the document's language.
[[nodiscard]] QList<UnitChoice> unitChoices(const LineItem &line, const UnitLibrary &units);

// The top-level line after which additions go: the focused line, or its parent for a
// sub-line; null without one.
[[nodiscard]] LineItem *referenceLine(LineItem *focused);
// Whether deleting `line` takes `focused` with it.
[[nodiscard]] bool deletes(const LineItem &line, const LineItem *focused);

} // namespace LineRules
