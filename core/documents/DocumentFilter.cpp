/*
 * Decides whether a document belongs in a list narrowed by status, period, project and tag, and
 * sums money per currency. Records and list rows go through the same template: small overloads
 * read each type, and OnDay holds the day's bounds so that a long list works them out once. Sums
 * over rows share one pass, while records have loops of their own. The rest turns a filter into a
 * saved view's texts and back, and into translated titles.
 */
#include "core/documents/DocumentFilter.h"

#include "core/documents/DisplayStatus.h"
#include "core/documents/DocumentRow.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/Saturating.h"
#include "core/model/SavedView.h"

#include <QCoreApplication>

namespace {

// Judges the status as displayed, not as stored, so overdue and expired can be told apart from
// sent.
bool passes(DocumentFilter::Status status, DisplayStatus shown, DocumentKind kind)
{
    switch (status) {
    case DocumentFilter::Status::all:
        return true;
    case DocumentFilter::Status::drafts:
        return shown == DisplayStatus::draft;
    case DocumentFilter::Status::open:
        // An expired, accepted or declined quote is no longer open; sent is the one status that
        // counts.
        if (kind == DocumentKind::quote)
            return shown == DisplayStatus::sent;
        // The choices overlap: an overdue invoice passes under open as well as under overdue.
        return shown == DisplayStatus::sent || shown == DisplayStatus::partlyPaid
            || shown == DisplayStatus::overdue;
    case DocumentFilter::Status::overdue:
        return shown == DisplayStatus::overdue;
    case DocumentFilter::Status::paid:
        return shown == DisplayStatus::paid;
    case DocumentFilter::Status::accepted:
        return shown == DisplayStatus::accepted;
    case DocumentFilter::Status::declined:
        return shown == DisplayStatus::declined;
    case DocumentFilter::Status::expired:
        return shown == DisplayStatus::expired;
    }
    return false;
}

// The range from `start` (a first day) to `months` months later, in the calendar.
DocumentFilter::Range monthsFrom(QDate start, int months, const DayCalendar &calendar)
{
    // The end is the first day after the range, so neighbouring ranges meet without a gap: the end
    // of last month is the start of this month.
    return {calendar.startOfDay(start),
        calendar.startOfDay(start.addMonths(months, calendar.calendar()))};
}

// What the filter reads of a record or of a list's row.
DisplayStatus shownStatus(
    const Document &document, const QDateTime &startOfToday, const DayCalendar &calendar)
{
    // The record's rule cuts today itself; it gets the start of the day, which lies in it.
    return displayStatus(document, startOfToday, calendar);
}

DisplayStatus shownStatus(
    const DocumentRow &row, const QDateTime &startOfToday, const DayCalendar &calendar)
{
    return displayStatusFromStartOfDay(row, startOfToday, calendar);
}

std::optional<QDateTime> issueDateOf(const Document &document)
{
    return document.issueDate();
}

std::optional<QDateTime> issueDateOf(const DocumentRow &row)
{
    return row.issueDate;
}

// A null ID stands for no project. It differs from each project a filter can ask for, since
// passes() skips the comparison when the filter's own ID is null.
QUuid projectIDOf(const Document &document)
{
    const Project *project = document.project();
    return project ? project->uuid() : QUuid();
}

QUuid projectIDOf(const DocumentRow &row)
{
    return row.projectID;
}

} // namespace

// Copies the filter's fields, so later changes to the filter have no effect here. The day is fixed
// too: a list still shown after midnight needs a new object. The range stays empty for
// Period::all.
DocumentFilter::OnDay::OnDay(
    const DocumentFilter &filter, const QDateTime &today, const DayCalendar &calendar)
    : m_status(filter.status)
    , m_projectID(filter.projectID)
    , m_tag(filter.tag)
    , m_calendar(calendar)
    , m_startOfToday(calendar.startOfDay(today))
    , m_range(range(filter.period, today, calendar))
{ }

bool DocumentFilter::OnDay::matches(const Document &document) const
{
    return passes(document);
}

bool DocumentFilter::OnDay::matches(const DocumentRow &row) const
{
    return passes(row);
}

