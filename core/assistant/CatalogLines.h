#pragma once

#include "core/values/JSON.h"

#include <QStringList>

class CatalogItem;
class Context;
class DocumentSession;
class LineItem;

// The lines of a draft as an assistant describes them: catalog items named by id or name, line
// objects written into lines, lines copied, empty lines dropped. Nothing here saves.
namespace CatalogLines {

// The named catalog item of `context`, among those with a name, by name and then uuid: the
// item with that uuid, else the one whose folded name equals the folded text, else the only
// one whose folded name contains it. Throws AssistantError when the value has no text, when
// no item fits and when several do (the first six, each with its id); a failing fetch throws
// the store's error rather than claiming there is no such item.
[[nodiscard]] CatalogItem *catalogItem(const JSON &value, Context *context);

// Writes a line object's keys into `line` of the session's document, in this order: title,
// details, quantity, unit_price, tax_rate (0 on a tax-exempt document), unit. The first bad
// value throws AssistantError, the keys before it keeping their new values. An unknown unit
// leaves the line's unit and gives the one note returned. With `checkTotal` false the
// document's total is left to the caller to check (see totalTooLargeWith).
[[nodiscard]] QStringList fill(
    LineItem &line, const JSON &object, DocumentSession &session, bool checkTotal = true);
// Whether the object gives a quantity or unit_price: then fill checks the document's total.
[[nodiscard]] bool givesFigures(const JSON &object);
// The refusal of a line whose figures take the document's total past what can be added up.
[[nodiscard]] QString totalTooLargeWith(const LineItem &line);

// Title, details, quantity, price, tax rate, unit with its words and catalog link; not the
// target's identity, position or sub-lines.
void copy(const LineItem &source, LineItem &target);

// Deletes the document's empty top-level lines (no title, details, price or sub-lines) when
// it has more than one; a single empty line stays.
void removeEmptyLines(DocumentSession &session);

} // namespace CatalogLines
