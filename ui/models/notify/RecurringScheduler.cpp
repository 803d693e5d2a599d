/*
 * Runs the follow-up steps once at the start and again whenever a trigger fires. Each run makes
 * the recurring invoices, passes them on to be announced, asks for a notification check and offers
 * a backup, and a step that throws doesn't keep the later ones from running. The triggers call
 * back through a guarded pointer and are told after each run, so that the day alarm can be set
 * anew.
 */
#include "ui/models/notify/RecurringScheduler.h"

#include "core/store/WallClockAlarm.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/SystemLockWatcher.h"
#include "ui/models/notify/NotificationService.h"

#include <QLoggingCategory>
#include <QTimer>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcScheduler, "quillmoor.recurring")

constexpr int interval = 1800 * 1000;

// Each step goes on whatever the one before it did; a failure that escapes one is only
// logged, as the steps report their own failures.
template<typename Step>
void guarded(const char *name, Step &&step)
{
    try {
        step();
    } catch (const std::exception &error) {
        qCWarning(lcScheduler) << name << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcScheduler) << name << "failed";
    }
}

} // namespace

RecurringScheduler::SystemTriggers::SystemTriggers(QObject *parent)
    : QObject(parent)
{ }

RecurringScheduler::SystemTriggers::~SystemTriggers() = default;

void RecurringScheduler::SystemTriggers::arm(std::function<void()> fire)
{
    // The timer, the alarm and the watcher are children of this object and go with it.
    m_timer = new QTimer(this);
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, fire);
    m_timer->start();

    m_dayAlarm = new WallClockAlarm(this);
    connect(m_dayAlarm, &WallClockAlarm::dayChanged, this, fire);
    m_dayAlarm->arm();

    m_wake = new SystemLockWatcher(this);
    connect(m_wake, &SystemLockWatcher::resumed, this, fire);
}

void RecurringScheduler::SystemTriggers::ran()
{
    // start() runs once before arm(), so the alarm may not exist yet.
    if (m_dayAlarm)
        m_dayAlarm->arm();
}

RecurringScheduler::RecurringScheduler(DocumentsModel *documents,
    NotificationService *notifications, BackUp backUpIfDue, Clock clock,
    std::unique_ptr<Triggers> triggers, QObject *parent)
    : QObject(parent)
    , m_documents(documents)
    , m_notifications(notifications)
    , m_backUpIfDue(std::move(backUpIfDue))
    , m_clock(std::move(clock))
    , m_triggers(std::move(triggers))
{ }

RecurringScheduler::~RecurringScheduler() = default;

void RecurringScheduler::start()
{
    if (m_started)
        return;
    // Set before the run, so that a start() reached from within it returns at once.
    m_started = true;
    run();
    if (m_triggers) {
        m_triggers->arm([self = QPointer<RecurringScheduler>(this)] {
            if (self)
                self->run();
        });
    }
}

void RecurringScheduler::run()
{
    // Stays empty if making the invoices fails or the documents model is gone.
    QList<Document *> made;
    guarded("making recurring invoices", [&] {
        if (m_documents)
            made = m_documents->runRecurring(m_clock());
    });
    if (m_notifications) {
        // New invoices are announced before whatever else is due.
        guarded("announcing invoices", [&] { m_notifications->announce(made); });
        // With a reader set this may only begin the reading, so its notifications can come after
        // the backup step.
        guarded("checking notifications", [&] { m_notifications->checkSoon(m_clock()); });
    }
    if (m_backUpIfDue)
        guarded("automatic backup", [&] { m_backUpIfDue(m_clock()); });
    if (m_triggers)
        m_triggers->ran();
}

#include "moc_RecurringScheduler.cpp"
