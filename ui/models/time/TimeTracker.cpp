/*
 * Keeps a current picture of the time entries in one store context and runs the user's operations
 * on them. Whenever the context reports a change, a queued refresh() looks up the running entry
 * again, raises the revision and starts or cancels the ticker. While an entry runs, tick() rearms
 * that timer and moves m_now, against which elapsed() measures. Stored entries and table rows pass
 * through one shared filter rule. Starting, stopping and deleting turn a StoreError into a failure
 * message, while the list reads answer with an empty list or nullopt.
 */
#include "ui/models/time/TimeTracker.h"

#include "ui/models/time/StillExisting.h"
#include "ui/models/time/TimeEntryDraft.h"
#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/models/time/TimeRow.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/QuietFetch.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/DelayTimer.h"
#include "core/store/FetchRequest.h"
#include "core/store/StoreError.h"
#include "core/store/UndoManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <tuple>

namespace {

// The main context records no undo of its own: every screen changes it and the autosaver
// writes it. A deletion lends it the window's undo manager for as long as it runs, and so do
// its undo and redo, so that the context's own steps register their opposites there. Each
// lending registers its end, so that the group taken back or done again opens and ends
// with it.
void lendTimeUndo(QPointer<Context> context, QPointer<UndoManager> undo, bool lend)
{
    // The closures on the undo stack can outlive either object, so both pointers are weak and a
    // step whose context or manager is gone does nothing.
    if (!context || !undo)
        return;
    context->setUndoManager(lend ? undo.data() : nullptr);
    // Registering the opposite flag makes the step its own inverse: undoing a step with lend false
    // runs it with lend true, which registers lend false in turn.
    undo->registerUndo([context, undo, lend] { lendTimeUndo(context, undo, !lend); });
}

// recent() reads at most this many finished entries in search of different work. If all 40 share
// two clients, projects and notes between them, only two are shown.
constexpr qsizetype kRecentConsidered = 40;
constexpr qsizetype kRecentShown = 5;

FetchRequest newestFirst(const Predicate &predicate = {})
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(TimeEntry::entityName);
    request.predicate = predicate;
    // The false asks for descending order. recent() depends on it, because it takes the first
    // entry of each kind of work as the latest run.
    request.sortDescriptors = {{QStringLiteral("start"), false}};
    return request;
}

// A missing client or project is a value of its own, never equal to an id.
using WorkKey = std::tuple<bool, QUuid, bool, QUuid, QString>;

// Notes are compared exactly, so "Call" and "call" count as two pieces of work. The two flags keep
// a missing client apart from one whose id is null.
WorkKey workKey(const TimeEntry &entry)
{
    const Client *client = entry.client();
    const Project *project = entry.project();
    return {client != nullptr, client ? client->id() : QUuid(), project != nullptr,
        project ? project->uuid() : QUuid(), entry.note()};
}

// The filters' one rule, for records and rows alike.
struct Filters
{
    // A null id puts no limit on the client, as an absent range below puts none on the start.
    QUuid client;
    TimeTracker::BilledFilter billed = TimeTracker::BilledFilter::all;
    std::optional<DocumentFilter::Range> range;

    [[nodiscard]] bool pass(const std::optional<QUuid> &entryClient, bool isBilled,
        bool isBillable, const std::optional<QDateTime> &start) const
    {
        // Once a client is chosen, an entry without any client fails too.
        if (!client.isNull() && (!entryClient || *entryClient != client))
            return false;
        switch (billed) {
        case TimeTracker::BilledFilter::all:
            break;
        case TimeTracker::BilledFilter::unbilled:
            // Unbilled means still to be billed: an entry that is neither billed nor billable is
            // listed under all alone.
            if (isBilled || !isBillable)
                return false;
            break;
        case TimeTracker::BilledFilter::billed:
            if (!isBilled)
                return false;
            break;
        }
        // The range is half open: a start equal to range->start passes, and one equal to
        // range->end belongs to the next period. An entry without a start passes whatever the
        // period is.
        return !range || !start || (*start >= range->start && *start < range->end);
    }
};

