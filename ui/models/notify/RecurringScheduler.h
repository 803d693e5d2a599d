#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class DocumentsModel;
class NotificationService;
class QTimer;
class SystemLockWatcher;
class WallClockAlarm;

// The clock of the follow-up work: on each run the due invoices of recurring templates are
// made, announced, the other due notifications checked and the automatic backup given its
// chance. It runs when started, every half hour, when the local day changes and when the
// computer wakes; only while the app runs. Main thread only, so runs never overlap.
class RecurringScheduler : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    using BackUp = std::function<void(const QDateTime &now)>;

    // The moments a run happens; tests fire them by hand.
    class Triggers
    {
    public:
        virtual ~Triggers() = default;
        // From now on calls `fire` at each moment.
        virtual void arm(std::function<void()> fire) = 0;
        // After each run, so that the day alarm aims at the next midnight of the zone in
        // force then.
        virtual void ran() { }
    };

    // Every 1800 s, the local day's change and logind's wake from sleep (without a system
    // bus the other two catch up).
    class SystemTriggers : public QObject, public Triggers
    {
    public:
        explicit SystemTriggers(QObject *parent = nullptr);
        ~SystemTriggers() override;

        void arm(std::function<void()> fire) override;
        void ran() override;

    private:
        QTimer *m_timer = nullptr;
        WallClockAlarm *m_dayAlarm = nullptr;
        SystemLockWatcher *m_wake = nullptr;
    };

    // `notifications` may be null and `backUpIfDue` empty; `documents` and `notifications`
    // outlive the scheduler.
    RecurringScheduler(DocumentsModel *documents, NotificationService *notifications,
        BackUp backUpIfDue, Clock clock, std::unique_ptr<Triggers> triggers,
        QObject *parent = nullptr);
    ~RecurringScheduler() override;

    // Runs once, then arms the triggers. Meant to be called once.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

private:
    void run();

    const QPointer<DocumentsModel> m_documents;
    const QPointer<NotificationService> m_notifications;
    const BackUp m_backUpIfDue;
    const Clock m_clock;
    const std::unique_ptr<Triggers> m_triggers;
    bool m_started = false;
};
