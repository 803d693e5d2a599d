#pragma once

#include "core/documents/DayCalendar.h"
#include "core/search/QuickSearch.h"
#include "core/search/SearchEntries.h"
#include "core/store/BackgroundRead.h"

#include <QDate>
#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Context;
class Record;
struct ChangeSet;
struct ObjectChanges;

// The quick-open index of a store context (the main one in the app), built at its first use
// (or beforehand on a thread of its own) and then kept current by the context's changes: each
// event-loop turn's changes replace only the entries they touch, at their place in the ranking.
// Runs on the context's thread.
class SearchIndex : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit SearchIndex(Context *context, Clock now = &QDateTime::currentDateTimeUtc,
        const DayCalendar &calendar = DayCalendar::system(), const QLocale &locale = QLocale(),
        QObject *parent = nullptr);
    ~SearchIndex() override;

    // The entries of the moment with their ranking, sharing the index's data: later changes
    // leave it as it is. Builds the index at the first call and on the first call of a new
    // day, whose date moves display statuses.
    // While a build on another thread runs or waits, the entries of before (none before the
    // first): the index is ready once `built` is emitted.
    [[nodiscard]] QuickSearch::Ranking snapshot();

    // Builds the index on a thread of its own from the saved library, unless it is built or
    // building already or the context has unsaved changes, which a reader wouldn't see. What
    // the context changes meanwhile is applied once the build lands; a failed build leaves
    // the index to be built at the next snapshot(). Other writers' saves too large to follow
    // record by record (an import that added a whole library) build it there again the same
    // way, through `open`.
    void buildInBackground(BackgroundRead::Opener open);
    // A build runs on another thread, or waits for a flood of changed clients (an import's
    // steps) to stop: it starts once none came for `rebuildQuiet`, and reads them all.
    [[nodiscard]] bool isBuilding() const { return m_building || m_quiet.isActive(); }
    void setRebuildQuiet(std::chrono::milliseconds quiet) { m_quiet.setInterval(quiet); }
    // The entries in the index.
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    // Built, with no build under way or waiting and no change of the context waiting.
    [[nodiscard]] bool isUpToDate() const
    {
        return m_built && !isBuilding() && !m_rebuildOnSave && m_documents.isEmpty()
            && m_clients.isEmpty() && !m_pastFollowing && m_catalogItems.isEmpty()
            && m_projects.isEmpty();
    }
    // About the heap the index takes: its ranking and the placements by entry id.
    [[nodiscard]] qsizetype bytes() const;

signals:
    // A build on another thread landed, or failed.
    void built();

private:
    // What finds an entry in the ranking again, kept by entry id: its place and date (as
    // SearchItem::dateKey); the entry itself lives in the ranking alone.
    struct Placement
    {
        int64_t place = 0;
        int64_t date = 0;
    };
    using Placements = QHash<SearchItem::Key, Placement>;

    // What a build makes: the entries' placements with their ranking, for the day of `now`.
    struct Built
    {
        bool complete = false;
        QDateTime now;
        Placements placements;
        QuickSearch::Ranking ranking;
        std::shared_ptr<SearchEntries::DayTexts> dayTexts;
    };
    [[nodiscard]] static Built make(Context *context, const QDateTime &now,
        const DayCalendar &calendar, const QLocale &locale,
        std::shared_ptr<SearchEntries::DayTexts> dayTexts);
    [[nodiscard]] static Placement placementOf(const SearchEntries::Entry &entry);
    void adopt(Built built);
    void landed();
    // Copies a landed build onto this thread a part per event-loop turn, so that a large index
    // never holds the thread for long, then adopts it.
    void landSome();
    // The build ends: a stale one starts again where it can; answers whether one began.
    bool restartIfStale(bool stale);
    // A change couldn't be followed: the next snapshot() builds everything.
    void forget();
    // The same, with a build in the background started now where one can be.
    void rebuildInBackground();

    void changed(const ObjectChanges &changes);
    void saved(const ChangeSet &changes);
    void noteMerged(const ObjectChanges &changes);
    void note(Record *record, bool inserted, const ObjectChanges *changes);
    void noteClient(Record *client);
    void schedule();
    // Applies what changed, at most `mostClients` clients of it (the rest stays pending).
    void applyPending(qsizetype mostClients);
    // Forgets the changes waiting to be applied.
    void dropPending();
    // A turn's share of what changed, the next share scheduled; past mostFollowedClients
    // changed clients, a build in the background instead.
    void applyScheduled();
    // Drops what waits and builds the index again in the background once the context holds
    // no unsaved change and no change came for a while.
    void rebuildOnceSaved();
    void rebuildNowQuiet();
    void build();
    // Each entry id with its new entry, or none when it leaves.
    void replace(
        const QList<std::pair<QString, std::optional<SearchEntries::Entry>>> &changes);

    QPointer<Context> m_context;
    Clock m_now;
    DayCalendar m_calendar;
    QLocale m_locale;

    bool m_built = false;
    QDate m_day; // the day the display statuses were worked out for
    QuickSearch::Ranking m_ranking;
    Placements m_entries; // by entry id
    std::shared_ptr<SearchEntries::DayTexts> m_dayTexts = std::make_shared<SearchEntries::DayTexts>();

    bool m_building = false;
    bool m_rebuildOnSave = false; // a build in the background waits for the context's save
    // Runs while a build in the background waits for the changes to stop coming.
    QTimer m_quiet;
    bool m_staleBuild = false; // a change failed while the build read
    // How builds in the background open their reader; none until the first.
    BackgroundRead::Opener m_open;
    QFutureWatcher<void> m_background;
    std::shared_ptr<Built> m_backgroundBuilt;
    // A landed build on its way onto this thread (the index is still building meanwhile).
    struct Landing
    {
        std::shared_ptr<Built> source;
        Built copy;
        BackgroundRead::Copies copies;
        Placements::const_iterator next;
    };
    std::unique_ptr<Landing> m_landing;

    // Changes not applied yet, kept until the end of the turn (or until a build lands).
    bool m_scheduled = false;
    QSet<Record *> m_documents;
    QSet<Record *> m_clients;
    // More clients changed than are ever followed one by one (m_clients then holds none): the
    // index is built again.
    bool m_pastFollowing = false;
    QSet<Record *> m_catalogItems;
    QSet<Record *> m_projects;
    QSet<Record *> m_clientsOfDocuments; // whose documents show a changed name
    QSet<Record *> m_projectsOfDocuments;
};
