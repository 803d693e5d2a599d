#pragma once

#include "core/assistant/DocumentReview.h"
#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

#include <QString>

#include <optional>

class AssistantActions;
class Document;

// How the tools name and show documents: one lookup and four renderings over the runner's
// context, business, clock and calendar. The renderings never fail and change nothing.
class DocumentDetails
{
public:
    explicit DocumentDetails(const AssistantActions &runner);

    // The document named by a tool's "document" argument: an identifier (recurring templates
    // too) or a number, compared ignoring case (templates never). Throws AssistantError when
    // the argument has no text, nothing matches or several documents share the number; a
    // failing store throws its own error.
    [[nodiscard]] Document *find(const std::optional<JSON> &argument) const;

    // "Invoice 2026-001 [ID], Client, 2026-03-01, €90.00, Sent", from the cached figures.
    [[nodiscard]] QString line(const Document &document) const;
    // Identity, status, client, days and the cached total and amount due.
    [[nodiscard]] JSON brief(const Document &document) const;
    // A paragraph with fresh totals, then the lines one per row.
    [[nodiscard]] QString describe(const Document &document) const;
    [[nodiscard]] QString describe(const Document &document, const DocumentLines &read) const;
    // brief() with the texts, lines, taxes, payments and fresh totals.
    [[nodiscard]] JSON full(const Document &document) const;
    [[nodiscard]] JSON full(const Document &document, const DocumentLines &read) const;

    // get_document: the description (the review too while a draft) and both as data.
    [[nodiscard]] ToolResult get(const JSON &arguments) const;

private:
    const AssistantActions &m_runner;
};
