/*
 * Produces the time table's row snapshots, either in bulk from the store or one at a time from a
 * record. fetch() first loads clients and projects, then streams the entries' columns, giving rows
 * of the same client and project one shared Work, and finally sorts newest first. withPending()
 * starts from rows read earlier and lays the context's inserted, updated and deleted entries over
 * them, using of() for each changed record. Both end in the same order, so a caller can show
 * either result.
 */
#include "ui/models/time/TimeRow.h"

#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/RowReader.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The values are positions in keyPaths(): readRows() hands columns back in the order they were
// asked for. Adding, removing or moving one here needs the same change there, or fields are read
// from the wrong column.
enum Column { uuidColumn, startColumn, endColumn, noteColumn, billableColumn, invoiceColumn,
    clientColumn, projectColumn };

const QStringList &keyPaths()
{
    static const QStringList paths {QStringLiteral("uuid"), QStringLiteral("start"),
        QStringLiteral("end"), QStringLiteral("note"), QStringLiteral("isBillable"),
        QStringLiteral("invoiceID"), QStringLiteral("client"), QStringLiteral("project")};
    return paths;
}

TimeRow::Work workOf(const Client *client, const Project *project, const Business &business)
{
    TimeRow::Work work;
    // Kept apart from the id and name, so that a client with an empty display name still counts as
    // a client.
    work.hasClient = client != nullptr;
    if (client) {
        work.clientID = client->id();
        work.clientName = client->displayName();
    }
    if (project)
        work.projectName = project->displayName();
    work.currencyCode = client ? client->effectiveCurrencyCode(business) : business.currencyCode();
    work.hourlyRate = TimeMath::hourlyRate(client, business);
    return work;
}

// The request carries no predicate, so it asks for all records of the type.
template<class T>
QList<T *> everyRecord(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(T::entityName);
    return context->fetchAs<T>(request);
}

} // namespace

int64_t TimeRow::duration(const QDateTime &now) const
{
    return TimeEntry::duration(start, end, now);
}

bool TimeRow::operator==(const TimeRow &other) const
{
    // Two rows without a Work match, and a row with one never matches a row without. Otherwise the
    // contents are compared, since rows from separate reads hold different pointers to equal
    // values.
    const auto sameWork = [&] {
        if (!work || !other.work)
            return !work && !other.work;
        return *work == *other.work;
    };
    return uuid == other.uuid && start == other.start && end == other.end && note == other.note
        && invoiceID == other.invoiceID && isBillable == other.isBillable && sameWork();
}

TimeRow TimeRow::of(const TimeEntry &entry, const Business &business)
{
    TimeRow row;
    row.uuid = entry.uuid();
    row.start = entry.start();
    row.end = entry.end();
    row.note = entry.note();
    row.isBillable = entry.isBillable();
    row.invoiceID = entry.invoiceID();
    // This Work belongs to the one row alone; only fetch() shares them between rows.
    row.work = std::make_shared<const Work>(workOf(entry.client(), entry.project(), business));
    return row;
}

