#include "ui/models/clients/ClientsTableModel.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/QuietFetch.h"
#include "core/model/SearchText.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Countries.h"
#include "core/values/LocalizedSort.h"
#include "core/values/OwnPool.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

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

ClientsTableModel::ClientsTableModel(
    ClientsModel *model, QLocale locale, QObject *parent, QThreadPool *arrangers)
    : ClientsTableModel(model, std::move(locale), parent, arrangers,
          {readAtOnce, readSlice, std::chrono::milliseconds(20), showReadAfter})
{ }

ClientsTableModel::ClientsTableModel(ClientsModel *model, QLocale locale, Slicing slicing)
    : ClientsTableModel(model, std::move(locale), nullptr, nullptr, slicing)
{ }

ClientsTableModel::ClientsTableModel(ClientsModel *model, QLocale locale, QObject *parent,
    QThreadPool *arrangers, Slicing slicing)
    : RecordTableModel(model, {tr("No."), tr("Name"), tr("Email"), tr("City"), tr("Country")},
          &ClientsTableModel::subtitle, &ClientsModel::concernsClients, parent)
    , m_model(model)
    , m_locale(std::move(locale))
    , m_arrangers(arrangers ? arrangers : ::arrangers())
    , m_collator(LocalizedSort::standardCollator(model->locale()))
    , m_readAtOnce(slicing.clients)
    , m_readSlice(slicing.slice)
    , m_readStretch(slicing.stretch)
    , m_showReadAfter(slicing.showAfter)
{
    setUpSorting<ClientsTableModel>(model);
    keepRows(&m_rows);
    connect(m_model, &ClientsModel::sortOrderChanged, this, [this] { rearrange(); });
    reload();
}

struct ClientsTableModel::Reading
{
    quint64 build = 0;
    // Each slice takes the records after the last one read in the store's order, contact
    // persons first.
    ObjectID contactsAfter;
    bool contactsRead = false;
    QHash<QUuid, QStringList> contacts;
    ObjectID clientsAfter;
    bool storedRead = false;
    // The records made here and not saved yet when the reading began, whose clients are read
    // last (records stay while their context does). A save meanwhile gives some of them
    // stored ids after the ones read: each client is read once, by uuid.
    QList<Record *> inserted;
    qsizetype insertedRead = 0;
    QSet<QUuid> seen;
    // A list per slice: the rows read so far are put in order beside the reading without
    // copying them, and no list grows to hundreds of thousands of rows.
    QList<QList<Row>> slices;
    qsizetype rowCount = 0;
    CountryNames countries;
    // Whether the rows read so far show while it goes on, when they last did and how long
    // after that they show again: twice as long each time, as each putting in order of all
    // the rows read so far takes longer and slows the reading beside it.
    bool showsSoFar = false;
    QElapsedTimer sinceShown;
    std::chrono::milliseconds showAfter {};
    qsizetype shownCount = 0;
    // At most as many clients as this are read.
    qint64 expected = 0;
    // How many clients there are, for the count beside the rows read so far (they aren't
    // all); followed while the reading goes on.
    qint64 clients = 0;
};

ClientsTableModel::~ClientsTableModel() = default;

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

ClientsTableModel::Row ClientsTableModel::makeRow(
    Client *client, CountryNames &countries, QStringList contacts) const
{
    const QString code = client->countryCode();
    auto country = countries.constFind(code);
    if (country == countries.cend())
        country = countries.insert(code, Countries::name(code, m_locale).value_or(QString()));
    const QString name = client->name();
    QStringList searched = {client->phone(), client->postalCode(), client->vatID(), client->taxID()};
    searched.append(std::move(contacts));
    return Row {{client, {client->number(), client->displayName(), client->email(), client->city(), *country},
                    name.isEmpty()},
        client->kind(), client->uuid(), name, code, std::move(searched)};
}

QStringList ClientsTableModel::contactTexts(const Client *client)
{
    QStringList texts;
    for (const ContactPerson *contact : client->contacts())
        texts << contact->name() << contact->email();
    return texts;
}

