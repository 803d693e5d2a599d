/*
 * Turns the catalog model's visible items into finished table rows, so that painting a cell only
 * reads stored texts. A rebuild fetches the items, lets the catalog model narrow them, collects
 * the tax rates and unit titles the rows share, and writes one Row per item. The result goes to
 * the base class together with the total and any store error. The static helpers map columns to
 * sort keys and write the tax and subtitle texts from their arguments alone, without touching the
 * rows.
 */
#include "ui/models/catalog/CatalogTableModel.h"

#include "core/values/PlainText.h"

#include "ui/models/catalog/CatalogModel.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Percent.h"

CatalogTableModel::CatalogTableModel(CatalogModel *model, QLocale locale, QObject *parent)
    : RecordTableModel(model, {tr("Name"), tr("Unit"), tr("Price"), tr("Tax")},
          &CatalogTableModel::subtitle, &CatalogModel::concernsCatalog, parent)
    , m_model(model)
    , m_locale(std::move(locale))
{
    setUpSorting<CatalogTableModel>(model);
    keepRows(&m_rows);
    connect(m_model, &CatalogModel::sortOrderChanged, this, &CatalogTableModel::reload);
    // The first load comes last, once sorting, the row storage and the sort order signal are in
    // place.
    reload();
}

QString CatalogTableModel::taxText(const QUuid &chosenRate, const Rates &rates)
{
    // Exemption is checked first, so it also hides a rate that was chosen on the item.
    if (rates.exempt)
        return tr("None");
    std::optional<int32_t> basisPoints;
    if (!chosenRate.isNull()) {
        // A chosen uuid that no rate has any more leaves basisPoints unset, and the default rate
        // below takes over.
        if (const auto found = rates.byID.constFind(chosenRate); found != rates.byID.cend())
            basisPoints = *found;
    }
    if (!basisPoints)
        basisPoints = rates.defaultRate;
    return basisPoints ? Percent::format(*basisPoints) : QStringLiteral("—");
}

QString CatalogTableModel::subtitle(int visible, int total, const QString &searchText)
{
    // The count text follows total, not visible: 1 visible of 5 still passes "5 items" on.
    return RecordTableModel::subtitle(
        visible, total, searchText, total == 1 ? tr("1 item") : tr("%1 items").arg(total));
}

std::optional<CatalogSort::Key> CatalogTableModel::sortKey(int column)
{
    switch (column) {
    case Column::name:
        return CatalogSort::Key::name;
    case Column::unit:
        return CatalogSort::Key::unit;
    case Column::price:
        return CatalogSort::Key::price;
    default:
        return std::nullopt;
    }
}

Qt::Alignment CatalogTableModel::alignment(int column) const
{
    return column == Column::price ? Qt::AlignRight | Qt::AlignVCenter
                                   : Qt::AlignLeading | Qt::AlignVCenter;
}

QVariant CatalogTableModel::cellData(int row, int column, int role) const
{
    // Precondition: row lies within m_rows.
    const Row &shown = m_rows[row];
    switch (role) {
    case Qt::ToolTipRole:
        return column == Column::name && !shown.details.isEmpty()
            ? QVariant(PlainText::toolTip(shown.details))
            : QVariant();
    case Role::detailsRole:
        return column == Column::name ? shown.details : QString();
    // Unit and tax are secondary in every row, the name only when the item's stored name is empty
    // and displayName stands in for it.
    case Role::secondaryRole:
        return column == Column::unit || column == Column::tax
            || (column == Column::name && shown.unnamed);
    default:
        return {};
    }
}

void CatalogTableModel::rebuild()
{
    if (!m_model)
        return;
    QList<Row> rows;
    int total = 0;
    QString error;
    try {
        Context *const context = m_model->context();
        FetchRequest request;
        request.sortDescriptors = {SortDescriptor {QStringLiteral("name"), true}};
        const QList<CatalogItem *> all = context->fetchAs<CatalogItem>(request);
        // Counted before the model narrows the list, so the subtitle can compare the visible rows
        // with all items.
        total = int(all.size());
        const QList<CatalogItem *> visible = m_model->visibleItems(all);

        const Business &business = *m_model->business();
        Rates rates;
        rates.exempt = business.taxExempt();
        for (const TaxRate *rate : TaxRate::all(context)) {
            // With several defaults, the first one in the order of TaxRate::all is kept.
            if (!rates.defaultRate && rate->isDefault())
                rates.defaultRate = rate->basisPoints();
            // Synced copies may share a uuid; the first by sortIndex wins.
            if (!rate->uuid().isNull() && !rates.byID.contains(rate->uuid()))
                rates.byID.insert(rate->uuid(), rate->basisPoints());
        }
        const UnitLibrary units = m_model->units();
        QHash<QString, QString> unitTitles;

        rows.reserve(visible.size());
        for (CatalogItem *item : visible) {
            const QString unit = item->unit();
            auto title = unitTitles.constFind(unit);
            // Each unit reference is looked up once: 200 items with 3 different units ask for 3
            // titles.
            if (title == unitTitles.cend())
                title = unitTitles.insert(unit, units.title(unit));
            rows.append(Row {{item,
                                 {item->displayName(), *title,
                                     item->price(business).formatted(m_locale),
                                     taxText(item->taxRateID(), rates)},
                                 item->name().isEmpty()},
                item->details()});
        }
    } catch (const StoreError &failure) {
        error = failure.message();
        // A failure can come after some rows were built, and a partial list must not show. The
        // total stays if the items had been read: 12 items and a failing rate read give no rows, a
        // total of 12 and the error.
        rows.clear();
    }

    // Until this call m_rows still holds the previous rows, so old and new can be compared.
    showRows(m_rows, std::move(rows), total, error);
}

#include "moc_CatalogTableModel.cpp"
