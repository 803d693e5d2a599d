/*
 * Shows the recurring templates in a table, or an invitation to make the first one while there are
 * none. Rows come from RecurringListModel, while the selection belongs to DocumentsModel;
 * TableSelection carries it between that model and the table in both directions. Opening a
 * template or starting a new one first asks the model to close what is open and goes on in a
 * callback. Deleting is likewise a request to the model, so the list itself changes no documents.
 * After a reset the selection is put back and showState() picks the page and subtitle again.
 */
#include "ui/views/documents/RecurringList.h"

#include "ui/views/documents/ListCells.h"
#include "ui/views/documents/RecurringBadge.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/RecurringListModel.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/StackPages.h"
#include "ui/views/widgets/TableSelection.h"

#include "core/model/Document.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The two lines of the name, the state's badge and the other cells' one line, dimmed where
// the row says so.
class RecurringCellDelegate : public ListCellDelegate
{
public:
    using ListCellDelegate::ListCellDelegate;

    // The height of a row with two lines, used for all rows so that they are even. With a line of
    // 16 pixels and a caption of 13 it is 16 + 1 + 13 + 2 * 6 = 42.
    static int rowHeight(const QFont &font)
    {
        const QFontMetrics first(font);
        const QFontMetrics second(Appearance::captionFont(font));
        return first.height() + lineSpacing + second.height() + 2 * cellInset;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        paintBackground(painter, option, index);

        const bool selected = isSelected(option);
        const QPalette &palette = option.palette;
        const QColor secondary = secondaryColor(option);
        // On a selected row both colours are the highlighted text colour, so a dimmed row stays
        // readable there.
        const QColor primary = index.data(RecurringListModel::secondaryRole).toBool()
            ? secondary
            : palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect area = option.rect.adjusted(cellInset, 0, -cellInset, 0);

        painter->save();
        // Keeps a line or badge that is larger than its cell from painting over the neighbours.
        painter->setClipRect(option.rect);
        if (index.column() == RecurringListModel::status) {
            RecurringBadge::paint(*painter, area,
                RecurringState(index.data(RecurringListModel::stateRole).toInt()), palette,
                option.font, option.direction, selected);
            // This early return needs its own restore() to match the save() above.
            painter->restore();
            return;
        }
        const QString line = index.data(RecurringListModel::lineRole).toString();
        const QString caption = index.data(RecurringListModel::captionRole).toString();
        const QFont captionFont = Appearance::captionFont(option.font);
        const QFontMetrics lineMetrics(option.font);
        const QFontMetrics captionMetrics(captionFont);
        // The lines are centred as one block. In a row of 42 pixels, a line of 16 with a caption
        // of 13 makes a block of 30 and starts 6 down; without the caption it starts 13 down.
        const int height = lineMetrics.height()
            + (caption.isEmpty() ? 0 : lineSpacing + captionMetrics.height());
        const int top = area.top() + (area.height() - height) / 2;
        const Qt::Alignment horizontal
            = index.column() == RecurringListModel::amount ? Qt::AlignRight : Qt::AlignLeft;
        const QRect firstRect(area.left(), top, area.width(), lineMetrics.height());
        drawLine(painter, firstRect, horizontal, line, option.font, primary);
        if (!caption.isEmpty()) {
            drawLine(painter,
                QRect(area.left(), top + lineMetrics.height() + lineSpacing, area.width(),
                    captionMetrics.height()),
                horizontal, caption, captionFont, secondary);
        }
        painter->restore();
    }

    // The width comes from the base class, but the height is the fixed one even for cells without
    // a caption.
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight(option.font)};
    }
};

} // namespace

