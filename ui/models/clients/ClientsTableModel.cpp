#include "ui/models/clients/ClientsTableModel.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Client.h"
#include "core/model/QuietFetch.h"
#include "core/store/Context.h"
#include "core/values/Countries.h"

ClientsTableModel::ClientsTableModel(ClientsModel *model, QLocale locale, QObject *parent)
    : RecordTableModel(model, {tr("No."), tr("Name"), tr("Email"), tr("City"), tr("Country")},
          &ClientsTableModel::subtitle, &ClientsModel::concernsClients, parent)
    , m_model(model)
    , m_locale(std::move(locale))
{
    setUpSorting<ClientsTableModel>(model);
    keepRows(&m_rows);
    connect(m_model, &ClientsModel::sortOrderChanged, this, &ClientsTableModel::reload);
    reload();
}

QString ClientsTableModel::subtitle(int visible, int total, const QString &searchText)
{
    return RecordTableModel::subtitle(
        visible, total, searchText, total == 1 ? tr("1 client") : tr("%1 clients").arg(total));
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

Client *ClientsTableModel::client(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].record : nullptr;
}

QVariant ClientsTableModel::cellData(int row, int column, int role) const
{
    const Row &shown = m_rows[row];
    switch (role) {
    case Role::secondaryRole:
        return column == Column::number || (column == Column::name && shown.unnamed);
    case Role::kindRole:
        return column == Column::name ? QVariant(int(rawValue(shown.kind))) : QVariant();
    default:
        return {};
    }
}

ClientsTableModel::Row ClientsTableModel::makeRow(Client *client, CountryNames &countries) const
{
    const QString code = client->countryCode();
    auto country = countries.constFind(code);
    if (country == countries.cend())
        country = countries.insert(code, Countries::name(code, m_locale).value_or(QString()));
    return Row {{client, {client->number(), client->displayName(), client->email(), client->city(), *country},
                    client->name().isEmpty()},
        client->kind()};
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
    CountryNames countries;
    for (Client *client : visible)
        rows.append(makeRow(client, countries));

    showRows(m_rows, std::move(rows), int(all.size()), QString());
}

#include "moc_ClientsTableModel.cpp"
