#pragma once

#include "ui/models/records/RecordSorting.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class RecordListModel;
struct ObjectChanges;

// One row of a record table: the record, the texts of its columns and whether the record has no
// name of its own (its name column shows a placeholder). A table's rows add what else it shows.
template <class RecordType, int columns>
struct RecordRow
{
    RecordType *record = nullptr; // lives as long as its context
    std::array<QString, columns> texts;
    bool unnamed = false;

    bool operator==(const RecordRow &) const = default;
};

// The rows of a record screen's table (clients, catalog and screens of that shape): the list
// model's visible records, one row each, with the texts of their columns. A change of the search
// or the sort order rebuilds the table (its identity is both); changes that concern the screen
// refresh the rows in place while the same records stay in the same order, so the selection and
// the scroll position survive an edit. A store error while reading leaves the table empty and
// is kept in errorMessage. Main thread only.
//
// A table of its own names its columns `name` and `columnCount_` and maps them to sort keys
// with `sortKey()` (setUpSorting()), keeps its rows (RecordRows) and shows them through
// keepRows(), hands every fresh build to showRows() and gives its own roles of the cells.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)

public:
    enum Role : int {
        // The record's uuid.
        uuidRole = Qt::UserRole + 1,
        // Where a table's own roles start.
        firstOwnRole,
    };
    // The subtitle of `visible` shown records out of `total` while `searchText` is typed.
    using Subtitle = QString (*)(int visible, int total, const QString &searchText);
    // Whether changes of the store touch what the table shows.
    using Concerns = bool (*)(const ObjectChanges &changes);

    // Empty without records; "<visible> of <total>" while a search is typed (spaces count);
    // else `counted`, the total in words.
    [[nodiscard]] static QString subtitle(
        int visible, int total, const QString &searchText, const QString &counted);

    [[nodiscard]] const QString &errorMessage() const { return m_errorMessage; }
    // Every record of the list, matching the search or not.
    [[nodiscard]] int totalCount() const { return m_totalCount; }
    // The count under the screen's title.
    [[nodiscard]] QString subtitle() const;
    // The uuid of the row's record, null outside the rows.
    [[nodiscard]] QUuid uuid(int row) const;
    // The row of the record, or -1 when it isn't shown. Looked up, not searched: a selection
    // of thousands of records finds its rows in one pass over the table.
    [[nodiscard]] int row(const QUuid &uuid) const;
    // The rows of the records of `uuids` that are shown, in ascending order. Known at once
    // for a selection whose rows came with the rows shown (see keepRowIndex()).
    [[nodiscard]] std::vector<int> rows(const QSet<QUuid> &uuids) const;
    // While rows are inserted, removed or moved one at a time (the views' signals included).
    [[nodiscard]] bool changingRows() const { return m_changingRows; }
    // The column whose key leads the sort order and its direction; -1 for no order.
    [[nodiscard]] std::pair<int, Qt::SortOrder> sortIndicator() const;
    // Sorts by the column as a header click does: the column first (flipped when it was first
    // already), the other keys after it. Does nothing for a column that doesn't sort.
    void sortByColumn(int column);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

    // Reads everything again; a rebuild resets the rows.
    void reload();

signals:
    void errorMessageChanged();
    void countsChanged();