namespace {

// The text a sort key compares: a column's, the name as typed, or the country's code.
template <class Row>
const QString &sortText(const Row &row, ClientSort::Key key)
{
    switch (key) {
    case ClientSort::Key::number:
        return row.texts[ClientsTableModel::Column::number];
    case ClientSort::Key::email:
        return row.texts[ClientsTableModel::Column::email];
    case ClientSort::Key::city:
        return row.texts[ClientsTableModel::Column::city];
    case ClientSort::Key::countryCode:
        return row.countryCode;
    case ClientSort::Key::name:
        break;
    }
    return row.name;
}

// What Client::matches looks through, from a row.
template <class Row>
bool rowMatches(const Row &row, const SearchText::Words &words)
{
    if (words.isEmpty())
        return true;
    QStringList fields = {row.texts[ClientsTableModel::Column::number], row.name,
        row.texts[ClientsTableModel::Column::email], row.texts[ClientsTableModel::Column::city]};
    fields.append(row.searched);
    return words.allOccurIn(fields.join(u' '));
}

} // namespace

struct ClientsTableModel::Arranged
{
    QList<Row> rows;
    QList<Row> hidden;
    QHash<QUuid, int> rowOf;
    // The rows of the selection, ascending.
    std::vector<int> selected;
};

std::optional<ClientsTableModel::Arranged> ClientsTableModel::arrange(QList<Row> shown,
    QList<Row> hidden, QList<QList<Row>> read, QList<QList<Row>> added, const Request &request,
    const std::function<bool()> &superseded)
{
    if (superseded())
        return std::nullopt;
    QList<Row> all = std::move(shown);
    qsizetype count = all.size() + hidden.size();
    for (const QList<QList<Row>> *lists : {&read, &added}) {
        for (const QList<Row> &list : *lists)
            count += list.size();
    }
    all.reserve(count);
    all.append(std::move(hidden));
    hidden = {};
    for (QList<Row> &slice : read)
        all.append(std::move(slice));
    read = {};
    if (!request.replaced.isEmpty())
        all.removeIf([&](const Row &row) { return request.replaced.contains(row.uuid); });
    for (QList<Row> &turn : added)
        all.append(std::move(turn));
    added = {};
    Arranged arranged;
    const SearchText::Words words(request.search);
    if (!words.isEmpty()) {
        QList<Row> matching;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i % 4096 == 0 && superseded())
                return std::nullopt;
            (rowMatches(all[i], words) ? matching : arranged.hidden).append(std::move(all[i]));
        }
        all = std::move(matching);
    }
    // Each text's collation key once: comparing keys is a plain byte comparison, while the
    // collator compares two texts from their start every time. The same order as
    // ClientsModel::visibleClients gives, and the name's code points where it ties (the
    // order the clients are fetched in).
    const ClientSortOrder &order = request.order;
    const QCollator collator = LocalizedSort::standardCollator(request.locale);
    std::vector<std::vector<QCollatorSortKey>> keys(size_t(order.size()));
    for (qsizetype sort = 0; sort < order.size(); ++sort) {
        if (order[sort].key == ClientSort::Key::countryCode)
            continue;
        if (superseded())
            return std::nullopt;
        keys[size_t(sort)].reserve(size_t(all.size()));
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i % 4096 == 0 && superseded())
                return std::nullopt;
            keys[size_t(sort)].push_back(collator.sortKey(sortText(all[i], order[sort].key)));
        }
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
    if (superseded())
        return std::nullopt;
    arranged.rows.reserve(all.size());
    arranged.rowOf.reserve(all.size());
    for (const int index : sorted) {
        const int row = int(arranged.rows.size());
        arranged.rowOf.insert(all[index].uuid, row);
        if (request.selection.contains(all[index].uuid))
            arranged.selected.push_back(row);
        arranged.rows.append(std::move(all[index]));
    }
    return arranged;
}

ClientsTableModel::Request ClientsTableModel::request() const
{
    return {m_model->sortOrder(), m_model->searchText(), m_model->locale(), m_model->selection()};
}

