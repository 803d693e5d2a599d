/*
 * Keeps a table of document rows in step with the store while disturbing its views as little as it
 * can. follow() notes what a change touched and queues one refresh(), which reads the noted rows
 * or everything. refilter() then works out which positions to show and in what order, and show()
 * reports the difference as removals, moves, insertions and new values, or as a reset. m_all holds
 * the rows in store order and m_shown holds positions in it, so code that changes m_all has to
 * hand the old rows on in a Before. setReleased() packs the rows away and takes them back.
 */
#include "ui/models/documents/DocumentListModel.h"

#include "core/values/PlainText.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DisplayStatus.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/DateText.h"
#include "core/values/LocalizedSort.h"
#include "core/values/Money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Checked again at least this often, in case the clock jumped or the machine slept.
constexpr std::chrono::milliseconds longestDayCheck = std::chrono::hours(1);
// More changed documents than this are read again with everything else.
constexpr qsizetype maximumChangedRows = 500;
// After midnight, so the new day has surely begun.
constexpr std::chrono::milliseconds pastMidnight {500};

} // namespace

// Any kind other than quote gives an invoice list, so a credit note passed here leads to the list
// that also holds credit notes.
DocumentListModel::DocumentListModel(
    DocumentsModel *model, DocumentKind listKind, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_listKind(listKind == DocumentKind::quote ? DocumentKind::quote : DocumentKind::invoice)
    , m_locale(std::move(locale))
{
    Q_ASSERT(m_model);
    connect(m_model, &DocumentsModel::appliedSearchTextChanged, this, &DocumentListModel::filter);
    connect(m_model, &DocumentsModel::sortOrderChanged, this, &DocumentListModel::filter);
    connect(m_model,
        m_listKind == DocumentKind::quote ? &DocumentsModel::quoteFilterChanged
                                          : &DocumentsModel::invoiceFilterChanged,
        this, &DocumentListModel::filter);
    // The subtitle counts a typed search before it applies.
    connect(m_model, &DocumentsModel::searchTextChanged, this, &DocumentListModel::countsChanged);
    connect(m_model->context(), &Context::objectsDidChange, this, &DocumentListModel::follow);
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, &DocumentListModel::checkDay);
    // Nothing has been noted yet, so this reads everything. Through refilter() it also sets
    // m_today and the first identity and starts the midnight timer.
    refresh();
}

// The full read, the read of changed rows and the read ahead all take their kinds from here, so
// they agree on what belongs in the list.
QList<DocumentKind> DocumentListModel::kinds(DocumentKind listKind)
{
    if (listKind == DocumentKind::quote)
        return {DocumentKind::quote};
    return {DocumentKind::invoice, DocumentKind::creditNote};
}

QString DocumentListModel::countText(qsizetype count, DocumentKind listKind)
{
    const QString noun = count == 1 ? title(listKind) : pluralTitle(listKind);
    return tr("%1 %2").arg(QString::number(count), noun.toLower());
}

QString DocumentListModel::subtitle(
    qsizetype shown, qsizetype total, bool searchedOrFiltered, DocumentKind listKind)
{
    // An empty list has no subtitle, even under a search. With 3 of 12 rows passing a filter the
    // text is "3 of 12"; without filter or search it is the count text for 12.
    if (total == 0)
        return {};
    if (searchedOrFiltered)
        return tr("%1 of %2").arg(QString::number(shown), QString::number(total));
    return countText(total, listKind);
}

// The client and due columns have no sort key, so sortByColumn() leaves the order alone for them.
std::optional<DocumentSort::Key> DocumentListModel::sortKey(int column)
{
    switch (column) {
    case Column::number:
        return DocumentSort::Key::number;
    case Column::status:
        return DocumentSort::Key::status;
    case Column::date:
        return DocumentSort::Key::date;
    case Column::total:
        return DocumentSort::Key::total;
    default:
        return std::nullopt;
    }
}

int DocumentListModel::column(DocumentSort::Key key)
{
    switch (key) {
    case DocumentSort::Key::number:
        return Column::number;
    case DocumentSort::Key::status:
        return Column::status;
    case DocumentSort::Key::date:
        return Column::date;
    case DocumentSort::Key::total:
        return Column::total;
    }
    return Column::number;
}

DocumentsModel *DocumentListModel::documentsModel() const
{
    return m_model;
}

