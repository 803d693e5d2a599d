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

bool isSameMinute(QTime a, QTime b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.hour() == b.hour() && a.minute() == b.minute();
}

// The UTC offset of an instant that is the later of two occurrences of its clock time (clocks
// put back), so that a time typed near it is taken in that occurrence too; none otherwise.
std::optional<int> laterOccurrenceOffset(const QDateTime &instant, const QTimeZone &zone)
{
    if (!instant.isValid())
        return std::nullopt;
    const QDateTime local = instant.toTimeZone(zone);
    const QTime time = local.time();
    const QDateTime first
        = WallTime::on(local.date(), time.hour(), time.minute(), time.second(), zone, std::nullopt);
    if (first.toSecsSinceEpoch() == instant.toSecsSinceEpoch())
        return std::nullopt;
    return zone.offsetFromUtc(instant);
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
    const QTimeZone &zone = m_calendar.timeZone();
    // Kept before the fields change, so that a reader woken by their signals sees them.
    m_setStart = start.toUTC();
    m_setEnd = end.toUTC();
    m_setDay = m_calendar.day(start);
    m_setFrom = start.toTimeZone(zone).time();
    m_setTo = end.toTimeZone(zone).time();
    setDay(m_setDay);
    setFrom(m_setFrom);
    setTo(m_setTo);
}

QDateTime TimeEntryDraft::on(QDate day, QTime time, QTime asSet, const QDateTime &like) const
{
    const QTimeZone &zone = m_calendar.timeZone();
    // A time that can't be read counts as midnight.
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    // Once a time shown to the minute is changed, both are held to the minute, so that the
    // entry lasts what the two times on screen say.
    const int second
        = !isTimeChanged() && isSameMinute(time, asSet) && asSet.isValid() ? asSet.second() : 0;
    return WallTime::on(day, hour, minute, second, zone, laterOccurrenceOffset(like, zone));
}

bool TimeEntryDraft::areTimesAsSet() const
{
    return isStartAsSet() && isSameMinute(m_to, m_setTo);
}

bool TimeEntryDraft::isStartAsSet() const
{
    return m_day == m_setDay && isSameMinute(m_from, m_setFrom);
}

bool TimeEntryDraft::isTimeChanged() const
{
    return !isSameMinute(m_from, m_setFrom) || !isSameMinute(m_to, m_setTo);
}

QDateTime TimeEntryDraft::start() const
{
    if (isStartAsSet() && !isTimeChanged())
        return m_setStart;
    return on(m_day, m_from, m_setFrom, m_setStart);
}

QDateTime TimeEntryDraft::plainEnd(const QDateTime &start) const
{
    const bool isEndAsSet = m_day == m_setDay && !isTimeChanged();
    if (isEndAsSet && (m_setEnd > start || isStartAsSet()))
        return m_setEnd;
    // A stored end days after its start (a timer left running) stays that many days after
    // it; a new entry's end is typed on its day.
    const qint64 days = isNew() ? 0 : m_setDay.daysTo(m_calendar.day(m_setEnd));
    return on(m_day.addDays(days), m_to, m_setTo, m_setEnd);
}

QDateTime TimeEntryDraft::endOnItsDay(const QDateTime &start) const
{
    const QDateTime plain = plainEnd(start);
    if (plain > start)
        return plain;
    // Clocks put back: 02:10 typed after 02:50 in summer time is 02:10 in winter time, twenty
    // minutes on, not a day.
    const QTimeZone &zone = m_calendar.timeZone();
    const QTime time = plain.toTimeZone(zone).time();
    const QDateTime later = WallTime::laterOn(
        m_calendar.day(plain), time.hour(), time.minute(), time.second(), zone);
    return later > start ? later : plain;
}

QDateTime TimeEntryDraft::end() const
{
    const QDateTime start = this->start();
    const QDateTime onItsDay = endOnItsDay(start);
    if (onItsDay > start)
        return onItsDay;
    // The same clock time on the next calendar day, whatever the day's length.
    return on(m_calendar.day(onItsDay).addDays(1), m_to, m_setTo, m_setEnd);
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
        const QDateTime start = this->start();
        if (endOnItsDay(start) == start)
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
