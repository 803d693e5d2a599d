#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

class Business;
class Context;
class TimeEntry;

// What the time table shows of one entry, read without making records: lists only display,
// so they work on these snapshots; actions look the record up by `uuid`. What the entries of
// one client and project have in common (the names and the price of the time: the client's
// currency and rate, else the business's) is worked out once and shared by their rows.
struct TimeRow
{
    struct Work
    {
        bool hasClient = false;
        QUuid clientID;
        // Display names; empty without a client or project.
        QString clientName;
        QString projectName;
        QString currencyCode;
        int64_t hourlyRate = 0;

        bool operator==(const Work &) const = default;
    };

    QUuid uuid;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QString note;
    QUuid invoiceID;
    bool isBillable = false;
    // Shared by the rows of one client and project; none is no client, no project and no price.
    std::shared_ptr<const Work> work;

    [[nodiscard]] bool hasClient() const { return work && work->hasClient; }
    [[nodiscard]] QUuid clientID() const { return work ? work->clientID : QUuid(); }
    [[nodiscard]] QString clientName() const { return work ? work->clientName : QString(); }
    [[nodiscard]] QString projectName() const { return work ? work->projectName : QString(); }
    [[nodiscard]] QString currencyCode() const { return work ? work->currencyCode : QString(); }
    [[nodiscard]] int64_t hourlyRate() const { return work ? work->hourlyRate : 0; }

    [[nodiscard]] bool isRunning() const { return !end.has_value(); }
    [[nodiscard]] bool isBilled() const { return !invoiceID.isNull(); }
    // Finished, marked billable and not billed yet, as TimeEntry::isBillableNow().
    [[nodiscard]] bool isBillableNow() const { return end && isBillable && invoiceID.isNull(); }
    // As TimeEntry::duration().
    [[nodiscard]] int64_t duration(const QDateTime &now) const;

    // Equal values, the shared ones compared by value.
    bool operator==(const TimeRow &other) const;

    // The row of one record. Throws StoreError.
    [[nodiscard]] static TimeRow of(const TimeEntry &entry, const Business &business);
    // Every entry of the context (its pending changes and those of its clients and projects
    // included), newest start first, those without a start last, ties in store order: the
    // order of a fetch sorted by start, descending. Throws StoreError.
    [[nodiscard]] static QList<TimeRow> fetch(Context *context, const Business &business);
    // `read` (rows fetch() gave) with the context's pending changes to entries applied, in
    // fetch()'s order: what the window keeps while the library can't be read. An entry whose
    // row can't be made keeps the row it had.
    [[nodiscard]] static QList<TimeRow> withPending(
        QList<TimeRow> read, Context *context, const Business &business);
};

// Every member moves by its bytes, so lists of rows grow and shift without touching each row.
Q_DECLARE_TYPEINFO(TimeRow, Q_RELOCATABLE_TYPE);
