/*
 * Flattens the grouped results of Quick Open into list rows, putting a header row wherever the
 * kind changes. A new query, an opening or closing, or a finished index build triggers reload(),
 * which rebuilds the rows and both directions of the mapping between rows and results inside one
 * model reset. data() and flags() then answer from these copies and tell headers by their result
 * of -1.
 */
#include "ui/models/search/QuickOpenResultsModel.h"

#include "ui/models/search/QuickOpen.h"

#include "core/values/PlainText.h"

QuickOpenResultsModel::QuickOpenResultsModel(QuickOpen *quickOpen, QObject *parent)
    : QAbstractListModel(parent)
    , m_quickOpen(quickOpen)
{
    connect(quickOpen, &QuickOpen::queryChanged, this, &QuickOpenResultsModel::reload);
    connect(quickOpen, &QuickOpen::isPresentedChanged, this, &QuickOpenResultsModel::reload);
    connect(quickOpen, &QuickOpen::resultsChanged, this, &QuickOpenResultsModel::reload);
    reload();
}

void QuickOpenResultsModel::reload()
{
    beginResetModel();
    // The copy keeps row indices valid until the next reset, even if QuickOpen ranks again
    // meanwhile. Once QuickOpen is destroyed, a reload would give an empty list.
    m_results = m_quickOpen ? m_quickOpen->results() : QList<SearchItem>();
    m_rows.clear();
    m_rowOfResult.clear();
    for (int i = 0; i < m_results.size(); ++i) {
        const SearchKind kind = m_results.at(i).kind();
        // Relies on the results being grouped by kind; a kind that came back later would get a
        // second header. Kinds A, A, B give the rows header, 0, 1, header, 2, and m_rowOfResult
        // becomes 1, 2, 4.
        if (i == 0 || m_results.at(i - 1).kind() != kind)
            m_rows.append({-1, kind, i == 0});
        // Taken after a possible header and before the result's own row is appended, so the size
        // is the index that row is about to get.
        m_rowOfResult.append(int(m_rows.size()));
        m_rows.append({i, kind});
    }
    endResetModel();
}

int QuickOpenResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QuickOpenResultsModel::rowOfResult(int resultIndex) const
{
    // A negative index, or one past the end, yields -1 as well.
    return m_rowOfResult.value(resultIndex, -1);
}

Qt::ItemFlags QuickOpenResultsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || m_rows.at(index.row()).result < 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant QuickOpenResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    // Headers answer only these roles; the subtitle and image roles get an invalid QVariant.
    if (row.result < 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return title(row.kind);
        case IsHeaderRole:
            return true;
        case IsFirstHeaderRole:
            return row.firstHeader;
        case ResultIndexRole:
            return -1;
        default:
            return {};
        }
    }
    const SearchItem &item = m_results.at(row.result);
    switch (role) {
    case Qt::DisplayRole:
        return item.title();
    case Qt::AccessibleTextRole:
        // The title is outside text (a name, a number) beside the subtitle, isolated piece by
        // piece already.
        return item.subtitle().isEmpty()
            ? item.title()
            : PlainText::isolated(item.title()) + QStringLiteral(", ") + item.subtitle();
    case SubtitleRole:
        return item.subtitle();
    case SystemImageRole:
        return item.systemImage();
    case IsHeaderRole:
    case IsFirstHeaderRole:
        return false;
    case ResultIndexRole:
        return row.result;
    default:
        return {};
    }
}

#include "moc_QuickOpenResultsModel.cpp"
