#include "ui/models/clients/ClientsTableModel.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Client.h"
#include "core/model/QuietFetch.h"
#include "core/model/SearchText.h"
#include "core/store/Context.h"
#include "core/values/Countries.h"
#include "core/values/LocalizedSort.h"
#include "core/values/OwnPool.h"

#include <QCollator>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// A pool of the app's own: a quit never waits for rows being put in order.
QThreadPool *arrangers()
{
    static QThreadPool *const pool = OwnPool::made(QStringLiteral("Client rows"), 1);
    return pool;
}

} // namespace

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
    const QString name = client->name();
    return Row {{client, {client->number(), client->displayName(), client->email(), client->city(), *country},
                    name.isEmpty()},
        client->kind(), client->uuid(), name, code};
}

struct ClientsTableModel::Arranged
{
    QList<Row> rows;
    QHash<QUuid, int> rowOf;
    // The rows of the selection, ascending.
    std::vector<int> selected;
};

ClientsTableModel::Arranged ClientsTableModel::arrange(QList<Row> shown, QList<QList<Row>> added,
    ClientSortOrder order, QLocale locale, const QSet<QUuid> &selection)
{
    QList<Row> all = std::move(shown);
    qsizetype count = all.size();
    for (const QList<Row> &turn : std::as_const(added))
        count += turn.size();
    all.reserve(count);
    for (QList<Row> &turn : added)
        all.append(std::move(turn));
    added = {};
    // Each text's collation key once: comparing keys is a plain byte comparison, while the
    // collator compares two texts from their start every time. The same order as
    // ClientsModel::visibleClients gives, and the name's code points where it ties (the
    // order the clients are fetched in).
    const QCollator collator = LocalizedSort::standardCollator(locale);
    const auto text = [](const Row &row, ClientSort::Key key) -> const QString & {
        switch (key) {
        case ClientSort::Key::number:
            return row.texts[Column::number];
        case ClientSort::Key::email:
            return row.texts[Column::email];
        case ClientSort::Key::city:
            return row.texts[Column::city];
        case ClientSort::Key::countryCode:
            return row.countryCode;
        case ClientSort::Key::name:
            break;
        }
        return row.name;
    };
    std::vector<std::vector<QCollatorSortKey>> keys(size_t(order.size()));
    for (qsizetype sort = 0; sort < order.size(); ++sort) {
        if (order[sort].key == ClientSort::Key::countryCode)
            continue;
        keys[size_t(sort)].reserve(size_t(all.size()));
        for (const Row &row : std::as_const(all))
            keys[size_t(sort)].push_back(collator.sortKey(text(row, order[sort].key)));
    }
    std::vector<int> sorted(size_t(all.size()));
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        for (qsizetype sort = 0; sort < order.size(); ++sort) {
            const ClientSort::Key key = order[sort].key;
            const int result = key == ClientSort::Key::countryCode
                ? QString::compare(all[a].countryCode, all[b].countryCode)
                : keys[size_t(sort)][size_t(a)].compare(keys[size_t(sort)][size_t(b)]);
            if (result != 0)
                return order[sort].ascending ? result < 0 : result > 0;
        }
        return QString::compare(all[a].name, all[b].name) < 0;
    });
    Arranged arranged;
    arranged.rows.reserve(all.size());
    arranged.rowOf.reserve(all.size());
    for (const int index : sorted) {
        const int row = int(arranged.rows.size());
        arranged.rowOf.insert(all[index].uuid, row);
        if (selection.contains(all[index].uuid))
            arranged.selected.push_back(row);
        arranged.rows.append(std::move(all[index]));
    }
    return arranged;
}

void ClientsTableModel::followHeld(const ObjectChanges &changes)
{
    if (!m_held.whole)
        return;
    // Anything but new records may have changed rows that are shown.
    ObjectChanges others = changes;
    others.inserted.clear();
    if (ClientsModel::concernsClients(others)) {
        m_held = {{}, false};
        return;
    }
    QList<Row> rows;
    rows.reserve(changes.inserted.size());
    for (Record *record : changes.inserted) {
        if (record->entity().name == QLatin1StringView(Client::entityName))
            rows.append(makeRow(static_cast<Client *>(record), m_heldCountries));
    }
    if (!rows.isEmpty())
        m_held.turns.append(std::move(rows));
}

void ClientsTableModel::released()
{
    Held held = std::exchange(m_held, {});
    m_heldCountries.clear();
    if (!held.whole || !m_model) {
        rebuild();
        return;
    }
    if (held.turns.isEmpty())
        return;
    int total = totalCount();
    for (const QList<Row> &turn : std::as_const(held.turns))
        total += int(turn.size());
    if (!m_model->searchText().isEmpty()) {
        const SearchText::Words words(m_model->searchText());
        for (QList<Row> &turn : held.turns)
            turn.removeIf([&](const Row &row) { return !row.record->matches(words); });
    }
    // Hundreds of thousands of clients take seconds to put in order; the window answers
    // meanwhile and shows the rows it had.
    const quint64 build = ++m_builds;
    auto promise = std::make_shared<QPromise<Arranged>>();
    auto *watcher = new QFutureWatcher<Arranged>(this);
    // The selection as the rows are put in order (an import's end selected its clients
    // already): its rows come with them.
    const QSet<QUuid> selection = m_model->selection();
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, build, total, selection] {
            watcher->deleteLater();
            QFuture<Arranged> future = watcher->future();
            if (build != m_builds || future.resultCount() == 0)
                return;
            Arranged arranged = future.takeResult();
            keepRowIndex(std::move(arranged.rowOf), selection, std::move(arranged.selected));
            showRows(m_rows, std::move(arranged.rows), total, QString());
        });
    watcher->setFuture(promise->future());
    promise->start();
    arrangers()->start([promise, shown = m_rows, added = std::move(held.turns),
                           order = m_model->sortOrder(), locale = m_model->locale(),
                           selection]() mutable {
        promise->addResult(
            arrange(std::move(shown), std::move(added), order, locale, selection));
        promise->finish();
    });
}

void ClientsTableModel::rebuild()
{
    if (!m_model)
        return;
    // What was held or is put in order meanwhile is read again here.
    ++m_builds;
    m_held = {};
    m_heldCountries.clear();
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
