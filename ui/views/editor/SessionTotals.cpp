/*
 * Keeps one cached result: current() fills it on demand, and follow() replaces it and emits
 * `changed` when a change of records passes mayChange.
 */
#include "ui/views/editor/SessionTotals.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"

#include <QSet>
#include <QString>

SessionTotals::SessionTotals(DocumentSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(session->context(), &Context::objectsDidChange, this, &SessionTotals::follow);
}

const Totals::Result &SessionTotals::current()
{
    // Without a session the result is an empty one, and it is cached too.
    if (!m_totals)
        m_totals = m_session ? m_session->totals() : Totals::Result();
    return *m_totals;
}

bool SessionTotals::mayChange(const ObjectChanges &changes)
{
    // A line's texts, unit and catalog link add nothing up.
    static const QSet<QString> lineFigures {QStringLiteral("quantityThousandths"),
        QStringLiteral("unitPriceMinorUnits"), QStringLiteral("vatBasisPoints"),
        QStringLiteral("parent"), QStringLiteral("children"), QStringLiteral("document")};
    const QLatin1StringView line(LineItem::entityName);
    // Only updated lines are dropped from this copy; inserted and deleted ones still count. The
    // lambda asks the untouched `changes`, not the list being filtered.
    ObjectChanges counted = changes;
    counted.updated.removeIf([&](const Record *record) {
        return record->entity().name == line && !changes.mayHaveChanged(record, lineFigures);
    });
    return touchesEntities(counted,
        {LineItem::entityName, Document::entityName, Discount::entityName, Fee::entityName});
}

void SessionTotals::follow(const ObjectChanges &changes)
{
    if (!m_session || !mayChange(changes))
        return;
    // Stored before the signal, so a slot that calls current() gets the new totals.
    m_totals = m_session->totals();
    emit changed();
}

#include "moc_SessionTotals.cpp"
