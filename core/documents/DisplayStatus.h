#pragma once

#include "core/documents/DayCalendar.h"
#include "core/model/DocumentKind.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

class Document;
struct DocumentRow;

// The status lists show: the stored status refined by today's date and the
// payments received.
enum class DisplayStatus : uint8_t {
    draft,
    sent,
    partlyPaid,
    overdue,
    paid,
    accepted,
    declined,
    expired
};

inline constexpr std::array<DisplayStatus, 8> allDisplayStatuses {DisplayStatus::draft,
    DisplayStatus::sent, DisplayStatus::partlyPaid, DisplayStatus::overdue, DisplayStatus::paid,
    DisplayStatus::accepted, DisplayStatus::declined, DisplayStatus::expired};

[[nodiscard]] QString rawValue(DisplayStatus status);
[[nodiscard]] std::optional<DisplayStatus> displayStatusFromRawValue(QStringView rawValue);
// A paid credit note is "Refunded".
[[nodiscard]] QString title(DisplayStatus status, DocumentKind kind);

// Reads the stored status and the cached figures; `today` is cut into days in
// `calendar`.
[[nodiscard]] DisplayStatus displayStatus(
    const Document &document, const QDateTime &today, const DayCalendar &calendar);
// The same for a list's snapshot of a document.
[[nodiscard]] DisplayStatus displayStatus(
    const DocumentRow &row, const QDateTime &today, const DayCalendar &calendar);
// The same for many rows on one day: `startOfToday` is calendar.startOfDay(today), worked
// out once by the caller.
[[nodiscard]] DisplayStatus displayStatusFromStartOfDay(
    const DocumentRow &row, const QDateTime &startOfToday, const DayCalendar &calendar);

[[nodiscard]] inline size_t qHash(DisplayStatus status, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(status), seed);
}
