#include "core/search/SearchIndex.h"

#include "core/documents/DocumentRow.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/store/Context.h"
#include "core/store/ObjectModel.h"
#include "core/store/StoreError.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

bool isGone(const Record *record)
{
    return record->isDeleted() || record->managedObjectContext() == nullptr;
}

QUuid uuidOf(const Record *record)
{
    return record->uuidValue(u"uuid");
}

// Other writers' records this index reads one by one, making each in the context; past this
// many it is built again instead.
constexpr qsizetype mostMergedReads = 500;
// A landing build copies entries a share at a time for this long per event-loop turn: the
// first touch of the copies' memory makes a thousand entries take from a few milliseconds to
// some tens.
constexpr qsizetype landingShare = 200;
constexpr std::chrono::milliseconds landingTime {8};
// Changed clients whose entries are made again per event-loop turn, their contact persons read
// in one statement: a few milliseconds' work, and one pass through the ranking.
constexpr qsizetype clientsPerTurn = 1000;
// Past this many changed clients waiting, the index is built again from the saved library
// beside the window: each share goes through the whole ranking once, which takes long in a
// large library.
constexpr qsizetype mostFollowedClients = clientsPerTurn;
// In a ranking of more entries than this, a pass through all of them takes tens of
// milliseconds: only as many changed clients as the ranking places one by one are followed.
constexpr qsizetype largeRanking = 50'000;
constexpr qsizetype placedOneByOne = 8;
// A rebuild for a flood of changed clients waits until none came for this long: an import saves
// a step every turn, and a build per step read the growing library again and again.
constexpr std::chrono::milliseconds rebuildQuiet {500};

} // namespace

