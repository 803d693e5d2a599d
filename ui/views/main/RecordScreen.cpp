/*
 * Builds a list screen in two steps, then keeps it in line with two models. The constructor makes
 * the widgets; setUp() lays them out, wires the signals and does the first refresh. User input
 * goes to the models (a typed search, a click on a column title, the inspector button, a delete),
 * and their signals lead back to showState(), which picks the page, count and inspector, and to
 * showSortIndicator(). Both read the models afresh on each call and need the rows that setUp()
 * stores.
 */
#include "ui/views/main/RecordScreen.h"

#include "ui/views/main/ScreenHeader.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/StackPages.h"
#include "ui/views/widgets/TableSelection.h"

#include "ui/models/records/RecordListModel.h"
#include "ui/models/records/RecordTableModel.h"

#include "core/values/PlainText.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// m_content has the splitter as its parent, which makes it the splitter's first column; setUp()
// adds the inspector as the second. The table has no model yet, and m_rows, m_inspector and
// m_tableSelection stay null until setUp().
RecordScreen::RecordScreen(RecordListModel *model, const Texts &texts, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_showInspector(texts.showInspector)
    , m_hideInspector(texts.hideInspector)
    , m_header(new ScreenHeader(texts.title, this))
    , m_search(new QLineEdit(m_header))
    , m_inspectorButton(new QToolButton(m_header))
    , m_split(new QSplitter(Qt::Horizontal, this))
    , m_content(new QStackedWidget(m_split))
    , m_empty(new ContentUnavailable(
          texts.emptyIcon, texts.emptyTitle, texts.emptyDescription, m_content))
    , m_table(new QTableView(m_content))
    , m_noResults(new ContentUnavailable(
          Icons::bundled(QStringLiteral("find")), QString(), QString(), m_content))
{
    Q_ASSERT(m_model);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(texts.search);
    m_search->setAccessibleName(texts.search);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(220);
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Fires only while the focus is in this screen or one of its children, so another screen with
    // its own Find shortcut in the same window doesn't make the keys ambiguous.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, m_search,
        [this] { m_search->setFocus(Qt::ShortcutFocusReason); });

    const QString inspector = tr("Inspector");
    m_inspectorButton->setObjectName(QStringLiteral("inspectorToggle"));
    m_inspectorButton->setText(inspector);
    m_inspectorButton->setAccessibleName(inspector);
    m_inspectorButton->setIcon(Icons::symbol(Icons::Symbol::inspector));
    m_inspectorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_inspectorButton->setCheckable(true);

    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_noResults->setObjectName(QStringLiteral("noResults"));
    // The first page added becomes the current one, so the empty state stands until showState()
    // chooses.
    m_content->addWidget(m_empty);
    m_content->addWidget(m_table);
    m_content->addWidget(m_noResults);
}

QWidget *RecordScreen::currentContent() const
{
    return m_content->currentWidget();
}

// Call at most once. Without this page, showState() passes over the table model's error message
// and chooses among the other pages by the counts alone.
ContentUnavailable *RecordScreen::addFailureView(const QString &title)
{
    Q_ASSERT(!m_failure);
    m_failure = new ContentUnavailable(Icons::warning(*this), title, QString(), m_content);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_content->addWidget(m_failure);
    return m_failure;
}

void RecordScreen::setUp(RecordTableModel *rows, int rowHeight, const QList<QWidget *> &commands,
    QWidget *inspector)
{
    // A second call would connect every signal twice, hence the check that no rows are set.
    Q_ASSERT(!m_rows && rows && inspector);
    m_rows = rows;
    m_inspector = inspector;

    // Header: the count, then the search and the screen's commands.
    m_header->addToolbarWidget(m_search);
    for (QWidget *command : commands)
        m_header->addToolbarWidget(command);
    m_header->addToolbarWidget(m_inspectorButton);

    // The table: whole rows, several at once, read-only, no grid or row numbers.
    m_table->setModel(m_rows);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    // Titles start where their cells' text does, unless the model aligns a column otherwise.
    columns->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    m_split->addWidget(m_inspector);
    m_inspector->setMinimumWidth(inspectorMinimumWidth);
    m_inspector->setMaximumWidth(inspectorMaximumWidth);
    m_split->setChildrenCollapsible(false);
    // Index 0 is the content, index 1 the inspector: extra width goes to the table when the window
    // grows, and the inspector keeps its own.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setSizes({600, inspectorIdealWidth});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Until a window takes the header into its title row.
    layout->addWidget(m_header);
    layout->addWidget(m_split, 1);

    // Commands.
    connect(columns, &QHeaderView::sectionClicked, m_rows, &RecordTableModel::sortByColumn);
    // The header moves its indicator on any click; a column that doesn't sort puts it back.
    connect(columns, &QHeaderView::sectionClicked, this, &RecordScreen::showSortIndicator);
    connect(m_search, &QLineEdit::textChanged, m_model, &RecordListModel::setSearchText);
    // clicked, not toggled: showState() sets the checked state from code, which emits toggled but
    // not clicked, so following the model never writes back to it.
    connect(m_inspectorButton, &QToolButton::clicked, m_model,
        [model = m_model] { model->setShowsInspector(!model->showsInspector()); });

    // Following the models. The selection goes first, so that the screen's own reactions to a
    // reset see it shown; the search field before the screen sees a new search text.
    m_tableSelection = new TableSelection(m_table,
        {[rows = m_rows](int row) { return rows->uuid(row); },
            [rows = m_rows](const QUuid &uuid) { return rows->row(uuid); },
            [model = m_model] { return model->selection(); },
            [model = m_model](const QSet<QUuid> &chosen) { model->setSelection(chosen); },
            [model = m_model] { model->setShowsInspector(true); },
            [this] { deleteSelection(); },
            [this](int row) { return contextMenu(row); },
            [rows = m_rows](const QSet<QUuid> &uuids) { return rows->rows(uuids); },
            [rows = m_rows] { return rows->changingRows(); }});
    connect(m_rows, &QAbstractItemModel::modelReset, m_tableSelection,
        &TableSelection::showInTable);
    connect(m_model, &RecordListModel::selectionChanged, m_tableSelection,
        &TableSelection::showInTable);
    // The text comes back here after each typed letter. Setting it again would move the cursor to
    // the end, so typing in the middle of a word needs the comparison.
    connect(m_model, &RecordListModel::searchTextChanged, m_search, [this] {
        if (m_search->text() != m_model->searchText())
            m_search->setText(m_model->searchText());
    });
    connect(m_rows, &QAbstractItemModel::modelReset, this, &RecordScreen::showState);
    // A new sort order rebuilds the rows.
    connect(m_rows, &QAbstractItemModel::modelReset, this, &RecordScreen::showSortIndicator);
    connect(m_rows, &RecordTableModel::countsChanged, this, &RecordScreen::showState);
    connect(m_rows, &RecordTableModel::errorMessageChanged, this, &RecordScreen::showState);
    connect(m_model, &RecordListModel::showsInspectorChanged, this, &RecordScreen::showState);
    connect(m_model, &RecordListModel::searchTextChanged, this, &RecordScreen::showState);

    // The models may already hold a search, a sort order and a selection, for which no signal will
    // come now, so each is shown once by hand.
    m_search->setText(m_model->searchText());
    showSortIndicator();
    m_tableSelection->showInTable();
    showState();
}

