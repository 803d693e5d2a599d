/*
 * Shows the invoices or the quotes as a table and switches between it and the pages for no
 * documents, no matches and no search results. The row model supplies rows and counts, while the
 * documents model holds the selection, the search text and the sort order and carries out the
 * commands. Signals from both lead to showState(), which chooses the page and feeds the header and
 * the summary. Selections and menu commands go by uuid, since rows move and documents may vanish.
 * Rows released on hiding must be taken back before the list is shown again.
 */
#include "ui/views/documents/DocumentList.h"

#include "ui/views/documents/DocumentSummaryBar.h"
#include "ui/views/documents/ListCells.h"
#include "ui/views/documents/StatusBadge.h"

#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentMenu.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PreviewPresenting.h"
#include "ui/pdf/PDFDragItem.h"
#include "ui/pdf/PDFSaving.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/StackPages.h"
#include "ui/views/widgets/TableSelection.h"

#include "core/model/Document.h"
#include "core/values/PlainText.h"

#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int markGap = 4;

// Paints the two lines of a cell: the first in its tone (the status column as a badge, the
// number with the assistant's mark), the caption under it, smaller and dimmed.
class CellDelegate : public ListCellDelegate
{
public:
    using ListCellDelegate::ListCellDelegate;

    // A row fits two lines whether it has a caption or not, so all rows are equally tall.
    static int rowHeight(const QFont &font)
    {
        // The first line is as tall as the text or a badge, whichever is more: with a text of 16
        // and a badge of 20, 20 counts. One sample badge stands for the others, which holds as
        // long as the height of a badge doesn't depend on its status.
        const QFontMetrics first(font);
        const QFontMetrics second(Appearance::captionFont(font));
        const int badge = StatusBadge::size(DisplayStatus::partlyPaid, DocumentKind::invoice, font)
                              .height();
        return std::max(first.height(), badge) + lineSpacing + second.height() + 2 * cellInset;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The background goes first, since the text is painted over it.
        paintBackground(painter, option, index);

        const bool selected = isSelected(option);
        const QPalette &palette = option.palette;
        const QColor secondary = secondaryColor(option);
        QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const auto tone
            = DocumentListModel::Tone(index.data(DocumentListModel::toneRole).toInt());
        // An alert turns red only in an unselected row; in a selected one the text keeps the
        // colour that belongs on the highlight.
        if (tone == DocumentListModel::Tone::secondary)
            primary = secondary;
        else if (tone == DocumentListModel::Tone::alert && !selected)
            primary = Appearance::tint(Appearance::Tint::red, palette);

        const QString line = index.data(DocumentListModel::lineRole).toString();
        const QString caption = index.data(DocumentListModel::captionRole).toString();
        const QFont captionFont = Appearance::captionFont(option.font);
        const QFontMetrics lineMetrics(option.font);
        const QFontMetrics captionMetrics(captionFont);
        // The status column paints a badge from the status and kind roles and leaves its line text
        // unused.
        const bool isStatus = index.column() == DocumentListModel::status;
        const auto status
            = DisplayStatus(index.data(DocumentListModel::displayStatusRole).toInt());
        const auto kind = DocumentKind(index.data(DocumentListModel::kindRole).toInt());
        const int firstHeight = isStatus
            ? StatusBadge::size(status, kind, option.font).height()
            : lineMetrics.height();
        // Both lines are centred as one block, and a missing caption takes no space. In a cell 40
        // high, a single line of 16 starts (40 - 16) / 2 = 12 below the top edge.
        const int height = firstHeight
            + (caption.isEmpty() ? 0 : lineSpacing + captionMetrics.height());
        const QRect area = option.rect.adjusted(cellInset, 0, -cellInset, 0);
        const int top = area.top() + (area.height() - height) / 2;
        // Totals are aligned to the right so that their amounts end at the same edge.
        const Qt::Alignment horizontal = index.column() == DocumentListModel::total
            ? Qt::AlignRight
            : Qt::AlignLeft;
        const QRect firstRect(area.left(), top, area.width(), firstHeight);

        painter->save();
        // Nothing may spill into the neighbouring cells, and restore() lifts the clip again before
        // the painter goes on to the next one.
        painter->setClipRect(option.rect);
        if (isStatus) {
            StatusBadge::paint(*painter, firstRect, status, kind, palette, option.font,
                option.direction, selected);
        } else {
            painter->setFont(option.font);
            painter->setPen(primary);
            const QString shown
                = lineMetrics.elidedText(line, Qt::ElideRight, firstRect.width());
            painter->drawText(firstRect, int(horizontal | Qt::AlignVCenter), shown);
            const QString madeBy = index.data(DocumentListModel::madeByRole).toString();
            if (!madeBy.isEmpty()) {
                const int side = lineMetrics.height();
                // Measured from the shortened text, so the mark follows what is really drawn, not
                // the full line.
                const int left = firstRect.left() + lineMetrics.horizontalAdvance(shown) + markGap;
                const QRect mark(left, firstRect.center().y() - side / 2, side, side);
                // The mark is left out when it doesn't fit whole. In an area from 0 to 99 with a
                // side of 16, a text 70 wide puts the mark at 74 to 89, which fits; one 90 wide
                // would put it at 94 to 109.
                if (mark.right() <= area.right())
                    Icons::symbol(Icons::Symbol::sparkles).paint(painter, mark);
            }
        }
        if (!caption.isEmpty()) {
            drawLine(painter,
                QRect(area.left(), top + firstHeight + lineSpacing, area.width(),
                    captionMetrics.height()),
                horizontal, caption, captionFont, secondary);
        }
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width follows the cell's content, but the height ignores it so that rows with and
        // without a caption match.
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight(option.font)};
    }
};