SearchIndex::SearchIndex(Context *context, Clock now, const DayCalendar &calendar,
    const QLocale &locale, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_now(std::move(now))
    , m_calendar(calendar)
    , m_locale(locale)
    , m_ranking(QList<SearchItem>(), locale)
{
    connect(context, &Context::objectsDidChange, this, &SearchIndex::changed);
    connect(context, &Context::didSave, this, &SearchIndex::saved);
    connect(&m_background, &QFutureWatcher<void>::finished, this, &SearchIndex::landed);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(rebuildQuiet);
    connect(&m_quiet, &QTimer::timeout, this, &SearchIndex::rebuildNowQuiet);
}

SearchIndex::~SearchIndex()
{
    // The build reads through the app's model and statics: it ends before they may go.
    m_background.disconnect(this);
    m_background.waitForFinished();
}

QuickSearch::Ranking SearchIndex::snapshot()
{
    if (!m_context || isBuilding())
        return m_ranking;
    if (!m_built || m_pastFollowing || m_calendar.day(m_now()) != m_day)
        build();
    else
        applyPending(std::numeric_limits<qsizetype>::max());
    return m_ranking;
}

qsizetype SearchIndex::bytes() const
{
    // A hash keeps a node per entry and an offset byte per bucket.
    constexpr qsizetype kNode = sizeof(SearchItem::Key) + sizeof(Placement);
    return m_ranking.bytes() + m_entries.size() * kNode + m_entries.capacity();
}

SearchIndex::Built SearchIndex::make(Context *context, const QDateTime &now,
    const DayCalendar &calendar, const QLocale &locale,
    std::shared_ptr<SearchEntries::DayTexts> dayTexts)
{
    Built built;
    built.now = now;
    built.dayTexts = dayTexts;
    SearchEntries entries(context, now, calendar, locale, std::move(dayTexts));
    QList<SearchEntries::Entry> made;
    const auto counts = entries.addDocuments(made);
    entries.addClients(made);
    entries.addCatalogItems(made);
    // A failure inside a record's own reads (contact persons, counts) leaves the rest built.
    try {
        entries.addProjects(made, counts);
    } catch (const StoreError &) {
    }
    QList<SearchItem> items;
    std::vector<int64_t> places;
    items.reserve(made.size());
    places.reserve(size_t(made.size()));
    built.placements.reserve(made.size());
    for (SearchEntries::Entry &entry : made) {
        built.placements.insert(entry.item.key(), placementOf(entry));
        places.push_back(entry.place);
        items.append(std::move(entry.item));
    }
    made.clear();
    built.ranking = QuickSearch::Ranking(std::move(items), places, locale);
    built.complete = true;
    return built;
}

SearchIndex::Placement SearchIndex::placementOf(const SearchEntries::Entry &entry)
{
    return {entry.place, entry.item.dateKey()};
}

void SearchIndex::adopt(Built built)
{
    auto old = std::make_shared<std::pair<QuickSearch::Ranking, Placements>>(
        std::exchange(m_ranking, std::move(built.ranking)),
        std::exchange(m_entries, std::move(built.placements)));
    // Freeing a large library's entries held the window for tens of milliseconds.
    if (old->second.size() > largeRanking)
        BackgroundRead::releaseFreePagesSoon(std::move(old));
    m_dayTexts = std::move(built.dayTexts);
    m_day = m_calendar.day(built.now);
    m_built = true;
}

void SearchIndex::dropPending()
{
    m_documents.clear();
    m_clients.clear();
    m_pastFollowing = false;
    m_catalogItems.clear();
    m_projects.clear();
    m_clientsOfDocuments.clear();
    m_projectsOfDocuments.clear();
}

void SearchIndex::build()
{
    m_rebuildOnSave = false;
    dropPending();
    adopt(make(m_context, m_now(), m_calendar, m_locale, m_dayTexts));
}

void SearchIndex::buildInBackground(BackgroundRead::Opener open)
{
    if (!m_context || m_built || m_building || m_context->hasChanges())
        return;
    m_open = open;
    m_building = true;
    auto built = std::make_shared<Built>();
    m_backgroundBuilt = built;
    m_background.setFuture(BackgroundRead::run(std::move(open),
        [built, now = m_now(), calendar = m_calendar, locale = m_locale](Context *reader) {
            *built = make(reader, now, calendar, locale, std::make_shared<SearchEntries::DayTexts>());
        }));
}

void SearchIndex::forget()
{
    m_built = false;
    // A build still reading would miss what failed here.
    m_staleBuild = m_building;
}

void SearchIndex::rebuildInBackground()
{
    forget();
    if (m_open && !m_building)
        buildInBackground(m_open);
}

void SearchIndex::landed()
{
    std::shared_ptr<Built> result = std::exchange(m_backgroundBuilt, nullptr);
    if (result->complete && m_context && !m_staleBuild) {
        auto landing = std::make_unique<Landing>();
        landing->copy.complete = true;
        landing->copy.now = result->now;
        landing->copy.ranking = result->ranking.copiedWithoutEntries();
        landing->copy.placements.reserve(result->placements.size());
        // An entry's id and its part of the folded text, each copied once.
        landing->copies.reserve(result->placements.size(), result->placements.size());
        landing->next = result->placements.cbegin();
        landing->source = std::move(result);
        m_landing = std::move(landing);
        landSome();
        return;
    }
    m_building = false;
    if (!restartIfStale(std::exchange(m_staleBuild, false)))
        emit built();
}

bool SearchIndex::restartIfStale(bool stale)
{
    if (!stale || !m_open)
        return false;
    // What made this build stale is read by the next.
    buildInBackground(m_open);
    return m_building;
}

void SearchIndex::landSome()
{
    BackgroundRead::stirred();
    Landing &landing = *m_landing;
    const Built &source = *landing.source;
    BackgroundRead::Copies &copies = landing.copies;
    QElapsedTimer clock;
    clock.start();
    bool ranked = false;
    do {
        ranked = source.ranking.copyEntries(landing.copy.ranking, copies, landingShare);
        for (qsizetype placed = 0;
             placed < landingShare && landing.next != source.placements.cend();
             ++placed, ++landing.next) {
            SearchItem::Key key = landing.next.key();
            key.id = copies.text(key.id);
            landing.copy.placements.insert(std::move(key), landing.next.value());
        }
    } while ((!ranked || landing.next != source.placements.cend())
        && clock.nsecsElapsed() < std::chrono::nanoseconds(landingTime).count());
    if (!ranked || landing.next != source.placements.cend()) {
        QMetaObject::invokeMethod(this, &SearchIndex::landSome, Qt::QueuedConnection);
        return;
    }
    landing.copy.dayTexts = std::make_shared<SearchEntries::DayTexts>();
    if (source.dayTexts) {
        for (const auto &[day, text] : *source.dayTexts)
            landing.copy.dayTexts->emplace(day, std::make_pair(text.first, copies.text(text.second)));
    }
    std::unique_ptr<Landing> landed = std::move(m_landing);
    m_building = false;
    const bool stale = std::exchange(m_staleBuild, false);
    if (!stale && m_context) {
        adopt(std::move(landed->copy));
        // What the context changed while the reader read and the build landed.
        applyScheduled();
    }
    // The reader's heap, holding nothing the index keeps, goes back to the system, freed there
    // too (the copies hold the read texts as well).
    BackgroundRead::releaseFreePagesSoon(std::shared_ptr<Landing>(std::move(landed)));
    if (!restartIfStale(stale))
        emit built();
}

void SearchIndex::changed(const ObjectChanges &changes)
{
    // The rebuild waiting reads these too, once they stop coming.
    if (m_quiet.isActive()) {
        m_quiet.start();
        return;
    }
    if (!m_built && !m_building)
        return;
    // Following a link may read the store; a failure there means building anew at next use.
    try {
        for (Record *record : changes.inserted)
            note(record, true, nullptr);
        for (Record *record : changes.updated)
            note(record, false, &changes);
        for (Record *record : changes.deleted)
            note(record, false, nullptr);
        for (Record *record : changes.refreshed)
            note(record, false, nullptr);
        noteMerged(changes);
    } catch (const StoreError &) {
        forget();
        return;
    }
    schedule();
}

// A record saved for the first time moves from its temporary key to its primary key, which
// places it among entries of equal date and title.
void SearchIndex::saved(const ChangeSet &changes)
{
    if (m_quiet.isActive()) {
        m_quiet.start();
        return;
    }
    if (m_rebuildOnSave && m_context && !m_context->hasChanges()) {
        m_rebuildOnSave = false;
        m_quiet.start();
        return;
    }
    if ((!m_built && !m_building) || !m_context)
        return;
    try {
        for (const ObjectID &id : changes.inserted) {
            if (Record *record = m_context->registeredObject(id))
                note(record, true, nullptr);
        }
    } catch (const StoreError &) {
        forget();
        return;
    }
    schedule();
}

// Other writers' records, loaded here or not, are read for their entries.
void SearchIndex::noteMerged(const ObjectChanges &changes)
{
    const ChangeSet &merged = changes.merged;
    static const QSet<QString> indexed {QString::fromLatin1(Document::entityName),
        QString::fromLatin1(Client::entityName), QString::fromLatin1(Project::entityName),
        QString::fromLatin1(CatalogItem::entityName), QString::fromLatin1(ContactPerson::entityName),
        QString::fromLatin1(Payment::entityName), QString::fromLatin1(Reminder::entityName),
        QString::fromLatin1(LineItem::entityName)};
    const auto concerns = [](const ObjectID &id) {
        return id.entity() && indexed.contains(id.entity()->name);
    };
    qsizetype toRead = 0;
    for (const QList<ObjectID> *ids : {&merged.inserted, &merged.updated})
        toRead += std::count_if(ids->cbegin(), ids->cend(), concerns);
    if (toRead > mostMergedReads) {
        rebuildInBackground();
        return;
    }
    for (const QList<ObjectID> *ids : {&merged.inserted, &merged.updated}) {
        for (const ObjectID &id : *ids) {
            if (!concerns(id))
                continue;
            if (Record *record = m_context->existingObject(id))
                note(record, ids == &merged.inserted, nullptr);
        }
    }
    // A record removed elsewhere that was never loaded here has no uuid to find its entry by:
    // the next use reads everything again.
    QSet<ObjectID> heard;
    for (const Record *record : changes.deleted)
        heard.insert(record->objectID());
    for (const ObjectID &id : merged.deleted) {
        if (concerns(id) && !heard.contains(id)) {
            m_built = false;
            return;
        }
    }
}

void SearchIndex::note(Record *record, bool inserted, const ObjectChanges *changes)
{
    const QString &entity = record->entity().name;
    // Without the keys of a change, it may have changed anywhere.
    const auto touches = [&](const QSet<QString> &keys) {
        return !inserted && (changes == nullptr || changes->mayHaveChanged(record, keys));
    };
    if (entity == QLatin1StringView(Document::entityName)) {
        m_documents.insert(record);
    } else if (entity == QLatin1StringView(Client::entityName)) {
        noteClient(record);
        if (touches(DocumentRow::clientKeys()))
            m_clientsOfDocuments.insert(record);
    } else if (entity == QLatin1StringView(Project::entityName)) {
        m_projects.insert(record);
        if (touches(DocumentRow::projectKeys()))
            m_projectsOfDocuments.insert(record);
    } else if (entity == QLatin1StringView(CatalogItem::entityName)) {
        m_catalogItems.insert(record);
    } else if (entity == QLatin1StringView(ContactPerson::entityName)) {
        // A removed contact has left its client, which changed with it.
        if (Client *client = static_cast<ContactPerson *>(record)->client())
            noteClient(client);
    } else if (entity == QLatin1StringView(Payment::entityName)) {
        if (Document *document = static_cast<Payment *>(record)->document())
            m_documents.insert(document);
    } else if (entity == QLatin1StringView(Reminder::entityName)) {
        if (Document *document = static_cast<Reminder *>(record)->document())
            m_documents.insert(document);
    } else if (entity == QLatin1StringView(LineItem::entityName)) {
        if (Document *document = static_cast<LineItem *>(record)->document())
            m_documents.insert(document);
    }
}

void SearchIndex::noteClient(Record *client)
{
    // Past as many as are ever followed one by one, the index is built again: an import's
    // hundreds of thousands of clients, noted in a set step after step, held every step longer.
    if (m_pastFollowing)
        return;
    m_clients.insert(client);
    if (m_open && m_clients.size() > mostFollowedClients) {
        m_pastFollowing = true;
        m_clients.clear();
    }
}

void SearchIndex::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &SearchIndex::applyScheduled, Qt::QueuedConnection);
}

