#include "ui/models/time/TimeTableModel.h"

#include "ui/models/time/TimeTracker.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/QuietFetch.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <QCoreApplication>
#include <QSet>

TimeTableModel::TimeTableModel(TimeTracker *tracker, Clock clock, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_tracker(tracker)
    , m_clock(std::move(clock))
    , m_locale(std::move(locale))
{
    reload();
    connect(m_tracker, &TimeTracker::revisionChanged, this, &TimeTableModel::reload);
    for (const auto signal : {&TimeTracker::clientFilterChanged, &TimeTracker::billedFilterChanged,
             &TimeTracker::periodChanged}) {
        connect(m_tracker, signal, this, &TimeTableModel::reload);
    }
    connect(m_tracker, &TimeTracker::nowChanged, this, &TimeTableModel::tick);
}

QString TimeTableModel::identity(const TimeTracker &tracker)
{
    const QUuid &client = tracker.clientFilter();
    return rawValue(tracker.billedFilter()) + u'|'
        + (client.isNull() ? QString() : client.toString(QUuid::WithoutBraces).toUpper()) + u'|'
        + rawValue(tracker.period());
}

QUuid TimeTableModel::uuid(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries[row]->id() : QUuid();
}

int TimeTableModel::row(const QUuid &uuid) const
{
    return m_rows.value(uuid, -1);
}

TimeCells::Totals TimeTableModel::totals() const
{
    TimeCells::Totals totals;
    totals.seconds = m_stoppedSeconds;
    try {
        if (m_runningRow >= 0) {
            totals.seconds = Saturating::add(
                totals.seconds, m_entries[m_runningRow]->duration(m_tracker->now()));
        }
    } catch (const StoreError &) {
        // The running time is left out until the next reload lists what can be read.
    }
    totals.unbilled = m_unbilled;
    return totals;
}

int TimeTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TimeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant TimeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const TimeEntry &entry = *m_entries[index.row()];
    try {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return text(entry, index.column());
        case toneRole:
            return int(tone(entry, index.column()));
        case captionRole:
            if (index.column() == client) {
                const Project *project = entry.project();
                return project ? project->displayName() : QString();
            }
            return {};
        case uuidRole:
            return entry.id();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(index.column()));
        default:
            return {};
        }
    } catch (const StoreError &) {
        // A record that can't be read any more shows nothing until the next reload.
        return {};
    }
}

QVariant TimeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("TimeTableModel", columns[size_t(section)].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    return {};
}

Qt::Alignment TimeTableModel::alignment(int column)
{
    // Figures line up at the trailing edge, as the headings over them do.
    return (column == hours || column == amount ? Qt::AlignTrailing : Qt::AlignLeading)
        | Qt::AlignVCenter;
}

QString TimeTableModel::text(const TimeEntry &entry, int column) const
{
    const Business &business = *m_tracker->business();
    const DayCalendar &calendar = m_tracker->calendar();
    switch (column) {
    case date:
        return TimeCells::day(entry.start(), m_clock(), calendar, m_locale);
    case client: {
        const Client *client = entry.client();
        return client ? client->displayName() : QStringLiteral("No client");
    }
    case note:
        return entry.note();
    case time:
        return TimeCells::timeRange(entry, calendar, m_locale);
    case hours:
        return TimeCells::hours(entry, m_tracker->now());
    case amount:
        return TimeCells::amount(entry, business, m_tracker->now(), m_locale);
    case status:
        return TimeCells::status(entry,
            entry.isBilled() && m_invoiceNumbers.contains(entry.invoiceID())
                ? std::optional<QString>(m_invoiceNumbers.value(entry.invoiceID()))
                : std::nullopt);
    default:
        return {};
    }
}

TimeTableModel::Tone TimeTableModel::tone(const TimeEntry &entry, int column) const
{
    switch (column) {
    case client:
        return entry.client() ? Tone::primary : Tone::secondary;
    case time:
        return Tone::secondary;
    case hours:
        return entry.isRunning() ? Tone::running : Tone::primary;
    case amount:
        return entry.isBillable() ? Tone::primary : Tone::secondary;
    case status:
        return entry.isBilled() ? Tone::billed : Tone::secondary;
    default:
        return Tone::primary;
    }
}

void TimeTableModel::reload()
{
    const QString identity = TimeTableModel::identity(*m_tracker);
    QList<TimeEntry *> entries = m_tracker->entries(m_clock());
    QHash<QUuid, int> rows;
    int runningRow = -1;
    int64_t stoppedSeconds = 0;
    QList<TimeCells::Sum> unbilled;
    try {
        rows.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const TimeEntry *entry = entries[i];
            rows.insert(entry->id(), i);
            if (entry->isRunning() && runningRow < 0)
                runningRow = i;
            else
                stoppedSeconds = Saturating::add(stoppedSeconds, entry->duration(m_tracker->now()));
        }
        unbilled = TimeCells::unbilled(entries, *m_tracker->business());
    } catch (const StoreError &) {
        // As the tracker does with a store it can't read: nothing is listed.
        entries.clear();
        rows.clear();
        runningRow = -1;
        stoppedSeconds = 0;
        unbilled.clear();
    }
    const bool reset = identity != m_identity || entries != m_entries;
    if (reset)
        beginResetModel();
    m_identity = identity;
    m_entries = entries;
    m_rows = rows;
    m_runningRow = runningRow;
    m_stoppedSeconds = stoppedSeconds;
    m_unbilled = unbilled;
    fetchInvoiceNumbers();
    if (reset)
        endResetModel();
    else if (!m_entries.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit totalsChanged();
}

void TimeTableModel::tick()
{
    if (m_runningRow >= 0)
        emit dataChanged(index(m_runningRow, hours), index(m_runningRow, amount));
    emit totalsChanged();
}

void TimeTableModel::fetchInvoiceNumbers()
{
    m_invoiceNumbers.clear();
    QSet<QUuid> ids;
    try {
        for (const TimeEntry *entry : std::as_const(m_entries)) {
            if (entry->isBilled())
                ids.insert(entry->invoiceID());
        }
    } catch (const StoreError &) {
        return;
    }
    if (ids.isEmpty())
        return;
    QVariantList values;
    for (const QUuid &id : std::as_const(ids))
        values.append(id);
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("uuid"), values);
    for (const Document *document : QuietFetch::all<Document>(m_tracker->context(), request))
        m_invoiceNumbers.insert(document->uuid(), document->number());
}

#include "moc_TimeTableModel.cpp"
