/*
 * Fills the frame that RecordScreen provides with the catalog's own parts: row model, cell
 * delegate, "New Item" button, failure view and inspector, plus the texts for header and empty
 * state. The constructor configures the base class's widgets, hands its parts to setUp and then
 * sizes the columns. New and duplicate commands go straight to the catalog model, while a pending
 * deletion comes back through the presenter as an alert. The two overrides supply the duplicate
 * action and the wording of the delete command.
 */
#include "ui/views/catalog/CatalogView.h"

#include "ui/views/catalog/CatalogCellDelegate.h"
#include "ui/views/catalog/CatalogInspector.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/widgets/ColumnWidths.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/catalog/CatalogDeleteConfirmation.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/catalog/CatalogTableModel.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

namespace {

constexpr ColumnWidth columnWidths[] = {{160, 280}, {70, 110}, {80, 110}, {70, 120}};

} // namespace

// The base class is constructed first, so addFailureView() and split() can already be used in the
// initializers below. The inspector gets the splitter as its parent.
CatalogView::CatalogView(CatalogModel *model, DialogPresenter *presenter, Navigator *navigator,
    SettingsOpener *opener, QWidget *parent)
    : RecordScreen(model,
          {title(SidebarSection::catalog), tr("Search Catalog"),
              Icons::bundled(QStringLiteral("catalog")), tr("Your Catalog Is Empty"),
              tr("Save the products and services you sell often, with their price, unit and "
                 "tax, to add them to invoices in a click."),
              tr("Show the item details"), tr("Hide the item details")},
          parent)
    , m_model(model)
    , m_presenter(presenter)
    , m_rows(new CatalogTableModel(model, QLocale(), this))
    , m_newItem(new QPushButton(tr("New Item"), this))
    , m_failure(addFailureView(tr("Couldn't Read the Catalog")))
    , m_inspector(new CatalogInspector(model, navigator, opener, split()))
{
    setObjectName(QStringLiteral("catalogView"));

    m_newItem->setObjectName(QStringLiteral("newItem"));
    m_newItem->setIcon(Icons::symbol(Icons::Symbol::plus));
    m_newItem->setAccessibleName(tr("New Item"));
    // The menu command owns the shortcut; the help names it.
    m_newItem->setToolTip(
        tr("New Catalog Item (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N).toString(QKeySequence::NativeText)));

    table()->setObjectName(QStringLiteral("catalogTable"));
    table()->setAccessibleName(tr("Catalog"));
    table()->setItemDelegate(new CatalogCellDelegate(table()));
    QPushButton *create = emptyState()->addButton(tr("New Catalog Item"));
    create->setObjectName(QStringLiteral("newCatalogItem"));
    create->setDefault(true);
    split()->setObjectName(QStringLiteral("catalogSplit"));

    // The widths come after setUp, which is given the row model: a header view has no sections to
    // size until its table has a model.
    setUp(m_rows, CatalogCellDelegate::rowHeight(font()), {m_newItem}, m_inspector);
    ColumnWidths::apply(table()->horizontalHeader(), columnWidths, CatalogTableModel::name);

    connect(m_newItem, &QPushButton::clicked, m_model, [this] { m_model->newItem(); });
    connect(create, &QPushButton::clicked, m_model, [this] { m_model->newItem(); });
    if (m_presenter) {
        // The presenter may outlive this screen and the model, so the closure captures a guarded
        // model pointer and not `this`. Once the model is gone, the alert is asked for with null.
        m_presenter->addAlert([model = QPointer<CatalogModel>(m_model)] {
            return CatalogDeleteConfirmation::alert(model);
        });
        connect(
            m_model, &CatalogModel::pendingDeletionChanged, m_presenter, &DialogPresenter::refresh);
    }
}

QLabel *CatalogView::subtitle() const
{
    return header()->subtitleLabel();
}

// The action keeps its own copy of `rows`, so it duplicates the items the menu was opened for even
// if the selection changes before the click. One row reads "Duplicate", three read "Duplicate 3
// Items".
void CatalogView::addMenuActions(QMenu *menu, const QSet<QUuid> &rows)
{
    const auto count = rows.size();
    menu->setObjectName(QStringLiteral("catalogContextMenu"));
    QAction *duplicate
        = menu->addAction(count == 1 ? tr("Duplicate") : tr("Duplicate %1 Items").arg(count));
    duplicate->setObjectName(QStringLiteral("duplicate"));
    connect(duplicate, &QAction::triggered, m_model,
        [model = m_model, rows] { model->duplicate(rows); });
    menu->addSeparator();
}

QString CatalogView::deleteCommand(qsizetype count) const
{
    return count == 1 ? tr("Delete Item…") : tr("Delete %1 Items…").arg(count);
}

#include "moc_CatalogView.cpp"