void ClientsTableModel::rearrange()
{
    // During a full reading the kept rows are put in order; its end puts its own rows in order
    // for the sort order and search of that moment.
    if (!m_model)
        return;
    const quint64 build = ++m_builds;
    m_latest->store(build);
    Request asked = request();
    // Every change not shown yet goes with each build until one shows.
    asked.replaced = m_pending.replaced;
    // The rows read, once a full reading is done, or read so far by one that shows them, else
    // the rows kept.
    QList<QList<Row>> read;
    if (m_pending.read)
        read = *m_pending.read;
    else if (m_reading && m_reading->showsSoFar)
        read = m_reading->slices;
    asked.soFar = !m_pending.read && m_reading && m_reading->showsSoFar;
    const bool kept = !m_pending.read && !asked.soFar;
    QList<QList<Row>> added = m_pending.turns;
    if (!m_pending.rows.isEmpty())
        added.append(m_pending.rows.values());
    const QList<Row> base = kept ? m_rows : QList<Row>();
    const QList<Row> baseHidden = kept ? m_hidden : QList<Row>();
    qsizetype count = base.size() + baseHidden.size();
    for (const QList<QList<Row>> *lists : {&read, &added}) {
        for (const QList<Row> &list : *lists)
            count += list.size();
    }
    if (count <= m_arrangedAtOnce) {
        m_arranging = false;
        std::optional<Arranged> arranged
            = arrange(base, baseHidden, std::move(read), std::move(added), asked, [] { return false; });
        show(std::move(*arranged), asked);
        return;
    }
    // Hundreds of thousands of clients take seconds to put in order; the window answers
    // meanwhile and shows the rows it had.
    m_arranging = true;
    auto promise = std::make_shared<QPromise<Arranged>>();
    auto *watcher = new QFutureWatcher<Arranged>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, build, asked] {
        watcher->deleteLater();
        QFuture<Arranged> future = watcher->future();
        if (build != m_builds || future.resultCount() == 0)
            return;
        m_arranging = false;
        show(future.takeResult(), asked);
    });
    watcher->setFuture(promise->future());
    promise->start();
    m_arrangers->start([promise, shown = base, hidden = baseHidden, read = std::move(read),
                           added = std::move(added), asked, build, latest = m_latest]() mutable {
        std::optional<Arranged> arranged = arrange(std::move(shown), std::move(hidden),
            std::move(read), std::move(added), asked, [&] { return latest->load() != build; });
        if (arranged)
            promise->addResult(std::move(*arranged));
        promise->finish();
    });
}

void ClientsTableModel::show(Arranged arranged, const Request &request)
{
    Pending done = std::exchange(m_pending, {});
    if (m_reading) {
        m_pending.rows = std::move(done.rows);
        m_pending.replaced = std::move(done.replaced);
    }
    std::optional<QList<QList<Row>>> read = std::move(done.read);
    m_partial = request.soFar;
    int total = int(arranged.rows.size() + arranged.hidden.size());
    if (request.soFar && m_reading)
        total = std::max(total, int(m_reading->clients));
    // Freeing hundreds of thousands of rows is a stretch of its own: the rows shown until
    // now go where they were put in order.
    QList<Row> shown = m_rows;
    QList<Row> hidden = std::exchange(m_hidden, std::move(arranged.hidden));
    m_shownOrder = request.order;
    m_shownSearch = request.search;
    keepRowIndex(std::move(arranged.rowOf), request.selection, std::move(arranged.selected));
    showRows(m_rows, std::move(arranged.rows), total, QString());
    // So are the rows of the turns taken in (an import's): the build's copy has let them go.
    qsizetype taken = 0;
    for (const QList<Row> &turn : std::as_const(done.turns))
        taken += turn.size();
    if (shown.size() + hidden.size() + taken + (read ? total : 0) > m_arrangedAtOnce)
        m_arrangers->start([shown = std::move(shown), hidden = std::move(hidden),
                               turns = std::move(done.turns), read = std::move(read)]() mutable {
            shown = {};
            hidden = {};
            turns = {};
            read.reset();
        });
}

void ClientsTableModel::dropHeld(bool whole)
{
    QList<QList<Row>> turns = std::exchange(m_held, Held {{}, whole}).turns;
    qsizetype rows = 0;
    for (const QList<Row> &turn : std::as_const(turns))
        rows += turn.size();
    // An import taken back had its hundreds of thousands of rows made.
    if (rows > m_arrangedAtOnce)
        m_arrangers->start([turns = std::move(turns)]() mutable { turns = {}; });
}

