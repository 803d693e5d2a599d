#pragma once

#include "core/assistant/DocumentReview.h"
#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

#include <QList>
#include <QString>

#include <cstdint>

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

    // A line as the renderings show it, read from the store on the window's thread; what the
    // renderings make of it needs nothing else, on any thread.
    struct Line
    {
        QString title;
        QString details;
        QString unit;
        int64_t quantityThousandths = 0;
        int64_t unitPriceMinorUnits = 0;
        int64_t amount = 0;
        int32_t vatBasisPoints = 0;
        bool subItem = false;
    };
    // The lines in print order with their amounts; none without the business, whose units
    // they are named with.
    [[nodiscard]] QList<Line> lines(const Document &document, const DocumentLines &read) const;
    // describe() up to its lines.
    [[nodiscard]] QString opening(const Document &document, const DocumentLines &read) const;
    // describe()'s lines after the opening: "\nLines:" and one row each; nothing for none.
    // `currency` is the document's code in upper case.
    [[nodiscard]] static QString rows(const QList<Line> &lines, const QString &currency);
    // full() but its "lines".
    [[nodiscard]] JSON::Object fields(const Document &document, const DocumentLines &read) const;
    // full()'s "lines"; `currency` as the money values name it (the business's when the
    // document has none).
    [[nodiscard]] static JSON listed(const QList<Line> &lines, const QString &currency);

    // get_document: the description (the review too while a draft) and both as data.
    [[nodiscard]] ToolResult get(const JSON &arguments) const;

private:
    const AssistantActions &m_runner;
};