// Uses the header it is given, or makes its own when that is null. The button is a child of the
// header, and the empty state and table are children of the page stack, so the header and the
// stack must be initialised before them.
RecurringList::RecurringList(DocumentsModel *model, ScreenHeader *header, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_rows(new RecurringListModel(model, QLocale(), this))
    , m_header(header ? header : new ScreenHeader(tr("Recurring"), this))
    , m_new(new QPushButton(
          Icons::symbol(Icons::Symbol::plus), tr("New Recurring Invoice"), m_header))
    , m_pages(new QStackedWidget(this))
    , m_empty(new ContentUnavailable(Icons::bundled(QStringLiteral("recurring")),
          tr("No Recurring Invoices"),
          tr("For retainers, subscriptions and rent: set one up once, and its invoices are "
             "made on schedule."),
          m_pages))
    , m_table(new QTableView(m_pages))
{
    Q_ASSERT(m_model);
    setObjectName(QStringLiteral("recurringList"));
    m_new->setObjectName(QStringLiteral("newDocument"));
    m_new->setAccessibleName(m_new->text());
    m_new->setToolTip(m_new->text());
    m_header->addToolbarWidget(m_new);

    m_empty->setObjectName(QStringLiteral("emptyState"));
    QPushButton *create = m_empty->addButton(
        tr("New Recurring Invoice"), ContentUnavailable::ButtonStyle::prominent);
    // Told apart from the header's button of the same text, which shows beside it.
    create->setAccessibleName(tr("Set Up Your First Recurring Invoice"));

    m_table->setObjectName(QStringLiteral("recurringTable"));
    m_table->setAccessibleName(tr("Recurring Invoices"));
    m_table->setModel(m_rows);
    // A view doesn't own its delegate, so the table is made its parent.
    m_table->setItemDelegate(new RecurringCellDelegate(m_table));
    ListCellDelegate::setUpTable(m_table, RecurringCellDelegate::rowHeight(m_table->font()));
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setSectionsClickable(false);
    ColumnWidths::apply(columns, columnWidths, RecurringListModel::name);

    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_table);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A header passed in is placed by whoever made it; adding it here would take it out of its
    // place.
    if (!header)
        layout->addWidget(m_header);
    layout->addWidget(m_pages, 1);

    // The callback may run after this list is gone, so it holds a guarded pointer to the model and
    // not the list itself.
    const auto newTemplate = [this] {
        const QPointer<DocumentsModel> documents = m_model;
        m_model->requestClose([documents] {
            if (documents)
                documents->newDocument(DocumentKind::recurring);
        });
    };
    connect(m_new, &QPushButton::clicked, this, newTemplate);
    connect(create, &QPushButton::clicked, this, newTemplate);

    // Must exist before the connections below, which use it. Its functions translate between rows
    // and ids and read and write the model's selection, so the table holds no selection of its own
    // that could drift away.
    m_selection = new TableSelection(m_table,
        {[this](int row) { return m_rows->uuid(row); },
            [this](const QUuid &uuid) { return m_rows->row(uuid); },
            [this] { return m_model->selection(); },
            [this](const QSet<QUuid> &selection) { m_model->setSelection(selection); },
            [this] { openSelection(); }, [this] { deleteSelection(); },
            [this](int row) {
                return menu(row);
            }});
    // A reset clears the table's selection, so it is put back from the model. This is connected
    // after setModel(), so the table has handled the reset before it runs.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        m_selection->showInTableInPlace();
        showState();
    });
    connect(m_rows, &RecurringListModel::countsChanged, this, &RecurringList::showState);
    connect(m_model, &DocumentsModel::selectionChanged, m_selection, &TableSelection::showInTable);
    // The signals above report later changes, so the state at the start has to be shown by hand.
    m_selection->showInTable();
    showState();
}

ScreenHeader *RecurringList::header() const
{
    return m_header;
}

QPushButton *RecurringList::newButton() const
{
    return m_new;
}

QWidget *RecurringList::currentContent() const
{
    return m_pages->currentWidget();
}

// Builds the menu for a right-clicked row, or returns null when the row model offers none for the
// clicked rows. The actions keep the template's id from this moment, so a later change of
// selection doesn't redirect them. The menu is a child of the list.
QMenu *RecurringList::menu(int row)
{
    const QSet<QUuid> clicked = m_selection->clickedRows(row);
    const std::optional<RecurringListModel::Menu> items
        = m_rows->menu(QList<QUuid>(clicked.cbegin(), clicked.cend()));
    if (!items)
        return nullptr;
    const QUuid id = items->uuid;
    const QPointer<DocumentsModel> documents = m_model;
    auto *menu = new QMenu(this);
    menu->addAction(tr("Open"), this, [this, id] { open(id); });
    menu->addAction(tr("Create Invoice Now"), this,
            [documents, id] {
                // The time is read when the action is chosen, not when the menu opens.
                if (documents)
                    documents->createInvoiceNow(id, documents->now());
            })
        ->setEnabled(items->canCreate);
    menu->addAction(items->pauseTitle, this,
            [documents, id] {
                if (documents)
                    documents->togglePause(id);
            })
        ->setEnabled(items->canPause);
    menu->addSeparator();
    menu->addAction(
        QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Delete\u2026"), this, [documents, id] {
            if (documents)
                documents->requestDelete({id});
        });
    return menu;
}

// Returns false when no selected document is in this list, so the caller learns that nothing was
// asked for. With a template and an invoice selected, the request names the template alone.
bool RecurringList::deleteSelection()
{
    // Only what the user can see here: an invoice selected in another list stays.
    QSet<QUuid> shown;
    for (const QUuid &id : m_model->selection()) {
        if (m_rows->row(id) >= 0)
            shown.insert(id);
    }
    if (shown.isEmpty())
        return false;
    m_model->requestDelete(shown);
    return true;
}

void RecurringList::openSelection()
{
    QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // The selection model promises no row order, so the rows are sorted to open the topmost: with
    // rows 5 and 2 selected, row 2 opens.
    std::sort(selected.begin(), selected.end());
    open(m_rows->uuid(selected.first().row()));
}

// The document is looked up by id inside the callback, since it may have been deleted by the time
// the close goes through; then nothing opens.
void RecurringList::open(const QUuid &id)
{
    const QPointer<DocumentsModel> documents = m_model;
    m_model->requestClose([documents, id] {
        if (!documents)
            return;
        if (const Document *document = documents->document(id))
            documents->open(*document);
    });
}

void RecurringList::showState()
{
    if (m_header)
        m_header->setSubtitle(m_rows->subtitle());
    // The cast gives both branches the type QWidget, without which the two unrelated widget
    // classes couldn't share one conditional expression.
    StackPages::show(*m_pages, m_rows->rowCount() == 0 ? static_cast<QWidget &>(*m_empty) : *m_table);
}

#include "moc_RecurringList.cpp"
