#pragma once

#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class Context;
class DayCalendar;

// The open invoices of one currency per client, by how long they are overdue. Amounts are
// minor units of `currencyCode`.
struct AgingReport
{
    enum class Bucket : uint8_t { current, days30, days60, days90, older };
    static constexpr std::array<Bucket, 5> buckets {
        Bucket::current, Bucket::days30, Bucket::days60, Bucket::days90, Bucket::older};
    using Amounts = std::array<int64_t, buckets.size()>;

    struct Row
    {
        std::optional<ObjectID> id;
        QString client;
        // In bucket order.
        Amounts amounts {};
        int invoices = 0;

        // The sum of the amounts, stopping at the 64-bit limits.
        [[nodiscard]] int64_t total() const;

        bool operator==(const Row &) const = default;
    };

    QString currencyCode;
    QList<Row> rows;

    // The per-bucket sums over all rows; they stop at the 64-bit limits.
    [[nodiscard]] Amounts totals() const;

    // 0 days or fewer: current; up to 30, 60 and 90 days the next buckets; then older.
    [[nodiscard]] static Bucket bucket(int64_t daysOverdue);

    // What the sent invoices in `currencyCode` still owe (total + late fees - paid, when at
    // least 1 minor unit) on `today`, per client, days overdue cut in `calendar`. Invoices
    // without a client share one "No client" row. Rows by total descending, then by client
    // in plain text order. Throws StoreError: an empty report would say nothing is owed.
    [[nodiscard]] static AgingReport make(Context *context, const QDateTime &today,
        const QString &currencyCode, const DayCalendar &calendar);

    bool operator==(const AgingReport &) const = default;
};

// "Not due yet", "1–30 days", "31–60 days", "61–90 days", "Over 90 days".
[[nodiscard]] QString title(AgingReport::Bucket bucket);
