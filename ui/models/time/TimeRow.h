#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

class Business;
class Context;
class TimeEntry;

// What the time table shows of one entry, read without making records: lists only display,
// so they work on these snapshots; actions look the record up by `uuid`. The client's and
// project's texts and the price of the time (the client's rules over the business's) are
// worked out once per client, not per row.
struct TimeRow
{
    QUuid uuid;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QString note;
    bool isBillable = false;
    QUuid invoiceID;
    bool hasClient = false;
    QUuid clientID;
    // The client's display name, empty without one.
    QString clientName;
    // The project's display name, empty without one.
    QString projectName;
    // What the time is priced in and at: the client's own currency and rate, else the
    // business's.
    QString currencyCode;
    int64_t hourlyRate = 0;

    [[nodiscard]] bool isRunning() const { return !end.has_value(); }
    [[nodiscard]] bool isBilled() const { return !invoiceID.isNull(); }
    // Finished, marked billable and not billed yet, as TimeEntry::isBillableNow().
    [[nodiscard]] bool isBillableNow() const { return end && isBillable && invoiceID.isNull(); }
    // As TimeEntry::duration().
    [[nodiscard]] int64_t duration(const QDateTime &now) const;

    bool operator==(const TimeRow &) const = default;

    // The row of one record. Throws StoreError.
    [[nodiscard]] static TimeRow of(const TimeEntry &entry, const Business &business);
    // Every entry of the context (its pending changes and those of its clients and projects
    // included), newest start first, those without a start last, ties in store order: the
    // order of a fetch sorted by start, descending. Throws StoreError.
    [[nodiscard]] static QList<TimeRow> fetch(Context *context, const Business &business);
};

// Every member moves by its bytes, so lists of rows grow and shift without touching each row.
Q_DECLARE_TYPEINFO(TimeRow, Q_RELOCATABLE_TYPE);