QString DocumentListModel::subtitle() const
{
    if (!m_model)
        return {};
    const bool searchedOrFiltered
        = !m_model->searchText().isEmpty() || !m_model->filter(m_listKind).isEmpty();
    return subtitle(m_shown.size(), m_all.size(), searchedOrFiltered, m_listKind);
}

// Describes what the shown rows answer to: filter, applied search and sort order. While it equals
// m_identity, show() can report row by row; once it differs, the list is reset. Without a model
// the last identity stands.
ListIdentity DocumentListModel::identity() const
{
    if (!m_model)
        return m_identity;
    return ListIdentity {m_model->filter(m_listKind), m_model->appliedSearchText(),
        m_model->sortOrder()};
}

QUuid DocumentListModel::uuid(int row) const
{
    return row >= 0 && size_t(row) < m_shown.size() ? shownRow(row).uuid : QUuid();
}

int DocumentListModel::row(const QUuid &uuid) const
{
    // The lookup is built on the first call after the rows changed and then reused, so every
    // change to m_shown has to clear m_rowOfValid. If two rows share a uuid, the later row wins;
    // an unknown uuid gives -1.
    if (!m_rowOfValid) {
        m_rowOf.clear();
        m_rowOf.reserve(qsizetype(m_shown.size()));
        for (int i = 0; i < int(m_shown.size()); ++i)
            m_rowOf.insert(shownRow(i).uuid, i);
        m_rowOfValid = true;
    }
    return m_rowOf.value(uuid, -1);
}

void DocumentListModel::sortByColumn(int column)
{
    const std::optional<DocumentSort::Key> key = sortKey(column);
    if (!m_model || !key)
        return;
    const QList<DocumentSort> &order = m_model->sortOrder();
    // A new key starts descending, except status, which starts ascending. Asking again for the key
    // that already leads flips it: date descending becomes date ascending. The order set here has
    // this one key only, so further keys in the old order are dropped.
    DocumentSort sort {*key, *key == DocumentSort::Key::status};
    if (!order.isEmpty() && order.first().key == *key)
        sort.ascending = !order.first().ascending;
    m_model->setSortOrder({sort});
}

// Releasing empties the table but keeps a packed copy of the rows with their filter result; taking
// the list back unpacks them and then reads only what was noted meanwhile. A call with the current
// state does nothing.
void DocumentListModel::setReleased(bool released)
{
    if (released == m_released)
        return;
    m_released = released;
    if (!released) {
        std::optional<PackedRows> packed = std::exchange(m_packed, std::nullopt);
        // Without a packed copy, or with a full read owed, there is nothing current to unpack.
        // m_released is already false here, so refresh() does read.
        if (!packed || m_fullFetchPending || !m_model) {
            refresh();
            return;
        }
        m_all = packed->unpack(LocalizedSort::standardCollator(QLocale()));
        packed.reset();
        // Filtered and sorted as they were, unless the filter, sort or day changed since.
        m_filtered = std::exchange(m_packedFiltered, {});
        m_filteredFor = std::exchange(m_packedFilteredFor, std::nullopt);
        m_filteredDay = m_packedFilteredDay;
        // The table is empty at this point, so the old rows are an empty list. With an unchanged
        // identity the unpacked rows are reported as insertions, otherwise by a reset.
        const QList<DocumentRow> none;
        Before before;
        before.rows = &none;
        refilter(before);
        // Then what changed meanwhile is read again, as while shown.
        if (!m_changedUuids.isEmpty() || !m_changedIDs.isEmpty() || !m_changedClients.isEmpty()
            || !m_changedProjects.isEmpty())
            refresh();
        return;
    }
    // Taken before the rows go, because a list that was already empty has no count to announce as
    // changed.
    const bool counted = !m_all.isEmpty();
    // Changes noted and not yet read stay noted, to be read when the list is taken back.
    if (!m_fullFetchPending) {
        m_packed.emplace(m_all);
        m_packedFiltered = std::exchange(m_filtered, {});
        m_packedFilteredFor = m_filteredFor;
        m_packedFilteredDay = m_filteredDay;
    }
    beginResetModel();
    m_all = {};
    m_shown = {};
    m_departing = {};
    m_filtered = {};
    m_filteredFor.reset();
    m_rowOf = {};
    m_rowOfValid = false;
    endResetModel();
    // A fetch still in the event queue finds this false and does nothing. The noted ids stay for
    // setReleased(false).
    m_fetchPending = false;
    if (counted)
        emit countsChanged();
}

