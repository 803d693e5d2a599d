#pragma once

#include "core/store/ObjectID.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What each client was billed and paid in one currency. Amounts are minor units of
// `currencyCode`.
struct ClientReport
{
    struct Row
    {
        std::optional<ObjectID> id;
        QString client;
        int64_t documents = 0;
        int64_t net = 0;
        int64_t gross = 0;
        int64_t paid = 0;
        int64_t open = 0;

        bool operator==(const Row &) const = default;
    };

    QString currencyCode;
    QList<Row> rows;

    // "Total" without id, every figure summed over the rows (stopping at the 64-bit limits).
    [[nodiscard]] Row total() const;

    bool operator==(const ClientReport &) const = default;
};
