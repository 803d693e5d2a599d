#pragma once

#include "core/assistant/AssistantTool.h"

#include <QList>

// The assistant's whole vocabulary: the eighteen tools in the order the protocol lists them,
// with their texts and input schemas. Assistants choose tools and fill in arguments from these
// texts alone. The schemas are advertised, not enforced: each tool reads what it knows.
namespace AssistantToolTable {

// Built on first use, once, safely from any thread; never changed afterwards.
[[nodiscard]] const QList<AssistantTool> &tools();

} // namespace AssistantToolTable