void DocumentListModel::refresh()
{

    // A read asked for while released is put off. The packed rows would be out of date by then, so
    // they are dropped and the full read is owed instead.
    if (m_released) {
        m_fetchPending = false;
        m_fullFetchPending = true;
        m_packed.reset();
        m_packedFiltered = {};
        m_packedFilteredFor.reset();
        return;
    }
    m_readingAhead = false;
    // A call with nothing noted can't tell what changed, so it reads everything.
    const bool full = m_fullFetchPending
        || (m_changedUuids.isEmpty() && m_changedIDs.isEmpty() && m_changedClients.isEmpty()
            && m_changedProjects.isEmpty());
    m_fetchPending = false;
    m_fullFetchPending = false;
    // The positions in m_filtered belong to the rows before this read, so refilter() has to work
    // them out again even under the same filter and day.
    m_filteredFor.reset();
    std::optional<Partial> partial;
    if (m_model && !full)
        partial = refreshChanged();
    // The old rows stay until the new ones are reported, so that nothing is copied.
    QList<DocumentRow> previous;
    if (m_model && !partial)
        previous = std::exchange(m_all, m_model->rows(kinds(m_listKind)));
    // Cleared only after the read: refreshChanged() needs the noted ids to tell a row that left
    // the list from one that simply wasn't read again.
    m_changedUuids.clear();
    m_changedIDs.clear();
    m_changedClients.clear();
    m_changedProjects.clear();
    if (partial) {
        // With the same documents, the positions in m_shown still fit m_all and the quick path can
        // be tried. When it declines, the full comparison follows with the same old values.
        if (!partial->sameDocuments || !updateInPlace(partial->rows, partial->before))
            refilter(partial->before);
        return;
    }
    // Points at the local list, which has to live until refilter() returns.
    Before before;
    before.rows = &previous;
    refilter(before);
}

// Merges the rows read again into m_all in place. Take A, B, C, D, where B changed, C was deleted
// and E is new: A stays at 0, the new B goes to 1, D moves up to 2 and E is appended at 3. The old
// B and C are kept under their old positions 1 and 2, and moved becomes 0, 1, -1, 2.
std::optional<DocumentListModel::Partial> DocumentListModel::refreshChanged()
{
    std::optional<QList<DocumentRow>> fresh = m_model->rows(kinds(m_listKind),
        {m_changedUuids.values(), m_changedClients.values(), m_changedProjects.values()});
    // The model gave no partial answer. m_all is still untouched here, so refresh() can go on to
    // read everything.
    if (!fresh)
        return std::nullopt;
    // A document keeps its place in store order; those new to the list go last, as a
    // fetch of everything puts them. Uuids may show twice (made twice elsewhere), so rows
    // are matched by ID. A changed document that no longer comes back left the list.
    QHash<ObjectID, qsizetype> freshByID;
    freshByID.reserve(fresh->size());
    for (qsizetype i = 0; i < fresh->size(); ++i)
        freshByID.insert(fresh->at(i).id, i);
    QList<bool> placed(fresh->size(), false);
    Partial partial;
    std::vector<qsizetype> moved(size_t(m_all.size()), -1);
    // Counts the rows kept so far and is the next place to write. It never passes i, so no row is
    // overwritten before it has been looked at.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const DocumentRow &row = m_all.at(i);
        const auto found = freshByID.constFind(row.id);
        if (found != freshByID.cend() && !placed.at(*found)) {
            placed[*found] = true;
            partial.before.replaced.insert(i, std::move(m_all[i]));
            m_all[kept] = fresh->at(*found);
            moved[size_t(i)] = kept++;
        } else if (m_changedUuids.contains(row.uuid) || m_changedIDs.contains(row.id)) {
            partial.sameDocuments = false;
            partial.before.replaced.insert(i, std::move(m_all[i]));
        } else {
            if (kept != i)
                m_all[kept] = std::move(m_all[i]);
            moved[size_t(i)] = kept++;
        }
    }
    m_all.resize(kept);
    for (qsizetype i = 0; i < fresh->size(); ++i) {
        if (!placed.at(i)) {
            m_all.append(fresh->at(i));
            partial.sameDocuments = false;
        }
    }
    // Left empty when no document came or went, which tells previous() that old positions are
    // still the current ones.
    if (!partial.sameDocuments)
        partial.before.moved = std::move(moved);
    partial.rows = std::move(*fresh);
    return partial;
}