// The table never sorts itself, and a dragged row carries its document's PDF.
class DocumentTable : public QTableView
{
public:
    DocumentTable(const DocumentList *list, QWidget *parent)
        : QTableView(parent)
        , m_list(list)
    { }

protected:
    // Replaces the table's own drag, which would carry the model's data instead of a PDF.
    void startDrag(Qt::DropActions) override
    {
        // The row that is dragged is the current one; the other selected rows don't come along.
        const QModelIndex pressed = currentIndex();
        if (!pressed.isValid())
            return;
        std::unique_ptr<PDFDragItem> item = m_list->dragItem(pressed.row());
        // Without a document or a business there is nothing to export, so no drag starts.
        if (!item)
            return;
        // Qt deletes the drag object itself after the drop, so it must not be deleted here.
        auto *drag = new QDrag(this);
        // The drag takes ownership of the item, hence release().
        drag->setMimeData(item.release());
        drag->setPixmap(Icons::bundled(QStringLiteral("doc-richtext")).pixmap(32, 32));
        // Qt's drag runs its own event loop until the drop; there is no other way to drag.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    const DocumentList *const m_list;
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

QString emptyTitle(DocumentKind kind)
{
    return kind == DocumentKind::quote ? DocumentList::tr("No Quotes Yet")
                                       : DocumentList::tr("No Invoices Yet");
}

QString emptyDescription(DocumentKind kind)
{
    return kind == DocumentKind::quote
        ? DocumentList::tr("Make a quote, and turn it into an invoice once it's accepted.")
        : DocumentList::tr("Make your first invoice: pick a client, add what you did, and the "
                           "totals add themselves up.");
}

QString newTitle(DocumentKind kind)
{
    return kind == DocumentKind::quote ? DocumentList::tr("New Quote")
                                       : DocumentList::tr("New Invoice");
}

} // namespace

// Any kind but quote is taken as invoice, so the tests of m_kind further down have just two cases
// to tell apart. The search field and the New button are children of the header, also when the
// caller passes one in, and share its lifetime. Members are set up in the order they are declared,
// so each parent must be declared before its children.
DocumentList::DocumentList(
    DocumentsModel *model, DocumentKind kind, ScreenHeader *header, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_kind(kind == DocumentKind::quote ? DocumentKind::quote : DocumentKind::invoice)
    , m_rows(new DocumentListModel(model, m_kind, QLocale(), this))
    , m_header(header ? header : new ScreenHeader(pluralTitle(m_kind), this))
    , m_search(new QLineEdit(m_header))
    , m_new(new QPushButton(Icons::symbol(Icons::Symbol::plus), newTitle(m_kind), m_header))
    , m_pages(new QStackedWidget(this))
    , m_empty(new ContentUnavailable(
          Icons::bundled(m_kind == DocumentKind::quote ? QStringLiteral("quotes")
                                                       : QStringLiteral("invoices")),
          emptyTitle(m_kind), emptyDescription(m_kind), m_pages))
    , m_content(new QWidget(m_pages))
    , m_bannerSlot(new QVBoxLayout)
    , m_filterBarSlot(new QVBoxLayout)
    , m_middle(new QStackedWidget(m_content))
    , m_table(new DocumentTable(this, m_middle))
    , m_noMatches(new ContentUnavailable(Icons::symbol(Icons::Symbol::filter),
          tr("No Matching %1").arg(pluralTitle(m_kind)), tr("Nothing fits these filters."),
          m_middle))
    , m_noResults(new ContentUnavailable(
          Icons::bundled(QStringLiteral("find")), QString(), tr("Try other words."), m_middle))
    , m_summary(new DocumentSummaryBar(m_kind, QLocale(), m_content))
{
    Q_ASSERT(m_model);
    setObjectName(m_kind == DocumentKind::quote ? QStringLiteral("quoteList")
                                                : QStringLiteral("invoiceList"));

    // Header: the count, the search and the New button.
    const QString searchPrompt
        = m_kind == DocumentKind::quote ? tr("Search Quotes") : tr("Search Invoices");
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(searchPrompt);
    m_search->setAccessibleName(searchPrompt);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(220);
    // On macOS Qt::CTRL stands for the Command key and Qt::META for the Control key.
    const QKeySequence newShortcut(m_kind == DocumentKind::quote
            ? QKeySequence(Qt::CTRL | Qt::META | Qt::Key_N)
            : QKeySequence(Qt::CTRL | Qt::Key_N));
    m_new->setObjectName(QStringLiteral("newDocument"));
    m_new->setAccessibleName(m_new->text());
    // The menu command carries the shortcut; the button only quotes it.
    m_new->setToolTip(
        tr("%1 (%2)").arg(m_new->text(), newShortcut.toString(QKeySequence::NativeText)));
    m_header->addToolbarWidget(m_search);
    m_header->addToolbarWidget(m_new);

    // The list without documents: only the invitation to make one.
    m_empty->setObjectName(QStringLiteral("emptyState"));
    QPushButton *create
        = m_empty->addButton(newTitle(m_kind), ContentUnavailable::ButtonStyle::prominent);
    // Told apart from the header's button of the same text, which shows beside it.
    create->setAccessibleName(m_kind == DocumentKind::quote ? tr("Create Your First Quote")
                                                            : tr("Create Your First Invoice"));

    // The table.
    m_table->setObjectName(QStringLiteral("documentTable"));
    m_table->setAccessibleName(pluralTitle(m_kind));
    m_table->setModel(m_rows);
    // setItemDelegate() doesn't take ownership, so the delegate gets the table as its parent.
    m_table->setItemDelegate(new CellDelegate(m_table));
    ListCellDelegate::setUpTable(m_table, CellDelegate::rowHeight(m_table->font()));
    m_table->setDragEnabled(true);
    // Rows can be dragged out, but the table accepts no drops.
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    QHeaderView *columns = m_table->horizontalHeader();
    // Sorting stays off in the view: a click on a header only reaches headerClicked(), which
    // leaves the order to the models.
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    // The client column takes what the window gives beyond the ideal widths.
    ColumnWidths::apply(columns, columnWidths, DocumentListModel::client);

    m_noMatches->setObjectName(QStringLiteral("noMatches"));
    QPushButton *clearFilters = m_noMatches->addButton(tr("Clear Filters"));
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_middle->addWidget(m_table);
    m_middle->addWidget(m_noMatches);
    m_middle->addWidget(m_noResults);

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(m_bannerSlot);
    content->addLayout(m_filterBarSlot);
    content->addWidget(divider(m_content));
    content->addWidget(m_middle, 1);
    content->addWidget(divider(m_content));
    content->addWidget(m_summary);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A header of its own sits above the list until a window takes it into its title row.
    if (!header)
        layout->addWidget(m_header);
    layout->addWidget(m_pages, 1);

    // Commands.
    const auto newDocument = [this] {
        // The callback holds a guarded pointer and the kind instead of `this`, so it can run
        // later, even when the list or the model is gone.
        const QPointer<DocumentsModel> model = m_model;
        const DocumentKind kind = m_kind;
        m_model->requestClose([model, kind] {
            if (model)
                model->newDocument(kind);
        });
    };
    connect(m_new, &QPushButton::clicked, this, newDocument);
    connect(create, &QPushButton::clicked, this, newDocument);
    connect(clearFilters, &QPushButton::clicked, this,
        [this] { m_model->setFilter(DocumentFilter(), m_kind); });
    // textChanged also covers the clear button and text set by code, so the model hears of each
    // change to the field.
    connect(m_search, &QLineEdit::textChanged, m_model, &DocumentsModel::setSearchText);
    connect(columns, &QHeaderView::sectionClicked, this, &DocumentList::headerClicked);
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Works only while the focus is within this list, so several lists in one window don't compete
    // for the same keys.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, m_search,
        [search = m_search] { search->setFocus(Qt::ShortcutFocusReason); });
    m_table->installEventFilter(this);

    // Following the models.
    m_selection = new TableSelection(m_table,
        {[this](int row) { return m_rows->uuid(row); },
            [this](const QUuid &uuid) { return m_rows->row(uuid); },
            [this] { return m_model->selection(); },
            [this](const QSet<QUuid> &selection) { m_model->setSelection(selection); },
            [this] { openSelection(); }, [this] { deleteSelection(); },
            [this](int row) { return contextMenu(contextIDs(row)); }});
    connect(m_rows, &DocumentListModel::identityChanged, this, [this] {
        m_table->scrollToTop();
        m_selection->showInTableInPlace();
    });
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_rows, signal, this, &DocumentList::showState);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &DocumentList::showState);
    // An edit can change what the summary and the subtitle say without a row coming or going.
    connect(m_rows, &QAbstractItemModel::dataChanged, this, &DocumentList::showState);
    connect(m_rows, &DocumentListModel::countsChanged, this, &DocumentList::showState);
    connect(m_model, &DocumentsModel::selectionChanged, m_selection, &TableSelection::showInTable);
    connect(m_model, &DocumentsModel::sortOrderChanged, this, &DocumentList::showSortIndicator);
    connect(m_model, &DocumentsModel::searchTextChanged, this, [this] {
        // Typing comes back here through the model with the same text. The comparison ends that
        // round trip and leaves the cursor where the person is typing.
        if (m_search && m_search->text() != m_model->searchText())
            m_search->setText(m_model->searchText());
        // Needed even if the rows stay the same: the search text decides which of the two pages
        // without rows is shown, and it is quoted in one of them.
        showState();
    });

    // The connections above report only later changes, so the state the models already hold is
    // shown once here.
    m_search->setText(m_model->searchText());
    showSortIndicator();
    m_selection->showInTable();
    showState();
}

