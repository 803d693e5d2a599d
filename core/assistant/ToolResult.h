#pragma once

#include "core/values/JSON.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// What a tool answers: text for the assistant and what goes with it.
struct ToolResult
{
    // The answer for the assistant, in English; the reason when isError.
    QString text;
    // Structured data beside the text.
    std::optional<JSON> data;
    // A PNG image (the first page of a document).
    std::optional<QByteArray> image;
    // The tool did not do its work.
    bool isError = false;
    // The uuid of the document the tool made or changed, for the activity log's undo.
    std::optional<QUuid> documentID;
    // A line for the activity log: a verb first, no full stop.
    std::optional<QString> summary;

    // A failure: `message` as the text, nothing else.
    [[nodiscard]] static ToolResult error(const QString &message);

    bool operator==(const ToolResult &) const = default;
};
