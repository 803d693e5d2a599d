/*
 * Turns tracked time entries into invoice lines that follow the user's choices of entries,
 * grouping and rate. Construction settles the terms and ticks every candidate; each setter then
 * changes one choice and signals it. Reading the lines, the total or the billed seconds filters
 * the candidates again through billable(), so the figures follow both the choices and the entries'
 * present state. A StoreError raised on the way becomes an empty or zero result, and failure()
 * gives its message.
 */
#include "ui/models/time/TimeInvoiceDraft.h"

#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"
#include "core/print/PrintedDocument.h"
#include "core/store/StoreError.h"

namespace {

TimeInvoiceDraft::Terms termsFor(Client *client, const Business &business,
    DocumentLanguage language, const QString &currencyCode)
{
    TimeInvoiceDraft::Terms terms;
    terms.client = client;
    terms.hourlyRate = TimeMath::hourlyRate(client, business);
    if (!currencyCode.isEmpty())
        terms.currencyCode = currencyCode;
    else if (client)
        terms.currencyCode = client->effectiveCurrencyCode(business);
    else
        terms.currencyCode = business.currencyCode();
    terms.roundingMinutes = business.timeRoundingMinutes();
    terms.language = language;
    // The locale is built from the document's language and the business's country code; the
    // client's country plays no part.
    terms.locale = PrintedDocument::locale(language, business.countryCode());
    return terms;
}

QSet<QUuid> idsOf(const QList<TimeEntry *> &entries)
{
    QSet<QUuid> ids;
    for (const TimeEntry *entry : entries)
        ids.insert(entry->id());
    return ids;
}

} // namespace

TimeInvoiceDraft::TimeInvoiceDraft(const QList<TimeEntry *> &candidates, Client *client,
    const Business &business, DocumentLanguage language, const QString &currencyCode,
    Clock clock, DayCalendar calendar, QObject *parent)
    : TimeInvoiceDraft(candidates, termsFor(client, business, language, currencyCode),
        std::move(clock), std::move(calendar), parent)
{ }

// The chosen ids start as those of all candidates, so a new draft bills whatever is billable until
// setChosen() narrows it.
TimeInvoiceDraft::TimeInvoiceDraft(const QList<TimeEntry *> &candidates, Terms terms,
    Clock clock, DayCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_candidates(TimeInvoicing::inStartOrder(candidates))
    , m_terms(std::move(terms))
    , m_chosen(idsOf(candidates))
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
{ }

Client *TimeInvoiceDraft::client() const
{
    return m_terms.client && !m_terms.client->isDeleted() ? m_terms.client : nullptr;
}

void TimeInvoiceDraft::setChosen(const QSet<QUuid> &chosen)
{
    if (m_chosen == chosen)
        return;
    // An id that matches no candidate has no effect: billable() walks the candidates and asks
    // whether each one is in this set.
    m_chosen = chosen;
    emit chosenChanged();
}

void TimeInvoiceDraft::setGrouping(TimeInvoicing::Grouping grouping)
{
    if (m_grouping == grouping)
        return;
    m_grouping = grouping;
    emit groupingChanged();
}

void TimeInvoiceDraft::setHourlyRate(int64_t hourlyRate)
{
    if (m_terms.hourlyRate == hourlyRate)
        return;
    m_terms.hourlyRate = hourlyRate;
    emit hourlyRateChanged();
}

QList<TimeEntry *> TimeInvoiceDraft::billable() const
{
    // The same entries the lines bill, so that the hours shown and the lines agree.
    QList<TimeEntry *> result;
    for (TimeEntry *entry : m_candidates) {
        // Deletion is tested before isBillableNow(), so a deleted record is never asked for its
        // billing state.
        if (m_chosen.contains(entry->id()) && !entry->isDeleted() && entry->isBillableNow())
            result.append(entry);
    }
    return result;
}

QList<TimeInvoicing::Line> TimeInvoiceDraft::linesOrThrow() const
{
    return TimeInvoicing::lines(billable(), m_grouping, m_terms.hourlyRate,
        m_terms.roundingMinutes, m_terms.language, m_terms.locale, m_calendar.timeZone());
}

QList<TimeInvoicing::Line> TimeInvoiceDraft::lines() const
{
    try {
        // Only StoreError becomes an empty list; another exception still reaches the caller.
        return linesOrThrow();
    } catch (const StoreError &) {
        return {};
    }
}

int64_t TimeInvoiceDraft::total() const
{
    int64_t sum = 0;
    // lines() has already caught a store failure, so the total is then 0, just as with nothing
    // ticked. failure() tells the two apart.
    for (const TimeInvoicing::Line &line : lines())
        sum = Saturating::add(sum, line.amount());
    return sum;
}

int64_t TimeInvoiceDraft::billedSeconds() const
{
    try {
        // The clock is read once for the whole sum, so the entries are all measured against the
        // same instant.
        const QDateTime now = m_clock();
        int64_t sum = 0;
        for (const TimeEntry *entry : billable())
            sum = Saturating::add(
                sum, TimeMath::billedSeconds(*entry, m_terms.roundingMinutes, now));
        return sum;
    } catch (const StoreError &) {
        return 0;
    }
}

QString TimeInvoiceDraft::failure() const
{
    // The lines are built and thrown away just to see whether building them throws, so a call
    // costs as much as lines().
    try {
        (void)linesOrThrow();
        return {};
    } catch (const StoreError &error) {
        return error.message();
    }
}

Money TimeInvoiceDraft::money(int64_t minorUnits) const
{
    return Money(minorUnits, m_terms.currencyCode);
}

#include "moc_TimeInvoiceDraft.cpp"