DocumentList::~DocumentList() = default;

ScreenHeader *DocumentList::header() const
{
    return m_header;
}

QLineEdit *DocumentList::searchField() const
{
    return m_search;
}

QPushButton *DocumentList::newButton() const
{
    return m_new;
}

// Answers with the page in sight: the empty state, or whichever of the table and the two pages
// without rows is current, but never the container around them.
QWidget *DocumentList::currentContent() const
{
    return m_pages->currentWidget() == m_empty ? static_cast<QWidget *>(m_empty)
                                               : m_middle->currentWidget();
}

void DocumentList::setFilterBar(QWidget *bar)
{
    putInto(m_filterBarSlot, bar);
}

// Takes ownership of the banner for either kind. A list of quotes has no use for one and deletes
// it at once, so the caller must not touch the pointer afterwards.
void DocumentList::setBanner(QWidget *banner)
{
    if (m_kind != DocumentKind::invoice) {
        delete banner;
        return;
    }
    putInto(m_bannerSlot, banner);
}

// Replaces what the slot holds; null just empties it. The old widget is deleted first, so `widget`
// must not be the one already in the slot.
void DocumentList::putInto(QVBoxLayout *slot, QWidget *widget)
{
    // takeAt() hands over the layout item, and deleting that leaves its widget alive, so both are
    // deleted.
    while (QLayoutItem *item = slot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (widget)
        slot->addWidget(widget);
}

std::unique_ptr<PDFDragItem> DocumentList::dragItem(int row) const
{
    // Null covers a document that has gone since the row was last filled.
    const Document *document = m_model->document(m_rows->uuid(row));
    if (!document || !m_model->business())
        return nullptr;
    std::unique_ptr<PDFDragItem> item = PDFSaving::itemProvider(*document, *m_model->business());
    // A drop gets no file then: without this the user would be left with an empty drop.
    connect(item.get(), &PDFDragItem::failed, m_model, &DocumentsModel::reportExportFailure);
    return item;
}

// Makes the key a toggle: an open preview is closed whatever is selected, otherwise the one
// selected row is previewed. The result tells eventFilter() whether the key was used.
bool DocumentList::previewSelection()
{
    if (PreviewPresenting *preview = m_model->previewPresenting(); preview && preview->isShowing()) {
        preview->close();
        return true;
    }
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // With no row or several there is no single document to preview, and the key goes on to the
    // table.
    if (selected.size() != 1)
        return false;
    m_model->quickLook(m_rows->uuid(selected.first().row()));
    return true;
}

void DocumentList::openSelection()
{
    QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // selectedRows() promises no order. Sorted, the topmost row is opened: with row 5 selected
    // first and row 2 after it, that is row 2.
    std::sort(selected.begin(), selected.end());
    if (const Document *document = m_model->document(m_rows->uuid(selected.first().row())))
        m_model->open(*document);
}

// Goes through the rows instead of the set, so the result is in the table's order and leaves out
// selected documents that a filter or the search hides. With A, B and C selected and B hidden, it
// is A and C, and a delete or a menu command doesn't reach B unseen.
QList<QUuid> DocumentList::shownSelection() const
{
    const QSet<QUuid> &selection = m_model->selection();
    QList<QUuid> result;
    if (selection.isEmpty())
        return result;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QUuid &uuid = m_rows->shownRow(row).uuid;
        if (selection.contains(uuid))
            result.append(uuid);
    }
    return result;
}