void SearchIndex::applyScheduled()
{
    m_scheduled = false;
    if (!m_built || !m_context)
        return;
    // Each share goes through the whole ranking once: an import's hundreds of thousands of
    // clients are read again beside the window instead.
    const qsizetype followed = m_entries.size() > largeRanking ? placedOneByOne : mostFollowedClients;
    if (m_open && (m_pastFollowing || m_clients.size() > followed)) {
        rebuildOnceSaved();
        return;
    }
    applyPending(clientsPerTurn);
    if (!m_clients.isEmpty())
        schedule();
}

void SearchIndex::rebuildOnceSaved()
{
    forget();
    dropPending();
    // A reader sees only what is saved; what the context still holds waits for its save.
    if (m_context->hasChanges())
        m_rebuildOnSave = true;
    else
        m_quiet.start();
}

void SearchIndex::rebuildNowQuiet()
{
    if (!m_context)
        return;
    if (m_context->hasChanges())
        m_rebuildOnSave = true;
    else
        buildInBackground(m_open);
}

void SearchIndex::replace(const QList<std::pair<QString, std::optional<SearchEntries::Entry>>> &changes)
{
    QList<QuickSearch::Ranking::Placed> removed;
    QList<QuickSearch::Ranking::Placed> added;
    for (const auto &[id, entry] : changes) {
        const SearchItem::Key key = SearchItem::keyOf(id);
        const auto old = m_entries.constFind(key);
        if (old != m_entries.constEnd()) {
            // Enough of the entry to find it in the ranking: its id and date.
            const std::optional<QDateTime> date = old->date == std::numeric_limits<int64_t>::min()
                ? std::nullopt
                : std::optional(QDateTime::fromMSecsSinceEpoch(old->date, Qt::UTC));
            const SearchItem shown(id, SearchKind::action, {}, {}, {}, {}, date, {});
            if (entry && entry->place == old->place && entry->item.dateKey() == old->date
                && m_ranking.holds(entry->item, old->place))
                continue;
            removed.append({shown, old->place});
            m_entries.erase(old);
        }
        if (entry) {
            added.append({entry->item, entry->place});
            m_entries.insert(key, placementOf(*entry));
        }
    }
    if (!removed.isEmpty() || !added.isEmpty())
        m_ranking.update(removed, std::move(added));
}

