/*
 * Shows a ToolResult in test failures as text, marking errors.
 */
#pragma once

#include "core/assistant/ToolResult.h"

#include <ostream>

inline void PrintTo(const ToolResult &result, std::ostream *out)
{
    *out << (result.isError ? "error: " : "") << result.text.toStdString();
}
