#include "ui/models/time/TimeEntryDraft.h"

#include "ui/models/time/StillExisting.h"

#include "core/documents/WallTime.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <optional>

namespace {

bool isGone(const TimeEntry *entry)
{
    return entry && (entry->isDeleted() || !entry->managedObjectContext());
}

// The end a running timer got elsewhere (stopped in the tray, on another computer) while its
// draft was open; none while it still runs. Throws StoreError.
std::optional<QDateTime> endGivenElsewhere(const TimeEntry *entry, bool isRunning)
{
    if (!isRunning || !entry)
        return std::nullopt;
    return entry->end();
}

} // namespace

TimeEntryDraft::TimeEntryDraft(Context *context, Clock clock, DayCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_context(context)
    , m_entry(nullptr)
    , m_isRunning(false)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
{
    const QDateTime now = m_clock();
    setTimes(now, now);
}

TimeEntryDraft::TimeEntryDraft(TimeEntry *entry, Clock clock, DayCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_context(entry->managedObjectContext())
    , m_entry(entry)
    , m_isRunning(entry->isRunning())
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
    , m_client(entry->client())
    , m_project(entry->project())
    , m_note(entry->note())
    , m_isBillable(entry->isBillable())
{
    const QDateTime now = m_clock();
    setTimes(entry->start().value_or(now), entry->end().value_or(now));
}

void TimeEntryDraft::setClient(Client *client)
{
    if (m_client == client)
        return;
    m_client = client;
    emit clientChanged();
}

void TimeEntryDraft::setProject(Project *project)
{
    if (m_project == project)
        return;
    m_project = project;
    emit projectChanged();
}

void TimeEntryDraft::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    emit noteChanged();
}

void TimeEntryDraft::setDay(QDate day)
{
    if (m_day == day)
        return;
    m_day = day;
    emit dayChanged();
}

void TimeEntryDraft::setFrom(QTime from)
{
    if (m_from == from)
        return;
    m_from = from;
    emit fromChanged();
}

void TimeEntryDraft::setTo(QTime to)
{
    if (m_to == to)
        return;
    m_to = to;
    emit toChanged();
}

void TimeEntryDraft::setIsBillable(bool isBillable)
{
    if (m_isBillable == isBillable)
        return;
    m_isBillable = isBillable;
    emit isBillableChanged();
}

void TimeEntryDraft::setTimes(const QDateTime &start, const QDateTime &end)
{
    setDay(m_calendar.day(start));
    setFrom(start.toTimeZone(m_calendar.timeZone()).time());
    setTo(end.toTimeZone(m_calendar.timeZone()).time());
}

QDateTime TimeEntryDraft::on(QDate day, QTime time) const
{
    // A time that can't be read counts as midnight.
    return WallTime::on(day, time.isValid() ? time.hour() : 0, time.isValid() ? time.minute() : 0,
        m_calendar.timeZone());
}

QDateTime TimeEntryDraft::start() const
{
    return on(m_day, m_from);
}

QDateTime TimeEntryDraft::end() const
{
    const QDateTime start = this->start();
    const QDateTime sameDay = on(m_day, m_to);
    if (sameDay > start)
        return sameDay;
    // The same clock time on the next calendar day, whatever the day's length.
    return on(m_day.addDays(1), m_to);
}

qint64 TimeEntryDraft::seconds() const
{
    QDateTime until;
    if (!m_isRunning) {
        until = end();
    } else {
        try {
            until = endGivenElsewhere(m_entry, m_isRunning).value_or(m_clock());
        } catch (const StoreError &) {
            until = m_clock();
        }
    }
    // Division truncates toward zero, as whole seconds should.
    return start().msecsTo(until) / 1000;
}

QString TimeEntryDraft::problem() const
{
    if (isGone(m_entry))
        return tr("This entry was deleted.");
    if (!m_isRunning) {
        if (on(m_day, m_to) == on(m_day, m_from))
            return tr("It ends when it starts.");
        return {};
    }
    try {
        if (const std::optional<QDateTime> stopped = endGivenElsewhere(m_entry, m_isRunning)) {
            // The timer keeps the end it got; a start at or after it would corrupt the entry.
            if (start() >= *stopped)
                return tr("It ends before it starts.");
            return {};
        }
    } catch (const StoreError &error) {
        return error.message();
    }
    if (start() > m_clock())
        return tr("A running timer can't start in the future.");
    return {};
}

bool TimeEntryDraft::save()
{
    if (!problem().isEmpty())
        return false;
    TimeEntry *inserted = nullptr;
    try {
        Client *client = stillExisting<Client>(m_context, m_client);
        Project *project = stillExisting<Project>(m_context, m_project);
        TimeEntry *target = m_entry;
        if (!target)
            target = inserted = m_context->insertNew<TimeEntry>();
        target->setClient(client);
        target->setProject(project);
        target->setNote(m_note.trimmed());
        target->setIsBillable(m_isBillable);
        target->setStart(start());
        // A running timer goes on from its new start; one stopped elsewhere keeps that end.
        if (!m_isRunning)
            target->setEnd(end());
        m_context->processPendingChanges();
    } catch (const StoreError &error) {
        if (inserted)
            m_context->deleteObject(inserted);
        setFailure(error.message());
        return false;
    }
    setFailure({});
    return true;
}

void TimeEntryDraft::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

#include "moc_TimeEntryDraft.cpp"