QList<TimeRow> TimeRow::fetch(Context *context, const Business &business)
{
    // A few hundred clients and projects against tens of thousands of entries: their rules
    // run once each, and each pair of them is one shared Work. Rows name them by their current
    // IDs: a record saved since it was made has a new one.
    const Store &store = *context->store();
    QHash<ObjectID, const Client *> clients;
    for (const Client *client : everyRecord<Client>(context))
        clients.insert(store.canonical(client->objectID()), client);
    QHash<ObjectID, const Project *> projects;
    for (const Project *project : everyRecord<Project>(context))
        projects.insert(store.canonical(project->objectID()), project);
    QHash<std::pair<ObjectID, ObjectID>, std::shared_ptr<const Work>> works;
    // The pair of ids is the key, null ids included, so entries with neither client nor project
    // share one Work too, priced by the business. An id that isn't in the hash gives a null
    // pointer and is treated like no client or no project.
    const auto shared = [&](const ObjectID &client, const ObjectID &project) {
        // A reference into the hash, so filling it below also stores it for the next row with this
        // pair. Nothing may insert into works while it is held, as that could move the entry.
        std::shared_ptr<const Work> &found = works[{client, project}];
        if (!found) {
            found = std::make_shared<const Work>(
                workOf(client.isNull() ? nullptr : clients.value(client),
                    project.isNull() ? nullptr : projects.value(project), business));
        }
        return found;
    };

    FetchRequest request;
    request.entityName = QString::fromLatin1(TimeEntry::entityName);
    QList<TimeRow> rows;
    // The newest first, by milliseconds; no start sorts last, as NULL does descending.
    std::vector<std::pair<qint64, qsizetype>> order;
    context->readRows(request, keyPaths(), [&](const ObjectID &, const RowReader &values) {
        TimeRow row;
        row.uuid = values.uuid(uuidColumn);
        row.start = values.date(startColumn);
        row.end = values.date(endColumn);
        row.note = values.text(noteColumn);
        row.isBillable = values.integer(billableColumn) != 0;
        row.invoiceID = values.uuid(invoiceColumn);
        row.work = shared(values.object(clientColumn), values.object(projectColumn));
        // The row's index is rows.size() before the append, so each pair holds the sort key and
        // the place the row was read into.
        order.emplace_back(row.start ? row.start->toMSecsSinceEpoch()
                                     : std::numeric_limits<qint64>::min(),
            rows.size());
        rows.append(std::move(row));
    });
    // Only the small pairs are sorted here. Stability keeps entries with the same start in the
    // order they were read.
    std::stable_sort(order.begin(), order.end(),
        [](const auto &a, const auto &b) { return a.first > b.first; });
    // Into that order in place, cycle by cycle: a second list of rows would cost more.
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i) {
        // order[i].second is the index of the row that belongs at i. With sources 2, 0, 1, row 0
        // is held, row 2 moves to place 0, row 1 to place 2, and the held row to place 1, which
        // closes the cycle.
        if (order[i].second == i)
            continue;
        TimeRow held = std::move(rows[i]);
        qsizetype to = i;
        for (qsizetype from = order[i].second; from != i; from = order[to].second) {
            rows[to] = std::move(rows[from]);
            // Marks the place as settled, so the outer loop skips it and no row is moved twice.
            order[to].second = to;
            to = from;
        }
        rows[to] = std::move(held);
        order[to].second = to;
    }
    return rows;
}

// The rows are taken by value, so the caller's list stays as it was read.
QList<TimeRow> TimeRow::withPending(QList<TimeRow> read, Context *context, const Business &business)
{
    QHash<QUuid, qsizetype> at;
    for (qsizetype i = 0; i < read.size(); ++i)
        at.insert(read[i].uuid, i);
    QSet<QUuid> deleted;
    for (const Record *record : context->deletedObjects()) {
        if (const auto *entry = dynamic_cast<const TimeEntry *>(record))
            deleted.insert(entry->uuid());
    }
    for (const QList<Record *> &changed : {context->insertedObjects(), context->updatedObjects()}) {
        for (const Record *record : changed) {
            const auto *entry = dynamic_cast<const TimeEntry *>(record);
            if (!entry)
                continue;
            TimeRow row;
            try {
                row = of(*entry, business);
            } catch (const StoreError &) {
                // Skipping leaves an earlier row in place; a new entry without one stays out of
                // the list.
                continue;
            }
            if (const auto found = at.constFind(row.uuid); found != at.cend()) {
                read[*found] = std::move(row);
            } else {
                // The position is noted before the append, so a later change with the same uuid
                // replaces this row instead of adding a second.
                at.insert(row.uuid, read.size());
                read.append(std::move(row));
            }
        }
    }
    // Removal comes after the merge because it shifts rows, which would make the positions in the
    // hash wrong. It also drops a deleted entry that the loop above may have put back.
    read.removeIf([&deleted](const TimeRow &row) { return deleted.contains(row.uuid); });
    // Newest start first, none last, ties as they were.
    std::stable_sort(read.begin(), read.end(), [](const TimeRow &a, const TimeRow &b) {
        const auto key = [](const TimeRow &row) {
            return row.start ? row.start->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        };
        return key(a) > key(b);
    });
    return read;
}