void SearchIndex::applyPending(qsizetype mostClients)
{
    if (!m_built || !m_context)
        return;
    if (m_documents.isEmpty() && m_clients.isEmpty() && m_catalogItems.isEmpty()
        && m_projects.isEmpty())
        return;
    const auto documents = std::exchange(m_documents, {});
    QList<Record *> clients;
    if (m_clients.size() <= mostClients) {
        clients = std::exchange(m_clients, {}).values();
    } else {
        clients.reserve(mostClients);
        for (auto it = m_clients.begin(); clients.size() < mostClients;) {
            clients.append(*it);
            it = m_clients.erase(it);
        }
    }
    const auto catalogItems = std::exchange(m_catalogItems, {});
    const auto projects = std::exchange(m_projects, {});
    const auto clientsOfDocuments = std::exchange(m_clientsOfDocuments, {});
    const auto projectsOfDocuments = std::exchange(m_projectsOfDocuments, {});
    try {
        SearchEntries entries(m_context, m_now(), m_calendar, m_locale, m_dayTexts);
        // Documents: read again those changed and those showing a changed name; the ones
        // changed that are not read back are gone.
        DocumentRow::Some some;
        QSet<QString> gone;
        for (const Record *record : documents) {
            some.uuids.append(uuidOf(record));
            gone.insert(SearchEntries::documentID(some.uuids.last()));
        }
        for (const Record *record : clientsOfDocuments) {
            if (!isGone(record) && !record->objectID().isTemporaryID())
                some.clients.append(record->objectID());
        }
        for (const Record *record : projectsOfDocuments) {
            if (!isGone(record) && !record->objectID().isTemporaryID())
                some.projects.append(record->objectID());
        }
        QList<SearchEntries::Entry> made;
        if ((!some.uuids.isEmpty() || !some.clients.isEmpty() || !some.projects.isEmpty())
            && !entries.addDocuments(made, some))
            forget(); // the next use reads everything again

        QList<const Client *> kept;
        kept.reserve(clients.size());
        for (Record *record : std::as_const(clients)) {
            if (!isGone(record))
                kept.append(static_cast<Client *>(record));
            gone.insert(SearchEntries::clientID(uuidOf(record)));
        }
        entries.addClients(made, kept);
        for (Record *record : catalogItems) {
            if (!isGone(record))
                entries.addCatalogItem(made, *static_cast<CatalogItem *>(record));
            gone.insert(SearchEntries::catalogItemID(uuidOf(record)));
        }
        for (Record *record : projects) {
            if (!isGone(record))
                entries.addProject(made, *static_cast<Project *>(record));
            gone.insert(SearchEntries::projectID(uuidOf(record)));
        }
        QList<std::pair<QString, std::optional<SearchEntries::Entry>>> changes;
        changes.reserve(made.size() + gone.size());
        for (SearchEntries::Entry &entry : made) {
            QString id = entry.item.id();
            gone.remove(id);
            changes.append({std::move(id), std::move(entry)});
        }
        for (const QString &id : std::as_const(gone))
            changes.append({id, std::nullopt});
        replace(changes);
    } catch (const StoreError &) {
        // The store failed under a read: the next use builds everything again.
        forget();
    }
}

#include "moc_SearchIndex.cpp"