void ClientsTableModel::letGo(QHash<QUuid, int> rowOf, QSet<QUuid> selection)
{
    if (rowOf.size() + selection.size() > m_arrangedAtOnce)
        m_arrangers->start([rowOf = std::move(rowOf), selection = std::move(selection)]() mutable {
            rowOf = {};
            selection = {};
        });
}

void ClientsTableModel::followSearch()
{
    rearrange();
}

void ClientsTableModel::followChanges(const ObjectChanges &changes)
{
    if (!followInPlace(changes))
        rebuild();
}

bool ClientsTableModel::followInPlace(const ObjectChanges &changes)
{
    // Clients made or changed elsewhere come only as the store reads them.
    ObjectChanges outside;
    outside.refreshed = changes.refreshed;
    outside.merged = changes.merged;
    if (!m_model || touchesEntities(outside, {Client::entityName, ContactPerson::entityName}))
        return false;
    const auto is = [](const Record *record, const char *entity) {
        return record->entity().name == QLatin1StringView(entity);
    };
    QList<Client *> made;
    QList<Client *> changed;
    QList<Client *> gone;
    // A contact person's client, whose row the search reads it in; false for one that may
    // have moved to another client (the one it left is unknown).
    const bool clientsUpdated = std::any_of(changes.updated.cbegin(), changes.updated.cend(),
        [&](const Record *record) { return is(record, Client::entityName); });
    const auto contactOf = [&](const Record *record, bool updated) {
        const auto *contact = static_cast<const ContactPerson *>(record);
        if (contact->isDeleted() && updated)
            return true;
        if (updated && changes.mayHaveChanged(record, {QStringLiteral("client")}))
            return false;
        Client *client = contact->client();
        // A deleted one has left its client, which is among the updated clients.
        if (!client)
            return contact->isDeleted() && clientsUpdated;
        changed.append(client);
        return true;
    };
    try {
        for (Record *record : changes.inserted) {
            if (is(record, Client::entityName))
                made.append(static_cast<Client *>(record));
            else if (is(record, ContactPerson::entityName) && !contactOf(record, false))
                return false;
        }
        for (Record *record : changes.updated) {
            if (is(record, Client::entityName))
                changed.append(static_cast<Client *>(record));
            else if (is(record, ContactPerson::entityName) && !contactOf(record, true))
                return false;
        }
        for (Record *record : changes.deleted) {
            if (is(record, Client::entityName))
                gone.append(static_cast<Client *>(record));
            else if (is(record, ContactPerson::entityName) && !contactOf(record, false))
                return false;
        }
        // Each changed client's contact persons are one query: past a few thousand, one
        // reading of everything is quicker.
        if (made.size() + changed.size() > m_arrangedAtOnce)
            return false;
        // Past a few dozen rows, moving rows one at a time (each shifting the lookup of the
        // rows after it) is slower than putting them all in order again.
        constexpr qsizetype fewRows = 64;
        const bool many = made.size() + changed.size() + gone.size() > fewRows;
        CountryNames countries;
        if (m_arranging || m_reading || many) {
            // The rows are shared with the thread putting them in order: changed here, they
            // would be copied on the window's thread. The changes go with a newer build (and
            // with the rows a reading reads, some of them before the change).
            for (const Client *client : std::as_const(gone)) {
                m_pending.rows.remove(client->uuid());
                m_pending.replaced.insert(client->uuid());
            }
            if (m_reading) {
                m_reading->clients -= gone.size();
                m_reading->clients += std::count_if(made.cbegin(), made.cend(),
                    [](const Client *client) { return !client->isDeleted(); });
            }
            QSet<const Client *> done(gone.cbegin(), gone.cend());
            for (Client *client : std::as_const(changed) + made) {
                if (client->isDeleted() || done.contains(client))
                    continue;
                done.insert(client);
                Row row = makeRow(client, countries, contactTexts(client));
                m_pending.replaced.insert(row.uuid);
                m_pending.rows.insert(row.uuid, std::move(row));
            }
            rearrange();
            return true;
        }
        for (const Client *client : std::as_const(gone))
            drop(client->uuid());
        QSet<const Client *> done(gone.cbegin(), gone.cend());
        done.unite(QSet<const Client *>(made.cbegin(), made.cend()));
        for (Client *client : std::as_const(changed)) {
            if (client->isDeleted() || done.contains(client))
                continue;
            done.insert(client);
            replace(makeRow(client, countries, contactTexts(client)));
        }
        for (Client *client : std::as_const(made)) {
            if (!client->isDeleted())
                place(makeRow(client, countries, contactTexts(client)));
        }
    } catch (const StoreError &) {
        // What moved so far is read again with the rest.
        return false;
    }
    setTotalCount(int(m_rows.size() + m_hidden.size()));
    return true;
}

