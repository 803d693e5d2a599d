#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Business;
class Client;
class Context;
class DelayTimer;
class Project;
class TimeEntry;
class TimeEntryDraft;
class TimeInvoiceDraft;
class UndoManager;
struct TimeRow;

// The one model of time tracking: which entry runs, a clock that advances every second while
// one does, the time screen's filters and selection, the drafts of the entry and invoice
// sheets, and the store's answers the time screens ask for. It changes entries in the main
// context and only processes pending changes; the autosaver saves. Every change of the main
// context is followed, one event-loop turn later, by one refresh: `running` is looked up
// again and `revision` rises, which is what list views fetch again on. Main thread only.
class TimeTracker final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    enum class BilledFilter : uint8_t { all, unbilled, billed };
    static constexpr std::array<BilledFilter, 3> allBilledFilters
        = {BilledFilter::all, BilledFilter::unbilled, BilledFilter::billed};

    static constexpr std::chrono::seconds tickInterval {1};

    // `context` (the store's main context) and `business` (a record of it) must outlive the
    // tracker. `ticker` waits between the clock's ticks; `clock` gives now and `calendar`
    // cuts days.
    TimeTracker(Context *context, Business *business, Clock clock, DayCalendar calendar,
        std::unique_ptr<DelayTimer> ticker, QObject *parent = nullptr);
    ~TimeTracker() override;

    [[nodiscard]] Context *context() const { return m_context; }
    // The business of m_context: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business() const;
    // The calendar that cuts days, for the screens' dates.
    [[nodiscard]] const DayCalendar &calendar() const { return m_calendar; }

    // The entry running as of the last refresh: of those without an end, the latest start.
    [[nodiscard]] TimeEntry *running() const { return m_running; }
    // The clock, advanced every second while an entry runs.
    [[nodiscard]] const QDateTime &now() const { return m_now; }
    // Rises with every refresh.
    [[nodiscard]] qint64 revision() const { return m_revision; }
    // Whole seconds the running entry has run at now(); 0 without one or before its start.
    [[nodiscard]] int64_t elapsed() const;
    // Whether the clock ticks; exactly while an entry runs.
    [[nodiscard]] bool isTicking() const { return m_ticking; }

    // Every entry passing the client, billed and period filters, newest start first; the
    // period is the one around `today`. None when the store can't be read, which screens
    // must tell apart from no entries: they keep what they show.
    [[nodiscard]] std::optional<QList<TimeEntry *>> readEntries(const QDateTime &today) const;
    // As readEntries(), a store that can't be read listing nothing.
    [[nodiscard]] QList<TimeEntry *> entries(const QDateTime &today) const;
    // The rows passing the same filters, in the order given.
    [[nodiscard]] QList<TimeRow> listed(const QList<TimeRow> &rows, const QDateTime &today) const;
    // At most five of the latest finished pieces of work, one per client, project and note,
    // each its latest run, from the 40 latest finished entries.
    [[nodiscard]] QList<TimeEntry *> recent() const;
    // The entry with that uuid, or null.
    [[nodiscard]] TimeEntry *entry(const QUuid &id) const;

    // Uuids of the entries selected in the time table. Filters never change it.
    [[nodiscard]] const QSet<QUuid> &selection() const { return m_selection; }
    void setSelection(const QSet<QUuid> &selection);
    // Only the entries of the client with this id are listed; null lists every entry.
    [[nodiscard]] const QUuid &clientFilter() const { return m_clientFilter; }
    void setClientFilter(const QUuid &clientFilter);
    [[nodiscard]] BilledFilter billedFilter() const { return m_billedFilter; }
    void setBilledFilter(BilledFilter billedFilter);
    [[nodiscard]] DocumentFilter::Period period() const { return m_period; }
    void setPeriod(DocumentFilter::Period period);

    // The draft the entry sheet shows, or null. The tracker owns it; a replaced draft is
    // deleted once control returns to the event loop.
    [[nodiscard]] TimeEntryDraft *editing() const { return m_editing; }
    void setEditing(std::unique_ptr<TimeEntryDraft> editing);
    // The draft the invoice sheet shows, or null; owned like editing().
    [[nodiscard]] TimeInvoiceDraft *invoicing() const { return m_invoicing; }
    void setInvoicing(std::unique_ptr<TimeInvoiceDraft> invoicing);
    // Why the selection couldn't be invoiced last time, or empty; its alert clears it.
    [[nodiscard]] const QString &invoicingProblem() const { return m_invoicingProblem; }
    void setInvoicingProblem(const QString &problem);
    // The store's message when an operation failed, or empty; the window shows it and
    // clears it.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    void setFailure(const QString &failure);

    // Ends every entry without an end now and starts a new one now. Client and project are
    // looked up again in the context; one deleted meanwhile is none.
    void start(Client *client, Project *project, const QString &note);
    // Ends the running entry now.
    void stop();
    // The window's undo manager (not owned, may go first), where deleting entries can be taken
    // back; none makes deleting final.
    void setUndoManager(UndoManager *undoManager);
    // Deletes the entries found and deselects every given id, also those already gone. Undo
    // brings them back with their billing, redo deletes them again.
    void deleteEntries(const QSet<QUuid> &ids);
    // Opens the entry sheet on the entry; nothing when it is gone.
    void edit(const QUuid &id);
    // Opens the entry sheet on a new entry for the hour before `now`, for the client of the
    // client filter when there is one.
    void addEntry(const QDateTime &now);
    // The entry sheet opens on editing(): a new entry's times still as addEntry() proposed
    // them become the hour before `now`, so a sheet shown long after it was asked for (after
    // the lock screen or another question) starts at the current time. Times the user
    // changed stay.
    void proposeAgain(const QDateTime &now);
    // Opens the invoice sheet on the selected time that can be billed now, or says in
    // invoicingProblem() why it can't.
    void invoiceSelection();

signals:
    void runningChanged();
    void nowChanged();
    void revisionChanged();
    void selectionChanged();
    void clientFilterChanged();
    void billedFilterChanged();
    void periodChanged();
    void editingChanged();
    void invoicingChanged();
    void invoicingProblemChanged();
    void failureChanged();

private:
    void refresh();
    void tick();
    void setNow(const QDateTime &now);
    // The hour before `now`, in whole minutes.
    static void proposeHourBefore(TimeEntryDraft &draft, const QDateTime &now);

    Context *const m_context;
    // Looked up again once the duplicate clean-up merged it into another computer's.
    mutable Business *m_business;
    const Clock m_clock;
    const DayCalendar m_calendar;
    const std::unique_ptr<DelayTimer> m_ticker;
    QPointer<UndoManager> m_undoManager;
    bool m_ticking = false;
    TimeEntry *m_running = nullptr;
    QDateTime m_now;
    qint64 m_revision = 0;
    QSet<QUuid> m_selection;
    QUuid m_clientFilter;
    BilledFilter m_billedFilter = BilledFilter::all;
    DocumentFilter::Period m_period = DocumentFilter::Period::all;
    TimeEntryDraft *m_editing = nullptr; // owned, a child
    TimeInvoiceDraft *m_invoicing = nullptr; // owned, a child
    QString m_invoicingProblem;
    QString m_failure;
};

// The stored text ("unbilled"); also the filter's id.
[[nodiscard]] QString rawValue(TimeTracker::BilledFilter filter);
[[nodiscard]] std::optional<TimeTracker::BilledFilter> billedFilterFromRawValue(QStringView raw);
// What the picker shows ("Unbilled").
[[nodiscard]] QString title(TimeTracker::BilledFilter filter);
