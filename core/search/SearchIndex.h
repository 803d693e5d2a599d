#pragma once

#include "core/documents/DayCalendar.h"
#include "core/search/QuickSearch.h"
#include "core/search/SearchEntries.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Context;
class Record;
struct ChangeSet;
struct ObjectChanges;

// The quick-open index of a store context (the main one in the app), built at its first use
// and then kept current by the context's changes: each event-loop turn's changes replace only
// the entries they touch, at their place in the ranking. Runs on the context's thread.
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
    [[nodiscard]] QuickSearch::Ranking snapshot();

private:
    void changed(const ObjectChanges &changes);
    void saved(const ChangeSet &changes);
    void noteMerged(const ObjectChanges &changes);
    void note(Record *record, bool inserted, const ObjectChanges *changes);
    void schedule();
    void applyPending();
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
    QHash<QString, SearchEntries::Entry> m_entries; // by entry id
    std::shared_ptr<SearchEntries::DayTexts> m_dayTexts = std::make_shared<SearchEntries::DayTexts>();

    // Changes not applied yet, kept until the end of the turn.
    bool m_scheduled = false;
    QSet<Record *> m_documents;
    QSet<Record *> m_clients;
    QSet<Record *> m_catalogItems;
    QSet<Record *> m_projects;
    QSet<Record *> m_clientsOfDocuments; // whose documents show a changed name
    QSet<Record *> m_projectsOfDocuments;
};
