/*
 * Fills a default result, so a failure carries only its message.
 */
#include "core/assistant/ToolResult.h"

ToolResult ToolResult::error(const QString &message)
{
    ToolResult result;
    result.text = message;
    result.isError = true;
    return result;
}