// A click on a selected row means the whole visible selection, one on another row means that row
// alone. With rows 1 and 2 selected, a click on row 4 gives only row 4, and the selection stays as
// it is.
QList<QUuid> DocumentList::contextIDs(int row) const
{
    const QUuid clicked = m_rows->uuid(row);
    if (clicked.isNull())
        return {};
    if (!m_model->selection().contains(clicked))
        return {clicked};
    return shownSelection();
}

QMenu *DocumentList::contextMenu(const QList<QUuid> &ids)
{
    QList<const Document *> found;
    for (const QUuid &id : ids) {
        if (const Document *document = m_model->document(id))
            found.append(document);
    }
    // Gets the number of ids as well as the documents found, since some of them may no longer
    // exist.
    const QList<DocumentMenu::Item> items = DocumentMenu::items(ids.size(), found);
    if (items.isEmpty())
        return nullptr;

    const QPointer<DocumentsModel> model = m_model;
    // Status changes, export and removal act on this whole set; the other commands act on the
    // first document found.
    const QSet<QUuid> set(ids.cbegin(), ids.cend());
    const QUuid first = found.isEmpty() ? QUuid() : found.first()->uuid();
    // The one-document commands look the document up again: it may be gone by the click.
    const auto withDocument = [model, first](auto body) {
        return [model, first, body] {
            if (!model)
                return;
            if (Document *document = model->document(first))
                body(*model, *document);
        };
    };
    // The time is asked for at the click, not when the menu is built. It doesn't test the model
    // itself, so it may be called only behind such a test.
    const auto now = [model] { return model->now(); };
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("documentMenu"));
    using Command = DocumentMenu::Command;
    for (const DocumentMenu::Item &item : items) {
        if (item.command == Command::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.title);
        std::function<void()> run;
        bool enabled = true;
        switch (item.command) {
        case Command::open:
            run = withDocument([](DocumentsModel &m, Document &d) { m.open(d); });
            break;
        case Command::preview:
            // A preview needs both a model that can export and something to show the result.
            enabled = m_model->canExport() && m_model->previewPresenting();
            run = [model, first] { if (model) model->quickLook(first); };
            break;
        case Command::email:
            enabled = m_model->canEmail();
            run = [model, first] { if (model) model->email(first); };
            break;
        case Command::recordPayment:
            enabled = m_recordsPayments;
            run = [model, first, now] { if (model) model->recordPayment(first, now()); };
            break;
        case Command::remind:
            enabled = m_model->canEmail();
            run = [model, first, now] { if (model) model->remind(first, now()); };
            break;
        case Command::duplicate:
            run = withDocument([](DocumentsModel &m, Document &d) { m.duplicate(d); });
            break;
        case Command::convertToInvoice:
            run = withDocument([](DocumentsModel &m, Document &d) { m.convertToInvoice(d); });
            break;
        case Command::createCreditNote:
            run = withDocument([](DocumentsModel &m, Document &d) { m.createCreditNote(d); });
            break;
        case Command::status:
            // The action is copied into the handler because the items are gone by the time of the
            // click.
            run = [model, set, status = item.action] { if (model) model->apply(status, set); };
            break;
        case Command::exportPDFs:
            enabled = m_model->canExport();
            run = [model, set] { if (model) model->exportDocuments(set); };
            break;
        case Command::remove:
            // Menus have no destructive role; the delete icon marks the item instead.
            action->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
            run = [model, set] { if (model) model->requestDelete(set); };
            break;
        // Never reached, as separators are dealt with before the switch; it is there so that the
        // switch names this command too.
        case Command::separator:
            break;
        }
        action->setEnabled(enabled);
        // With the menu as context, the handlers go when it does; they hold no pointer to the
        // list.
        connect(action, &QAction::triggered, menu, run);
    }
    return menu;
}

