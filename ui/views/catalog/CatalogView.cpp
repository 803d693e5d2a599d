#include "ui/views/catalog/CatalogView.h"

#include "ui/views/catalog/CatalogCellDelegate.h"
#include "ui/views/catalog/CatalogInspector.h"
#include "ui/views/catalog/CatalogItemEditor.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ColumnWidths.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RecordTable.h"
#include "ui/views/widgets/TableSelection.h"

#include "ui/models/catalog/CatalogDeleteConfirmation.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/catalog/CatalogTableModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr ColumnWidth columnWidths[] = {{160, 280}, {70, 110}, {80, 110}, {70, 120}};

} // namespace

CatalogView::CatalogView(CatalogModel *model, DialogPresenter *presenter, Navigator *navigator,
    SettingsOpener *opener, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_presenter(presenter)
    , m_rows(new CatalogTableModel(model, QLocale(), this))
    , m_subtitle(new QLabel(this))
    , m_search(new QLineEdit(this))
    , m_newItem(new QPushButton(tr("New Item"), this))
    , m_inspectorButton(new QToolButton(this))
    , m_split(new QSplitter(Qt::Horizontal, this))
    , m_content(new QStackedWidget(m_split))
    , m_empty(new ContentUnavailable(Icons::bundled(QStringLiteral("catalog")),
          tr("Your Catalog Is Empty"),
          tr("Save the products and services you sell often, with their price, unit and tax, "
             "to add them to invoices in a click."),
          m_content))
    , m_table(new QTableView(m_content))
    , m_noResults(new ContentUnavailable(
          Icons::bundled(QStringLiteral("find")), QString(), QString(), m_content))
    , m_failure(new ContentUnavailable(
          Icons::warning(*this), tr("Couldn't Read the Catalog"), QString(), m_content))
    , m_inspector(new CatalogInspector(model, navigator, opener, m_split))
{
    setObjectName(QStringLiteral("catalogView"));

    // Header: the count, then the search and the screen's commands.
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    Appearance::setTextColor(*m_subtitle, Appearance::secondaryTextColor(*this));
    RecordTable::setUpSearch(m_search, tr("Search Catalog"), this);
    m_newItem->setObjectName(QStringLiteral("newItem"));
    m_newItem->setIcon(Icons::symbol(Icons::Symbol::plus));
    m_newItem->setAccessibleName(tr("New Item"));
    // The menu command owns the shortcut; the help names it.
    m_newItem->setToolTip(
        tr("New Catalog Item (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N).toString(QKeySequence::NativeText)));
    RecordTable::setUpInspectorButton(m_inspectorButton);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 10);
    header->setSpacing(8);
    header->addWidget(m_subtitle);
    header->addStretch(1);
    header->addWidget(m_search);
    header->addWidget(m_newItem);
    header->addWidget(m_inspectorButton);

    // The table.
    m_table->setObjectName(QStringLiteral("catalogTable"));
    m_table->setAccessibleName(tr("Catalog"));
    m_table->setModel(m_rows);
    m_table->setItemDelegate(new CatalogCellDelegate(m_table));
    RecordTable::setUp(m_table, CatalogCellDelegate::rowHeight(font()));
    QHeaderView *columns = m_table->horizontalHeader();
    ColumnWidths::apply(columns, columnWidths, CatalogTableModel::name);

    m_empty->setObjectName(QStringLiteral("emptyState"));
    QPushButton *create = m_empty->addButton(tr("New Catalog Item"));
    create->setObjectName(QStringLiteral("newCatalogItem"));
    create->setDefault(true);
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_failure->setObjectName(QStringLiteral("failure"));
    m_content->addWidget(m_empty);
    m_content->addWidget(m_table);
    m_content->addWidget(m_noResults);
    m_content->addWidget(m_failure);

    m_split->setObjectName(QStringLiteral("catalogSplit"));
    RecordTable::setUpSplit(m_split, m_inspector, inspectorMinimumWidth, inspectorIdealWidth,
        inspectorMaximumWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_split, 1);

    // Commands.
    connect(m_newItem, &QPushButton::clicked, m_model, [this] { m_model->newItem(); });
    connect(create, &QPushButton::clicked, m_model, [this] { m_model->newItem(); });
    connect(columns, &QHeaderView::sectionClicked, m_rows, &CatalogTableModel::sortByColumn);
    // The header moves its indicator on any click; Tax doesn't sort, so put it back.
    connect(columns, &QHeaderView::sectionClicked, this, &CatalogView::showSortIndicator);

    // Following the models.
    m_tableSelection = RecordTable::follow(
        m_table, m_model, m_rows, [this](int row) { return contextMenu(row); });
    RecordTable::followSearchAndInspector(m_search, m_inspectorButton, m_model);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &CatalogView::showState);
    connect(m_rows, &CatalogTableModel::countsChanged, this, &CatalogView::showState);
    connect(m_rows, &CatalogTableModel::errorMessageChanged, this, &CatalogView::showState);
    connect(m_model, &CatalogModel::showsInspectorChanged, this, &CatalogView::showState);
    connect(m_model, &CatalogModel::sortOrderChanged, this, &CatalogView::showSortIndicator);
    connect(m_model, &CatalogModel::searchTextChanged, this, &CatalogView::showState);
    if (m_presenter) {
        m_presenter->addAlert([model = QPointer<CatalogModel>(m_model)] {
            return CatalogDeleteConfirmation::alert(model);
        });
        connect(
            m_model, &CatalogModel::pendingDeletionChanged, m_presenter, &DialogPresenter::refresh);
    }

    m_search->setText(m_model->searchText());
    showSortIndicator();
    m_tableSelection->showInTable();
    showState();
}

QWidget *CatalogView::currentContent() const
{
    return m_content->currentWidget();
}

QMenu *CatalogView::contextMenu(int row)
{
    const QSet<QUuid> rows = m_tableSelection->clickedRows(row);
    if (rows.isEmpty())
        return nullptr;
    const auto count = rows.size();
    auto menu = std::make_unique<QMenu>(m_table);
    menu->setObjectName(QStringLiteral("catalogContextMenu"));
    QAction *duplicate
        = menu->addAction(count == 1 ? tr("Duplicate") : tr("Duplicate %1 Items").arg(count));
    duplicate->setObjectName(QStringLiteral("duplicate"));
    connect(duplicate, &QAction::triggered, m_model,
        [model = m_model, rows] { model->duplicate(rows); });
    menu->addSeparator();
    QAction *remove
        = menu->addAction(count == 1 ? tr("Delete Item…") : tr("Delete %1 Items…").arg(count));
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QAction::triggered, m_model,
        [model = m_model, rows] { model->requestDelete(rows); });
    return menu.release();
}

void CatalogView::showState()
{
    const int total = m_rows->totalCount();
    const QString subtitle = m_rows->subtitle();
    if (m_subtitle->text() != subtitle) {
        m_subtitle->setText(subtitle);
        m_subtitle->setAccessibleName(subtitle);
    }

    // An item that only the search hides never brings back the empty state.
    QWidget *content = m_table;
    if (!m_rows->errorMessage().isEmpty()) {
        m_failure->setDescription(m_rows->errorMessage());
        content = m_failure;
    } else if (total == 0) {
        content = m_empty;
    } else if (m_rows->rowCount() == 0) {
        RecordTable::showNoResults(m_noResults, m_model->searchText());
        content = m_noResults;
    }
    if (m_content->currentWidget() != content)
        m_content->setCurrentWidget(content);

    RecordTable::showInspector(m_inspector, m_inspectorButton, total > 0,
        m_model->showsInspector(),
        m_model->showsInspector() ? tr("Hide the item details") : tr("Show the item details"));
}

void CatalogView::showSortIndicator()
{
    RecordTable::showSortIndicator<CatalogTableModel>(
        m_table->horizontalHeader(), m_model->sortOrder());
}

#include "moc_CatalogView.cpp"
