/*
 * Plans the due notifications, posts them and remembers the accepted keys so that later plans
 * leave them out. A check reads either here or through a reader beside the window, whose result is
 * used only if the context has reported no change since, holds nothing unsaved and the badge
 * switch stands as it did; otherwise the read is repeated here. A plan with keys goes to
 * deliver(), which holds them in m_awaiting until the last answer has come, then to record(),
 * which writes the accepted ones to the settings. The badge is also counted again after each
 * change the context reports.
 */
#include "ui/models/notify/NotificationService.h"

#include "core/notify/NotificationPlanner.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/NotificationRefresh.h"
#include "ui/models/notify/NotificationSettings.h"

#include <QFuture>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <utility>

// The answers of one check or announcement, recorded together once the last has come.
struct NotificationService::Delivery
{
    // Guarded, since a poster may answer after the service is gone; such answers are then dropped.
    QPointer<NotificationService> service;
    QDateTime now;
    qsizetype waiting = 0;
    // Keys answered either way, which leave m_awaiting together; only those in accepted go on to
    // the shown list.
    QSet<QString> settled;
    QSet<QString> accepted;
};

// One read beside the window: what was asked and what the context had reported by then, and
// what the reader found.
struct NotificationService::Beside
{
    // Shared by the reading job and the service: the job fills in the results, and the service
    // looks at them once the watcher reports the end.
    QDateTime now;
    bool planning = false;
    bool counting = false;
    quint64 changes = 0;
    // The job sets this last, so a read that threw part way leaves it false and its half-filled
    // results are not used.
    bool read = false;
    NotificationPlan plan;
    int64_t count = 0;
};

namespace {

// The plan with texts of its own made here, so that the reader's pages can go back.
NotificationPlan copied(const NotificationPlan &plan)
{
    BackgroundRead::Copies copies;
    NotificationPlan made;
    for (const QString &key : plan.keys)
        made.keys.insert(copies.text(key));
    for (const PlannedNotification &notification : plan.notifications) {
        made.notifications.append(PlannedNotification(copies.text(notification.key()),
            notification.kind(), copies.text(notification.title()),
            copies.text(notification.body()), notification.recordID()));
    }
    // The order is kept, because deliver() matches covered[i] with notifications[i].
    for (const QStringList &keys : plan.covered) {
        QStringList covered;
        covered.reserve(keys.size());
        for (const QString &key : keys)
            covered.append(copies.text(key));
        made.covered.append(std::move(covered));
    }
    return made;
}

} // namespace

