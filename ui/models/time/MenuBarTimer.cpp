/*
 * Turns a time tracker's state into what a tray popup shows, and passes the popup's commands back
 * to the tracker. refresh() reads the entries and keeps their descriptions, so runningText() and
 * recent() answer from that copy, while title() and block() ask the tracker and the lock at each
 * call. Clock ticks only announce a new title; a start, a stop or a new revision rebuilds the
 * copy.
 */
#include "ui/models/time/MenuBarTimer.h"

#include "ui/models/lock/AppLock.h"
#include "ui/models/time/TimeTracker.h"

#include "core/documents/TimeMath.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/StoreError.h"
#include "core/values/PlainText.h"

#include <QStringList>

MenuBarTimer::MenuBarTimer(TimeTracker *tracker, QObject *parent)
    : QObject(parent)
    , m_tracker(tracker)
{
    if (m_tracker) {
        connect(m_tracker, &TimeTracker::nowChanged, this, &MenuBarTimer::titleChanged);
        connect(m_tracker, &TimeTracker::runningChanged, this, &MenuBarTimer::titleChanged);
        connect(m_tracker, &TimeTracker::runningChanged, this, &MenuBarTimer::refresh);
        connect(m_tracker, &TimeTracker::revisionChanged, this, &MenuBarTimer::refresh);
    }
    // The lock alters only block(), so listeners are told without the entries being read again.
    if (AppLock *lock = AppLock::shared())
        connect(lock, &AppLock::isLockedChanged, this, &MenuBarTimer::changed);
    refresh();
}

QString MenuBarTimer::title() const
{
    if (!m_tracker || !m_tracker->running())
        return {};
    return TimeMath::clock(m_tracker->elapsed());
}

MenuBarTimer::Block MenuBarTimer::block() const
{
    // The lock is asked first, so a running timer doesn't show its block while the app is locked.
    if (AppLock::blocks())
        return Block::locked;
    return m_tracker && m_tracker->running() ? Block::running : Block::idle;
}

QString MenuBarTimer::runningText() const
{
    return m_runningText;
}

QString MenuBarTimer::describe(const TimeEntry &entry)
{
    QStringList parts;
    if (const Client *client = entry.client())
        parts.append(PlainText::isolated(client->displayName()));
    if (const Project *project = entry.project())
        parts.append(PlainText::isolated(project->displayName()));
    if (!entry.note().isEmpty())
        parts.append(PlainText::isolated(entry.note()));
    return parts.isEmpty() ? QStringLiteral("No client") : parts.join(QStringLiteral(" · "));
}

void MenuBarTimer::stop()
{
    if (m_tracker)
        m_tracker->stop();
}

void MenuBarTimer::startTimer()
{
    if (m_tracker)
        m_tracker->start(nullptr, nullptr, QString());
}

void MenuBarTimer::startAgain(int row)
{
    if (!m_tracker || row < 0 || row >= m_recent.size())
        return;
    try {
        // The row holds just a uuid, so the entry is looked up afresh and its present client,
        // project and note are used.
        const TimeEntry *entry = m_tracker->entry(m_recent.at(row).entry);
        if (!entry)
            return;
        m_tracker->start(entry->client(), entry->project(), entry->note());
    } catch (const StoreError &error) {
        m_tracker->setFailure(error.message());
    }
}

void MenuBarTimer::open() const
{
    if (openHook)
        openHook();
}

void MenuBarTimer::refresh()
{
    // A read that fails midway keeps what came before it: if the third recent entry throws, the
    // running text and two rows remain.
    QList<Row> recent;
    QString running;
    if (m_tracker) {
        try {
            if (const TimeEntry *entry = m_tracker->running())
                running = describe(*entry);
            for (const TimeEntry *entry : m_tracker->recent())
                recent.append({entry->uuid(), describe(*entry)});
        } catch (const StoreError &) {
            // Work that can't be read is not offered; the clock still runs.
        }
    }
    m_runningText = running;
    m_recent = recent;
    emit changed();
}

#include "moc_MenuBarTimer.cpp"