// The client a selected entry bills, by object: no client is a value of its own.
std::optional<ObjectID> clientKey(const TimeEntry &entry)
{
    const Client *client = entry.client();
    return client ? std::optional<ObjectID>(client->objectID()) : std::nullopt;
}

} // namespace

// Members are initialised in the order the header declares them, so m_clock has to stay declared
// ahead of m_now, which calls it.
TimeTracker::TimeTracker(Context *context, Business *business, Clock clock, DayCalendar calendar,
    std::unique_ptr<DelayTimer> ticker, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
    , m_ticker(std::move(ticker))
    , m_now(m_clock())
{
    // An entry may already be running in the store, so the first lookup is made here rather than
    // at the first change.
    refresh();
    // Never inside the context's own change processing, and one refresh per change: the
    // queued call is dropped when the tracker is gone.
    connect(m_context, &Context::objectsDidChange, this, [this] {
        QMetaObject::invokeMethod(this, &TimeTracker::refresh, Qt::QueuedConnection);
    });
}

TimeTracker::~TimeTracker()
{
    // The pending callback captures this, so it must not fire once destruction has begun.
    m_ticker->cancel();
}

Business *TimeTracker::business() const
{
    // The answer is kept in the mutable member, so the next call starts from the business found
    // last.
    m_business = Business::following(m_business, m_context);
    return m_business;
}

int64_t TimeTracker::elapsed() const
{
    if (!m_running)
        return 0;
    try {
        // Measured up to m_now rather than a fresh clock reading, so the value moves together with
        // nowChanged().
        return m_running->duration(m_now);
    } catch (const StoreError &) {
        return 0;
    }
}

QList<TimeEntry *> TimeTracker::entries(const QDateTime &today) const
{
    return readEntries(today).value_or(QList<TimeEntry *>());
}

std::optional<QList<TimeEntry *>> TimeTracker::readEntries(const QDateTime &today) const
{
    const Filters filters {m_clientFilter, m_billedFilter,
        DocumentFilter::range(m_period, today, m_calendar)};
    QList<TimeEntry *> kept;
    try {
        // The client's entries alone are read: a filtered list doesn't load every entry.
        Predicate ofClient;
        // The filter holds a uuid while entries refer to a client object, so the client is looked
        // up first and its entries are fetched by that relation.
        if (!m_clientFilter.isNull()) {
            FetchRequest clients;
            clients.entityName = QString::fromLatin1(Client::entityName);
            clients.predicate = Predicate::equal(QStringLiteral("uuid"), m_clientFilter);
            clients.fetchLimit = 1;
            // Fetched loudly: a failed read must not read as no entries.
            const QList<Client *> found = m_context->fetchAs<Client>(clients);
            const Client *client = found.isEmpty() ? nullptr : found.first();
            // A client that no longer exists is a successful read with no entries, hence an empty
            // list and not nullopt.
            if (!client)
                return QList<TimeEntry *>();
            ofClient = Predicate::equal(QStringLiteral("client"), client);
        }
        for (TimeEntry *entry : m_context->fetchAs<TimeEntry>(newestFirst(ofClient))) {
            const Client *client = entry->client();
            // The fetch narrows by client at most; the billed state and the period are tested
            // here, entry by entry.
            if (filters.pass(client ? std::optional<QUuid>(client->id()) : std::nullopt,
                    entry->isBilled(), entry->isBillable(), entry->start()))
                kept.append(entry);
        }
    } catch (const StoreError &) {
        return std::nullopt;
    }
    return kept;
}

QList<TimeRow> TimeTracker::listed(const QList<TimeRow> &rows, const QDateTime &today) const
{
    const Filters filters {m_clientFilter, m_billedFilter,
        DocumentFilter::range(m_period, today, m_calendar)};
    const auto passes = [&filters](const TimeRow &row) {
        return filters.pass(row.hasClient() ? std::optional<QUuid>(row.clientID()) : std::nullopt,
            row.isBilled(), row.isBillable, row.start);
    };
    // The count decides whether a copy is needed at all and then gives the exact size to reserve.
    const qsizetype count = std::count_if(rows.cbegin(), rows.cend(), passes);
    // When all pass, the list is shared rather than copied.
    if (count == rows.size())
        return rows;
    QList<TimeRow> kept;
    kept.reserve(count);
    std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(kept), passes);
    return kept;
}

