#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// Whether the tax report counts documents by invoice date or by payment date.
enum class ReportBasis : uint8_t { invoiced, paid };

inline constexpr std::array<ReportBasis, 2> allReportBases {
    ReportBasis::invoiced, ReportBasis::paid};

// "invoiced" or "paid".
[[nodiscard]] QString rawValue(ReportBasis basis);
[[nodiscard]] std::optional<ReportBasis> reportBasisFromRawValue(QStringView rawValue);
// "By invoice date" or "By payment date".
[[nodiscard]] QString title(ReportBasis basis);

[[nodiscard]] inline size_t qHash(ReportBasis basis, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(basis), seed);
}