// All conditions must hold, and a field left at its default is skipped. The item's type picks the
// overloads of shownStatus(), issueDateOf() and projectIDOf(), so a record and its row follow the
// same rules.
template<class Item>
bool DocumentFilter::OnDay::passes(const Item &item) const
{
    // Testing for `all` first saves working out the display status. The leading :: is needed
    // because the member passes() hides the free function of that name.
    if (m_status != Status::all
        && !::passes(m_status, shownStatus(item, m_startOfToday, m_calendar), item.kind()))
        return false;
    if (m_range) {
        const std::optional<QDateTime> issued = issueDateOf(item);
        // A document without an issue date fails every period but is listed under `all`. The end
        // is excluded: one issued exactly at the start of the next month belongs to that month.
        if (!issued || *issued < m_range->start || *issued >= m_range->end)
            return false;
    }
    if (!m_projectID.isNull() && projectIDOf(item) != m_projectID)
        return false;
    if (!m_tag.isEmpty()) {
        const QStringList tags = item.tagList();
        // Compares whole tags, ignoring case: a filter for "Tax" finds "tax" but not "taxes".
        const bool tagged = std::any_of(tags.begin(), tags.end(), [this](const QString &own) {
            return own.compare(m_tag, Qt::CaseInsensitive) == 0;
        });
        if (!tagged)
            return false;
    }
    return true;
}

// Works out the day's bounds anew on each call; to test many documents, build one OnDay and reuse
// it.
bool DocumentFilter::matches(
    const Document &document, const QDateTime &today, const DayCalendar &calendar) const
{
    return OnDay(*this, today, calendar).matches(document);
}

bool DocumentFilter::matches(
    const DocumentRow &row, const QDateTime &today, const DayCalendar &calendar) const
{
    return OnDay(*this, today, calendar).matches(row);
}

// Lists what to offer, but passes() doesn't consult it: a status missing here, such as accepted
// for invoices, is still applied if the filter holds it.
QList<DocumentFilter::Status> DocumentFilter::choices(DocumentKind kind)
{
    if (kind == DocumentKind::quote)
        return {Status::all, Status::drafts, Status::open, Status::accepted, Status::declined,
            Status::expired};
    return {Status::all, Status::drafts, Status::open, Status::overdue, Status::paid};
}

std::optional<DocumentFilter::Range> DocumentFilter::range(
    Period period, const QDateTime &today, const DayCalendar &calendar)
{
    const QDate day = calendar.day(today);
    const QCalendar &cal = calendar.calendar();
    const int year = day.year(cal);
    const int month = day.month(cal);
    const QDate monthStart(year, month, 1, cal);
    // Integer division drops the months into the quarter: for August, (8 - 1) / 3 * 3 + 1 is 7, so
    // the quarter starts in July; for December it is 10.
    const QDate quarterStart(year, (month - 1) / 3 * 3 + 1, 1, cal);
    const QDate yearStart(year, 1, 1, cal);
    switch (period) {
    case Period::all:
        return std::nullopt;
    case Period::thisMonth:
        return monthsFrom(monthStart, 1, calendar);
    case Period::lastMonth:
        // Stepping back from the first day avoids landing on a day the shorter month lacks, and
        // crosses the year: from 1 January it gives 1 December of the year before.
        return monthsFrom(monthStart.addMonths(-1, cal), 1, calendar);
    case Period::thisQuarter:
        return monthsFrom(quarterStart, 3, calendar);
    case Period::lastQuarter:
        return monthsFrom(quarterStart.addMonths(-3, cal), 3, calendar);
    case Period::thisYear:
        // Adds a year rather than twelve months, so the range doesn't depend on how many months
        // the calendar's year has.
        return Range {
            calendar.startOfDay(yearStart), calendar.startOfDay(yearStart.addYears(1, cal))};
    case Period::lastYear:
        return Range {
            calendar.startOfDay(yearStart.addYears(-1, cal)), calendar.startOfDay(yearStart)};
    }
    return std::nullopt;
}

namespace {

// What the sums read of a record.
struct Figures
{
    // Kept as stored numbers, so that a number naming no case isn't taken for an invoice or a sent
    // document.
    qint16 kindRaw;
    qint16 statusRaw;
    int64_t total;
    int64_t due;
    QString currencyCode;
};

Figures figures(const Document *document)
{
    return {document->kindRaw(), document->statusRaw(), document->cachedTotalMinorUnits(),
        document->cachedAmountDueMinorUnits(), document->currencyCode()};
}

template<class Items>
QHash<QString, int64_t> sumAmountsDue(const Items &items)
{
    QHash<QString, int64_t> sums;
    for (const auto &each : items) {
        const Figures document = figures(each);
        // Skipped before the map is touched, so a currency in which nothing is owed gets no entry.
        // A negative due isn't set off against others: dues of 500 and -200 give 500.
        if (document.kindRaw != rawValue(DocumentKind::invoice)
            || document.statusRaw != rawValue(DocumentStatus::sent) || document.due < 1)
            continue;
        int64_t &sum = sums[document.currencyCode];
        sum = Saturating::add(sum, document.due);
    }
    return sums;
}

// Counts every item whatever its kind or status, so a currency appears even when its total is 0.
template<class Items>
QHash<QString, int64_t> sumTotals(const Items &items)
{
    QHash<QString, int64_t> sums;
    for (const auto &each : items) {
        const Figures document = figures(each);
        // A new code starts at 0. The reference is used up before the next lookup, which may move
        // the map's entries.
        int64_t &sum = sums[document.currencyCode];
        sum = Saturating::add(sum, document.total);
    }
    return sums;
}

} // namespace

