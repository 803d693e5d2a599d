#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <utility>

class RecordListModel;
struct ObjectChanges;

// The rows of a record screen's table (clients, catalog and screens of that shape): the list
// model's visible records, one row each, with the texts of their columns. A change of the search
// or the sort order rebuilds the table (its identity is both); changes that concern the screen
// refresh the rows in place while the same records stay in the same order, so the selection and
// the scroll position survive an edit. A store error while reading leaves the table empty and
// is kept in errorMessage. Main thread only.
//
// A table of its own names its columns `name` and `columnCount_`, keeps its rows (each with its
// `record`), hands every fresh build to showRows() and gives the texts and roles of its cells.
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
    [[nodiscard]] virtual QUuid uuid(int row) const = 0;
    // The row of the record, or -1 when it isn't shown.
    [[nodiscard]] int row(const QUuid &uuid) const;
    // The column whose key leads the sort order and its direction; -1 for no order.
    [[nodiscard]] virtual std::pair<int, Qt::SortOrder> sortIndicator() const = 0;
    // Sorts by the column as a header click does: the column first (flipped when it was first
    // already), the other keys after it. Does nothing for a column that doesn't sort.
    virtual void sortByColumn(int column) = 0;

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

    // The text of a cell, for reading and for assistive technology.
    [[nodiscard]] virtual QString text(int row, int column) const = 0;
    // A cell's alignment for itself and its column's title; none for the view's default.
    [[nodiscard]] virtual Qt::Alignment alignment(int column) const;
    // A cell's data in the table's own roles (and tooltips); invalid for none.
    [[nodiscard]] virtual QVariant cellData(int row, int column, int role) const = 0;
    // Reads the store and hands the rows to showRows().
    virtual void rebuild() = 0;
    // Drops every row; called inside a reset.
    virtual void clearRows() = 0;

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
                if (rows[i] == shown[i])
                    continue;
                shown[i] = rows[i];
                emit dataChanged(index(i, 0), index(i, columnCount() - 1));
            }
        } else {
            beginResetModel();
            shown = std::move(rows);
            m_rowCount = int(shown.size());
            endResetModel();
        }
        if (m_totalCount != total || !sameRecords) {
            m_totalCount = total;
            emit countsChanged();
        }
        setErrorMessage(error);
    }

private:
    void follow(const ObjectChanges &changes);
    void setErrorMessage(const QString &message);

    const QPointer<RecordListModel> m_list;
    const QStringList m_titles;
    const Subtitle m_subtitle;
    const Concerns m_concerns;
    int m_rowCount = 0;
    int m_totalCount = 0;
    QString m_errorMessage;
};
