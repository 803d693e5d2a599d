#pragma once

#include "core/assistant/AssistantAccess.h"
#include "core/values/JSON.h"

#include <QString>

// One tool of the assistant's table: what it is called, what it says about itself, the least
// access it needs and the JSON Schema of its arguments.
struct AssistantTool
{
    // Lower snake case, unique in the table; what the assistant calls.
    QString name;
    QString title;
    // What the assistant reads to decide when to use the tool.
    QString description;
    AssistantAccess access = AssistantAccess::readOnly;
    // Changes nothing.
    bool readOnly = false;
    // Deletes something.
    bool destructive = false;
    // The input schema: an object schema.
    JSON input;

    // The tool as the protocol lists it: "name", "title", "description", "inputSchema" and
    // "annotations" ("title", "readOnlyHint", "destructiveHint", "idempotentHint" as read-only,
    // "openWorldHint" always false).
    [[nodiscard]] JSON listing() const;

    bool operator==(const AssistantTool &) const = default;
};
