#include "ui/models/clients/ClientsTableModel.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Client.h"
#include "core/model/QuietFetch.h"
#include "core/store/Context.h"
#include "core/values/Countries.h"

#include <algorithm>

ClientsTableModel::ClientsTableModel(ClientsModel *model, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_locale(std::move(locale))
{
    Q_ASSERT(m_model);
    connect(m_model, &ClientsModel::searchTextChanged, this, &ClientsTableModel::reload);
    connect(m_model, &ClientsModel::sortOrderChanged, this, &ClientsTableModel::reload);
    connect(m_model->context(), &Context::objectsDidChange, this, &ClientsTableModel::follow);
    reload();
}

QString ClientsTableModel::subtitle(int visible, int total, const QString &searchText)
{
    if (total == 0)
        return {};
    if (!searchText.isEmpty())
        return tr("%1 of %2").arg(visible).arg(total);
    return total == 1 ? tr("1 client") : tr("%1 clients").arg(total);
}

QString ClientsTableModel::subtitle() const
{
    return subtitle(int(m_rows.size()), m_totalCount, m_model ? m_model->searchText() : QString());
}

ClientSort::Key ClientsTableModel::sortKey(int column)
{
    switch (column) {
    case Column::number:
        return ClientSort::Key::number;
    case Column::email:
        return ClientSort::Key::email;
    case Column::city:
        return ClientSort::Key::city;
    case Column::country:
        return ClientSort::Key::countryCode;
    default:
        return ClientSort::Key::name;
    }
}

QUuid ClientsTableModel::uuid(int row) const
{
    const Client *shown = client(row);
    return shown ? shown->uuid() : QUuid();
}

Client *ClientsTableModel::client(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].client : nullptr;
}

int ClientsTableModel::row(const QUuid &uuid) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].client->uuid() == uuid)
            return i;
    }
    return -1;
}

void ClientsTableModel::sortByColumn(int column)
{
    if (!m_model || column < 0 || column >= Column::columnCount_)
        return;
    const ClientSort::Key key = sortKey(column);
    ClientSortOrder order = m_model->sortOrder();
    if (!order.isEmpty() && order.first().key == key) {
        order.first().ascending = !order.first().ascending;
    } else {
        order.removeIf([&](const ClientSort &sort) { return sort.key == key; });
        order.prepend(ClientSort {key, true});
    }
    m_model->setSortOrder(order);
}

int ClientsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ClientsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columnCount_);
}

QVariant ClientsTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case Column::number:
            return row.number;
        case Column::name:
            return row.name;
        case Column::email:
            return row.email;
        case Column::city:
            return row.city;
        case Column::country:
            return row.country;
        }
        return {};
    case Role::uuidRole:
        return row.client->uuid();
    case Role::secondaryRole:
        return column == Column::number || (column == Column::name && row.unnamed);
    case Role::kindRole:
        return column == Column::name ? QVariant(int(rawValue(row.kind))) : QVariant();
    default:
        return {};
    }
}

QVariant ClientsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Column::number:
        return tr("No.");
    case Column::name:
        return tr("Name");
    case Column::email:
        return tr("Email");
    case Column::city:
        return tr("City");
    case Column::country:
        return tr("Country");
    default:
        return {};
    }
}

void ClientsTableModel::reload()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    rebuild();
}

void ClientsTableModel::follow(const ObjectChanges &changes)
{
    if (ClientsModel::concernsClients(changes))
        rebuild();
}

ClientsTableModel::Row ClientsTableModel::makeRow(Client *client) const
{
    return Row {client, client->number(), client->displayName(), client->name().isEmpty(),
        client->kind(), client->email(), client->city(),
        Countries::name(client->countryCode(), m_locale).value_or(QString())};
}

void ClientsTableModel::rebuild()
{
    if (!m_model)
        return;
    FetchRequest request;
    request.sortDescriptors = {SortDescriptor {QStringLiteral("name"), true}};
    const QList<Client *> all = QuietFetch::all<Client>(m_model->context(), request);
    const QList<Client *> visible = m_model->visibleClients(all);
    QList<Row> rows;
    rows.reserve(visible.size());
    for (Client *client : visible)
        rows.append(makeRow(client));

    const bool sameClients = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const Row &a, const Row &b) { return a.client == b.client; });
    if (sameClients) {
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
    const int total = int(all.size());
    if (m_totalCount != total || !sameClients) {
        m_totalCount = total;
        emit countsChanged();
    }
}

#include "moc_ClientsTableModel.cpp"