// Gives a row as it was before the latest read, for an old position. Negative positions lead into
// m_departing: -1 is its entry 0, -2 its entry 1. Otherwise the whole old list answers if there is
// one, then the replaced rows, and last m_all itself, through moved where rows shifted. The answer
// is a reference, so it holds only while those lists stay as they are.
const DocumentRow &DocumentListModel::previous(const Before &before, qsizetype position) const
{
    if (position < 0)
        return m_departing.at(-1 - position);
    if (before.rows)
        return before.rows->at(position);
    const auto found = before.replaced.constFind(position);
    if (found != before.replaced.cend())
        return *found;
    return m_all.at(before.moved.empty() ? position : before.moved.at(size_t(position)));
}

// Reports new values without filtering or sorting the whole list. It answers false before emitting
// anything, so the caller can still run refilter() with the same old values.
bool DocumentListModel::updateInPlace(const QList<DocumentRow> &rows, const Before &before)
{
    if (!m_model || identity() != m_identity)
        return false;
    // m_today is the moment of the last refilter(). On a later day even rows that weren't read
    // again could pass or fail the filter differently, so the quick path ends here.
    const DayCalendar &calendar = m_model->calendar();
    if (calendar.day(m_model->now()) != calendar.day(m_today))
        return false;
    // Each row must stay shown or hidden, with the same place in the order; else everything
    // is filtered and sorted again. The rows are in m_all already, where they were.
    QSet<ObjectID> passing;
    for (const qsizetype at : m_model->visiblePositions(rows, m_listKind, m_today))
        passing.insert(rows.at(at).id);
    const QList<DocumentSort> &order = m_model->sortOrder();
    // Shown rows and the rows read for them.
    QList<std::pair<int, qsizetype>> places;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DocumentRow &row = rows.at(i);
        const int at = this->row(row.uuid);
        const DocumentRow *old = at >= 0 ? &previous(before, m_shown[size_t(at)]) : nullptr;
        // Two documents can share a uuid, and row() may then have found the other one. The object
        // IDs settle it.
        if (old && old->id != row.id)
            return false;
        // Covers both directions: a shown row that no longer passes and a hidden row that now
        // does. Either would add or remove a table row, which this path can't report.
        if (bool(old) != passing.contains(row.id))
            return false;
        if (old && !DocumentSort::sameKeys(*old, row, order))
            return false;
        if (old)
            places.append({at, i});
    }
    // Changes in rows 3 and 8 become one notice for rows 3 to 8. Rows read again with equal values
    // don't widen the span, and if none differ nothing is emitted.
    int first = -1;
    int last = -1;
    for (const auto &[at, i] : std::as_const(places)) {
        if (previous(before, m_shown[size_t(at)]) == rows.at(i))
            continue;
        first = first < 0 ? at : std::min(first, at);
        last = std::max(last, at);
    }
    // One notice for the whole span: a screen that sums the rows does so once.
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, Column::columnCount_ - 1));
    return true;
}

void DocumentListModel::checkDay()
{
    if (!m_model)
        return;
    const DayCalendar &calendar = m_model->calendar();
    // The timer may fire well before the day ends, so the days are compared here. It is a single
    // shot and has to be started again for the next check.
    if (calendar.day(m_model->now()) == calendar.day(m_today)) {
        scheduleMidnight();
        return;
    }
    // Sets m_today to the new day before the notice below, so that cells read again use it. It
    // also restarts the timer through refilter().
    filter();
    // Rows that stay may still read differently on the new day (an invoice became overdue).
    if (!m_shown.empty())
        emit dataChanged(index(0, 0), index(int(m_shown.size()) - 1, Column::columnCount_ - 1));
}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int DocumentListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columnCount_);
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DocumentRow &row = shownRow(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        const QString second = caption(row, column);
        const QString first = line(row, column);
        return second.isEmpty() ? first : first + u'\n' + second;
    }
    case Role::lineRole:
        return line(row, column);
    case Role::captionRole:
        return caption(row, column);
    case Qt::AccessibleTextRole:
        return accessibleText(row, column);
    case Qt::ToolTipRole:
        if (column == Column::number && !row.madeBy.isEmpty())
            return PlainText::toolTip(tr("Made with %1").arg(PlainText::isolated(row.madeBy)));
        return {};
    case Qt::TextAlignmentRole:
        if (column == Column::total)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignTrailing | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter));
    case Role::uuidRole:
        return row.uuid;
    case Role::toneRole:
        return int(tone(row, column));
    case Role::displayStatusRole:
        if (column != Column::status || !m_model)
            return {};
        // Judged at m_today rather than at the present moment, so a cell agrees with the filter
        // result until the next refilter().
        return int(displayStatus(row, m_today, m_model->calendar()));
    case Role::kindRole:
        return column == Column::status ? QVariant(int(row.kindRaw)) : QVariant();
    case Role::madeByRole:
        return column == Column::number ? QVariant(row.madeBy) : QVariant();
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (section == Column::total ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Column::number:
        return tr("No.");
    case Column::status:
        return tr("Status");
    case Column::client:
        return tr("Client");
    case Column::date:
        return tr("Date");
    case Column::due:
        return m_listKind == DocumentKind::quote ? tr("Valid Until") : tr("Due");
    case Column::total:
        return tr("Total");
    default:
        return {};
    }
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