protected:
    // `model` is not owned and must outlive the table model. The columns are titled `titles`;
    // `subtitle` words the count and `concerns` picks the changes that refresh the rows.
    RecordTableModel(RecordListModel *model, QStringList titles, Subtitle subtitle,
        Concerns concerns, QObject *parent);

    // A cell's alignment for itself and its column's title; none for the view's default.
    [[nodiscard]] virtual Qt::Alignment alignment(int column) const;
    // A cell's data in the table's own roles (and tooltips); invalid for none.
    [[nodiscard]] virtual QVariant cellData(int row, int column, int role) const = 0;
    // Reads the store and hands the rows to showRows().
    virtual void rebuild() = 0;
    // Changes that concern the table while the list doesn't hold its rows; rebuilds by default.
    virtual void followChanges(const ObjectChanges &changes);
    // The search text changed; reads everything again by default.
    virtual void followSearch();
    // Changes that concern the table while the list holds its rows; none by default: the
    // table reads every record once the hold ends.
    virtual void followHeld(const ObjectChanges &changes);
    // The hold ended, every change made during it reported; rebuilds by default.
    virtual void released();
    // The lookup of rows no longer shown, and the selection it came with; freed here by
    // default (a table of hundreds of thousands of rows frees them away from the window).
    virtual void letGo(QHash<QUuid, int> rowOf, QSet<QUuid> selection);

    // Sorts through the sort order of `model` (the list model given to the constructor), with
    // the columns and keys of `Rows`; call once, from the constructor.
    template <class Rows, class Model>
    void setUpSorting(Model *model)
    {
        const QPointer<Model> list = model;
        m_sortIndicator = [list] {
            return list ? RecordSorting::indicator<Rows>(list->sortOrder())
                        : std::pair {-1, Qt::AscendingOrder};
        };
        m_sortByColumn = [list](int column) {
            if (!list || column < 0 || column >= Rows::columnCount_)
                return;
            if (const std::optional key = Rows::sortKey(column))
                list->setSortOrder(RecordSorting::clicked(list->sortOrder(), *key));
        };
    }

    // Shows `rows`, which the table keeps for its lifetime; call once, from the constructor.
    template <class Row>
    void keepRows(QList<Row> *rows)
    {
        // Read through at(): rows shared with a thread that puts them in order must not be
        // copied by a read. A row that keeps its record's uuid answers without the record.
        m_uuidOf = [rows](int row) {
            if constexpr (requires { rows->at(row).uuid; })
                return rows->at(row).uuid;
            else
                return rows->at(row).record->uuid();
        };
        m_textOf = [rows](int row, int column) { return rows->at(row).texts[size_t(column)]; };
        m_clearRows = [rows] { rows->clear(); };
    }

    // Shows freshly built rows: in place (a dataChanged per changed row) while the rows hold
    // the same records in the same order, else by a reset. `total` counts every record of the
    // list; `error` is the store's message, if any.
    template <class Row>
    void showRows(QList<Row> &shown, QList<Row> rows, int total, const QString &error)
    {
        const bool sameRecords = rows.size() == shown.size()
            && std::equal(rows.cbegin(), rows.cend(), shown.cbegin(),
                [](const Row &a, const Row &b) { return a.record == b.record; });
        if (sameRecords) {
            for (int i = 0; i < rows.size(); ++i) {
                if (std::as_const(rows)[i] == std::as_const(shown)[i])
                    continue;
                shown[i] = rows[i];
                emit dataChanged(index(i, 0), index(i, columnCount() - 1));
            }
        } else {
            beginResetModel();
            shown = std::move(rows);
            m_rowCount = int(shown.size());
            QHash<QUuid, int> rowOf = std::move(m_rowOf);
            std::optional<SelectedRows> selected = std::move(m_selected);
            if (m_nextIndex) {
                m_rowOf = std::move(m_nextIndex->rowOf);
                m_selected = std::move(m_nextIndex->selected);
            } else {
                m_rowOf.clear();
                m_selected.reset();
            }
            endResetModel();
            letGo(std::move(rowOf), selected ? std::move(selected->selection) : QSet<QUuid>());
        }
        m_nextIndex.reset();
        if (m_totalCount != total || !sameRecords) {
            m_totalCount = total;
            emit countsChanged();
        }
        setErrorMessage(error);
    }
    // The rows changed one at a time, each telling the views (a row inserted, moved or
    // replaced), so that the views keep their selection, focus and scroll position; the row
    // lookup follows. `shown` is what keepRows() was given.
    template <class Row>
    void insertRowAt(QList<Row> &shown, int at, Row row)
    {
        const Changing changing(this);
        beginInsertRows({}, at, at);
        shown.insert(at, std::move(row));
        m_rowCount = int(shown.size());
        reindex(at, m_rowCount - 1);
        endInsertRows();
    }
    template <class Row>
    void removeRowAt(QList<Row> &shown, int at)
    {
        const Changing changing(this);
        beginRemoveRows({}, at, at);
        if (!m_rowOf.isEmpty())
            m_rowOf.remove(m_uuidOf(at));
        shown.removeAt(at);
        m_rowCount = int(shown.size());
        reindex(at, m_rowCount - 1);
        endRemoveRows();
    }
    // Moves the row at `from` so that it ends at `to` (both indexes of the rows as they are
    // before and after the move), putting `row` in its place.
    template <class Row>
    void moveRowTo(QList<Row> &shown, int from, int to, Row row)
    {
        const Changing changing(this);
        if (from != to) {
            // The views count the destination before the row left.
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            shown.move(from, to);
        }
        shown[to] = std::move(row);
        if (from != to) {
            reindex(std::min(from, to), std::max(from, to));
            endMoveRows();
        }
        emit dataChanged(index(to, 0), index(to, columnCount() - 1));
    }
    // The count of every record changed without the rows being built again.
    void setTotalCount(int total)
    {
        if (m_totalCount == total)
            return;
        m_totalCount = total;
        emit countsChanged();
    }

    // For the rows the next showRows() shows: the row of each record's uuid, made with them
    // (off the window's thread), so that the first lookup needn't read every row, and the
    // rows of `selection` among them, ascending. In place before the reset tells the views.
    void keepRowIndex(
        QHash<QUuid, int> rowOf, QSet<QUuid> selection, std::vector<int> selectedRows)
    {
        m_nextIndex = {std::move(rowOf), {std::move(selection), std::move(selectedRows)}};
    }

private:
    // Marks the rows as changing while it lives.
    struct Changing
    {
        explicit Changing(RecordTableModel *table)
            : m_table(table)
        {
            m_table->m_changingRows = true;
        }
        ~Changing() { m_table->m_changingRows = false; }
        Changing(const Changing &) = delete;
        Changing &operator=(const Changing &) = delete;

    private:
        RecordTableModel *const m_table;
    };

    void follow(const ObjectChanges &changes);
    // The lookup of the rows from `first` to `last`, which moved; none is kept while it isn't
    // made yet.
    void reindex(int first, int last);
    void setErrorMessage(const QString &message);

    const QPointer<RecordListModel> m_list;
    const QStringList m_titles;
    const Subtitle m_subtitle;
    const Concerns m_concerns;
    std::function<std::pair<int, Qt::SortOrder>()> m_sortIndicator;
    std::function<void(int column)> m_sortByColumn;
    // Reading and emptying the rows that keepRows() was given.
    std::function<QUuid(int row)> m_uuidOf;
    std::function<QString(int row, int column)> m_textOf;
    std::function<void()> m_clearRows;
    int m_rowCount = 0;
    bool m_changingRows = false;
    // The row of each shown record's uuid; made on the first lookup after the rows change.
    mutable QHash<QUuid, int> m_rowOf;
    // A selection's rows that came with the rows shown.
    struct SelectedRows
    {
        QSet<QUuid> selection;
        std::vector<int> rows;
    };
    std::optional<SelectedRows> m_selected;
    struct Index
    {
        QHash<QUuid, int> rowOf;
        SelectedRows selected;
    };
    std::optional<Index> m_nextIndex;
    int m_totalCount = 0;
    QString m_errorMessage;
};
