#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>

class TimeEntry;
class TimeTracker;

// What the tray timer shows, kept apart from the tray so that tests and the self-check can read
// it where no tray exists: the clock for the tray's title, which block the popup shows and the
// recent work it offers to start again. Every change of time entries is left to the tracker.
// Main thread only.
class MenuBarTimer final : public QObject
{
    Q_OBJECT

public:
    enum class Block : uint8_t { locked, running, idle };

    struct Row
    {
        QUuid entry;
        QString text;
    };

    // `tracker` may be null (the store failed to open); it must outlive this object otherwise.
    explicit MenuBarTimer(TimeTracker *tracker, QObject *parent = nullptr);

    [[nodiscard]] TimeTracker *tracker() const { return m_tracker; }

    // The running clock ("1:02:05"), also while locked; empty while no timer runs.
    [[nodiscard]] QString title() const;
    [[nodiscard]] Block block() const;
    // The running entry described, or empty.
    [[nodiscard]] QString runningText() const;
    // The recent finished work, newest first, at most five.
    [[nodiscard]] const QList<Row> &recent() const { return m_recent; }

    // The entry's client, project and non-empty note joined by " · ", else "No client".
    [[nodiscard]] static QString describe(const TimeEntry &entry);

    void stop();
    // A timer without client, project or note.
    void startTimer();
    // A timer with exactly the client, project and note of that recent row; nothing when the
    // row's entry was deleted meanwhile.
    void startAgain(int row);

    // Brings the time section forward in the main window; the composition root sets it.
    std::function<void()> openHook;
    void open() const;

signals:
    // The block, the running text or the recent rows may have changed.
    void changed();
    // Every second while a timer runs, and when it starts or stops.
    void titleChanged();

private:
    void refresh();
    void followLock();

    TimeTracker *const m_tracker;
    QList<Row> m_recent;
    QString m_runningText;
};
