/*
 * Answers the views from rows that a subclass keeps, reading them through the functions that
 * keepRows() installs, so these must be set before a view asks for a cell. Store changes that pass
 * the concerns check go to followChanges(), or to followHeld() during a hold; a new search text
 * goes to followSearch() and the end of a hold to released(). By default these lead to rebuild(),
 * except followHeld(), which does nothing. The row count, the uuid lookup and the selection's rows
 * describe the same rows, so they have to change together.
 */
#include "ui/models/records/RecordTableModel.h"

#include "ui/models/records/RecordListModel.h"

#include "core/store/Context.h"

#include <algorithm>

RecordTableModel::RecordTableModel(RecordListModel *model, QStringList titles, Subtitle subtitle,
    Concerns concerns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_list(model)
    , m_titles(std::move(titles))
    , m_subtitle(subtitle)
    , m_concerns(concerns)
{
    Q_ASSERT(m_list);
    connect(m_list, &RecordListModel::searchTextChanged, this, [this] { followSearch(); });
    connect(m_list->context(), &Context::objectsDidChange, this, &RecordTableModel::follow);
    // The signal comes at both ends of a hold; only the end needs the rows read again.
    connect(m_list, &RecordListModel::holdsRowsChanged, this, [this] {
        if (m_list && !m_list->holdsRows())
            released();
    });
}

QString RecordTableModel::subtitle(
    int visible, int total, const QString &searchText, const QString &counted)
{
    // Comes before the search check, so an empty list shows nothing rather than "0 of 0"; with 3
    // of 40 records matching, the text is "3 of 40".
    if (total == 0)
        return {};
    if (!searchText.isEmpty())
        return tr("%1 of %2").arg(visible).arg(total);
    return counted;
}

QString RecordTableModel::subtitle() const
{
    return m_subtitle(m_rowCount, m_totalCount, m_list ? m_list->searchText() : QString());
}

QUuid RecordTableModel::uuid(int row) const
{
    return row >= 0 && row < m_rowCount ? m_uuidOf(row) : QUuid();
}

int RecordTableModel::row(const QUuid &uuid) const
{
    // An empty lookup beside a positive row count means it isn't built yet, so the first call
    // fills it for all rows.
    if (m_rowOf.isEmpty() && m_rowCount > 0) {
        m_rowOf.reserve(m_rowCount);
        for (int i = 0; i < m_rowCount; ++i)
            m_rowOf.insert(m_uuidOf(i), i);
    }
    return m_rowOf.value(uuid, -1);
}

std::vector<int> RecordTableModel::rows(const QSet<QUuid> &uuids) const
{
    // Mostly the very set handed over: equal at once.
    if (m_selected && m_selected->selection == uuids)
        return m_selected->rows;
    std::vector<int> found;
    found.reserve(size_t(uuids.size()));
    for (const QUuid &uuid : uuids) {
        if (const int shown = row(uuid); shown >= 0)
            found.push_back(shown);
    }
    // A set has no order: records found at rows 7 and 2 come back as 2, 7.
    std::sort(found.begin(), found.end());
    return found;
}

std::pair<int, Qt::SortOrder> RecordTableModel::sortIndicator() const
{
    return m_sortIndicator();
}

void RecordTableModel::sortByColumn(int column)
{
    m_sortByColumn(column);
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes outside the rows and columns, which the readers below don't check
    // themselves.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_textOf(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (const Qt::Alignment aligned = alignment(index.column()))
            return QVariant(aligned);
        return {};
    case Role::uuidRole:
        return m_uuidOf(index.row());
    default:
        return cellData(index.row(), index.column(), role);
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titles[section];
    if (role == Qt::TextAlignmentRole) {
        if (const Qt::Alignment aligned = alignment(section))
            return QVariant(aligned);
    }
    return {};
}

Qt::Alignment RecordTableModel::alignment(int) const
{
    return {};
}

void RecordTableModel::reload()
{
    beginResetModel();
    // With the old rows gone, showRows() can't take a non-empty build for the same records and
    // refresh it in place.
    m_clearRows();
    m_rowCount = 0;
    m_rowOf.clear();
    m_selected.reset();
    endResetModel();
    rebuild();
}

void RecordTableModel::follow(const ObjectChanges &changes)
{
    if (!m_concerns(changes))
        return;
    if (m_list && m_list->holdsRows())
        followHeld(changes);
    else
        followChanges(changes);
}

void RecordTableModel::letGo(QHash<QUuid, int>, QSet<QUuid>) { }

void RecordTableModel::followChanges(const ObjectChanges &)
{
    rebuild();
}

void RecordTableModel::followSearch()
{
    reload();
}

void RecordTableModel::reindex(int first, int last)
{
    // These are row numbers, stale once a row has moved.
    m_selected.reset();
    // An unbuilt lookup stays empty: filled only in part, it would look complete to row(), which
    // would give -1 for the rest.
    if (m_rowOf.isEmpty())
        return;
    for (int row = first; row <= last; ++row)
        m_rowOf.insert(m_uuidOf(row), row);
}

void RecordTableModel::followHeld(const ObjectChanges &) { }

void RecordTableModel::released()
{
    rebuild();
}

void RecordTableModel::setErrorMessage(const QString &message)
{
    // showRows() passes its error on after each build, so an empty one clears the last failure.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

#include "moc_RecordTableModel.cpp"
