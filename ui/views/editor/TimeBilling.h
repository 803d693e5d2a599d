#pragma once

#include "ui/views/editor/TimeSheet.h"

#include <QList>
#include <QUuid>

class Document;
class DocumentSession;
class DocumentsModel;
class LineItem;
class TimeEntry;

// Adding the document client's tracked time as lines, without a window: which entries are
// offered, what the sheet starts from, and what a confirmation adds.
namespace TimeBilling {

// "Add Time for " and the document client's name, or "No Client".
[[nodiscard]] QString sheetTitle(const Document &document);
// The request for the open document: its client looked up again in the model's main context
// and that client's candidates, earliest start first (none without a client).
[[nodiscard]] TimeSheetRequest request(const DocumentSession &session, const DocumentsModel &model);
// Adds the lines of the chosen candidates after the reference line; a blank first line goes.
QList<LineItem *> confirm(DocumentSession &session, const DocumentsModel &model,
    const TimeSheetRequest &request, const TimeSheetAnswer &answer);

} // namespace TimeBilling
