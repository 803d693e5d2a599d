#pragma once

#include "core/model/DocumentKind.h"
#include "core/reports/ReportBasis.h"
#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The tax figures of a period in one currency: one row per rate and the documents behind
// them. Amounts are minor units of `currencyCode`.
struct TaxReport
{
    struct Row
    {
        // None for amounts without a rate.
        std::optional<int32_t> basisPoints;
        int64_t net = 0;
        int64_t tax = 0;

        bool operator==(const Row &) const = default;
    };

    // One document counted in the report; `date` is its issue or payment date by the basis.
    struct Entry
    {
        ObjectID id;
        QString number;
        DocumentKind kind = DocumentKind::invoice;
        std::optional<QDateTime> date;
        QString client;
        int64_t net = 0;
        int64_t tax = 0;

        bool operator==(const Entry &) const = default;
    };

    QString currencyCode;
    ReportBasis basis = ReportBasis::invoiced;
    QList<Row> rows;
    QList<Entry> entries;

    bool operator==(const TaxReport &) const = default;
};