void DocumentListModel::follow(const ObjectChanges &changes)
{
    // The read still owed covers every later change, so nothing more needs noting.
    if (m_fullFetchPending)
        return;
    const QLatin1StringView document(Document::entityName);
    const QLatin1StringView client(Client::entityName);
    const QLatin1StringView project(Project::entityName);
    const QLatin1StringView payment(Payment::entityName);
    const QLatin1StringView reminder(Reminder::entityName);
    bool any = false;
    // Both keys are needed: the uuid asks the model for the row again, and the object ID finds the
    // old row in m_all even if its uuid has changed.
    const auto changedDocument = [&](const Record *record) {
        m_changedUuids.insert(record->uuidValue(u"uuid"));
        m_changedIDs.insert(record->objectID());
        any = true;
    };
    for (const QList<Record *> *records :
        {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed}) {
        for (Record *record : *records) {
            const QString &entity = record->entity().name;
                    if (entity == document) {
                if (changes.mayHaveChanged(record, DocumentRow::documentKeys()))
                    changedDocument(record);
            } else if (entity == client || entity == project) {
                // Only stored documents can link a record that isn't stored yet: pending
                // ones that do are changed themselves.
                const bool isClient = entity == client;
                if (records == &changes.inserted
                    || !changes.mayHaveChanged(record,
                        isClient ? DocumentRow::clientKeys() : DocumentRow::projectKeys())) {
                    continue;
                }
                (isClient ? m_changedClients : m_changedProjects).insert(record->objectID());
                any = true;
            } else if (entity == payment || entity == reminder) {
                // A payment or reminder taken away leaves its document changed as well.
                if (const Record *owner = record->toOne(u"document"))
                    changedDocument(owner);
            }
        }
    }
    // May find that a full read is needed, start one ahead, or add further ids. The choice between
    // waiting and queuing a fetch therefore comes after it.
    followMerged(changes, any);
    if (!any)
        return;
    if (m_readingAhead) {
        // A fetch already asked for would wait here for the read.
        m_fetchPending = false;
        return;
    }
    // Past a few hundred, one fetch of everything is cheaper than a long uuid list.
    if (m_changedIDs.size() > maximumChangedRows)
        m_fullFetchPending = true;
    scheduleFetch();
}

