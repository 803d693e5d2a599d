#include "ui/models/settings/LiveRecords.h"

#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <algorithm>

namespace {

bool concerns(const QList<Record *> &records, const QString &entityName)
{
    return std::any_of(records.begin(), records.end(),
        [&entityName](const Record *record) { return record->entity().name == entityName; });
}

} // namespace

LiveRecords::LiveRecords(Context *context, FetchRequest request, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_request(std::move(request))
{
    if (m_context)
        connect(m_context, &Context::objectsDidChange, this, &LiveRecords::contextChanged);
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
    if (records != m_records) {
        m_records = std::move(records);
        emit recordsChanged();
    }
    return true;
}

void LiveRecords::contextChanged(const ObjectChanges &changes)
{
    const QString &entity = m_request.entityName;
    if (concerns(changes.inserted, entity) || concerns(changes.deleted, entity)
        || concerns(changes.updated, entity) || concerns(changes.refreshed, entity))
        refresh();
}

#include "moc_LiveRecords.cpp"
