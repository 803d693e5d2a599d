/*
 * Runs a fixed fetch on construction and again whenever a change notice touches its entity, and
 * replaces the cached list only when the result differs.
 */
#include "ui/models/settings/LiveRecords.h"

#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

LiveRecords::LiveRecords(Context *context, FetchRequest request, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_request(std::move(request))
{
    if (m_context)
        connect(m_context, &Context::objectsDidChange, this, &LiveRecords::contextChanged);
    // Runs before the creator can connect to the signals, so the first list has to be read through
    // records().
    refresh();
}

Context *LiveRecords::context() const
{
    return m_context;
}

bool LiveRecords::refresh()
{
    if (!m_context)
        return false;
    QList<Record *> records;
    try {
        records = m_context->fetch(m_request);
    } catch (const StoreError &error) {
        emit failed(error.message());
        return false;
    }
    // Compares pointers and their order, so an edit inside a record that leaves both alone emits
    // nothing.
    if (records != m_records) {
        m_records = std::move(records);
        emit recordsChanged();
    }
    return true;
}

void LiveRecords::contextChanged(const ObjectChanges &changes)
{
    const QString &entity = m_request.entityName;
    // Records other writers made reach the list only through the merged IDs.
    if (touchesEntitiesWhere(changes, [&entity](const QString &name) { return name == entity; }))
        refresh();
}

#include "moc_LiveRecords.cpp"