// Other writers' documents, payments and reminders reach the list whether loaded here or not.
void DocumentListModel::followMerged(const ObjectChanges &changes, bool &any)
{
    const ChangeSet &merged = changes.merged;
    if (merged.isEmpty())
        return;
    const QLatin1StringView document(Document::entityName);
    const auto named = [](const ObjectID &id, QLatin1StringView entity) {
        return id.entity() && id.entity()->name == entity;
    };
    // Each of these takes a read of its record (and makes it here): past a few hundred, as when
    // an import added a whole library, one fetch of everything is cheaper and keeps none.
    qsizetype toRead = 0;
    for (const QList<ObjectID> *ids : {&merged.inserted, &merged.updated}) {
        toRead += std::count_if(ids->cbegin(), ids->cend(), [&](const ObjectID &id) {
            return named(id, document) || named(id, QLatin1StringView(Payment::entityName))
                || named(id, QLatin1StringView(Reminder::entityName));
        });
    }
    // With 500 records to look up they are still read one by one; with 501 everything is fetched
    // instead.
    if (toRead > maximumChangedRows) {
        m_fullFetchPending = true;
        any = true;
        // Read beside the window where a reader can; the list shows what it had until then.
        m_readingAhead = m_model->readRowsAhead(kinds(m_listKind), [list = QPointer(this)] {
            // refresh() clears m_readingAhead, so a callback that comes after another refresh()
            // does nothing. It does nothing either once the list itself is gone.
            if (list && std::exchange(list->m_readingAhead, false))
                list->refresh();
        });
        return;
    }
    try {
        for (const QList<ObjectID> *ids : {&merged.inserted, &merged.updated}) {
            for (const ObjectID &id : *ids) {
                const bool isDocument = named(id, document);
                if (!isDocument && !named(id, QLatin1StringView(Payment::entityName))
                    && !named(id, QLatin1StringView(Reminder::entityName))) {
                    // The ids of clients and projects are enough, as the model finds their
                    // documents by them; no record is read here.
                    if (ids == &merged.updated
                        && (named(id, QLatin1StringView(Client::entityName))
                            || named(id, QLatin1StringView(Project::entityName)))) {
                        (named(id, QLatin1StringView(Client::entityName)) ? m_changedClients
                                                                         : m_changedProjects)
                            .insert(id);
                        any = true;
                    }
                    continue;
                }
                Record *record = m_model->context()->existingObject(id);
                // A payment or reminder counts as a change to its document. Without a record or an
                // owning document there is no row to read again.
                Record *owner = record && !isDocument ? record->toOne(u"document") : record;
                if (owner) {
                    m_changedUuids.insert(owner->uuidValue(u"uuid"));
                    m_changedIDs.insert(owner->objectID());
                    any = true;
                }
            }
        }
    } catch (const StoreError &) {
        // After a failed lookup the noted ids may be incomplete, so a partial read could miss
        // rows.
        m_fullFetchPending = true;
        any = true;
    }
    // A document removed elsewhere that was never loaded here has no uuid to find its row by.
    QSet<ObjectID> heard;
    // Records deleted here have already been noted by follow(). A deleted document that isn't
    // among them makes a full read necessary, and the search can stop at the first one.
    for (const Record *record : changes.deleted)
        heard.insert(record->objectID());
    for (const ObjectID &id : merged.deleted) {
        if (named(id, document) && !heard.contains(id)) {
            m_fullFetchPending = true;
            any = true;
            return;
        }
    }
}

void DocumentListModel::scheduleFetch()
{
    // Several changes before the event loop runs again end in a single refresh(). If one has run
    // by then for another reason, the queued call finds the flag cleared and returns.
    if (m_fetchPending)
        return;
    m_fetchPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_fetchPending)
                return;
            // Released, the changes wait for the list to be taken back.
            if (m_released)
                m_fetchPending = false;
            else
                refresh();
        },
        Qt::QueuedConnection);
}

void DocumentListModel::filter()
{
    // The rows in m_all are the same as before, so an empty Before makes previous() answer from
    // m_all directly.
    refilter({});
}

void DocumentListModel::refilter(const Before &before)
{
    if (!m_model)
        return;
    m_today = m_model->now();
    // The search text is left empty on purpose of comparison: filtering and sorting don't depend
    // on it. A new search therefore reuses m_filtered and only runs searchedPositions() again,
    // while a new filter, sort order or day works everything out afresh.
    ListIdentity filtered {m_model->filter(m_listKind), QString(), m_model->sortOrder()};
    const QDate day = m_model->calendar().day(m_today);
    if (filtered != m_filteredFor || day != m_filteredDay) {
        m_filtered = m_model->filteredPositions(m_all, m_listKind, m_today);
        m_filteredFor = std::move(filtered);
        m_filteredDay = day;
    }
    show(m_model->searchedPositions(m_all, m_filtered), before);
    scheduleMidnight();
}

void DocumentListModel::show(std::vector<qsizetype> next, const Before &before)
{
    const QString subtitleBefore = subtitle();
    const qsizetype totalBefore = m_all.size();
    ListIdentity identity = this->identity();
    const bool newIdentity = identity != m_identity;
    if (newIdentity || !update(next, before)) {
        beginResetModel();
        m_shown = std::move(next);
        m_departing.clear();
        m_rowOfValid = false;
        m_identity = std::move(identity);
        endResetModel();
        if (newIdentity)
            emit identityChanged();
    }
    if (subtitle() != subtitleBefore || m_all.size() != totalBefore)
        emit countsChanged();
}

