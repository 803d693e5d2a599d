/*
 * Works out what a line's menu offers, carries out the chosen entry, resolves drops and lists unit
 * choices. Nothing is kept between calls: places are read from the line's parent or document each
 * time. Only perform changes anything, through the session and the model's focus; the other
 * functions just read. Indexes for moves and drops come from position, so they count within one
 * level, not over the whole document.
 */
#include "ui/views/editor/LineRules.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/values/UnitLibrary.h"

#include <QCoreApplication>

namespace LineRules {

namespace {

// Looked up in the "LineRow" translation context, so a translation filed under another context is
// not found and the English source shows.
QString text(const char *source)
{
    return QCoreApplication::translate("LineRow", source);
}

MenuEntry separator()
{
    return {};
}

} // namespace

QList<LineItem *> siblings(const LineItem &line)
{
    if (const LineItem *parent = line.parent())
        return parent->sortedChildren();
    if (const Document *document = line.document())
        return document->sortedItems();
    return {};
}

int position(const LineItem &line)
{
    const qsizetype index = siblings(line).indexOf(&line);
    return index < 0 ? 0 : int(index);
}

QList<MenuEntry> menu(const LineItem &line)
{
    const QList<LineItem *> level = siblings(line);
    const int index = position(line);
    const bool isSubLine = line.parent() != nullptr;
    const bool hasSubLines = !line.children().isEmpty();

    QList<MenuEntry> entries;
    entries.append({Action::addBelow, text("Add Item Below")});
    if (!isSubLine)
        entries.append({Action::addSubItem, text("Add Sub-item")});
    // Making a sub-item needs a sibling above to go under, and a line with sub-lines is not
    // offered it, as they would end up a level deeper.
    if (isSubLine)
        entries.append({Action::makeItem, text("Make Item")});
    else if (index >= 1 && !hasSubLines)
        entries.append({Action::makeSubItem, text("Make Sub-item of Item Above")});
    entries.append(separator());
    // Of three siblings, index 0 can't move up and index 2 (3 - 1) can't move down; an only line
    // can do neither.
    entries.append({Action::moveUp, text("Move Up"), index != 0});
    entries.append({Action::moveDown, text("Move Down"), index != level.size() - 1});
    entries.append(separator());
    entries.append({Action::remove,
        hasSubLines ? text("Delete Item and Sub-items") : text("Delete"), true, true});
    return entries;
}

LineItem *perform(Action action, LineItem &line, DocumentSession &session, DocumentsModel &model)
{
    LineItem *added = nullptr;
    switch (action) {
    case Action::addBelow:
        // From a sub-line this adds a top-level line after its parent, not another sub-line.
        added = session.addLine(line.parent() ? line.parent() : &line, nullptr);
        break;
    case Action::addSubItem: {
        const QList<LineItem *> children = line.sortedChildren();
        added = session.addLine(children.isEmpty() ? nullptr : children.last(), &line);
        break;
    }
    case Action::makeItem:
    // One toggle serves both, as the menu offers just one of them, by the line's present level.
    case Action::makeSubItem:
        session.toggleIndent(&line);
        break;
    case Action::moveUp:
        session.move(&line, position(line) - 1);
        break;
    case Action::moveDown:
        session.move(&line, position(line) + 1);
        break;
    case Action::remove:
        // Asked before the delete, while both lines and the parent link between them can still be
        // read.
        if (deletes(line, model.focusedLine()))
            model.setFocusedLine(nullptr);
        session.deleteLine(&line);
        break;
    }
    if (added)
        model.focus(added);
    return added;
}

QString dragText(const LineItem &line)
{
    return line.uuid().toString(QUuid::WithoutBraces);
}

std::optional<Drop> drop(const LineItem &target, QStringView text)
{
    // Either case, as any uuid text.
    const QUuid id = QUuid::fromString(text);
    const Document *document = target.document();
    if (id.isNull() || !document)
        return std::nullopt;
    LineItem *found = nullptr;
    for (LineItem *line : document->linesInOrder()) {
        if (line->uuid() == id) {
            found = line;
            break;
        }
    }
    // Two top-level lines both have a null parent, so they count as the same level.
    if (!found || found == &target || found->parent() != target.parent())
        return std::nullopt;
    // With siblings A, B and C, dropping A on C gives 2, and C on A gives 0.
    return Drop {found, position(target)};
}

QList<UnitChoice> unitChoices(const LineItem &line, const UnitLibrary &units)
{
    QList<UnitChoice> choices {{QString(), QStringLiteral("\u2013")}};
    const QString own = line.unit();
    // A line without a unit is covered by the dash entry, so it starts as known and gets no extra
    // choice.
    bool known = own.isEmpty();
    for (const UnitChoice &choice : units.choices(own)) {
        known = known || choice.id == own;
        choices.append(choice);
    }
    if (!known) {
        const DocumentLanguage language
            = line.document() ? line.document()->language() : DocumentLanguage::english;
        choices.append({own, line.unitLabel(language, units)});
    }
    return choices;
}

LineItem *referenceLine(LineItem *focused)
{
    if (focused && focused->parent())
        return focused->parent();
    return focused;
}

bool deletes(const LineItem &line, const LineItem *focused)
{
    return focused && (focused == &line || focused->parent() == &line);
}

} // namespace LineRules
