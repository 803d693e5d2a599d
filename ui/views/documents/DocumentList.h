#pragma once

#include "core/model/DocumentKind.h"
#include "ui/views/widgets/ColumnWidths.h"
#include "ui/views/widgets/SelectionDeleting.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class ContentUnavailable;
class DocumentListModel;
class DocumentSummaryBar;
class DocumentsModel;
class PDFDragItem;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class ScreenHeader;
class TableSelection;

// The invoice or the quote list: a header with the count, the search field and the New
// button; over the table, a slot for the filter bar (and, on the invoice list, one for the
// banner of invoices made by recurring templates); the sortable table of the documents the
// list shows, or a message when the filter or the search leaves none; the summary bar under
// it. A list without any documents shows only its empty state. Selection, search, filter and
// sort order live in the documents model, so the list can be rebuilt at any time.
//
// Space previews the one selected document (or closes the preview), a double-click or Return
// opens the first selected one, and a row dragged out of the app becomes its PDF.
class DocumentList : public QWidget, public SelectionDeleting
{
    Q_OBJECT

public:
    // By DocumentListModel::Column.
    static constexpr std::array<ColumnWidth, 6> columnWidths {
        {{90, 120}, {70, 90}, {140, 240}, {90, 110}, {90, 110}, {90, 120}}};

    // `model` is not owned and must outlive the list. `kind` is invoice or quote. The list
    // puts its subtitle, search field and New button into `header` (a screen's title row that
    // it doesn't own), or into a header of its own above the table when there is none.
    DocumentList(DocumentsModel *model, DocumentKind kind, ScreenHeader *header = nullptr,
        QWidget *parent = nullptr);
    ~DocumentList() override;

    [[nodiscard]] DocumentKind kind() const { return m_kind; }
    // The title row with the list's controls; null once its owner deleted it.
    [[nodiscard]] ScreenHeader *header() const;
    [[nodiscard]] QLineEdit *searchField() const;
    [[nodiscard]] QPushButton *newButton() const;
    [[nodiscard]] DocumentListModel *rows() const { return m_rows; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    [[nodiscard]] ContentUnavailable *noMatches() const { return m_noMatches; }
    [[nodiscard]] ContentUnavailable *noResults() const { return m_noResults; }
    [[nodiscard]] DocumentSummaryBar *summaryBar() const { return m_summary; }
    // The empty state, the table, the no-matches or the no-results message.
    [[nodiscard]] QWidget *currentContent() const;

    // Puts a widget into a slot above the table, replacing (and deleting) what was there; the
    // list owns it. The banner slot exists on the invoice list only.
    void setFilterBar(QWidget *bar);
    void setBanner(QWidget *banner);

    // What a dragged row carries: the document's PDF, made when a drop target asks. Null for
    // a row whose document is gone.
    [[nodiscard]] std::unique_ptr<PDFDragItem> dragItem(int row) const;
    // Space: closes the preview when it shows, else previews the one selected document.
    // False (not handled) with no or several rows selected.
    bool previewSelection();
    // Opens the first selected document, if it still exists.
    void openSelection();

    // The selected documents that the list shows, in its order: what a command on the
    // selection acts on, so nothing hidden by the search or the filter is ever touched.
    [[nodiscard]] QList<QUuid> shownSelection() const;
    // What a context click on `row` applies to: the row alone when it isn't selected, else
    // shownSelection(); nothing below the last row.
    [[nodiscard]] QList<QUuid> contextIDs(int row) const;
    // The context menu for those documents, made afresh; the caller owns it. Null when it
    // would be empty.
    [[nodiscard]] QMenu *contextMenu(const QList<QUuid> &ids);
    // Record Payment… is offered once a payment sheet can show the draft.
    void setRecordsPayments(bool records) { m_recordsPayments = records; }
    // Whether the rows go while the list is hidden (its section left, an editor over it) and
    // are read again when it shows.
    void setReleasesRowsWhenHidden(bool releases) { m_releasesRows = releases; }

public slots:
    // Delete, Backspace and Edit ▸ Delete: asks to delete shownSelection(). False when
    // nothing is selected.
    bool deleteSelection() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showState();
    void showSortIndicator();
    void headerClicked(int column);
    static void putInto(QVBoxLayout *slot, QWidget *widget);

    DocumentsModel *const m_model;
    const DocumentKind m_kind;
    DocumentListModel *const m_rows;
    // Owned by the header, which may belong to the screen around the list.
    const QPointer<ScreenHeader> m_header;
    const QPointer<QLineEdit> m_search;
    const QPointer<QPushButton> m_new;
    QStackedWidget *const m_pages;
    ContentUnavailable *const m_empty;
    QWidget *const m_content;
    QVBoxLayout *const m_bannerSlot;
    QVBoxLayout *const m_filterBarSlot;
    QStackedWidget *const m_middle;
    QTableView *const m_table;
    ContentUnavailable *const m_noMatches;
    ContentUnavailable *const m_noResults;
    DocumentSummaryBar *const m_summary;
    TableSelection *m_selection = nullptr;
    bool m_recordsPayments = false;
    bool m_releasesRows = false;
};