// Turns m_shown into next in steps that views can follow: departures, moves, insertions, then
// changed values. Each step expects the one before to be finished, because its row numbers count
// on that state. Answers false, with nothing touched, when a reset is needed.
bool DocumentListModel::update(const std::vector<qsizetype> &next, const Before &before)
{
    QHash<QUuid, qsizetype> nextIndex;
    nextIndex.reserve(qsizetype(next.size()));
    for (size_t i = 0; i < next.size(); ++i)
        nextIndex.insert(m_all.at(next[i]).uuid, qsizetype(i));
    QSet<QUuid> shown;
    shown.reserve(qsizetype(m_shown.size()));
    for (const qsizetype position : m_shown)
        shown.insert(previous(before, position).uuid);
    // Rows are matched by uuid. If two rows share one, the lookup is smaller than its list, the
    // match would be ambiguous and show() resets the model.
    if (size_t(nextIndex.size()) != next.size() || size_t(shown.size()) != m_shown.size())
        return false;

    // Rows that stay point at their new place from here on; rows that go keep their last
    // values aside until they are reported gone. Which staying rows read differently now is
    // noted while the old values are still at hand.
    std::vector<bool> changed(next.size(), false);
    for (qsizetype &position : m_shown) {
        const DocumentRow &old = previous(before, position);
        const auto found = nextIndex.constFind(old.uuid);
        if (found == nextIndex.cend()) {
            m_departing.append(old);
            // The first departing row becomes -1 and the second -2, the form previous() reads
            // back. Zero stays free for the first row of m_all.
            position = -m_departing.size();
            continue;
        }
        const qsizetype now = next[size_t(*found)];
        // A row neither kept aside nor in an old list is the same row, unchanged.
        if (before.rows || before.replaced.contains(position))
            changed[size_t(*found)] = !(old == m_all.at(now));
        position = now;
    }
    m_rowOfValid = false;

    // Rows that went away, from the end so that the row numbers before them hold.
    for (int last = int(m_shown.size()) - 1; last >= 0; --last) {
        // Neighbouring departures go in one notice: with 4, -1, -2, 7 in m_shown, rows 1 and 2 are
        // removed together. The loop then goes on from the row before them.
        if (m_shown[size_t(last)] >= 0)
            continue;
        int first = last;
        while (first > 0 && m_shown[size_t(first - 1)] < 0)
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_shown.erase(m_shown.begin() + first, m_shown.begin() + last + 1);
        m_rowOfValid = false;
        endRemoveRows();
        last = first;
    }
    // No negative position is left in m_shown now, so nothing refers to these rows any longer.
    m_departing.clear();

    // Rows that stay but moved (a status changed under a sort by status): one layout change.
    std::vector<int> rowOf(size_t(m_all.size()), -1);
    for (size_t i = 0; i < m_shown.size(); ++i)
        rowOf[size_t(m_shown[i])] = int(i);
    // Lists the current rows of the staying documents in their new order. If A, B, C are shown and
    // next is B, A, D, C, this is 1, 0, 2; D has no row yet and is skipped. Rising numbers mean
    // that nothing moved.
    QList<int> order;
    order.reserve(qsizetype(m_shown.size()));
    for (const qsizetype position : next) {
        if (const int at = rowOf[size_t(position)]; at >= 0)
            order.append(at);
    }
    if (!std::is_sorted(order.cbegin(), order.cend())) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // The reverse of order, from old row to new row. For 1, 0, 2 it sends row 0 to 1 and row 1
        // to 0, so a selection on A follows it to row 1.
        QList<int> moved(order.size());
        std::vector<qsizetype> reordered;
        reordered.reserve(size_t(order.size()));
        for (int i = 0; i < order.size(); ++i) {
            moved[order[i]] = i;
            reordered.push_back(m_shown[size_t(order[i])]);
        }
        // Read after layoutAboutToBeChanged, since views may create persistent indexes in answer
        // to that signal, and these have to be moved as well.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to.append(this->index(moved[index.row()], index.column()));
        m_shown = std::move(reordered);
        m_rowOfValid = false;
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // New rows, where they belong; what stays is now in the new order.
    for (size_t i = 0; i < next.size();) {
        // Only the sign matters here, as the row numbers in rowOf are out of date after a move.
        // Going from A, B to A, X, Y, B inserts rows 1 and 2 at once. Everything before first
        // already matches next, so the same number serves in both lists.
        if (rowOf[size_t(next[i])] >= 0) {
            ++i;
            continue;
        }
        const size_t first = i;
        while (i < next.size() && rowOf[size_t(next[i])] < 0)
            ++i;
        beginInsertRows(QModelIndex(), int(first), int(i - 1));
        m_shown.insert(m_shown.begin() + qsizetype(first), next.begin() + qsizetype(first),
            next.begin() + qsizetype(i));
        m_rowOfValid = false;
        endInsertRows();
    }

    // Rows whose values changed, in runs.
    Q_ASSERT(m_shown == next);
    // Comes last because changed is indexed by the final rows. With rows 1, 2 and 4 changed, one
    // notice covers 1 to 2 and another covers 4.
    for (size_t i = 0; i < next.size();) {
        if (!changed[i]) {
            ++i;
            continue;
        }
        const size_t first = i;
        while (i < next.size() && changed[i])
            ++i;
        emit dataChanged(index(int(first), 0), index(int(i - 1), Column::columnCount_ - 1));
    }
    return true;
}

