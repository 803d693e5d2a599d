/*
 * Feeds the time table from the tracker's entries and keeps the footer's figures beside them. Data
 * passes through three steps: reload() reads all entries and the invoice numbers they refer to,
 * list() filters them into the shown rows and works out the sums, and data() formats single cells
 * on request. Tracker signals enter at the cheapest step that suffices: a new revision reloads, a
 * filter change only lists, and a clock tick repaints the running row. The rows, the running row's
 * index and the sums are replaced together in list(), so they describe the same listing.
 */
#include "ui/models/time/TimeTableModel.h"

#include "ui/models/time/TimeTracker.h"

#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/store/RowReader.h"
#include "core/store/StoreError.h"
#include "core/values/PlainText.h"

#include <QCoreApplication>
#include <QSet>

TimeTableModel::TimeTableModel(TimeTracker *tracker, Clock clock, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_tracker(tracker)
    , m_clock(std::move(clock))
    , m_locale(std::move(locale))
{
    // The rows are filled before any signal is connected, so the model is complete when the
    // constructor returns.
    reload();
    connect(m_tracker, &TimeTracker::revisionChanged, this, [this] {
        if (m_live)
            reload();
        else
            m_stale = true;
    });
    for (const auto signal : {&TimeTracker::clientFilterChanged, &TimeTracker::billedFilterChanged,
             &TimeTracker::periodChanged}) {
        // Filter changes are followed even when the model isn't live, since they only go through
        // rows already in memory.
        connect(m_tracker, signal, this, &TimeTableModel::list);
    }
    connect(m_tracker, &TimeTracker::nowChanged, this, &TimeTableModel::tick);
}

QString TimeTableModel::identity(const TimeTracker &tracker)
{
    const QUuid &client = tracker.clientFilter();
    // The separators stay when no client is filtered, leaving two bars side by side, so the parts
    // can't run together.
    return rawValue(tracker.billedFilter()) + u'|'
        + (client.isNull() ? QString() : client.toString(QUuid::WithoutBraces).toUpper()) + u'|'
        + rawValue(tracker.period());
}

QUuid TimeTableModel::uuid(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].uuid : QUuid();
}

int TimeTableModel::row(const QUuid &uuid) const
{
    // Built on the first lookup and dropped by list(), so listings after which nobody looks up a
    // row don't pay for it. An unknown uuid gives -1.
    if (!m_rowOf) {
        m_rowOf.emplace();
        m_rowOf->reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            m_rowOf->insert(m_rows[i].uuid, i);
    }
    return m_rowOf->value(uuid, -1);
}

TimeCells::Totals TimeTableModel::totals() const
{
    TimeCells::Totals totals;
    // The stopped time is a stored sum and only the running row is measured now: 3600 stopped
    // seconds and a timer at 120 give 3720, without walking the rows.
    totals.seconds = m_stoppedSeconds;
    if (m_runningRow >= 0) {
        totals.seconds
            = Saturating::add(totals.seconds, m_rows[m_runningRow].duration(m_tracker->now()));
    }
    totals.unbilled = m_unbilled;
    return totals;
}

int TimeTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children, so the count must be 0
    // there.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TimeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant TimeTableModel::data(const QModelIndex &index, int role) const
{
    // Guards the access below, which has no bounds check of its own in release builds.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TimeRow &entry = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return text(entry, index.column());
    case Qt::AccessibleTextRole:
        return accessibleText(entry, index.column());
    case toneRole:
        return int(tone(entry, index.column()));
    case captionRole:
        return index.column() == client ? entry.projectName() : QVariant();
    case uuidRole:
        return entry.uuid;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    default:
        return {};
    }
}

QVariant TimeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check must precede the lookup in columns, which is indexed directly by the
    // section.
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

QString TimeTableModel::accessibleText(const TimeRow &entry, int column) const
{
    // The client's cell shows the project under the name: a reader hears both, each the
    // user's text isolated.
    if (column == client) {
        QString spoken = entry.hasClient() ? PlainText::isolated(entry.clientName())
                                           : QStringLiteral("No client");
        if (const QString project = entry.projectName(); !project.isEmpty())
            spoken += QStringLiteral(", ") + PlainText::isolated(project);
        return spoken;
    }
    return column == note ? PlainText::isolated(entry.note) : text(entry, column);
}

QString TimeTableModel::text(const TimeRow &entry, int column) const
{
    const Business &business = *m_tracker->business();
    const DayCalendar &calendar = m_tracker->calendar();
    switch (column) {
    case date:
        return TimeCells::day(entry.start, m_clock(), calendar, m_locale);
    case client:
        return entry.hasClient() ? entry.clientName() : QStringLiteral("No client");
    case note:
        return entry.note;
    case time:
        return TimeCells::timeRange(entry, calendar, m_locale);
    case hours:
        // Running time is measured at the tracker's now, the same instant totals() uses, so the
        // cell and the footer agree. The date column takes its today from the model's own clock
        // instead.
        return TimeCells::hours(entry, m_tracker->now());
    case amount:
        try {
            return TimeCells::amount(entry, business, m_tracker->now(), m_locale);
        } catch (const StoreError &) {
            // The business's rounding can't be read: nothing until the next reload.
            return {};
        }
    case status: {
        // The end iterator stands for both an unbilled entry and an invoice whose number wasn't
        // found. Both reach TimeCells::status() as no number, and the entry itself shows which
        // case it is.
        const auto number = entry.isBilled() ? m_invoiceNumbers.constFind(entry.invoiceID)
                                             : m_invoiceNumbers.cend();
        return TimeCells::status(entry,
            number != m_invoiceNumbers.cend() ? std::optional<QString>(*number) : std::nullopt);
    }
    default:
        return {};
    }
}

