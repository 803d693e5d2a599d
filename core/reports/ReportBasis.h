#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Whether the tax report counts documents by invoice date or by payment date.
enum class ReportBasis : uint8_t { invoiced, paid };

// "invoiced" or "paid".
[[nodiscard]] QString rawValue(ReportBasis basis);
[[nodiscard]] std::optional<ReportBasis> reportBasisFromRawValue(QStringView rawValue);

[[nodiscard]] inline size_t qHash(ReportBasis basis, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(basis), seed);
}
