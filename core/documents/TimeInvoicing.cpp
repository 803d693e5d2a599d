/*
 * Turns tracked time into invoice lines. lines() keeps the billable entries, sorts them by start,
 * and gathers rate, rounding, fallback title, date format and the current time in one Pricing,
 * which the chosen grouping passes to makeLine. Each line carries the ids of the entries it
 * covers, so they can be traced back. candidates() is a separate step that picks a client's
 * entries before any lines are made. Fallback titles follow the document's language, grouping
 * titles the interface's.
 */
#include "core/documents/TimeInvoicing.h"

#include "core/documents/TimeMath.h"
#include "core/documents/Totals.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"
#include "core/values/DateText.h"
#include "core/values/PlainText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// The abbreviated date of one locale and zone ("Mar 5, 2025").
class EntryDate
{
public:
    EntryDate(const QLocale &locale, const QTimeZone &zone)
        : m_locale(locale)
        , m_zone(zone)
    { }

    [[nodiscard]] QString operator()(const TimeEntry &entry) const
    {
        return DateText::abbreviatedDate(entry.start(), m_locale, m_zone);
    }

private:
    QLocale m_locale;
    QTimeZone m_zone;
};

QString projectName(const TimeEntry &entry)
{
    const Project *project = entry.project();
    return project ? project->displayName() : QString();
}

// What the lines of one call share. `now` is read once, so an entry is measured against the same
// moment in its detail text and in the line's total.
struct Pricing
{
    // In minor units per hour, since it becomes the unit price of a quantity counted in hours.
    int64_t hourlyRate = 0;
    int64_t roundingMinutes = 0;
    QString workTitle;
    EntryDate dateText;
    QDateTime now;
};

// Both the printed hours and the summed quantity come through here, so they use the same rounding.
int64_t roundedSeconds(const TimeEntry &entry, const Pricing &context)
{
    return TimeMath::billedSeconds(entry, context.roundingMinutes, context.now);
}

// A project's name or a note beside the app's words in a line's details: isolated
// (PlainText::isolated), so that one of right-to-left letters neither takes the date, the hours
// or the other name into its run nor turns a line that starts with digits right-to-left. Only
// here are the parts still apart: the details are the user's text once written, edited,
// printed and synced as a whole. Text that needs no isolation is written as it is.
QString part(const QString &outside)
{
    return PlainText::isolated(outside);
}

// "- Mar 5, 2025: Website: Homepage layout (1:30 h)"
QString detailLine(const TimeEntry &entry, const Pricing &context, bool withProject)
{
    QStringList parts;
    const QString date = context.dateText(entry);
    // An entry without a date, project or note leaves no parts and reads "- (1:30 h)", so its
    // hours still appear in the list.
    if (!date.isEmpty())
        parts.append(date);
    if (withProject && entry.project())
        parts.append(part(projectName(entry)));
    if (!entry.note().isEmpty())
        parts.append(part(entry.note()));
    const QString hours = TimeMath::hoursAndMinutes(roundedSeconds(entry, context));
    const QString prefix
        = parts.isEmpty() ? QStringLiteral("-") : QStringLiteral("- ") + parts.join(u": ");
    return prefix + QStringLiteral(" (") + hours + QStringLiteral(" h)");
}

QString detailLines(const QList<TimeEntry *> &group, const Pricing &context, bool withProject)
{
    QStringList lines;
    for (const TimeEntry *entry : group)
        lines.append(detailLine(*entry, context, withProject));
    return lines.join(u'\n');
}

TimeInvoicing::Line makeLine(const QString &title, const QString &details,
    const QList<TimeEntry *> &group, const Pricing &context)
{
    int64_t total = 0;
    // Adds seconds already rounded per entry: two entries billed at 15 minutes each make 1800
    // seconds, or 500 thousandths of an hour. Saturating::add stands in for a plain +, whose
    // signed overflow is undefined.
    for (const TimeEntry *entry : group)
        total = Saturating::add(total, roundedSeconds(*entry, context));
    TimeInvoicing::Line line;
    line.title = title;
    line.details = details;
    // Converts the sum once rather than each entry. Three entries of 20 minutes give 1000
    // thousandths, where converting them singly would give 333 each and 999 in all.
    line.quantityThousandths = TimeMath::thousandthsOfHours(total);
    line.unitPriceMinorUnits = context.hourlyRate;
    for (const TimeEntry *entry : group)
        line.entryIDs.append(entry->id());
    return line;
}

QList<TimeEntry *> billableInStartOrder(const QList<TimeEntry *> &entries)
{
    QList<TimeEntry *> result;
    for (TimeEntry *entry : entries) {
        // The null test must come first. The sorting and grouping that follow dereference entries
        // without checking again.
        if (entry && !entry->isDeleted() && entry->isBillableNow())
            result.append(entry);
    }
    return TimeInvoicing::inStartOrder(std::move(result));
}

QList<TimeInvoicing::Line> eachEntry(const QList<TimeEntry *> &entries, const Pricing &context)
{
    QList<TimeInvoicing::Line> result;
    for (TimeEntry *entry : entries) {
        const bool hasNote = !entry->note().isEmpty();
        const bool hasProject = entry->project() != nullptr;
        // The title is the note, else the project's name, else the general work title.
        const QString title
            = hasNote ? entry->note() : (hasProject ? projectName(*entry) : context.workTitle);
        QString details = context.dateText(*entry);
        // The project is added only when the note took the title; otherwise the title already
        // names it.
        if (hasNote && hasProject)
            details += QStringLiteral(" \u00b7 ") + part(projectName(*entry));
        result.append(makeLine(title, details, {entry}, context));
    }
    return result;
}

