#pragma once

#include "core/documents/DayCalendar.h"
#include "core/notify/NotificationPlan.h"
#include "core/notify/PlannedNotification.h"
#include "core/store/BackgroundRead.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Context;
class DockBadge;
class Document;
class QSettings;

// Posts each due notification once, keeps the taskbar badge's overdue count and routes a
// clicked notification back into the app. A key counts as shown only once the poster has
// accepted its notification, so that one lost to a missing notification server is offered
// again at the next check. Store failures read as nothing due. Main thread only.
class NotificationService final : public QObject
{
    Q_OBJECT

public:
    using Kind = PlannedNotification::Kind;
    using Clock = std::function<QDateTime()>;
    // Answered once, at once or later, with whether the notification was accepted.
    using Answer = std::function<void(bool accepted)>;
    using Poster = std::function<void(const PlannedNotification &, Answer)>;
    using ClickHandler = std::function<void(std::optional<QUuid>, std::optional<Kind>)>;

    // `settings` holds the switches and the shown list, `badge` receives the badge text; both
    // outlive the service. `clock` gives now for the badge refreshes the service starts itself.
    NotificationService(Context *context, QSettings *settings, DockBadge *badge, Clock clock,
        DayCalendar calendar, QObject *parent = nullptr);
    ~NotificationService() override;

    // Where every notification the app shows goes. Replaceable; until a desktop poster is
    // installed it accepts nothing.
    [[nodiscard]] static Poster &post();
    // Where the poster delivers a clicked notification; set by becomeDelegate().
    [[nodiscard]] static ClickHandler &clicked();
    // Brings the app's window forward; empty until the app installs it.
    [[nodiscard]] static std::function<void()> &activate();

    // The keys of the shown list.
    [[nodiscard]] QSet<QString> shown() const;

    // Plans what is due at `now`, posts it in order and refreshes the badge; returns the
    // plan's notifications.
    QList<PlannedNotification> check(const QDateTime &now);
    // Reads for check() and the badge go through `open` beside the window while the context
    // holds nothing unsaved: over a large library they take longer than a frame.
    void setReader(BackgroundRead::Opener open) { m_reader = std::move(open); }
    // check() with its reading done by the reader, if one is set; what it posts and counts
    // lands later on this thread, the same as check() would give then.
    void checkSoon(const QDateTime &now);
    // Posts the notifications about invoices recurring templates have just made.
    QList<PlannedNotification> announce(const QList<Document *> &documents);
    // The overdue count while the badge switch is on, else none.
    void updateBadge(const QDateTime &now);
    // Takes the badge refresh and the poster's clicks; calling it again changes nothing more.
    void becomeDelegate();
    // Brings the window forward, then calls `open`.
    void handleClick(std::optional<QUuid> recordID, std::optional<Kind> kind);

    // Opens what a clicked notification stands for; does nothing until the app sets it.
    ClickHandler open = [](std::optional<QUuid>, std::optional<Kind>) { };

private:
    struct Delivery;
    struct Beside;

    // Reads the badge's count, and the plan with `planning`, through the reader; false where
    // that can't be done, and the caller reads here.
    bool readBeside(const QDateTime &now, bool planning);
    void landBeside(const std::shared_ptr<Beside> &read);
    void showCount(int64_t count);

    void deliver(const NotificationPlan &plan, const QDateTime &now);
    void record(const QSet<QString> &accepted, const QDateTime &now);
    // Brings the shown list back to the limit where it can without forgetting what is due.
    void trim(QStringList &list, const QDateTime &now) const;

    Context *const m_context;
    QSettings *const m_settings;
    const QPointer<DockBadge> m_badge;
    const Clock m_clock;
    const DayCalendar m_calendar;
    // Keys of posted notifications whose answer is still to come: not planned again meanwhile.
    QSet<QString> m_awaiting;
    BackgroundRead::Opener m_reader;
    // Changes the context reported; a read beside the window that saw fewer is read again.
    quint64 m_changes = 0;
    // One read beside the window at a time; a check asked for meanwhile follows it.
    std::shared_ptr<Beside> m_reading;
    // Hears the read's end. A watcher is let go under the future's lock; a continuation with the
    // service as its context could still be posted to it while it is being deleted.
    QFutureWatcher<void> m_besideRead;
    std::optional<QDateTime> m_checkAfter;
};
