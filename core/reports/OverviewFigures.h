#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class Context;
class DayCalendar;

// The dashboard's figures in one currency: what was invoiced and paid in a period, what is
// open and overdue today, the quotes awaiting an answer, twelve months up to today's, the
// period's best clients and the most overdue invoices. Amounts are minor units of
// `currencyCode`; sums stop at the 64-bit limits.
struct OverviewFigures
{
    struct Month
    {
        // The first instant of the month.
        QDateTime start;
        int64_t invoiced = 0;
        int64_t paid = 0;

        bool operator==(const Month &) const = default;
    };

    struct TopClient
    {
        // None for documents without a client.
        std::optional<ObjectID> id;
        QString name;
        int64_t gross = 0;

        bool operator==(const TopClient &) const = default;
    };

    struct Late
    {
        ObjectID id;
        QString number;
        QString client;
        int64_t amountDue = 0;
        int64_t daysOverdue = 0;

        bool operator==(const Late &) const = default;
    };

    static constexpr qsizetype monthCount = 12;
    static constexpr qsizetype topClientLimit = 5;
    static constexpr qsizetype lateLimit = 6;

    QString currencyCode;
    int64_t invoicedGross = 0;
    int64_t invoicedNet = 0;
    int64_t invoiceCount = 0;
    int64_t paid = 0;
    int64_t open = 0;
    int64_t openCount = 0;
    int64_t overdue = 0;
    int64_t overdueCount = 0;
    int64_t openQuotes = 0;
    int64_t openQuoteCount = 0;
    QList<Month> months;
    QList<TopClient> topClients;
    QList<Late> late;

    bool operator==(const OverviewFigures &) const = default;

    // `range` (start included, end excluded) governs what was invoiced (by issue date, also
    // for the top clients) and paid (by payment date); the open, overdue and late invoices
    // and the open quotes are those of `today`; the months end with today's month. Days and
    // months are cut in `calendar`. Throws StoreError: empty figures would read as nothing
    // invoiced and nothing owed.
    [[nodiscard]] static OverviewFigures make(Context *context, const DocumentFilter::Range &range,
        const QString &currencyCode, const QDateTime &today, const DayCalendar &calendar);

    // The currencies of the stored invoices, quotes and credit notes (drafts too), most used
    // first, equal counts by code. Throws StoreError.
    [[nodiscard]] static QStringList currencies(Context *context);
};