// Asks for the deletion of the selected rows in sight only, and returns false when there are none,
// so the caller knows that nothing was done.
bool DocumentList::deleteSelection()
{
    const QList<QUuid> ids = shownSelection();
    if (ids.isEmpty())
        return false;
    m_model->requestDelete(QSet<QUuid>(ids.cbegin(), ids.cend()));
    return true;
}

void DocumentList::showEvent(QShowEvent *event)
{
    // The rows must be back before the selection is shown, because the table finds the selected
    // uuids among them.
    if (m_rows->isReleased()) {
        m_rows->setReleased(false);
        m_selection->showInTable();
    }
    QWidget::showEvent(event);
}

void DocumentList::hideEvent(QHideEvent *event)
{
    // A window minimized or moved to another desktop still shows the list when it's back.
    if (m_releasesRows && !event->spontaneous())
        m_rows->setReleased(true);
    QWidget::hideEvent(event);
}

bool DocumentList::eventFilter(QObject *watched, QEvent *event)
{
    // The table would use Space for its own selection, so the key is caught here before it gets
    // there.
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Space counts only when pressed alone: the keypad flag is masked out, but with Shift or
        // Ctrl the key goes to the table as usual.
        if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier)
            && previewSelection())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Chooses the page from the counts, the total first. With no documents at all it is the empty
