#pragma once

#include "core/store/ObjectID.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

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

        bool operator==(const Row &) const = default;
    };

    QString currencyCode;
    QList<Row> rows;

    // The per-bucket sums over all rows; they stop at the 64-bit limits.
    [[nodiscard]] Amounts totals() const;

    bool operator==(const AgingReport &) const = default;
};

// "Not due yet", "1–30 days", "31–60 days", "61–90 days", "Over 90 days".
[[nodiscard]] QString title(AgingReport::Bucket bucket);
