#pragma once

#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

class AssistantActions;

// The tools that act on a finished or unwanted document: discard_document,
// mark_document_sent and record_payment. Every check runs before anything changes; the
// window's unsaved edits of the same document refuse the call.
namespace StatusTools {

// Deletes a draft an assistant made, gives its number back when it is still the newest and
// releases the time billed on it.
[[nodiscard]] ToolResult discard(AssistantActions &runner, const JSON &arguments);
// Marks a ready draft sent.
[[nodiscard]] ToolResult markSent(AssistantActions &runner, const JSON &arguments);
// Records money received for a sent invoice: by default what is still due.
[[nodiscard]] ToolResult recordPayment(AssistantActions &runner, const JSON &arguments);

} // namespace StatusTools
