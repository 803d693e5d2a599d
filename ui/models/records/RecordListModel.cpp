#include "ui/models/records/RecordListModel.h"

#include "core/model/Business.h"
#include "core/store/Context.h"
#include "core/store/Record.h"

RecordListModel::RecordListModel(
    Context *context, Business *business, QLocale locale, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_locale(std::move(locale))
{
    Q_ASSERT(m_context && m_business);
}

Business *RecordListModel::business() const
{
    m_business = Business::following(m_business, m_context);
    return m_business;
}

void RecordListModel::setSelection(const QSet<QUuid> &selection)
{
    if (m_selection != selection) {
        m_selection = selection;
        emit selectionChanged();
    }
    discardBlankNewRecord();
}

void RecordListModel::setSearchText(const QString &searchText)
{
    if (m_searchText == searchText)
        return;
    m_searchText = searchText;
    emit searchTextChanged();
}

void RecordListModel::setShowsInspector(bool showsInspector)
{
    if (m_showsInspector == showsInspector)
        return;
    m_showsInspector = showsInspector;
    emit showsInspectorChanged();
}

void RecordListModel::deselect(const QUuid &uuid)
{
    QSet<QUuid> kept = m_selection;
    kept.remove(uuid);
    setSelection(kept);
}

void RecordListModel::discardBlankNewRecord()
{
    if (!m_newRecordID || m_selection.contains(*m_newRecordID))
        return;
    const QUuid left = *m_newRecordID;
    m_newRecordID.reset();
    // One that the open document chose meanwhile is in use, blank or not.
    if (Record *made = record(left);
        made && isBlank(*made) && !m_context->hasPendingLinksBelow(made->objectID()))
        m_context->deleteObject(made);
}

void RecordListModel::setHoldsRows(bool holdsRows)
{
    if (m_holdsRows == holdsRows)
        return;
    // Changes made while held reach the tables as held: else the last of them, reported on
    // the next turn, would have them read every record a second time.
    if (!holdsRows)
        m_context->processPendingChanges();
    m_holdsRows = holdsRows;
    emit holdsRowsChanged();
}

#include "moc_RecordListModel.cpp"
