/*
 * Configures the widgets around a record table and writes the screen's state into them. The
 * functions keep no state, so the caller passes in what to show each time. The set-up functions
 * belong in a screen's construction, where setUpSearch() adds a shortcut on each call;
 * showInspector() and showNoResults() can be repeated whenever the state changes.
 */
#include "ui/views/widgets/RecordTable.h"

#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>

namespace RecordTable {

void setUp(QTableView *table, int rowHeight)
{
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView *columns = table->horizontalHeader();
    columns->setSectionsClickable(true);
    // Shows the indicator without turning on the table's own sorting, as the order is kept by the
    // model.
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    // Titles start where their cells' text does, unless the model aligns a column otherwise.
    columns->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

void setUpSearch(QLineEdit *search, const QString &label, QWidget *screen)
{
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(label);
    search->setAccessibleName(label);
    search->setClearButtonEnabled(true);
    search->setMinimumWidth(220);
    auto *find = new QShortcut(QKeySequence::Find, screen);
    // Limits Find to this screen's widgets, so that another screen in the same window can have its
    // own without the two becoming ambiguous.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, search,
        [search] { search->setFocus(Qt::ShortcutFocusReason); });
}

void setUpSplit(QSplitter *split, QWidget *inspector, int minimum, int ideal, int maximum)
{
    inspector->setMinimumWidth(minimum);
    inspector->setMaximumWidth(maximum);
    split->setChildrenCollapsible(false);
    // Index 0 is the table and 1 the inspector, so both must already be in the splitter. Extra
    // width goes to the table.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // The sizes work as proportions when they don't add up to the splitter's width, within the
    // limits set above.
    split->setSizes({600, ideal});
}

void setUpInspectorButton(QToolButton *button)
{
    const QString text = QCoreApplication::translate("RecordTable", "Inspector");
    button->setObjectName(QStringLiteral("inspectorToggle"));
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(Icons::symbol(Icons::Symbol::inspector));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
}

void showInspector(
    QWidget *inspector, QToolButton *button, bool hasRecords, bool asked, const QString &help)
{
    // Asked for but without records, the inspector hides while its toggle stays checked, so it
    // comes back with the first record.
    inspector->setVisible(asked && hasRecords);
    button->setEnabled(hasRecords);
    // Doesn't emit clicked(), which followSearchAndInspector() listens to, so showing the state
    // never toggles the model.
    button->setChecked(asked);
    if (button->toolTip() != help)
        button->setToolTip(help);
}

void showNoResults(ContentUnavailable *noResults, const QString &search)
{
    noResults->setTitle(
        QCoreApplication::translate("RecordTable", "No Results for “%1”").arg(search));
    noResults->setDescription(
        QCoreApplication::translate("RecordTable", "Check the spelling or try a new search."));
}

} // namespace RecordTable