bool ClientsTableModel::before(const Row &a, const Row &b) const
{
    for (const ClientSort &sort : m_shownOrder) {
        const int result = sort.key == ClientSort::Key::countryCode
            ? QString::compare(a.countryCode, b.countryCode)
            : m_collator.compare(sortText(a, sort.key), sortText(b, sort.key));
        if (result != 0)
            return sort.ascending ? result < 0 : result > 0;
    }
    return QString::compare(a.name, b.name) < 0;
}

void ClientsTableModel::place(Row row)
{
    if (!rowMatches(row, SearchText::Words(m_shownSearch))) {
        m_hidden.append(std::move(row));
        return;
    }
    // After the rows it ties with: they were there first.
    const auto at = std::upper_bound(m_rows.cbegin(), m_rows.cend(), row,
        [this](const Row &a, const Row &b) { return before(a, b); });
    insertRowAt(m_rows, int(at - m_rows.cbegin()), std::move(row));
}

void ClientsTableModel::replace(Row row)
{
    const bool shows = rowMatches(row, SearchText::Words(m_shownSearch));
    const int at = this->row(row.uuid);
    if (at < 0) {
        const qsizetype hidden = std::find_if(m_hidden.cbegin(), m_hidden.cend(),
                                     [&](const Row &other) { return other.uuid == row.uuid; })
            - m_hidden.cbegin();
        if (hidden == m_hidden.size() || shows) {
            if (hidden != m_hidden.size())
                m_hidden.removeAt(hidden);
            place(std::move(row));
        } else {
            m_hidden[hidden] = std::move(row);
        }
        return;
    }
    if (!shows) {
        // The client the user is on may be the one leaving the search: a reset leaves its
        // selection to the model, where a row taken away would take it from the selection.
        QList<Row> rows = m_rows;
        rows.removeAt(at);
        m_hidden.append(std::move(row));
        showRows(m_rows, std::move(rows), totalCount(), QString());
        return;
    }
    if (m_rows.at(at) == row)
        return;
    const auto less = [this](const Row &a, const Row &b) { return before(a, b); };
    int to = at;
    if (at > 0 && before(row, m_rows.at(at - 1)))
        to = int(std::upper_bound(m_rows.cbegin(), m_rows.cbegin() + at, row, less) - m_rows.cbegin());
    else if (at + 1 < m_rows.size() && before(m_rows.at(at + 1), row))
        to = int(std::upper_bound(m_rows.cbegin() + at + 1, m_rows.cend(), row, less) - m_rows.cbegin()) - 1;
    moveRowTo(m_rows, at, to, std::move(row));
}

void ClientsTableModel::drop(const QUuid &uuid)
{
    if (const int at = row(uuid); at >= 0)
        removeRowAt(m_rows, at);
    else if (const auto hidden = std::find_if(m_hidden.cbegin(), m_hidden.cend(),
                 [&](const Row &row) { return row.uuid == uuid; });
             hidden != m_hidden.cend())
        m_hidden.removeAt(hidden - m_hidden.cbegin());
}

void ClientsTableModel::followHeld(const ObjectChanges &changes)
{
    if (!m_held.whole)
        return;
    // Anything but new records may have changed rows that are shown.
    ObjectChanges others = changes;
    others.inserted.clear();
    if (ClientsModel::concernsClients(others)) {
        dropHeld(false);
        return;
    }
    QHash<const Client *, QStringList> contacts;
    QList<Client *> clients;
    for (Record *record : changes.inserted) {
        if (record->entity().name == QLatin1StringView(Client::entityName))
            clients.append(static_cast<Client *>(record));
    }
    const QSet<const Client *> made(clients.cbegin(), clients.cend());
    for (Record *record : changes.inserted) {
        if (record->entity().name != QLatin1StringView(ContactPerson::entityName))
            continue;
        const auto *contact = static_cast<const ContactPerson *>(record);
        const Client *client = contact->client();
        // A contact person of a client shown already changes what its row is found by.
        if (!made.contains(client)) {
            dropHeld(false);
            return;
        }
        contacts[client] << contact->name() << contact->email();
    }
    QList<Row> rows;
    rows.reserve(clients.size());
    for (Client *client : std::as_const(clients))
        rows.append(makeRow(client, m_heldCountries, contacts.take(client)));
    if (!rows.isEmpty())
        m_held.turns.append(std::move(rows));
}