QHash<QString, int64_t> DocumentFilter::amountsDue(const QList<Document *> &documents)
{
    return sumAmountsDue(documents);
}

// The totals are worked out as well and dropped; a caller that needs both should take them from
// one call of sums().
QHash<QString, int64_t> DocumentFilter::amountsDue(const QList<DocumentRow> &rows)
{
    return sums(rows).amountsDue;
}

namespace {

// `each(add)` calls `add` with every row to sum.
template<class EachRow>
DocumentFilter::Sums sumRows(EachRow &&each)
{
    // Per currency met, in a short list: rows share their code's text, so the last one's
    // usually matches by its data alone, and a long list is summed without hashing each row.
    struct Currency
    {
        QString code;
        int64_t total = 0;
        int64_t due = 0;
        bool owes = false;
    };
    QList<Currency> currencies;
    // An index rather than a pointer, because appending a currency can move the list's entries.
    qsizetype last = -1;
    const auto invoice = rawValue(DocumentKind::invoice);
    const auto sent = rawValue(DocumentStatus::sent);
    each([&](const DocumentRow &row) {
        // Different addresses don't prove different codes, so the text is compared before
        // searching. For EUR, EUR, USD, EUR the second row reuses entry 0, the third appends entry
        // 1, and the fourth searches and returns to 0.
        if (last < 0 || (row.currencyCode.constData() != currencies.at(last).code.constData()
                            && row.currencyCode != currencies.at(last).code)) {
            last = -1;
            for (qsizetype i = 0; i < currencies.size() && last < 0; ++i) {
                if (currencies.at(i).code == row.currencyCode)
                    last = i;
            }
            if (last < 0) {
                currencies.append({row.currencyCode});
                last = currencies.size() - 1;
            }
        }
        // Taken after the possible append, which could otherwise leave the reference dangling.
        Currency &currency = currencies[last];
        currency.total = Saturating::add(currency.total, row.cachedTotalMinorUnits);
        // The total is already added, so drafts and quotes count there but not in the amounts due.
        // Raw numbers are compared because row.kind() reads an unknown number as an invoice.
        if (row.kindRaw != invoice || row.statusRaw != sent)
            return;
        if (const int64_t due = row.cachedAmountDueMinorUnits(); due >= 1) {
            currency.due = Saturating::add(currency.due, due);
            currency.owes = true;
        }
    });
    DocumentFilter::Sums result;
    // Each code has one entry, so no insert overwrites another. The const view keeps the loop from
    // detaching the list.
    for (const Currency &currency : std::as_const(currencies)) {
        result.totals.insert(currency.code, currency.total);
        if (currency.owes)
            result.amountsDue.insert(currency.code, currency.due);
    }
    return result;
}

} // namespace

DocumentFilter::Sums DocumentFilter::sums(const QList<DocumentRow> &rows)
{
    return sumRows([&rows](const auto &add) {
        for (const DocumentRow &row : rows)
            add(row);
    });
}

// Each position must be a valid index into `rows`, and one given twice is counted twice.
DocumentFilter::Sums DocumentFilter::sums(
    const QList<DocumentRow> &rows, const std::vector<qsizetype> &positions)
{
    return sumRows([&](const auto &add) {
        for (const qsizetype position : positions)
            add(rows.at(position));
    });
}

QHash<QString, int64_t> DocumentFilter::totals(const QList<Document *> &documents)
{
    return sumTotals(documents);
}

QHash<QString, int64_t> DocumentFilter::totals(const QList<DocumentRow> &rows)
{
    return sums(rows).totals;
}