QList<TimeEntry *> TimeTracker::recent() const
{
    // Requiring an end leaves the running entry out.
    FetchRequest request = newestFirst(Predicate::isNotNull(QStringLiteral("end")));
    request.fetchLimit = kRecentConsidered;
    QList<TimeEntry *> kept;
    QList<WorkKey> seen;
    try {
        for (TimeEntry *entry : QuietFetch::all<TimeEntry>(m_context, request)) {
            WorkKey key = workKey(*entry);
            // Entries come newest first, so a key seen before belongs to an older run. Finished
            // work in the order A, A, B, A, C gives A, B, C. The linear search stays short because
            // the loop stops at five keys.
            if (seen.contains(key))
                continue;
            seen.append(std::move(key));
            kept.append(entry);
            if (kept.size() == kRecentShown)
                break;
        }
    } catch (const StoreError &) {
        return {};
    }
    return kept;
}

TimeEntry *TimeTracker::entry(const QUuid &id) const
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(TimeEntry::entityName);
    request.predicate = Predicate::equal(QStringLiteral("uuid"), QVariant(id));
    return QuietFetch::first<TimeEntry>(m_context, request);
}

void TimeTracker::setSelection(const QSet<QUuid> &selection)
{
    // An unchanged value emits nothing, so a view that writes back what it was just told doesn't
    // set off another round. The setters below do the same.
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void TimeTracker::setClientFilter(const QUuid &clientFilter)
{
    if (m_clientFilter == clientFilter)
        return;
    // No refresh follows: the revision stays as it is, and the signal alone tells listeners that
    // the list differs.
    m_clientFilter = clientFilter;
    emit clientFilterChanged();
}

void TimeTracker::setBilledFilter(BilledFilter billedFilter)
{
    if (m_billedFilter == billedFilter)
        return;
    m_billedFilter = billedFilter;
    emit billedFilterChanged();
}

void TimeTracker::setPeriod(DocumentFilter::Period period)
{
    if (m_period == period)
        return;
    m_period = period;
    emit periodChanged();
}

void TimeTracker::setEditing(std::unique_ptr<TimeEntryDraft> editing)
{
    // Only null over null is silent; opening a draft signals even when another one was open.
    if (!editing && !m_editing)
        return;
    // The sheet may still be inside a handler of the old draft.
    if (m_editing)
        m_editing->deleteLater();
    // Ownership passes from the unique_ptr to the QObject parent set below. A replaced draft stays
    // a child until its deferred deletion, so it also goes if the tracker is destroyed first.
    m_editing = editing.release();
    if (m_editing)
        m_editing->setParent(this);
    emit editingChanged();
}

void TimeTracker::setInvoicing(std::unique_ptr<TimeInvoiceDraft> invoicing)
{
    if (!invoicing && !m_invoicing)
        return;
    // Deferred for the same reason as in setEditing(): the old draft may still be on the call
    // stack.
    if (m_invoicing)
        m_invoicing->deleteLater();
    m_invoicing = invoicing.release();
    if (m_invoicing)
        m_invoicing->setParent(this);
    emit invoicingChanged();
}

void TimeTracker::setInvoicingProblem(const QString &problem)
{
    if (m_invoicingProblem == problem)
        return;
    m_invoicingProblem = problem;
    emit invoicingProblemChanged();
}

void TimeTracker::setFailure(const QString &failure)
{
    // The same message twice in a row signals once, so a repeated failure is announced again only
    // after the first was cleared.
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void TimeTracker::start(Client *client, Project *project, const QString &note)
{
    try {
        Client *own = stillExisting<Client>(m_context, client);
        Project *ownProject = stillExisting<Project>(m_context, project);
        (void)TimeEntry::start(m_context, own, ownProject, note, m_clock());
        // Processed inside the try, so an error raised at this point reaches setFailure() too.
        m_context->processPendingChanges();
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void TimeTracker::stop()
{
    try {
        // m_running is as the last refresh left it; an entry started in this same event-loop turn
        // appears there only after the queued refresh.
        if (m_running)
            m_running->stop(m_clock());
        m_context->processPendingChanges();
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void TimeTracker::setUndoManager(UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

void TimeTracker::deleteEntries(const QSet<QUuid> &ids)
{
    // Registered first, undone last: its undo takes the manager back.
    if (m_undoManager && !m_context->undoManager()) {
        const QPointer<Context> context(m_context);
        const QPointer<UndoManager> undo(m_undoManager);
        // Undo runs backwards: the closing step lends the manager, the deletions are reversed, and
        // this step takes the manager away again while registering its opposite for redo.
        undo->registerUndo([context, undo] { lendTimeUndo(context, undo, false); });
        m_context->setUndoManager(undo);
    }
    // Runs on leaving the function, after the pending changes are processed, because steps
    // registered later than the give-back would fall outside the lending. A context that carries
    // some other undo manager keeps it.
    const auto giveBack = qScopeGuard([this] {
        if (m_undoManager && m_context->undoManager() == m_undoManager)
            lendTimeUndo(m_context, m_undoManager, false);
    });
    try {
        // Ids without an entry are skipped. An error ends the loop, but the deselection and the
        // processing below still run.
        for (const QUuid &id : ids) {
            if (TimeEntry *found = entry(id))
                m_context->deleteObject(found);
        }
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
    // Changed as a copy and set once, so selectionChanged() is emitted at most once however many
    // ids go.
    QSet<QUuid> kept = m_selection;
    for (const QUuid &id : ids)
        kept.remove(id);
    setSelection(kept);
    try {
        m_context->processPendingChanges();
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void TimeTracker::edit(const QUuid &id)
{
    TimeEntry *found = entry(id);
    if (!found)
        return;
    try {
        // The draft is built before setEditing() is entered, so if building it throws, the draft
        // already open stays.
        setEditing(std::make_unique<TimeEntryDraft>(found, m_clock, m_calendar));
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void TimeTracker::addEntry(const QDateTime &now)
{
    auto draft = std::make_unique<TimeEntryDraft>(m_context, m_clock, m_calendar);
    if (!m_clientFilter.isNull()) {
        FetchRequest request;
        request.entityName = QString::fromLatin1(Client::entityName);
        try {
            for (Client *client : QuietFetch::all<Client>(m_context, request)) {
                // The first client whose id matches is taken; a filter naming a client that is
                // gone leaves the draft without one.
                if (client->id() == m_clientFilter) {
                    draft->setClient(client);
                    break;
                }
            }
        } catch (const StoreError &) {
            // As no match: the draft keeps no client.
        }
    }
    proposeHourBefore(*draft, now);
    setEditing(std::move(draft));
}

void TimeTracker::proposeAgain(const QDateTime &now)
{
    if (m_editing && m_editing->isNew() && m_editing->areTimesAsSet())
        proposeHourBefore(*m_editing, now);
}

void TimeTracker::proposeHourBefore(TimeEntryDraft &draft, const QDateTime &now)
{
    // The sheet shows minutes: seconds it held would be billed without ever being seen, and
    // with an end typed in, the entry would last less than the times on screen say.
    const qint64 seconds = now.toSecsSinceEpoch();
    // The second modulo keeps the remainder between 0 and 59 for times before 1970 as well. 125
    // seconds has remainder 5 and becomes 120; -10 has remainder 50 and becomes -60, the minute
    // before, where a plain % would round up to 0.
    const QDateTime minute
        = QDateTime::fromSecsSinceEpoch(seconds - (seconds % 60 + 60) % 60, Qt::UTC);
    // A now of 10:42:37 proposes 9:42 to 10:42.
    draft.setTimes(minute.addSecs(-3600), minute);
}

void TimeTracker::invoiceSelection()
{
    QList<TimeEntry *> candidates;
    QList<std::optional<ObjectID>> clients;
    try {
        for (const QUuid &id : std::as_const(m_selection)) {
            TimeEntry *found = entry(id);
            // Entries that are gone or can't be billed now are left out without a message as long
            // as another remains: with three selected and one of them running, the invoice gets
            // two.
            if (!found || !found->isBillableNow())
                continue;
            candidates.append(found);
            const std::optional<ObjectID> key = clientKey(*found);
            if (!clients.contains(key))
                clients.append(key);
        }
    } catch (const StoreError &error) {
        setFailure(error.message());
        return;
    }
    if (candidates.isEmpty()) {
        setInvoicingProblem(tr("None of these can be billed: they're running, not billable, or "
                               "on an invoice already."));
        return;
    }
    // No client counts as a key of its own, so an entry without a client beside one for a client
    // gives two keys and stops here. The message about a missing client is for candidates that all
    // lack one.
    if (clients.size() > 1) {
        setInvoicingProblem(
            tr("These are for different clients. Choose one client's time for an invoice."));
        return;
    }
    // One key is left at this point, so the first candidate speaks for all of them.
    Client *client = candidates.first()->client();
    if (!client) {
        setInvoicingProblem(tr("These have no client. Choose a client for them first."));
        return;
    }
    try {
        // As in edit(), a draft that fails to build leaves the current one in place.
        setInvoicing(std::make_unique<TimeInvoiceDraft>(candidates, client, *business(),
            client->effectiveLanguage(*business()), QString(), m_clock, m_calendar));
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void TimeTracker::refresh()
{
    TimeEntry *found = TimeEntry::running(m_context);
    if (found != m_running) {
        m_running = found;
        emit runningChanged();
    }
    // Raised even when the running entry is the same, since the change may concern any other entry
    // in a list.
    ++m_revision;
    emit revisionChanged();
    if (m_running && !m_ticking) {
        // m_now stands still while nothing runs, so it is brought up to date at once instead of a
        // tick later.
        setNow(m_clock());
        m_ticking = true;
        // Reached only when the clock wasn't ticking, so frequent changes don't restart the wait,
        // and a switch from one running entry to another keeps the ticks going.
        m_ticker->start(tickInterval, [this] { tick(); });
    } else if (!m_running && m_ticking) {
        m_ticking = false;
        m_ticker->cancel();
    }
}

void TimeTracker::tick()
{
    // The wall clock, not a count of ticks: right at the first tick after a suspend.
    setNow(m_clock());
    // Each tick arms the next one; once refresh() has cleared m_ticking, the chain ends.
    if (m_ticking)
        m_ticker->start(tickInterval, [this] { tick(); });
}

void TimeTracker::setNow(const QDateTime &now)
{
    if (m_now == now)
        return;
    m_now = now;
    emit nowChanged();
}

QString rawValue(TimeTracker::BilledFilter filter)
{
    // These words are stored, so unlike title() they aren't translated, and a renamed one would no
    // longer match what was saved.
    switch (filter) {
    case TimeTracker::BilledFilter::all:
        return QStringLiteral("all");
    case TimeTracker::BilledFilter::unbilled:
        return QStringLiteral("unbilled");
    case TimeTracker::BilledFilter::billed:
        return QStringLiteral("billed");
    }
    return {};
}

std::optional<TimeTracker::BilledFilter> billedFilterFromRawValue(QStringView raw)
{
    // Searching through rawValue() keeps both directions in step. The match is exact: "unbilled"
    // is found, "Unbilled" gives nullopt.
    for (TimeTracker::BilledFilter filter : TimeTracker::allBilledFilters) {
        if (rawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

QString title(TimeTracker::BilledFilter filter)
{
    switch (filter) {
    case TimeTracker::BilledFilter::all:
        // A free function has no tr() of its own, so the translation context is named by hand.
        return QCoreApplication::translate("TimeTracker", "All");
    case TimeTracker::BilledFilter::unbilled:
        return QCoreApplication::translate("TimeTracker", "Unbilled");
    case TimeTracker::BilledFilter::billed:
        return QCoreApplication::translate("TimeTracker", "Billed");
    }
    return {};
}

#include "moc_TimeTracker.cpp"