bool RecordScreen::deleteSelection()
{
    // A copy, so the set asked for stays the same whatever the request does to the model's
    // selection.
    const QSet<QUuid> selection = m_model->selection();
    if (selection.isEmpty())
        return false;
    m_model->requestDelete(selection);
    return true;
}

QMenu *RecordScreen::contextMenu(int row)
{
    const QSet<QUuid> rows = m_tableSelection->clickedRows(row);
    if (rows.isEmpty())
        return nullptr;
    // Held by the smart pointer until the end, so that the menu is deleted if addMenuActions()
    // throws. The table is its parent as well, and deletes it at the latest with itself.
    auto menu = std::make_unique<QMenu>(m_table);
    addMenuActions(menu.get(), rows);
    QAction *remove = menu->addAction(deleteCommand(rows.size()));
    remove->setObjectName(QStringLiteral("delete"));
    // The rows are captured by value: the item deletes what the menu was opened on and its text
    // counted, even if the selection changes while the menu is open.
    connect(remove, &QAction::triggered, m_model,
        [model = m_model, rows] { model->requestDelete(rows); });
    return menu.release();
}

// Chooses one page, the first that applies: a store error, no records at all, a search without
// matches, else the table. With 12 records and no rows, the search “abc” gives the no-results
// view, while an empty search leaves the bare table. With 0 records the empty state shows even
// during a search.
void RecordScreen::showState()
{
    const int total = m_rows->totalCount();
    m_header->setSubtitle(m_rows->subtitle());

    // A record that only the search hides never brings back the empty state. No rows of
    // some records and no search: the rows are on their way (a large library being read).
    const bool searched = !m_model->searchText().isEmpty();
    QWidget *content = m_table;
    if (m_failure && !m_rows->errorMessage().isEmpty()) {
        m_failure->setDescription(m_rows->errorMessage());
        content = m_failure;
    } else if (total == 0) {
        content = m_empty;
    } else if (m_rows->rowCount() == 0 && searched) {
        m_noResults->setTitle(tr("No Results for “%1”").arg(PlainText::isolated(m_model->searchText())));
        m_noResults->setDescription(tr("Check the spelling or try a new search."));
        content = m_noResults;
    }
    // This runs on each count, search or inspector change, mostly with the page unchanged; the
    // switch is made only for a different one.
    if (m_content->currentWidget() != content)
        StackPages::show(*m_content, *content);

    // The inspector shows while it is asked for and there are records.
    const bool asked = m_model->showsInspector();
    // Visibility needs both, but the button's check mark follows the request alone. Asked for with
    // 0 records, the inspector is hidden and the button disabled yet checked; when the first
    // record arrives, the column appears without another click.
    m_inspector->setVisible(asked && total > 0);
    m_inspectorButton->setEnabled(total > 0);
    m_inspectorButton->setChecked(asked);
    const QString &help = asked ? m_hideInspector : m_showInspector;
    if (m_inspectorButton->toolTip() != help)
        m_inspectorButton->setToolTip(help);
}

// Only moves the arrow: the view's own sorting isn't switched on here, so the order of the rows
// stays with the table model. After a click this runs behind sortByColumn(), which was connected
// first, and so reads the order that click led to.
void RecordScreen::showSortIndicator()
{
    const auto [column, order] = m_rows->sortIndicator();
    m_table->horizontalHeader()->setSortIndicator(column, order);
}

#include "moc_RecordScreen.cpp"
