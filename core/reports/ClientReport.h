#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/store/ObjectID.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Context;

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

    // Per client, over the invoices and credit notes in `currencyCode` that count as
    // revenue: those issued in `range` (documents, net, gross), what was paid on the
    // client's invoices in `range` whenever they were issued, and what its sent invoices
    // owe now. A client without any of these has no row; documents without a client share
    // one "No client" row. Rows by gross descending, then by client in plain text order.
    // Throws StoreError.
    [[nodiscard]] static ClientReport make(
        Context *context, const DocumentFilter::Range &range, const QString &currencyCode);

    bool operator==(const ClientReport &) const = default;
};
