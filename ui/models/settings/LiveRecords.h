#pragma once

#include "core/store/FetchRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Context;
class Record;
struct ObjectChanges;

// The records a fetch request matches in a context, kept current: the fetch runs again after
// every change notice that touches a record of the request's entity, and `recordsChanged` is
// emitted only when the list itself (which records, in which order) differs. A failing
// fetch keeps the last list and reports the store's message through `failed`, so a
// damaged store never empties a pane.
//
// Main thread only; the context must outlive the list.
class LiveRecords : public QObject
{
    Q_OBJECT

public:
    LiveRecords(Context *context, FetchRequest request, QObject *parent = nullptr);

    [[nodiscard]] Context *context() const;
    [[nodiscard]] const QList<Record *> &records() const { return m_records; }
    template<class T>
    [[nodiscard]] QList<T *> recordsAs() const
    {
        QList<T *> result;
        result.reserve(m_records.size());
        for (Record *record : m_records)
            result.append(static_cast<T *>(record));
        return result;
    }

    // Fetches again now (the change notices are queued until the end of the event-loop
    // turn). Returns false when the fetch failed.
    bool refresh();

signals:
    void recordsChanged();
    void failed(const QString &message);

private:
    void contextChanged(const ObjectChanges &changes);

    const QPointer<Context> m_context;
    const FetchRequest m_request;
    QList<Record *> m_records;
};
