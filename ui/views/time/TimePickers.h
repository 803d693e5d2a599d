#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>

class Client;
class Context;
class Project;
class QComboBox;
class Record;

// The client and project pickers of the time screens: a "none" entry, a separator, then the
// records. Refilling keeps the choice; a choice that went falls back to "none".
namespace TimePickers {

// Every client of the context, stably sorted by display name in the locale's standard order
// ("Client 2" before "Client 10"); empty when the store can't be read.
[[nodiscard]] QList<Client *> sortedClients(Context *context, const QLocale &locale = QLocale());

// What an entry carries: the record's object ID as text.
[[nodiscard]] QString key(const Record &record);

// `none`, a separator, then the sorted clients, each carrying `data` of the client.
void setClients(QComboBox &picker, Context *context, const QString &none,
    const std::function<QVariant(const Client &)> &data, const QVariant &current);
// "No Project", a separator, then the projects that aren't archived; entries carry key().
void setProjects(QComboBox &picker, Context *context, const QVariant &current);

// The record of the picker's current entry (by key()) as it is in `context` now: null for
// "none" and for a record deleted meanwhile or of another kind. Throws StoreError when the
// store can't be read.
[[nodiscard]] Client *chosenClient(const QComboBox &picker, Context *context);
[[nodiscard]] Project *chosenProject(const QComboBox &picker, Context *context);

} // namespace TimePickers