// A text that isn't recognised widens the filter instead of failing. Storing the result afterwards
// replaces that text with "all".
DocumentFilter DocumentFilter::reading(const SavedView &view)
{
    DocumentFilter filter;
    filter.status = filterStatusFromRawValue(view.status()).value_or(Status::all);
    filter.period = filterPeriodFromRawValue(view.period()).value_or(Period::all);
    filter.projectID = view.projectID();
    filter.tag = view.tag();
    return filter;
}

void DocumentFilter::store(SavedView &view) const
{
    view.setStatus(rawValue(status));
    view.setPeriod(rawValue(period));
    view.setProjectID(projectID);
    view.setTag(tag);
}

// These texts are what saved views hold. Changing one makes views stored with the old text read as
// `all`.
QString rawValue(DocumentFilter::Status status)
{
    using Status = DocumentFilter::Status;
    switch (status) {
    case Status::all:
        return QStringLiteral("all");
    case Status::drafts:
        return QStringLiteral("drafts");
    case Status::open:
        return QStringLiteral("open");
    case Status::overdue:
        return QStringLiteral("overdue");
    case Status::paid:
        return QStringLiteral("paid");
    case Status::accepted:
        return QStringLiteral("accepted");
    case Status::declined:
        return QStringLiteral("declined");
    case Status::expired:
        return QStringLiteral("expired");
    }
    return {};
}

QString rawValue(DocumentFilter::Period period)
{
    using Period = DocumentFilter::Period;
    switch (period) {
    case Period::all:
        return QStringLiteral("all");
    case Period::thisMonth:
        return QStringLiteral("thisMonth");
    case Period::lastMonth:
        return QStringLiteral("lastMonth");
    case Period::thisQuarter:
        return QStringLiteral("thisQuarter");
    case Period::lastQuarter:
        return QStringLiteral("lastQuarter");
    case Period::thisYear:
        return QStringLiteral("thisYear");
    case Period::lastYear:
        return QStringLiteral("lastYear");
    }
    return {};
}

// Finds the case by comparing with what rawValue() writes, so the two can't drift apart. The match
// is exact, including case, and a new status must also be added to allStatuses to be readable.
std::optional<DocumentFilter::Status> filterStatusFromRawValue(QStringView rawValue)
{
    for (DocumentFilter::Status status : DocumentFilter::allStatuses) {
        // The :: reaches the function, which the parameter of the same name hides.
        if (rawValue == ::rawValue(status))
            return status;
    }
    return std::nullopt;
}

// Works through allPeriods in the same way, so a period absent from that array can be stored but
// not read back.
std::optional<DocumentFilter::Period> filterPeriodFromRawValue(QStringView rawValue)
{
    for (DocumentFilter::Period period : DocumentFilter::allPeriods) {
        if (rawValue == ::rawValue(period))
            return period;
    }
    return std::nullopt;
}

// Translated text for display, kept apart from rawValue() so that a saved view doesn't depend on
// the language it was stored in.
QString title(DocumentFilter::Status status)
{
    using Status = DocumentFilter::Status;
    switch (status) {
    case Status::all:
        return QCoreApplication::translate("DocumentFilter", "All");
    case Status::drafts:
        return QCoreApplication::translate("DocumentFilter", "Drafts");
    case Status::open:
        return QCoreApplication::translate("DocumentFilter", "Open");
    case Status::overdue:
        return QCoreApplication::translate("DocumentFilter", "Overdue");
    case Status::paid:
        return QCoreApplication::translate("DocumentFilter", "Paid");
    case Status::accepted:
        return QCoreApplication::translate("DocumentFilter", "Accepted");
    case Status::declined:
        return QCoreApplication::translate("DocumentFilter", "Declined");
    case Status::expired:
        return QCoreApplication::translate("DocumentFilter", "Expired");
    }
    return {};
}

// The unrestricted period is titled "Any Date", which sets it apart from the status choice "All".
QString title(DocumentFilter::Period period)
{
    using Period = DocumentFilter::Period;
    switch (period) {
    case Period::all:
        return QCoreApplication::translate("DocumentFilter", "Any Date");
    case Period::thisMonth:
        return QCoreApplication::translate("DocumentFilter", "This Month");
    case Period::lastMonth:
        return QCoreApplication::translate("DocumentFilter", "Last Month");
    case Period::thisQuarter:
        return QCoreApplication::translate("DocumentFilter", "This Quarter");
    case Period::lastQuarter:
        return QCoreApplication::translate("DocumentFilter", "Last Quarter");
    case Period::thisYear:
        return QCoreApplication::translate("DocumentFilter", "This Year");
    case Period::lastYear:
        return QCoreApplication::translate("DocumentFilter", "Last Year");
    }
    return {};
}
