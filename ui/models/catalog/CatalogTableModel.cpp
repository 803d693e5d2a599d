#include "ui/models/catalog/CatalogTableModel.h"

#include "ui/models/catalog/CatalogModel.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Percent.h"

#include <algorithm>

CatalogTableModel::CatalogTableModel(CatalogModel *model, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_locale(std::move(locale))
{
    Q_ASSERT(m_model);
    connect(m_model, &CatalogModel::searchTextChanged, this, &CatalogTableModel::reload);
    connect(m_model, &CatalogModel::sortOrderChanged, this, &CatalogTableModel::reload);
    connect(m_model->context(), &Context::objectsDidChange, this, &CatalogTableModel::follow);
    reload();
}

QString CatalogTableModel::taxText(const QUuid &chosenRate, const Rates &rates)
{
    if (rates.exempt)
        return tr("None");
    std::optional<int32_t> basisPoints;
    if (!chosenRate.isNull()) {
        if (const auto found = rates.byID.constFind(chosenRate); found != rates.byID.cend())
            basisPoints = *found;
    }
    if (!basisPoints)
        basisPoints = rates.defaultRate;
    return basisPoints ? Percent::format(*basisPoints) : QStringLiteral("—");
}

QString CatalogTableModel::subtitle(int visible, int total, const QString &searchText)
{
    if (total == 0)
        return {};
    if (!searchText.isEmpty())
        return tr("%1 of %2").arg(visible).arg(total);
    return total == 1 ? tr("1 item") : tr("%1 items").arg(total);
}

QString CatalogTableModel::subtitle() const
{
    return subtitle(int(m_rows.size()), m_totalCount, m_model ? m_model->searchText() : QString());
}

QUuid CatalogTableModel::uuid(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].item->uuid() : QUuid();
}

int CatalogTableModel::row(const QUuid &uuid) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].item->uuid() == uuid)
            return i;
    }
    return -1;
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

void CatalogTableModel::sortByColumn(int column)
{
    const std::optional<CatalogSort::Key> key = sortKey(column);
    if (!key || !m_model)
        return;
    CatalogSortOrder order = m_model->sortOrder();
    if (!order.isEmpty() && order.first().key == *key) {
        order.first().ascending = !order.first().ascending;
    } else {
        order.removeIf([&](const CatalogSort &sort) { return sort.key == *key; });
        order.prepend(CatalogSort {*key, true});
    }
    m_model->setSortOrder(order);
}

int CatalogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CatalogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columnCount_);
}

QVariant CatalogTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case Column::name:
            return row.name;
        case Column::unit:
            return row.unit;
        case Column::price:
            return row.price;
        case Column::tax:
            return row.tax;
        }
        return {};
    case Qt::ToolTipRole:
        return column == Column::name && !row.details.isEmpty() ? QVariant(row.details)
                                                                : QVariant();
    case Qt::TextAlignmentRole:
        return column == Column::price ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeading | Qt::AlignVCenter);
    case Role::uuidRole:
        return row.item->uuid();
    case Role::detailsRole:
        return column == Column::name ? row.details : QString();
    case Role::secondaryRole:
        return column == Column::unit || column == Column::tax
            || (column == Column::name && row.unnamed);
    default:
        return {};
    }
}

QVariant CatalogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole) {
        return section == Column::price ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                        : QVariant(Qt::AlignLeading | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Column::name:
        return tr("Name");
    case Column::unit:
        return tr("Unit");
    case Column::price:
        return tr("Price");
    case Column::tax:
        return tr("Tax");
    default:
        return {};
    }
}

void CatalogTableModel::reload()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    rebuild();
}

void CatalogTableModel::follow(const ObjectChanges &changes)
{
    if (CatalogModel::concernsCatalog(changes))
        rebuild();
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
        total = int(all.size());
        const QList<CatalogItem *> visible = m_model->visibleItems(all);

        const Business &business = *m_model->business();
        Rates rates;
        rates.exempt = business.taxExempt();
        for (const TaxRate *rate : TaxRate::all(context)) {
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
            if (title == unitTitles.cend())
                title = unitTitles.insert(unit, units.title(unit));
            rows.append(
                Row {item, item->displayName(), item->name().isEmpty(), item->details(), *title,
                    item->price(business).formatted(m_locale), taxText(item->taxRateID(), rates)});
        }
    } catch (const StoreError &failure) {
        error = failure.message();
        rows.clear();
    }

    const bool sameItems = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const Row &a, const Row &b) { return a.item == b.item; });
    if (sameItems) {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = rows[i];
            emit dataChanged(index(i, 0), index(i, Column::columnCount_ - 1));
        }
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    if (m_totalCount != total) {
        m_totalCount = total;
        emit countsChanged();
    } else if (!sameItems) {
        emit countsChanged();
    }
    setErrorMessage(error);
}

void CatalogTableModel::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

#include "moc_CatalogTableModel.cpp"
