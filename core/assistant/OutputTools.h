#pragma once

#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AssistantActions;

// The tools that turn a document into something the user sees: preview_document,
// export_document_pdf and email_document. The window renders, writes and composes; these only
// ask it, and without a window each answers its own sentence. Nothing changes the store.
namespace OutputTools {

// preview_document: the first page as a PNG with the description, and the review.
[[nodiscard]] QCoro::Task<ToolResult> preview(AssistantActions &runner, JSON arguments);
// export_document_pdf: the PDF saved into a folder, never over an existing file.
[[nodiscard]] QCoro::Task<ToolResult> exportPDF(AssistantActions &runner, JSON arguments);
// email_document: the window's e-mail composition opened for a ready document; sends nothing.
[[nodiscard]] ToolResult email(AssistantActions &runner, const JSON &arguments);

struct ExportFolder
{
    // Resolved through its links.
    QString path;
    // Outside the user's home folder, or under a hidden folder: the user must allow it.
    bool needsConsent = false;
};

// The folder `value` names ("~" and "~/" at the start mean the home folder), the download
// folder when it names none. Throws AssistantError "There's no folder at <text as given>."
// unless it is an existing folder.
[[nodiscard]] ExportFolder exportFolder(const std::optional<JSON> &value);

} // namespace OutputTools
