#pragma once

#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// A position in the store's history: the number of the last transaction seen.
// Numbers grow with every save and are never reused.
struct HistoryToken
{
    qint64 transactionNumber = 0;

    bool operator==(const HistoryToken &) const = default;
};

enum class HistoryChangeType { insert = 0, update = 1, remove = 2 };

struct HistoryChange
{
    ObjectID changedObjectID;
    HistoryChangeType changeType = HistoryChangeType::update;
    // The attributes and to-one relationships an update wrote.
    QStringList updatedProperties;
    // The uuid of a removed record, when it had one.
    QUuid tombstoneUUID;
    // Grows with every change written, in the order written; never reused.
    qint64 changeNumber = 0;
};

// One root-context save as the history keeps it.
struct HistoryTransaction
{
    qint64 transactionNumber = 0;
    HistoryToken token;
    QDateTime timestamp;
    QString author;
    QString contextName;
    // Empty unless the fetch asked for changes.
    QList<HistoryChange> changes;
};

struct HistoryFetchOptions
{
    bool includeChanges = false;
    // Leaves out transactions of this author (those without an author stay).
    QString excludingAuthor;
    // With changes: only those after this change number, and at most this many (0: all), so
    // that a large history can be read a part at a time. Transactions keep their order.
    qint64 afterChange = 0;
    qsizetype changeLimit = 0;
};