TimeTableModel::Tone TimeTableModel::tone(const TimeRow &entry, int column)
{
    switch (column) {
    case client:
        return entry.hasClient() ? Tone::primary : Tone::secondary;
    case time:
        return Tone::secondary;
    case hours:
        return entry.isRunning() ? Tone::running : Tone::primary;
    case amount:
        return entry.isBillable ? Tone::primary : Tone::secondary;
    case status:
        return entry.isBilled() ? Tone::billed : Tone::secondary;
    default:
        return Tone::primary;
    }
}

void TimeTableModel::setLive(bool live)
{
    m_live = live;
    // A reload happens only if a revision was missed; showing an up-to-date table again reads
    // nothing.
    if (m_live && m_stale)
        reload();
}

void TimeTableModel::reload()
{
    // Cleared before the read and not set again when it fails, so going live doesn't retry a
    // failed read; the next revision does.
    m_stale = false;
    try {
        // If fetch() throws, the assignment never happens and m_read still holds the last good
        // rows for the fallback below.
        m_read = TimeRow::fetch(m_tracker->context(), *m_tracker->business());
        m_all = m_read;
    } catch (const StoreError &) {
        // A library that can't be read (damaged, locked) keeps what was read, with the
        // window's own changes since: an empty list would read as lost work, and entries the
        // window keeps for the quit question must show. The next change reads again.
        m_all = TimeRow::withPending(m_read, m_tracker->context(), *m_tracker->business());
    }
    // Must come before list(): the signals sent there make views ask for status texts, which look
    // up these numbers.
    fetchInvoiceNumbers();
    list();
}

void TimeTableModel::list()
{
    const QString identity = TimeTableModel::identity(*m_tracker);
    // Const: the list may share the read rows, and writing access would copy them all.
    const QList<TimeRow> rows = m_tracker->listed(m_all, m_clock());
    int runningRow = -1;
    int64_t stoppedSeconds = 0;
    // Comparing the sizes first also keeps the loop in bounds: if they differ, the flag is false
    // and the && below never indexes the old rows.
    bool sameEntries = rows.size() == m_rows.size();
    for (int i = 0; i < rows.size(); ++i) {
        const TimeRow &row = rows[i];
        sameEntries = sameEntries && row.uuid == std::as_const(m_rows)[i].uuid;
        if (row.isRunning() && runningRow < 0)
            runningRow = i;
        else
            stoppedSeconds = Saturating::add(stoppedSeconds, row.duration(m_tracker->now()));
    }
    QList<TimeCells::Sum> unbilled;
    try {
        unbilled = TimeCells::unbilled(rows, *m_tracker->business());
    } catch (const StoreError &) {
        // The business's rounding can't be read: no sums until the next reload.
    }
    // Compared with the old identity and rows, so this must be settled before they are overwritten
    // below. Entries A, B, C becoming A, C, B count as changed and reset the model; an edited note
    // on B alone doesn't.
    const bool reset = identity != m_identity || !sameEntries;
    if (reset)
        beginResetModel();
    // From here to the end of the reset nothing may throw or return early, or views would be left
    // waiting in a half-finished reset. That is why the filtering and the sums, which read through
    // the tracker, are done above.
    m_identity = identity;
    m_rows = rows;
    // The lookup holds positions in the previous rows, so it has to go whenever they are replaced.
    m_rowOf.reset();
    m_runningRow = runningRow;
    m_stoppedSeconds = stoppedSeconds;
    m_unbilled = unbilled;
    if (reset)
        endResetModel();
    else if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // Sent last, so that a listener calling totals() gets the new figures.
    emit totalsChanged();
}

void TimeTableModel::tick()
{
    // Hours and Amount are neighbouring columns, so a single range covers both and no other cell
    // is repainted.
    if (m_runningRow >= 0)
        emit dataChanged(index(m_runningRow, hours), index(m_runningRow, amount));
    emit totalsChanged();
}

void TimeTableModel::fetchInvoiceNumbers()
{
    // A set, because many entries can sit on one invoice and its number is needed once.
    QSet<QUuid> ids;
    for (const TimeRow &row : std::as_const(m_all)) {
        if (row.isBilled())
            ids.insert(row.invoiceID);
    }
    // With nothing billed there is no number to look up, so the store isn't asked and old numbers
    // are dropped.
    if (ids.isEmpty()) {
        m_invoiceNumbers.clear();
        return;
    }
    QVariantList values;
    values.reserve(ids.size());
    for (const QUuid &id : std::as_const(ids))
        values.append(id);
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("uuid"), values);
    // Collected aside and moved into the member at the end, so a read that fails halfway can't
    // leave a partial set of numbers.
    QHash<QUuid, QString> numbers;
    try {
        m_tracker->context()->readRows(request,
            {QStringLiteral("uuid"), QStringLiteral("number")},
            [&numbers](const ObjectID &, const RowReader &values) {
                // Positions 0 and 1 follow the order of the key list passed above: uuid, then
                // number.
                numbers.insert(values.uuid(0), values.text(1));
            });
    } catch (const StoreError &) {
        // The numbers read before stay until a read succeeds.
        return;
    }
    m_invoiceNumbers = std::move(numbers);
}

#include "moc_TimeTableModel.cpp"
