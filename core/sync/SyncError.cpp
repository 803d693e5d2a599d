#include "core/sync/SyncError.h"

SyncError::SyncError(Kind kind, QString description)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_what(m_description.toUtf8())
{ }

SyncError SyncError::partial(QList<SyncError> items, QString description)
{
    SyncError error(Kind::partialFailure, std::move(description));
    error.m_items = std::move(items);
    return error;
}

SyncError &SyncError::causedBy(const SyncError &cause)
{
    m_underlying = std::make_shared<const SyncError>(cause);
    return *this;
}