void ClientsTableModel::released()
{
    Held held = std::exchange(m_held, {});
    m_heldCountries.clear();
    if (!held.whole || !m_model || m_reading) {
        rebuild();
        return;
    }
    if (!held.turns.isEmpty()) {
        m_pending.turns.append(std::move(held.turns));
        rearrange();
    }
}

void ClientsTableModel::rebuild()
{
    if (!m_model)
        return;
    // What was held or is put in order meanwhile is read again here.
    m_latest->store(++m_builds);
    m_arranging = false;
    m_pending = {};
    dropHeld(true);
    m_heldCountries.clear();
    m_reading.reset();
    // The records made here and not saved yet (told apart a slice at a time: looking at
    // hundreds of thousands at once is a stretch of its own) and the stored clients: a count
    // that takes the context's changes in looks through and orders every changed client. At
    // most as many clients as that.
    QList<Record *> inserted = m_model->context()->insertedObjects();
    qint64 stored = 0;
    try {
        FetchRequest request {QString::fromLatin1(Client::entityName)};
        request.includesPendingChanges = false;
        stored = m_model->context()->count(request);
    } catch (const StoreError &) {
        // Read at once below, which reads as no clients.
    }
    const qint64 count = stored + inserted.size();
    if (count > m_readAtOnce) {
        m_reading = std::make_unique<Reading>();
        m_reading->build = m_builds;
        // An empty table, or one showing what an earlier reading read so far, shows what this
        // one reads meanwhile; complete rows stay until this one is done.
        m_reading->showsSoFar = m_partial || (m_rows.isEmpty() && m_hidden.isEmpty());
        m_reading->sinceShown.start();
        m_reading->showAfter = m_showReadAfter;
        m_reading->expected = count;
        if (m_reading->showsSoFar) {
            m_reading->clients = clientCount(stored, inserted);
            // Until its first rows show, the screen says how many clients there are, not
            // that there are none.
            if (m_rows.isEmpty() && m_hidden.isEmpty())
                setTotalCount(int(m_reading->clients));
        }
        m_reading->inserted = std::move(inserted);
        // The first slices wait for the next turn: opening the screen holds this one.
        readNextTurn();
        return;
    }
    FetchRequest request;
    request.sortDescriptors = {SortDescriptor {QStringLiteral("name"), true}};
    const QList<Client *> all = QuietFetch::all<Client>(m_model->context(), request);
    // Every contact person at once: one reading, where asking each client is one per client.
    QHash<const Client *, QStringList> contacts;
    for (const ContactPerson *contact : QuietFetch::all<ContactPerson>(m_model->context(), {})) {
        if (const Client *client = contact->client())
            contacts[client] << contact->name() << contact->email();
    }
    QList<Row> rows;
    rows.reserve(all.size());
    CountryNames countries;
    for (Client *client : all)
        rows.append(makeRow(client, countries, contacts.take(client)));
    const Request asked = this->request();
    std::optional<Arranged> arranged = arrange(std::move(rows), {}, {}, {}, asked, [] { return false; });
    show(std::move(*arranged), asked);
}

