#pragma once

#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

class AssistantActions;

// The read-only lookups of catalog items, documents and unbilled time. Each fails only with
// the client lookup's refusal or the store's error, never by reading a failing store as
// "nothing found".
namespace SearchTools {

// find_catalog_items: named items whose folded "name details" holds the query as one phrase,
// by name in the user's locale's order.
[[nodiscard]] ToolResult findCatalogItems(const AssistantActions &runner, const JSON &arguments);

// find_documents: invoices, quotes and credit notes by kind, status on the runner's day,
// client and a phrase over "number title client", newest first; records are made only for
// the rows listed.
[[nodiscard]] ToolResult findDocuments(AssistantActions &runner, const JSON &arguments);

// get_unbilled_time: per client (or the one named), what the review would offer to bill.
[[nodiscard]] ToolResult unbilledTime(AssistantActions &runner, const JSON &arguments);

} // namespace SearchTools
