#pragma once

#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

class AssistantActions;

// The tools over the user's own business record: what it holds, what new documents get,
// the next numbers and what invoices still lack; and filling in its details.
namespace BusinessProfileTools {

// get_business_profile. A store that can't be read (tax rates, numbering) fails with its
// error rather than answer "none set" or no number; a pattern that can't make a number
// without a client gives an empty one.
[[nodiscard]] ToolResult profile(const AssistantActions &runner);

// update_business_profile: the given texts (blank ones ignored), the country and the tax
// exemption, then saved. Throws AssistantError for an unknown country, an invalid IBAN or
// BIC and an empty change; nothing of the call stays then.
[[nodiscard]] ToolResult update(AssistantActions &runner, const JSON &arguments);

} // namespace BusinessProfileTools
