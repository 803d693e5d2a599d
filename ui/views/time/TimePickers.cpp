/*
 * Fills the client and project pickers and finds the record behind the entry chosen. A record goes
 * into a picker as the text of its object ID, not as a pointer. chosenClient() and chosenProject()
 * take that text from the current entry, turn it back into an ID through the store and look the
 * record up in the context, so the answer reflects the context at that moment.
 */
#include "ui/views/time/TimePickers.h"

#include "ui/models/time/StillExisting.h"
#include "ui/views/widgets/PickerEntries.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/LocalizedSort.h"

#include <QComboBox>
#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace {

// No choice yet reads as "none", never as the separator, which carries no data either.
QVariant choice(const QVariant &current)
{
    return current.isValid() ? current : QVariant(QString());
}

template<class T>
T *chosen(const QComboBox &picker, Context *context)
{
    const QString text = picker.currentData().toString();
    // Empty for "none", for the separator and for a picker without a current entry, none of which
    // stand for a record.
    if (text.isEmpty() || !context)
        return nullptr;
    const std::optional<ObjectID> id = context->store()->managedObjectID(text);
    // Text the store can't turn into an ID counts as no choice.
    if (!id)
        return nullptr;
    return stillExisting<T>(context, context->existingObject(*id));
}

} // namespace

namespace TimePickers {

QList<Client *> sortedClients(Context *context, const QLocale &locale)
{
    QList<Client *> clients;
    try {
        FetchRequest request;
        request.entityName = QString::fromLatin1(Client::entityName);
        clients = context->fetchAs<Client>(request);
    } catch (const StoreError &) {
        return {};
    }
    // Names are read once per client rather than at each comparison. Clients with equal names keep
    // the order they were fetched in.
    QList<std::pair<QString, Client *>> named;
    named.reserve(clients.size());
    for (Client *client : std::as_const(clients))
        named.append({client->displayName(), client});
    const QCollator collator = LocalizedSort::standardCollator(locale);
    std::stable_sort(named.begin(), named.end(), [&collator](const auto &a, const auto &b) {
        return collator.compare(a.first, b.first) < 0;
    });
    clients.clear();
    for (const auto &[name, client] : std::as_const(named))
        clients.append(client);
    return clients;
}

QString key(const Record &record)
{
    return record.objectID().uriRepresentation();
}

// `data` may return something other than key(), but chosenClient() can resolve only entries that
// carry it.
void setClients(QComboBox &picker, Context *context, const QString &none,
    const std::function<QVariant(const Client &)> &data, const QVariant &current)
{
    QList<PickerEntries::Entry> entries = {{none, QVariant(QString())}, PickerEntries::separator()};
    for (const Client *client : sortedClients(context))
        entries.append({client->displayName(), data(*client)});
    PickerEntries::set(picker, entries, choice(current), 0);
}

// Projects appear in the order Project::all() gives; unlike the clients, they aren't sorted here.
void setProjects(QComboBox &picker, Context *context, const QVariant &current)
{
    QList<PickerEntries::Entry> entries
        = {{QCoreApplication::translate("TimePickers", "No Project"), QVariant(QString())},
            PickerEntries::separator()};
    for (const Project *project : Project::all(context, false))
        entries.append({project->displayName(), key(*project)});
    PickerEntries::set(picker, entries, choice(current), 0);
}

Client *chosenClient(const QComboBox &picker, Context *context)
{
    return chosen<Client>(picker, context);
}

Project *chosenProject(const QComboBox &picker, Context *context)
{
    return chosen<Project>(picker, context);
}

} // namespace TimePickers
