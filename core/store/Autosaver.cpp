/*
 * Turns change notices from the store's main context into delayed saves, and failed saves into
 * retries after growing waits. One timer serves both, so a newer request replaces the one it was
 * set for. m_pending says that a save is still owed; it stays set when the store holds a save
 * back, and the end of the store's check then makes that save.
 */
#include "core/store/Autosaver.h"

#include "core/store/Context.h"
#include "core/store/ContinuousTimer.h"
#include "core/store/Store.h"

#include <algorithm>
#include <cstdio>
#include <syslog.h>
#include <unistd.h>

namespace {

void logLine(const QString &line)
{
    const QByteArray text = line.toUtf8();
    // The text goes in as an argument, so a percent sign in it isn't read as a format.
    syslog(LOG_ERR, "%s", text.constData());
    if (isatty(STDERR_FILENO))
        std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace

Autosaver::Autosaver(Store *store, std::chrono::milliseconds delay,
    std::unique_ptr<DelayTimer> timer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_delay(delay)
    , m_timer(timer ? std::move(timer) : std::make_unique<ContinuousTimer>())
{
    // Only the main context counts; changes of other contexts schedule nothing.
    connect(store->viewContext(), &Context::objectsDidChange, this, &Autosaver::scheduleSave);
    // What waited for the check's repair goes in now, edits another save left in the main
    // context included.
    connect(store, &Store::checkEnded, this, [this] {
        if (m_pending
            || (m_store
                && (m_store->viewContext()->hasChanges()
                    || m_store->viewContext()->hasPendingMetaValues())))
            saveNow();
    });
}

Autosaver::~Autosaver()
{
    m_timer->cancel();
}

void Autosaver::scheduleSave()
{
    m_timer->cancel();
    m_pending = true;
    QPointer<Autosaver> self(this);
    m_timer->start(m_delay, [self] {
        if (self && self->m_pending)
            self->saveNow();
    });
}

void Autosaver::saveNow()
{
    m_timer->cancel();
    m_pending = false;
    if (!m_store)
        return;
    try {
        m_store->save();
    } catch (const StoreError &error) {
        // A repair holds the file for a moment: no failure, the save follows its end.
        if (m_store->heldBack(error)) {
            m_pending = true;
            return;
        }
        // The same message again is logged but not signalled.
        const bool news = !m_lastError || m_lastError->message() != error.message();
        m_lastError = error;
        logLine(QStringLiteral("Quillmoor: saving failed: %1").arg(error.message()));
        scheduleRetry();
        if (news)
            emit lastErrorChanged();
        return;
    }
    // After a success the next failure starts again at 2 s.
    m_nextRetry = firstRetry;
    if (m_lastError) {
        m_lastError.reset();
        emit lastErrorChanged();
    }
}

void Autosaver::scheduleRetry()
{
    m_pending = true;
    const std::chrono::milliseconds wait = m_nextRetry;
    // The waits run 2, 4, 8, 16, 32 and then 60 s, since 64 is cut to the limit.
    m_nextRetry = std::min(m_nextRetry * 2, longestRetry);
    QPointer<Autosaver> self(this);
    m_timer->start(wait, [self] {
        if (self && self->m_pending)
            self->saveNow();
    });
}

#include "moc_Autosaver.cpp"
