#pragma once

#include "core/documents/DayCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <QUuid>

#include <cstdint>
#include <functional>

class Client;
class Context;
class Project;
class TimeEntry;

// One time entry as the entry sheet edits it: a new one typed in by hand, a finished one, or
// the running timer. The user picks a day and two clock times; the draft turns them into a
// start and an end (an end not after the start is its later occurrence in an hour the clocks
// repeat, else on the next day), says what forbids
// saving, and on save() writes the entry in its context without saving the store. Setters
// are plain: a client doesn't change the project, a day doesn't change the times.
// The instants the times were last set from stay exact while the fields that make them
// don't change, so a stored entry with seconds, longer than a day or in a repeated hour
// is written back as it was when only its note changes; once either time changes, both
// are held to the minute they show.
// Main thread only.
class TimeEntryDraft final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
    Q_PROPERTY(QDate day READ day WRITE setDay NOTIFY dayChanged)
    Q_PROPERTY(QTime from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(QTime to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(bool isBillable READ isBillable WRITE setIsBillable NOTIFY isBillableChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    using Clock = std::function<QDateTime()>;

    // A blank draft of a new entry in `context`, from now to now.
    TimeEntryDraft(Context *context, Clock clock, DayCalendar calendar, QObject *parent = nullptr);
    // A draft of the entry, in the entry's context; a missing start or end reads as now.
    // Throws StoreError when the entry can't be read.
    TimeEntryDraft(TimeEntry *entry, Clock clock, DayCalendar calendar, QObject *parent = nullptr);

    // Tells one draft from the next (not the entry's uuid); a sheet is keyed by it.
    [[nodiscard]] const QUuid &id() const { return m_id; }
    [[nodiscard]] TimeEntry *entry() const { return m_entry; }
    [[nodiscard]] bool isNew() const { return m_entry == nullptr; }
    // The draft edits the running timer: its end is neither checked nor written.
    [[nodiscard]] bool isRunning() const { return m_isRunning; }
    // The calendar the draft cuts days in.
    [[nodiscard]] const DayCalendar &calendar() const { return m_calendar; }

    [[nodiscard]] Client *client() const { return m_client; }
    void setClient(Client *client);
    [[nodiscard]] Project *project() const { return m_project; }
    void setProject(Project *project);
    [[nodiscard]] const QString &note() const { return m_note; }
    void setNote(const QString &note);
    // The day of the start.
    [[nodiscard]] QDate day() const { return m_day; }
    void setDay(QDate day);
    // Clock times on the day; of a changed time only hour and minute count.
    [[nodiscard]] QTime from() const { return m_from; }
    void setFrom(QTime from);
    [[nodiscard]] QTime to() const { return m_to; }
    void setTo(QTime to);
    [[nodiscard]] bool isBillable() const { return m_isBillable; }
    void setIsBillable(bool isBillable);

    // Day and clock times from two instants, cut in the draft's calendar; start() and end()
    // give these instants back until the day or a time changes.
    void setTimes(const QDateTime &start, const QDateTime &end);
    // Whether day and times are still the ones setTimes() last gave.
    [[nodiscard]] bool areTimesAsSet() const;

    // The start set, while neither `day` nor a time changed. Else `from` on `day`: a
    // skipped time moves to the next existing one, a repeated one is the occurrence the
    // start set had, or its first. In UTC.
    [[nodiscard]] QDateTime start() const;
    // The end set, while neither `day` nor a time changed and it is still after the start.
    // Else `to` on `day` plus the days the stored end lay after its start (none for a new
    // entry; a repeated time as for the start). When that is not after the start, the later
    // occurrence of a repeated `to` that is, or else `to` a day later.
    [[nodiscard]] QDateTime end() const;
    // Whole seconds from the start to the end, or to now for the running timer (negative
    // while its start lies ahead); fractions cut toward zero.
    [[nodiscard]] qint64 seconds() const;
    // Why the draft can't be saved, or empty. Looks at the entry as it is now, so a timer
    // stopped elsewhere meanwhile is checked against the end it got there.
    [[nodiscard]] QString problem() const;

    // Writes the draft into the entry, or into a new entry, and processes the context's
    // pending changes; saves nothing to disk. A client or project deleted meanwhile is
    // written as none. Writes nothing and answers false while problem() says why, or when
    // the store fails (failure() then holds its message).
    bool save();
    // The store's message from the last save() that failed; empty otherwise.
    [[nodiscard]] const QString &failure() const { return m_failure; }

signals:
    void clientChanged();
    void projectChanged();
    void noteChanged();
    void dayChanged();
    void fromChanged();
    void toChanged();
    void isBillableChanged();
    void failureChanged();

private:
    [[nodiscard]] bool isStartAsSet() const;
    // Whether `from` or `to` is another minute than setTimes() gave.
    [[nodiscard]] bool isTimeChanged() const;
    // `time`'s hour and minute on the day, its second too while it is still `asSet` and no
    // time changed; a repeated time is the occurrence `like` had.
    [[nodiscard]] QDateTime on(QDate day, QTime time, QTime asSet, const QDateTime &like) const;
    // The end before an end not after the start moves to the next day.
    [[nodiscard]] QDateTime plainEnd(const QDateTime &start) const;
    // plainEnd(), or the later occurrence of its clock time when only that is after `start`.
    [[nodiscard]] QDateTime endOnItsDay(const QDateTime &start) const;
    void setFailure(const QString &failure);

    const QUuid m_id;
    Context *const m_context;
    TimeEntry *const m_entry;
    const bool m_isRunning;
    const Clock m_clock;
    const DayCalendar m_calendar;
    Client *m_client = nullptr;
    Project *m_project = nullptr;
    QString m_note;
    QDate m_day;
    QTime m_from;
    QTime m_to;
    bool m_isBillable = true;
    QString m_failure;
    // What setTimes() last gave: the instants and the fields they were cut into.
    QDateTime m_setStart;
    QDateTime m_setEnd;
    QDate m_setDay;
    QTime m_setFrom;
    QTime m_setTo;
};
