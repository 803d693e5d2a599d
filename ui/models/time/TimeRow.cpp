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

#include <QHash>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

enum Column { uuidColumn, startColumn, endColumn, noteColumn, billableColumn, invoiceColumn,
    clientColumn, projectColumn };

const QStringList &keyPaths()
{
    static const QStringList paths {QStringLiteral("uuid"), QStringLiteral("start"),
        QStringLiteral("end"), QStringLiteral("note"), QStringLiteral("isBillable"),
        QStringLiteral("invoiceID"), QStringLiteral("client"), QStringLiteral("project")};
    return paths;
}

// What a row takes from its client.
struct ClientFacts
{
    QUuid id;
    QString name;
    QString currencyCode;
    int64_t hourlyRate = 0;
};

ClientFacts facts(const Client *client, const Business &business)
{
    if (!client)
        return {QUuid(), QString(), business.currencyCode(), TimeMath::hourlyRate(nullptr, business)};
    return {client->id(), client->displayName(), client->effectiveCurrencyCode(business),
        TimeMath::hourlyRate(client, business)};
}

void take(TimeRow &row, const ClientFacts &client, bool hasClient)
{
    row.hasClient = hasClient;
    row.clientID = client.id;
    row.clientName = client.name;
    row.currencyCode = client.currencyCode;
    row.hourlyRate = client.hourlyRate;
}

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

TimeRow TimeRow::of(const TimeEntry &entry, const Business &business)
{
    TimeRow row;
    row.uuid = entry.uuid();
    row.start = entry.start();
    row.end = entry.end();
    row.note = entry.note();
    row.isBillable = entry.isBillable();
    row.invoiceID = entry.invoiceID();
    const Client *client = entry.client();
    take(row, facts(client, business), client != nullptr);
    if (const Project *project = entry.project())
        row.projectName = project->displayName();
    return row;
}

QList<TimeRow> TimeRow::fetch(Context *context, const Business &business)
{
    // A few hundred clients and projects against tens of thousands of entries: their rules
    // run once each.
    // Rows name them by their current IDs: a record saved since it was made has a new one.
    const Store &store = *context->store();
    QHash<ObjectID, ClientFacts> clients;
    for (const Client *client : everyRecord<Client>(context))
        clients.insert(store.canonical(client->objectID()), facts(client, business));
    QHash<ObjectID, QString> projects;
    for (const Project *project : everyRecord<Project>(context))
        projects.insert(store.canonical(project->objectID()), project->displayName());
    const ClientFacts none = facts(nullptr, business);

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
        const ObjectID client = values.object(clientColumn);
        const auto found = client.isNull() ? clients.cend() : clients.constFind(client);
        take(row, found == clients.cend() ? none : *found, found != clients.cend());
        const ObjectID project = values.object(projectColumn);
        if (!project.isNull())
            row.projectName = projects.value(project);
        order.emplace_back(row.start ? row.start->toMSecsSinceEpoch()
                                     : std::numeric_limits<qint64>::min(),
            rows.size());
        rows.append(std::move(row));
    });
    std::stable_sort(order.begin(), order.end(),
        [](const auto &a, const auto &b) { return a.first > b.first; });
    // Into that order in place, cycle by cycle: a second list of rows would cost more.
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i) {
        if (order[i].second == i)
            continue;
        TimeRow held = std::move(rows[i]);
        qsizetype to = i;
        for (qsizetype from = order[i].second; from != i; from = order[to].second) {
            rows[to] = std::move(rows[from]);
            order[to].second = to;
            to = from;
        }
        rows[to] = std::move(held);
        order[to].second = to;
    }
    return rows;
}
