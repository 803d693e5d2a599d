#pragma once

#include "ui/views/widgets/ColumnWidths.h"
#include "ui/views/widgets/SelectionDeleting.h"

#include <QPointer>
#include <QWidget>

#include <array>

class ContentUnavailable;
class DocumentsModel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class RecurringListModel;
class ScreenHeader;
class TableSelection;

// The recurring list: a header with the count and "New Recurring Invoice", and the table of
// templates by title (never sorted by the user), or the invitation to set one up. Selection
// and pending deletion live in the documents model. New, Open and a double-click pass the
// unsaved-changes guard; Delete or Backspace ask to delete the selected templates the list
// shows; the context menu acts on one template.
class RecurringList : public QWidget, public SelectionDeleting
{
    Q_OBJECT

public:
    // By RecurringListModel::Column.
    static constexpr std::array<ColumnWidth, 6> columnWidths {
        {{160, 240}, {120, 170}, {90, 110}, {50, 60}, {60, 80}, {90, 110}}};

    // `model` is not owned and must outlive the list. The subtitle and the New button go into
    // `header` (a screen's title row), or into a header of its own above the table.
    explicit RecurringList(
        DocumentsModel *model, ScreenHeader *header = nullptr, QWidget *parent = nullptr);

    [[nodiscard]] ScreenHeader *header() const;
    [[nodiscard]] QPushButton *newButton() const;
    [[nodiscard]] RecurringListModel *rows() const { return m_rows; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    // The empty state or the table.
    [[nodiscard]] QWidget *currentContent() const;
    // The context menu over a row (-1: none), or null when it has nothing to offer. The caller
    // owns it.
    [[nodiscard]] QMenu *menu(int row);
    // Asks to delete the selected templates that the list shows.
    bool deleteSelection() override;
    // Opens the first selected template, if it still exists.
    void openSelection();

private:
    void showState();
    void open(const QUuid &id);

    DocumentsModel *const m_model;
    RecurringListModel *const m_rows;
    const QPointer<ScreenHeader> m_header;
    const QPointer<QPushButton> m_new;
    QStackedWidget *const m_pages;
    ContentUnavailable *const m_empty;
    QTableView *const m_table;
    TableSelection *m_selection = nullptr;
};