void DocumentListModel::scheduleMidnight()
{
    if (!m_model)
        return;
    const std::optional<QDateTime> tomorrow = m_model->calendar().addingDays(1, m_today);
    std::chrono::milliseconds wait = longestDayCheck;
    // A day change two hours off still gives a wait of one hour, and one 20 minutes off gives 20
    // minutes and 500 ms. If it has already passed, the wait is 500 ms, so the timer never spins.
    // Waking early is harmless, as checkDay() compares the days.
    if (tomorrow)
        wait = std::clamp(std::chrono::milliseconds(m_model->now().msecsTo(*tomorrow)) + pastMidnight,
            pastMidnight, longestDayCheck);
    m_midnight.start(wait);
}

QString DocumentListModel::line(const DocumentRow &row, int column) const
{
    switch (column) {
    case Column::number:
        return row.number;
    case Column::status:
        return m_model ? title(displayStatus(row, m_today, m_model->calendar()), row.kind())
                       : QString();
    case Column::client:
        return row.hasClient ? Client::displayName(row.clientName) : tr("No client");
    case Column::date:
        return m_model ? DateText::abbreviatedDate(
                   row.issueDate, m_locale, m_model->calendar().timeZone())
                       : QString();
    case Column::due:
        // Follows the list's kind, as the column's heading in headerData() does.
        return m_model ? DateText::abbreviatedDate(
                   m_listKind == DocumentKind::quote ? row.validUntil : row.dueDate, m_locale,
                   m_model->calendar().timeZone())
                       : QString();
    case Column::total:
        return money(row, row.cachedTotalMinorUnits);
    default:
        return {};
    }
}

QString DocumentListModel::caption(const DocumentRow &row, int column) const
{
    switch (column) {
    case Column::number:
        return row.kind() == DocumentKind::creditNote ? tr("Credit note") : QString();
    case Column::status:
        if (row.status() == DocumentStatus::sent && row.lastReminderLevel)
            return shortTitle(*row.lastReminderLevel);
        return {};
    case Column::total: {
        const qint64 due = row.cachedAmountDueMinorUnits();
        // Only a sent document with part of its total settled gets this line. For a total of 10000
        // minor units, 4000 due is shown; 10000 due would repeat the total, and zero or less
        // leaves nothing to ask for.
        if (row.status() == DocumentStatus::sent && due != row.cachedTotalMinorUnits && due >= 1)
            return tr("%1 due").arg(money(row, due));
        return {};
    }
    default:
        return {};
    }
}

QString DocumentListModel::accessibleText(const DocumentRow &row, int column) const
{
    // A cell's lines hold the user's text (a client's name, a title): each is isolated.
    QStringList parts {PlainText::isolated(line(row, column))};
    // The maker's name is otherwise given by the tooltip and its own role, so it is added here for
    // those who hear the cell.
    if (column == Column::number && !row.madeBy.isEmpty())
        parts.append(tr("Made with %1").arg(PlainText::isolated(row.madeBy)));
    if (const QString second = caption(row, column); !second.isEmpty())
        parts.append(PlainText::isolated(second));
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

DocumentListModel::Tone DocumentListModel::tone(const DocumentRow &row, int column) const
{
    switch (column) {
    case Column::client:
        return row.hasClient ? Tone::primary : Tone::secondary;
    case Column::due:
        // Uses the same status and moment as the status column, so the two cells agree on what is
        // overdue. Without a model the date keeps the secondary tone.
        if (m_model && displayStatus(row, m_today, m_model->calendar()) == DisplayStatus::overdue)
            return Tone::alert;
        return Tone::secondary;
    default:
        return Tone::primary;
    }
}

QString DocumentListModel::money(const DocumentRow &row, qint64 minorUnits) const
{
    return Money(minorUnits, row.currencyCode).formatted(m_locale);
}

#include "moc_DocumentListModel.cpp"
