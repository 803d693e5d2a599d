#include "ui/models/notify/NotificationService.h"

#include "core/notify/NotificationPlanner.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/NotificationRefresh.h"
#include "ui/models/notify/NotificationSettings.h"

#include <QSettings>

#include <algorithm>
#include <memory>

// The answers of one check or announcement, recorded together once the last has come.
struct NotificationService::Delivery
{
    QPointer<NotificationService> service;
    QDateTime now;
    qsizetype waiting = 0;
    QSet<QString> settled;
    QSet<QString> accepted;
};

NotificationService::NotificationService(Context *context, QSettings *settings, DockBadge *badge,
    Clock clock, DayCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_settings(settings)
    , m_badge(badge)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
{
    if (m_context) {
        connect(m_context, &Context::objectsDidChange, this, [this] {
            // Counted on the next turn, once the change has settled.
            QMetaObject::invokeMethod(
                this, [this] { updateBadge(m_clock()); }, Qt::QueuedConnection);
        });
    }
}

NotificationService::~NotificationService() = default;

NotificationService::Poster &NotificationService::post()
{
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
        plan = NotificationPlanner::plan(m_context, NotificationSettings::preferences(*m_settings),
            shown() + m_awaiting, now, m_calendar);
    } catch (const StoreError &) {
        plan = {};
    }
    if (!plan.keys.isEmpty())
        deliver(plan, now);
    updateBadge(now);
    return plan.notifications;
}

QList<PlannedNotification> NotificationService::announce(const QList<Document *> &documents)
{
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
    QString wanted;
    if (NotificationSettings::isOn(*m_settings, NotificationSettings::dockBadgeKey)) {
        int64_t count = 0;
        try {
            count = NotificationPlanner::overdueCount(m_context, now, m_calendar);
        } catch (const StoreError &) {
            // The last count shown stays until the store answers again.
            return;
        }
        if (count >= 1)
            wanted = QString::number(count);
    }
    if (m_badge && m_badge->text() != wanted)
        m_badge->setText(wanted);
}

void NotificationService::becomeDelegate()
{
    const QPointer<NotificationService> service(this);
    NotificationRefresh::badge() = [service] {
        if (service)
            service->updateBadge(service->m_clock());
    };
    clicked() = [service](std::optional<QUuid> recordID, std::optional<Kind> kind) {
        if (service)
            service->handleClick(recordID, kind);
    };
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
    auto delivery = std::make_shared<Delivery>();
    delivery->service = this;
    delivery->now = now;
    delivery->waiting = plan.notifications.size();
    QList<QStringList> covered;
    for (qsizetype i = 0; i < plan.notifications.size(); ++i) {
        covered.append(
            i < plan.covered.size() ? plan.covered[i] : QStringList {plan.notifications[i].key()});
        m_awaiting.unite(QSet<QString>(covered[i].cbegin(), covered[i].cend()));
    }
    // Counted before the first post, since a poster may answer at once.
    for (qsizetype i = 0; i < plan.notifications.size(); ++i) {
        auto answered = std::make_shared<bool>(false);
        Answer answer = [delivery, answered, keys = covered[i]](bool accepted) {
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
        due = NotificationPlanner::plan(
            m_context, NotificationPreferences(true, true, true, true), {}, now, m_calendar)
                  .keys;
    } catch (const StoreError &) {
        due = {};
    }
    qsizetype excess = list.size() - NotificationSettings::shownLimit;
    list.removeIf([&](const QString &key) {
        if (excess <= 0 || due.contains(key))
            return false;
        --excess;
        return true;
    });
}

#include "moc_NotificationService.cpp"
