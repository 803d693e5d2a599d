/*
 * Turns one entry of the tool table into the JSON object the protocol lists. The annotations are
 * built first and nested under their own key, so the title appears twice; the access level is left
 * out.
 */
#include "core/assistant/AssistantTool.h"

JSON AssistantTool::listing() const
{
    const JSON annotations = JSON::fromPairs({
        {QStringLiteral("title"), JSON(title)},
        {QStringLiteral("readOnlyHint"), JSON(readOnly)},
        {QStringLiteral("destructiveHint"), JSON(destructive)},
        // Looking twice changes nothing; every other tool may change something each time.
        {QStringLiteral("idempotentHint"), JSON(readOnly)},
        {QStringLiteral("openWorldHint"), JSON(false)},
    });
    return JSON::fromPairs({
        {QStringLiteral("name"), JSON(name)},
        {QStringLiteral("title"), JSON(title)},
        {QStringLiteral("description"), JSON(description)},
        {QStringLiteral("inputSchema"), input},
        {QStringLiteral("annotations"), annotations},
    });
}
