#pragma once

#include "core/values/DocumentLanguage.h"
#include "core/values/SystemZone.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>

class Client;
class TimeEntry;

// Turns finished time entries into invoice lines priced by the hour. Every entry
// is rounded up to the step on its own before anything is summed, so a line's
// hours are the sum of the rounded durations its details show.
namespace TimeInvoicing {

enum class Grouping : uint8_t { eachEntry, byProject, oneLine };

inline constexpr std::array<Grouping, 3> allGroupings
    = {Grouping::eachEntry, Grouping::byProject, Grouping::oneLine};

// The stored text ("eachEntry"); also the grouping's id.
[[nodiscard]] QString rawValue(Grouping grouping);
[[nodiscard]] std::optional<Grouping> groupingFromRawValue(QStringView rawValue);
// What a picker shows ("A line for each entry").
[[nodiscard]] QString title(Grouping grouping);

struct Line
{
    QString title;
    // One or more lines separated by a line feed.
    QString details;
    int64_t quantityThousandths = 0;
    int64_t unitPriceMinorUnits = 0;
    // The ids of the entries the line bills, in line order.
    QList<QUuid> entryIDs;

    // Quantity times unit price, as every document line is priced.
    [[nodiscard]] int64_t amount() const;

    bool operator==(const Line &) const = default;
};

// The title of a line that has no better one ("Work", "Leistungen" …).
[[nodiscard]] QString workTitle(DocumentLanguage language);

// The lines for the entries, ordered by start (entries without a start first,
// ties in the given order). Only entries that are billable now become lines:
// running, non-billable, already billed and deleted entries are left out, so
// that no time is billed twice. Dates print abbreviated in `locale`, cut into
// days in `timeZone`. Changes no record.
[[nodiscard]] QList<Line> lines(const QList<TimeEntry *> &entries, Grouping grouping,
    int64_t hourlyRate, int64_t roundingMinutes, DocumentLanguage language, const QLocale &locale,
    const QTimeZone &timeZone = SystemZone::current());

// The entries by start, earliest first; entries without a start come first and equal
// starts keep the given order.
[[nodiscard]] QList<TimeEntry *> inStartOrder(QList<TimeEntry *> entries);

// The client's entries that may be offered as new lines: billable now and not
// already added in the open editing session (`pending`), whose lines are not
// billed until it saves. No client offers nothing. In no particular order.
[[nodiscard]] QList<TimeEntry *> candidates(const Client *client, const QList<QUuid> &pending);

} // namespace TimeInvoicing
