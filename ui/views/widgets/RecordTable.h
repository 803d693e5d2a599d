#pragma once

#include "ui/views/widgets/TableSelection.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <functional>

class ContentUnavailable;
class QMenu;
class QSplitter;
class QWidget;

// What the record screens (clients, catalog) share around their table: its set-up, the search
// field, the inspector toggle and column, and the wiring that keeps them in step with the
// screen's model. The model (`ClientsModel`, `CatalogModel`) keeps the truth: selection,
// search text, sort order, whether the inspector shows, and deletions; the templates need
// only the names those models share.
namespace RecordTable {

// Whole rows, several at once, not editable, no grid, alternating rows without wrapping, rows
// `rowHeight` high, no row numbers; a header that takes clicks and shows the sort indicator,
// its titles at the leading edge unless the model aligns them.
void setUp(QTableView *table, int rowHeight);

// The search field with `label` as placeholder and accessible name; Find on `screen` (and its
// children) puts the focus in it.
void setUpSearch(QLineEdit *search, const QString &label, QWidget *screen);

// The table beside the inspector column, which keeps between `minimum` and `maximum` wide
// (`ideal` at first) and never collapses.
void setUpSplit(QSplitter *split, QWidget *inspector, int minimum, int ideal, int maximum);

// The inspector toggle's look: "Inspector" beside its symbol, checkable.
void setUpInspectorButton(QToolButton *button);
// The inspector shows while it is asked for and there are records; its toggle is usable while
// there are records, checked while the inspector is asked for, with `help` as its tooltip.
void showInspector(QWidget *inspector, QToolButton *button, bool hasRecords, bool asked,
    const QString &help);

// The no-results view for a search that hides every record.
void showNoResults(ContentUnavailable *noResults, const QString &search);

// The header's sort indicator under the column whose key leads `order` (the name column for
// a key no column has), or none for no order.
template <class Rows, class Order>
void showSortIndicator(QHeaderView *header, const Order &order)
{
    if (order.isEmpty()) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    int column = Rows::name;
    for (int candidate = 0; candidate < Rows::columnCount_; ++candidate) {
        if (Rows::sortKey(candidate) == order.first().key)
            column = candidate;
    }
    header->setSortIndicator(
        column, order.first().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Keeps the table's selection and the model's in step: Return or a double-click shows the
// inspector, Delete asks to delete the selection, `menu` makes the context menu. Call before
// connecting the screen's own reactions to a reset, which then see the selection shown.
template <class Model, class Rows>
TableSelection *follow(
    QTableView *table, Model *model, Rows *rows, std::function<QMenu *(int row)> menu)
{
    auto *selection = new TableSelection(table,
        {[rows](int row) { return rows->uuid(row); },
            [rows](const QUuid &uuid) { return rows->row(uuid); },
            [model] { return model->selection(); },
            [model](const QSet<QUuid> &chosen) { model->setSelection(chosen); },
            [model] { model->setShowsInspector(true); },
            [model] { model->requestDelete(model->selection()); }, std::move(menu)});
    QObject::connect(
        rows, &QAbstractItemModel::modelReset, selection, &TableSelection::showInTable);
    QObject::connect(model, &Model::selectionChanged, selection, &TableSelection::showInTable);
    return selection;
}

// The search field writes the model's search text and shows it when it changes elsewhere;
// the toggle shows or hides the inspector. Call before connecting the screen's own reaction
// to a new search text, which then sees the field updated.
template <class Model>
void followSearchAndInspector(QLineEdit *search, QToolButton *inspector, Model *model)
{
    QObject::connect(search, &QLineEdit::textChanged, model, &Model::setSearchText);
    QObject::connect(model, &Model::searchTextChanged, search, [search, model] {
        if (search->text() != model->searchText())
            search->setText(model->searchText());
    });
    QObject::connect(inspector, &QToolButton::clicked, model,
        [model] { model->setShowsInspector(!model->showsInspector()); });
}

} // namespace RecordTable
