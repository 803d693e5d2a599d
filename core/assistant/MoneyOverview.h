#pragma once

#include "core/assistant/ToolResult.h"

class AssistantActions;

// get_money_overview: what invoices still owe, how much of it is overdue and by whom, and how
// many invoices are drafts, per currency and never converted. Reads the lists' snapshots of
// the documents (cached figures), so it makes records only for the overdue invoices it lists.
// A store that can't be read fails with its error rather than report nothing owed; sums
// saturate at the 64-bit limits.
namespace MoneyOverview {

[[nodiscard]] ToolResult overview(const AssistantActions &runner);

} // namespace MoneyOverview