QList<TimeInvoicing::Line> byProject(const QList<TimeEntry *> &entries, const Pricing &context)
{
    // Entries without a project, or whose project has no uuid, share the null key.
    QList<QUuid> keys;
    QList<QList<TimeEntry *>> groups;
    for (TimeEntry *entry : entries) {
        const QUuid key = entry->project() ? entry->project()->uuid() : QUuid();
        // `keys` and `groups` run in parallel: groups[i] holds the entries of keys[i], so both
        // must grow together. Entries of projects A, B, A give two groups, A with two entries and
        // B with one, in the order their first entries started.
        const qsizetype index = keys.indexOf(key);
        if (index < 0) {
            keys.append(key);
            groups.append({entry});
        } else {
            groups[index].append(entry);
        }
    }
    QList<TimeInvoicing::Line> result;
    for (const QList<TimeEntry *> &group : std::as_const(groups)) {
        const TimeEntry &first = *group.first();
        const QString title = first.project() ? projectName(first) : context.workTitle;
        // The title names the project, so the detail lines leave it out.
        result.append(makeLine(title, detailLines(group, context, false), group, context));
    }
    return result;
}

} // namespace

namespace TimeInvoicing {

QString rawValue(Grouping grouping)
{
    switch (grouping) {
    case Grouping::eachEntry:
        return QStringLiteral("eachEntry");
    case Grouping::byProject:
        return QStringLiteral("byProject");
    case Grouping::oneLine:
        return QStringLiteral("oneLine");
    }
    return {};
}

std::optional<Grouping> groupingFromRawValue(QStringView rawValue)
{
    for (Grouping grouping : allGroupings) {
        // Qualified because the parameter hides the function of the same name.
        if (TimeInvoicing::rawValue(grouping) == rawValue)
            return grouping;
    }
    return std::nullopt;
}

QString title(Grouping grouping)
{
    switch (grouping) {
    case Grouping::eachEntry:
        return QCoreApplication::translate("TimeInvoicing", "A line for each entry");
    case Grouping::byProject:
        return QCoreApplication::translate("TimeInvoicing", "A line for each project");
    case Grouping::oneLine:
        return QCoreApplication::translate("TimeInvoicing", "One line");
    }
    return {};
}

int64_t Line::amount() const
{
    // Worked out from quantity and price on each call, so it follows later changes to either.
    return Totals::amount(quantityThousandths, unitPriceMinorUnits);
}

QString workTitle(DocumentLanguage language)
{
    // Printed on the document, so in its language rather than the interface's.
    switch (language) {
    case DocumentLanguage::english:
        return QStringLiteral("Work");
    case DocumentLanguage::german:
        return QStringLiteral("Leistungen");
    case DocumentLanguage::french:
        return QStringLiteral("Prestations");
    case DocumentLanguage::spanish:
        return QStringLiteral("Servicios");
    case DocumentLanguage::dutch:
        return QStringLiteral("Werkzaamheden");
    case DocumentLanguage::italian:
        return QStringLiteral("Prestazioni");
    }
    // A value outside the enumerators falls back to English, so the title isn't empty.
    return QStringLiteral("Work");
}

QList<Line> lines(const QList<TimeEntry *> &entries, Grouping grouping, int64_t hourlyRate,
    int64_t roundingMinutes, DocumentLanguage language, const QLocale &locale,
    const QTimeZone &timeZone)
{
    const QList<TimeEntry *> billable = billableInStartOrder(entries);
    // Without this, the single-line grouping would produce a line of zero hours that covers no
    // entries.
    if (billable.isEmpty())
        return {};
    const Pricing context {hourlyRate, roundingMinutes, workTitle(language),
        EntryDate(locale, timeZone), QDateTime::currentDateTimeUtc()};
    switch (grouping) {
    case Grouping::eachEntry:
        return eachEntry(billable, context);
    case Grouping::byProject:
        return byProject(billable, context);
    case Grouping::oneLine:
        // One line can mix projects, so here the details name each entry's project.
        return {
            makeLine(context.workTitle, detailLines(billable, context, true), billable, context)};
    }
    return {};
}

QList<TimeEntry *> inStartOrder(QList<TimeEntry *> entries)
{
    // Entries without a start come first, and equal starts keep their given order. Returning false
    // whenever the second has no start also covers two missing starts, which must compare as equal
    // for the sort to be valid.
    std::stable_sort(entries.begin(), entries.end(), [](const TimeEntry *a, const TimeEntry *b) {
        const std::optional<QDateTime> startA = a->start();
        const std::optional<QDateTime> startB = b->start();
        if (!startB)
            return false;
        return !startA || *startA < *startB;
    });
    return entries;
}

QList<TimeEntry *> candidates(const Client *client, const QList<QUuid> &pending)
{
    QList<TimeEntry *> result;
    if (client == nullptr) {
        return result;
    }
    // `pending` holds ids of entries to leave out. The set spares a scan of that list for each of
    // the client's entries.
    const QSet<QUuid> skipped(pending.cbegin(), pending.cend());
    for (TimeEntry *entry : client->timeEntries()) {
        // The result keeps the client's own order; lines() does the sorting.
        if (entry->isBillableNow() && !skipped.contains(entry->id())) {
            result.append(entry);
        }
    }
    return result;
}

} // namespace TimeInvoicing
