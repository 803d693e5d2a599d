#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/model/DocumentKind.h"
#include "core/reports/ReportBasis.h"
#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Context;
struct ReportRow;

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

        // net + tax, saturating.
        [[nodiscard]] int64_t gross() const;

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

        [[nodiscard]] int64_t gross() const;

        bool operator==(const Entry &) const = default;
    };

    QString currencyCode;
    ReportBasis basis = ReportBasis::invoiced;
    QList<Row> rows;
    QList<Entry> entries;

    // A row without rate summing every row's net and tax (saturating).
    [[nodiscard]] Row total() const;

    bool operator==(const TaxReport &) const = default;

    // The invoices and credit notes in `currencyCode` that count as revenue, by issue date
    // and then number in plain text order. By invoice date a document counts in full when
    // issued in `range`; by payment date an invoice counts with the part paid in `range`
    // (each amount prorated by paid / cached total, rounded half away from zero) dated on
    // its last payment there, and a credit note in full when marked paid in `range`. Rows
    // per rate, highest first, then the row of untaxed amounts. Throws StoreError: an empty
    // report would read as no tax owed.
    [[nodiscard]] static TaxReport make(Context *context, const DocumentFilter::Range &range,
        ReportBasis basis, const QString &currencyCode);
    // The documents make() reads before it decides which count: those issued in `range`
    // by invoice date; by payment date those with a payment dated in `range` or marked paid
    // in it.
    [[nodiscard]] static QList<ReportRow> candidates(Context *context,
        const DocumentFilter::Range &range, ReportBasis basis, const QString &currencyCode);
};
