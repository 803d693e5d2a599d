#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

class Client;
class Context;
class Project;

// A span of tracked working time; it counts as billed once `invoiceID` holds the
// uuid of the invoice that bills it. An entry without an end is a running timer;
// starting a timer stops every other, so at most one runs.
class TimeEntry : public Record
{
public:
    static constexpr auto entityName = "TimeEntry";
    static constexpr auto className = "QMTimeEntry";

    // Stops every entry without an end at `date`, then inserts and returns a new
    // running entry starting at `date` with the note trimmed. Saves nothing.
    static TimeEntry *start(Context *context, Client *client, Project *project, const QString &note,
        const QDateTime &date);
    // The running entry with the latest start, or null; entries without a start
    // don't count. A failing fetch gives null.
    [[nodiscard]] static TimeEntry *running(Context *context);
    // Clears `invoiceID` on every entry billed by that invoice, for when the
    // invoice goes away. Saves nothing; a failing fetch throws StoreError and
    // changes nothing, so that the invoice is not deleted with entries still
    // billed to it.
    static void unbill(const QUuid &invoiceID, Context *context);

    // The identity in lists: the uuid, or the null uuid when there is none.
    [[nodiscard]] QUuid id() const { return uuid(); }
    [[nodiscard]] bool isRunning() const { return !end().has_value(); }
    [[nodiscard]] bool isBilled() const { return !invoiceID().isNull(); }
    // Finished, marked billable and not billed yet: the only entries that may
    // become invoice lines.
    [[nodiscard]] bool isBillableNow() const;
    // Whole seconds from start to end (to `now` while running), halves away from
    // zero; 0 without a start and never below 0.
    [[nodiscard]] int64_t duration(const QDateTime &now) const;
    // The same rule over plain values, for lists that read entries without records.
    [[nodiscard]] static int64_t duration(const std::optional<QDateTime> &start,
        const std::optional<QDateTime> &end, const QDateTime &now);

    // Sets the end to the later of start and `date`, so that an entry never ends
    // before it starts; an entry that already ended keeps its end.
    void stop(const QDateTime &date);

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] std::optional<QDateTime> start() const;
    [[nodiscard]] std::optional<QDateTime> end() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] bool isBillable() const;
    [[nodiscard]] QUuid invoiceID() const;
    [[nodiscard]] Client *client() const;
    [[nodiscard]] Project *project() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setStart(const std::optional<QDateTime> &start);
    void setEnd(const std::optional<QDateTime> &end);
    void setNote(const QString &note);
    void setIsBillable(bool isBillable);
    void setInvoiceID(const QUuid &invoiceID);
    void setClient(Client *client);
    void setProject(Project *project);
};
