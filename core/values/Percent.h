#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Percentages are whole basis points in a signed 32-bit integer: 19 % is 1900,
// 7.5 % is 750, 100 % is 10000. Their text is the same in every locale.
namespace Percent {

// "19%", "7.5%", "12.34%", "0.05%"; a point and no space.
[[nodiscard]] QString format(int32_t basisPoints);

// "19", "19 %", "7,5", "12.34%": 0 to 100 with at most two decimals, no sign, no
// grouping; absent for anything else.
[[nodiscard]] std::optional<int32_t> basisPoints(QStringView text);

} // namespace Percent