// state, whatever the filters say. With 12 documents and 3 rows it is the table; with 12 and none
// it is the no-matches page if the search is empty, else the no-results page.
void DocumentList::showState()
{
    // Rows let go of as the list hides are no state to show: switching to the empty page then
    // would hand the focus, still in the list, to its hidden button.
    if (m_rows->isReleased())
        return;
    if (m_header)
        m_header->setSubtitle(m_rows->subtitle());
    // A first document made elsewhere, or the last one going, takes a focus on the page that
    // goes straight to the one that comes.
    if (m_rows->totalCount() == 0) {
        StackPages::show(*m_pages, *m_empty);
        return;
    }
    StackPages::show(*m_pages, *m_content);
    // Comes before the rows are counted, so the summary is brought up to date even when no row
    // fits.
    m_summary->setRows(m_rows->allRows(), m_rows->shownPositions());
    // "Clear Filters" takes the focus on it straight to the rows it brings back.
    if (m_rows->rowCount() > 0) {
        StackPages::show(*m_middle, *m_table);
    } else if (m_model->searchText().isEmpty()) {
        StackPages::show(*m_middle, *m_noMatches);
    } else {
        m_noResults->setTitle(tr("No Results for “%1”").arg(PlainText::isolated(m_model->searchText())));
        StackPages::show(*m_middle, *m_noResults);
    }
}

// The header has a single indicator, so only the first key of the order is shown.
void DocumentList::showSortIndicator()
{
    const QList<DocumentSort> &order = m_model->sortOrder();
    QHeaderView *columns = m_table->horizontalHeader();
    if (order.isEmpty()) {
        // Section -1 is none, which takes the indicator off the header.
        columns->setSortIndicator(-1, Qt::DescendingOrder);
        return;
    }
    columns->setSortIndicator(DocumentListModel::column(order.first().key),
        order.first().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Leaves it to the row model what a click on this column does to the order, then shows the order
// that resulted.
void DocumentList::headerClicked(int column)
{
    m_rows->sortByColumn(column);
    // The header moves its indicator on any click; only the model's order counts.
    showSortIndicator();
}

#include "moc_DocumentList.cpp"
