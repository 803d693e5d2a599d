/*
 * Runs the timers and measures and bills the time they record. An entry's state is not stored
 * separately but follows from its attributes: no end means running, and an invoice identifier
 * means billed. Starting a timer first ends the unfinished ones, and unbilling clears the
 * identifier so that the entries can be invoiced again. Queries that may fail quietly go through
 * QuietFetch, while unbilling asks the context directly so that a failure reaches the caller.
 */
#include "core/model/TimeEntry.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class TimeEntryAttribute : int {
    // Positions count from 0 in the model's order, up to invoiceID at 6; a moved enumerator would
    // redirect both getter and setter.
    uuid,
    createdAt,
    start,
    end,
    note,
    isBillable,
    invoiceID,
};

constexpr int at(TimeEntryAttribute attribute)
{
    return static_cast<int>(attribute);
}

FetchRequest request(const Predicate &predicate)
{
    FetchRequest result;
    // Names the entity explicitly, taken from the class constant, so that the queries below differ
    // only in predicate and order.
    result.entityName = QString::fromLatin1(TimeEntry::entityName);
    result.predicate = predicate;
    return result;
}

} // namespace

TimeEntry *TimeEntry::start(
    Context *context, Client *client, Project *project, const QString &note, const QDateTime &date)
{
    // A failing fetch counts as none running: the new timer must still start.
    const QList<TimeEntry *> unfinished
        = QuietFetch::all<TimeEntry>(context, request(Predicate::isNull(QStringLiteral("end"))));
    // Runs before the insertion, so the new entry is not among those stopped. Entries that lack a
    // start as well are ended too, at `date`.
    for (TimeEntry *entry : unfinished)
        entry->stop(date);

    // The end is left unset, which is what makes the entry running. Creation date, uuid and
    // billable flag are not set here either.
    auto *entry = context->insertNew<TimeEntry>();
    entry->setStart(date);
    entry->setClient(client);
    entry->setProject(project);
    entry->setNote(note.trimmed());
    return entry;
}

TimeEntry *TimeEntry::running(Context *context)
{
    FetchRequest fetch = request(
        Predicate::isNull(QStringLiteral("end")) && Predicate::isNotNull(QStringLiteral("start")));
    // Descending by start: if several entries are unfinished, for example after a failed fetch in
    // start(), the most recently started one is returned.
    fetch.sortDescriptors = {{QStringLiteral("start"), false}};
    return QuietFetch::first<TimeEntry>(context, fetch);
}

void TimeEntry::unbill(const QUuid &invoiceID, Context *context)
{
    // Unbilled entries hold no identifier; a null one names no invoice.
    if (invoiceID.isNull())
        return;
    // Fetched in full before the first change, so a failure leaves the entries untouched.
    const QList<TimeEntry *> billed = context->fetchAs<TimeEntry>(
        request(Predicate::equal(QStringLiteral("invoiceID"), QVariant(invoiceID))));
    for (TimeEntry *entry : billed)
        entry->setInvoiceID(QUuid());
}

bool TimeEntry::isBillableNow() const
{
    // A running entry is excluded because its length still changes with the clock.
    return end().has_value() && isBillable() && invoiceID().isNull();
}

int64_t TimeEntry::duration(const QDateTime &now) const
{
    return duration(start(), end(), now);
}

int64_t TimeEntry::duration(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &end, const QDateTime &now)
{
    if (!from)
        return 0;
    // A stored end takes precedence, so `now` matters only while the timer runs.
    const QDateTime to = end.value_or(now);
    if (!to.isValid())
        return 0;
    const qint64 milliseconds = from->msecsTo(to);
    // Adding 500 before the integer division rounds to the nearest second: 1499 ms gives 1, 1500
    // ms gives 2. Negative spans are caught first and count as 0.
    return milliseconds <= 0 ? 0 : (milliseconds + 500) / 1000;
}

void TimeEntry::stop(const QDateTime &date)
{
    // Keeps the first end, so stopping twice does not lengthen the entry.
    if (end())
        return;
    const std::optional<QDateTime> from = start();
    // With a start of 10:00 and a stop at 09:55, as after the clock was set back, the end becomes
    // 10:00 and the duration 0. Without a start, `date` is used as it is.
    setEnd(from && *from > date ? *from : date);
}

QUuid TimeEntry::uuid() const
{
    return attributeValue(at(TimeEntryAttribute::uuid)).toUuid();
}

std::optional<QDateTime> TimeEntry::createdAt() const
{
    return RecordValues::date(attributeValue(at(TimeEntryAttribute::createdAt)));
}

std::optional<QDateTime> TimeEntry::start() const
{
    return RecordValues::date(attributeValue(at(TimeEntryAttribute::start)));
}

std::optional<QDateTime> TimeEntry::end() const
{
    return RecordValues::date(attributeValue(at(TimeEntryAttribute::end)));
}

QString TimeEntry::note() const
{
    return attributeValue(at(TimeEntryAttribute::note)).toString();
}

bool TimeEntry::isBillable() const
{
    return attributeValue(at(TimeEntryAttribute::isBillable)).toBool();
}

QUuid TimeEntry::invoiceID() const
{
    return attributeValue(at(TimeEntryAttribute::invoiceID)).toUuid();
}

Client *TimeEntry::client() const
{
    // Relationships are looked up by name, not by a position in the enum above.
    return toOneAs<Client>(u"client");
}

Project *TimeEntry::project() const
{
    return toOneAs<Project>(u"project");
}

void TimeEntry::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(TimeEntryAttribute::uuid), RecordValues::fromUuid(uuid));
}

void TimeEntry::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(TimeEntryAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void TimeEntry::setStart(const std::optional<QDateTime> &start)
{
    setAttributeValue(at(TimeEntryAttribute::start), RecordValues::fromDate(start));
}

void TimeEntry::setEnd(const std::optional<QDateTime> &end)
{
    setAttributeValue(at(TimeEntryAttribute::end), RecordValues::fromDate(end));
}

void TimeEntry::setNote(const QString &note)
{
    setAttributeValue(at(TimeEntryAttribute::note), QVariant(note));
}

void TimeEntry::setIsBillable(bool isBillable)
{
    setAttributeValue(at(TimeEntryAttribute::isBillable), QVariant(isBillable));
}

void TimeEntry::setInvoiceID(const QUuid &invoiceID)
{
    setAttributeValue(at(TimeEntryAttribute::invoiceID), RecordValues::fromUuid(invoiceID));
}

void TimeEntry::setClient(Client *client)
{
    setToOne(u"client", client);
}

void TimeEntry::setProject(Project *project)
{
    setToOne(u"project", project);
}