NotificationService::NotificationService(Context *context, QSettings *settings, DockBadge *badge,
    Clock clock, DayCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_settings(settings)
    , m_badge(badge)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
{
    // Connected before any future is set, so that the end of a quick read can't be missed.
    connect(&m_besideRead, &QFutureWatcher<void>::finished, this, [this] {
        // A copy: landing lets the service's own go.
        if (const std::shared_ptr<Beside> read = m_reading)
            landBeside(read);
    });
    if (m_context) {
        connect(m_context, &Context::objectsDidChange, this, [this] {
            // Raised at once and not on the next turn, so that a read landing in between already
            // counts as stale.
            ++m_changes;
            // Counted on the next turn, once the change has settled.
            QMetaObject::invokeMethod(
                this, [this] { updateBadge(m_clock()); }, Qt::QueuedConnection);
        });
    }
}

NotificationService::~NotificationService() = default;

NotificationService::Poster &NotificationService::post()
{
    // Refusing keeps the keys off the shown list, so what is still due can be planned again at the
    // next check.
    static Poster poster = [](const PlannedNotification &, const Answer &answer) {
        answer(false);
    };
    return poster;
}

NotificationService::ClickHandler &NotificationService::clicked()
{
    static ClickHandler handler;
    return handler;
}

std::function<void()> &NotificationService::activate()
{
    static std::function<void()> hook;
    return hook;
}

QSet<QString> NotificationService::shown() const
{
    const QStringList list = NotificationSettings::shown(*m_settings);
    return {list.cbegin(), list.cend()};
}

QList<PlannedNotification> NotificationService::check(const QDateTime &now)
{
    NotificationPlan plan;
    try {
        // Keys still awaiting an answer are not on the shown list yet, so they are added here;
        // without them a slow poster would be given the same notification twice.
        plan = NotificationPlanner::plan(m_context, NotificationSettings::preferences(*m_settings),
            shown() + m_awaiting, now, m_calendar);
    } catch (const StoreError &) {
        // An empty plan posts nothing, but the badge is still refreshed below.
        plan = {};
    }
    if (!plan.keys.isEmpty())
        deliver(plan, now);
    updateBadge(now);
    return plan.notifications;
}

QList<PlannedNotification> NotificationService::announce(const QList<Document *> &documents)
{
    // The shown list isn't consulted here, yet these keys are awaited and recorded like those of
    // check(), so a check that follows leaves them out.
    NotificationPlan plan;
    try {
        plan = NotificationPlanner::made(
            documents, NotificationSettings::preferences(*m_settings));
    } catch (const StoreError &) {
        plan = {};
    }
    if (!plan.keys.isEmpty())
        deliver(plan, m_clock());
    return plan.notifications;
}

void NotificationService::updateBadge(const QDateTime &now)
{
    int64_t count = 0;
    // With the switch off the count stays 0, which clears the badge without asking the store.
    if (NotificationSettings::isOn(*m_settings, NotificationSettings::dockBadgeKey)) {
        try {
            count = NotificationPlanner::overdueCount(m_context, now, m_calendar);
        } catch (const StoreError &) {
            // The last count shown stays until the store answers again.
            return;
        }
    }
    showCount(count);
}

void NotificationService::showCount(int64_t count)
{
    // A count of 3 gives "3" and 0 gives an empty text; a text the badge already has isn't set
    // again.
    const QString wanted = count >= 1 ? QString::number(count) : QString();
    if (m_badge && m_badge->text() != wanted)
        m_badge->setText(wanted);
}

void NotificationService::checkSoon(const QDateTime &now)
{
    if (!readBeside(now, true))
        check(now);
}

bool NotificationService::readBeside(const QDateTime &now, bool planning)
{
    // A reader sees the saved library alone.
    if (!m_reader || !m_context || m_context->hasChanges())
        return false;
    // Only the latest waiting time is kept: checks asked for at 10:00 and 10:30 during one read
    // lead to a single check for 10:30.
    if (m_reading) {
        // The read under way counts the badge as well; a check waits for it.
        if (planning)
            m_checkAfter = now;
        return true;
    }
    auto read = std::make_shared<Beside>();
    read->now = now;
    read->planning = planning;
    read->counting = NotificationSettings::isOn(*m_settings, NotificationSettings::dockBadgeKey);
    read->changes = m_changes;
    m_reading = read;
    // The switches, the keys to skip and the calendar are copied into the job, so that it needs no
    // member of the service while it runs.
    QFuture<void> reading = BackgroundRead::run(m_reader,
        [read, preferences = NotificationSettings::preferences(*m_settings),
            skipped = shown() + m_awaiting, calendar = m_calendar](Context *reader) {
            if (read->planning)
                read->plan = NotificationPlanner::plan(reader, preferences, skipped, read->now, calendar);
            if (read->counting)
                read->count = NotificationPlanner::overdueCount(reader, read->now, calendar);
            read->read = true;
        });
    m_besideRead.setFuture(reading);
    return true;
}

void NotificationService::landBeside(const std::shared_ptr<Beside> &read)
{
    // Let go first, or the checkSoon() at the end would find a read still under way and only put
    // itself off again.
    m_reading.reset();
    const bool counting = NotificationSettings::isOn(*m_settings, NotificationSettings::dockBadgeKey);
    // A read begun at change 4 that lands at change 5 is dropped, even if the change had nothing
    // to do with notifications.
    if (!read->read || read->changes != m_changes || counting != read->counting
        || m_context->hasChanges()) {
        // The reader may have missed what changed meanwhile (or failed): read here instead.
        if (read->planning)
            check(read->now);
        else
            updateBadge(read->now);
    } else {
        if (read->planning && !read->plan.keys.isEmpty())
            deliver(copied(read->plan), read->now);
        // If the badge wasn't being counted, the job left the count at 0, so this clears it.
        showCount(read->count);
    }
    // Taken out as it is read, so that a waiting check runs once.
    if (const std::optional<QDateTime> after = std::exchange(m_checkAfter, std::nullopt))
        checkSoon(*after);
}

void NotificationService::becomeDelegate()
{
    // The hooks are static and can outlive the service, so they hold a guarded pointer and do
    // nothing once it is gone.
    const QPointer<NotificationService> service(this);
    NotificationRefresh::badge() = [service] {
        if (service)
            service->updateBadge(service->m_clock());
    };
    clicked() = [service](std::optional<QUuid> recordID, std::optional<Kind> kind) {
        if (service)
            service->handleClick(recordID, kind);
    };
    if (!readBeside(m_clock(), false))
        updateBadge(m_clock());
}

void NotificationService::handleClick(std::optional<QUuid> recordID, std::optional<Kind> kind)
{
    if (const std::function<void()> &bringForward = activate())
        bringForward();
    if (open)
        open(recordID, kind);
}

void NotificationService::deliver(const NotificationPlan &plan, const QDateTime &now)
{
    // What is awaited changes what a plan leaves out.
    ++m_changes;
    // Shared by all answers of this plan. With covered keys {a, b} and {c}, waiting starts at 2;
    // if the first is accepted and the second refused, the second answer brings it to 0, all three
    // keys leave m_awaiting, and only a and b are recorded.
    auto delivery = std::make_shared<Delivery>();
    delivery->service = this;
    delivery->now = now;
    delivery->waiting = plan.notifications.size();
    QList<QStringList> covered;
    for (qsizetype i = 0; i < plan.notifications.size(); ++i) {
        // A notification without an entry in covered stands for its own key alone.
        covered.append(
            i < plan.covered.size() ? plan.covered[i] : QStringList {plan.notifications[i].key()});
        m_awaiting.unite(QSet<QString>(covered[i].cbegin(), covered[i].cend()));
    }
    // Counted before the first post, since a poster may answer at once.
    for (qsizetype i = 0; i < plan.notifications.size(); ++i) {
        auto answered = std::make_shared<bool>(false);
        Answer answer = [delivery, answered, keys = covered[i]](bool accepted) {
            // A second call would lower waiting twice and record before the other notifications
            // were answered.
            if (*answered)
                return;
            *answered = true;
            for (const QString &key : keys) {
                delivery->settled.insert(key);
                if (accepted)
                    delivery->accepted.insert(key);
            }
            if (--delivery->waiting > 0 || !delivery->service)
                return;
            NotificationService *const service = delivery->service;
            // No longer awaited, the refused keys are free to be planned again, while the accepted
            // ones are held back by the shown list from here on.
            service->m_awaiting.subtract(delivery->settled);
            service->record(delivery->accepted, delivery->now);
        };
        if (const Poster &poster = post())
            poster(plan.notifications[i], std::move(answer));
        else
            answer(false);
    }
}

void NotificationService::record(const QSet<QString> &accepted, const QDateTime &now)
{
    QStringList list = NotificationSettings::shown(*m_settings);
    const QSet<QString> known(list.cbegin(), list.cend());
    QStringList added;
    for (const QString &key : accepted) {
        if (!known.contains(key))
            added.append(key);
    }
    if (added.isEmpty())
        return;
    // A set has no fixed order, so the batch is sorted; appending it keeps older batches in front,
    // which trim() relies on.
    std::sort(added.begin(), added.end());
    list.append(added);
    if (list.size() > NotificationSettings::shownLimit)
        trim(list, now);
    m_settings->setValue(NotificationSettings::shownKey, list);
}

void NotificationService::trim(QStringList &list, const QDateTime &now) const
{
    // A dropped key whose record is still due would be posted again at the next check (a
    // library with thousands of overdue invoices would hear about some of them every half
    // hour), so only keys that no longer qualify go, oldest first; due ones stay past the limit.
    QSet<QString> due;
    try {
        // Every switch is on and no key is skipped, so a key counts as due even if its kind is
        // switched off now or it was posted before.
        due = NotificationPlanner::plan(
            m_context, NotificationPreferences(true, true, true, true), {}, now, m_calendar)
                  .keys;
    } catch (const StoreError &) {
        due = {};
    }
    // With 2003 keys and a limit of 2000 the excess is 3, and the first three keys that aren't due
    // go. If only two aren't due, 2001 keys stay.
    qsizetype excess = list.size() - NotificationSettings::shownLimit;
    list.removeIf([&](const QString &key) {
        if (excess <= 0 || due.contains(key))
            return false;
        --excess;
        return true;
    });
}

#include "moc_NotificationService.cpp"