void ClientsTableModel::readSlices()
{
    if (!m_reading || !m_model)
        return;
    Reading &reading = *m_reading;
    QList<Row> read;
    const auto add = [&](Client *client) {
        if (!client || client->isDeleted())
            return;
        const QUuid uuid = client->uuid();
        if (reading.seen.contains(uuid))
            return;
        reading.seen.insert(uuid);
        read.append(makeRow(client, reading.countries, reading.contacts.take(uuid)));
    };
    const auto keep = [&] {
        reading.rowCount += read.size();
        if (!read.isEmpty())
            reading.slices.append(std::exchange(read, {}));
    };
    const auto slice = [&](const char *entity, const ObjectID &after) {
        FetchRequest request {QString::fromLatin1(entity)};
        request.sortDescriptors = {SortDescriptor {Predicate::selfKeyPath, true}};
        request.fetchLimit = m_readSlice;
        if (!after.isNull())
            request.predicate = Predicate::greater(Predicate::selfKeyPath, QVariant::fromValue(after));
        return request;
    };
    QElapsedTimer spent;
    spent.start();
    try {
        do {
            if (!reading.contactsRead) {
                const QList<RowSnapshot> contacts = m_model->context()->fetchRows(
                    slice(ContactPerson::entityName, reading.contactsAfter),
                    {QStringLiteral("client.uuid"), QStringLiteral("name"), QStringLiteral("email")});
                for (const RowSnapshot &contact : contacts) {
                    if (const QUuid client = contact.values.at(0).toUuid(); !client.isNull())
                        reading.contacts[client]
                            << contact.values.at(1).toString() << contact.values.at(2).toString();
                }
                reading.contactsRead = contacts.size() < m_readSlice;
                if (!contacts.isEmpty())
                    reading.contactsAfter = contacts.last().id;
                continue;
            }
            if (!reading.storedRead) {
                // The slice's stored records, with their values, in one statement (the ones
                // registered already keep theirs, changes included; looking each up by id is a
                // statement per client when few are registered, at the start): a fetch that
                // takes the context's changes in looks through every changed client, each
                // slice (hundreds of thousands after an import not saved yet).
                FetchRequest stored = slice(Client::entityName, reading.clientsAfter);
                stored.includesPendingChanges = false;
                const QList<Record *> records = m_model->context()->fetch(stored);
                read.reserve(records.size());
                for (Record *record : records)
                    add(static_cast<Client *>(record));
                keep();
                reading.storedRead = records.size() < m_readSlice;
                if (!records.isEmpty())
                    reading.clientsAfter = records.last()->objectID();
                continue;
            }
            const qsizetype end
                = std::min(reading.inserted.size(), reading.insertedRead + m_readSlice);
            for (; reading.insertedRead < end; ++reading.insertedRead) {
                Record *record = reading.inserted.at(reading.insertedRead);
                if (record->entity().name == QLatin1StringView(Client::entityName))
                    add(static_cast<Client *>(record));
            }
            keep();
            if (reading.insertedRead == reading.inserted.size()) {
                m_pending.read = std::move(reading.slices);
                m_reading.reset();
                rearrange();
                return;
            }
        } while (spent.elapsed() < m_readStretch.count());
    } catch (const StoreError &) {
        // The rows shown stay until the next change reads every client again, counted as
        // what they are.
        m_reading.reset();
        setTotalCount(int(m_rows.size() + m_hidden.size()));
        return;
    }
    // An empty table shows the rows read so far, put in order as any build, once the last
    // ones it showed are out of the way; past half the clients the reading's end comes sooner
    // than they would, and putting them in order would hold up the end's.
    if (reading.showsSoFar && !m_arranging && reading.rowCount > reading.shownCount
        && reading.rowCount * 2 < reading.expected
        && reading.sinceShown.elapsed() >= reading.showAfter.count()) {
        reading.shownCount = reading.rowCount;
        reading.sinceShown.restart();
        reading.showAfter *= 2;
        rearrange();
    }
    readNextTurn();
}

qint64 ClientsTableModel::clientCount(qint64 stored, const QList<Record *> &inserted) const
{
    const auto isClient = [](const Record *record) {
        return record->entity().name == QLatin1StringView(Client::entityName);
    };
    for (const Record *record : inserted)
        stored += isClient(record) && !record->isDeleted() ? 1 : 0;
    for (const Record *record : m_model->context()->deletedObjects())
        stored -= isClient(record) && !record->isInserted() ? 1 : 0;
    return stored;
}

void ClientsTableModel::readNextTurn()
{
    QTimer::singleShot(0, this, [this, build = m_reading->build] {
        if (m_reading && m_reading->build == build)
            readSlices();
    });
}

#include "moc_ClientsTableModel.cpp"
