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
#include "core/values/DateText.h"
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
    refresh();
}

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
    if (total == 0)
        return {};
    if (searchedOrFiltered)
        return tr("%1 of %2").arg(QString::number(shown), QString::number(total));
    return countText(total, listKind);
}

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

ListIdentity DocumentListModel::identity() const
{
    if (!m_model)
        return m_identity;
    return ListIdentity {m_model->filter(m_listKind), m_model->appliedSearchText(),
        m_model->sortOrder()};
}

QUuid DocumentListModel::uuid(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown[row].uuid : QUuid();
}

int DocumentListModel::row(const QUuid &uuid) const
{
    if (!m_rowOfValid) {
        m_rowOf.clear();
        m_rowOf.reserve(m_shown.size());
        for (int i = 0; i < m_shown.size(); ++i)
            m_rowOf.insert(m_shown[i].uuid, i);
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
    DocumentSort sort {*key, *key == DocumentSort::Key::status};
    if (!order.isEmpty() && order.first().key == *key)
        sort.ascending = !order.first().ascending;
    m_model->setSortOrder({sort});
}

void DocumentListModel::refresh()
{
    const bool full = m_fullFetchPending
        || (m_changedUuids.isEmpty() && m_changedIDs.isEmpty() && m_changedClients.isEmpty()
            && m_changedProjects.isEmpty());
    m_fetchPending = false;
    m_fullFetchPending = false;
    std::optional<Partial> partial;
    if (m_model && !full)
        partial = refreshChanged();
    if (m_model && !partial)
        m_all = m_model->rows(kinds(m_listKind));
    m_changedUuids.clear();
    m_changedIDs.clear();
    m_changedClients.clear();
    m_changedProjects.clear();
    if (!partial || !partial->sameDocuments || !updateInPlace(partial->rows))
        filter();
}

std::optional<DocumentListModel::Partial> DocumentListModel::refreshChanged()
{
    std::optional<QList<DocumentRow>> fresh = m_model->rows(kinds(m_listKind),
        {m_changedUuids.values(), m_changedClients.values(), m_changedProjects.values()});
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
    bool sameDocuments = true;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const DocumentRow &row = m_all.at(i);
        const auto found = freshByID.constFind(row.id);
        if (found != freshByID.cend() && !placed.at(*found)) {
            placed[*found] = true;
            m_all[kept++] = fresh->at(*found);
        } else if (m_changedUuids.contains(row.uuid) || m_changedIDs.contains(row.id)) {
            sameDocuments = false;
            continue;
        } else if (kept != i) {
            m_all[kept++] = std::move(m_all[i]);
        } else {
            ++kept;
        }
    }
    m_all.resize(kept);
    for (qsizetype i = 0; i < fresh->size(); ++i) {
        if (!placed.at(i)) {
            m_all.append(fresh->at(i));
            sameDocuments = false;
        }
    }
    return Partial {std::move(*fresh), sameDocuments};
}

bool DocumentListModel::updateInPlace(const QList<DocumentRow> &rows)
{
    if (!m_model || identity() != m_identity)
        return false;
    const DayCalendar &calendar = m_model->calendar();
    if (calendar.day(m_model->now()) != calendar.day(m_today))
        return false;
    // Each row must stay shown or hidden, with the same place in the order; else everything
    // is filtered and sorted again.
    QSet<ObjectID> passing;
    for (const DocumentRow &row : m_model->visible(rows, m_listKind, m_today))
        passing.insert(row.id);
    const QList<DocumentSort> &order = m_model->sortOrder();
    // Shown rows and the rows read for them.
    QList<std::pair<int, qsizetype>> places;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DocumentRow &row = rows.at(i);
        const int at = this->row(row.uuid);
        if (at >= 0 && m_shown.at(at).id != row.id)
            return false;
        if ((at >= 0) != passing.contains(row.id))
            return false;
        if (at >= 0 && !DocumentSort::sameKeys(m_shown.at(at), row, order))
            return false;
        if (at >= 0)
            places.append({at, i});
    }
    int first = -1;
    int last = -1;
    for (const auto &[at, i] : std::as_const(places)) {
        if (m_shown.at(at) == rows.at(i))
            continue;
        m_shown[at] = rows.at(i);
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
    if (calendar.day(m_model->now()) == calendar.day(m_today)) {
        scheduleMidnight();
        return;
    }
    filter();
    // Rows that stay may still read differently on the new day (an invoice became overdue).
    if (!m_shown.isEmpty())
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
    const DocumentRow &row = m_shown[index.row()];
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
            return PlainText::toolTip(tr("Made with %1").arg(row.madeBy));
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
    if (m_fullFetchPending)
        return;
    const QLatin1StringView document(Document::entityName);
    const QLatin1StringView client(Client::entityName);
    const QLatin1StringView project(Project::entityName);
    const QLatin1StringView payment(Payment::entityName);
    const QLatin1StringView reminder(Reminder::entityName);
    bool any = false;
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
    if (!any)
        return;
    // Past a few hundred, one fetch of everything is cheaper than a long uuid list.
    if (m_changedIDs.size() > maximumChangedRows)
        m_fullFetchPending = true;
    scheduleFetch();
}

void DocumentListModel::scheduleFetch()
{
    if (m_fetchPending)
        return;
    m_fetchPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_fetchPending)
                refresh();
        },
        Qt::QueuedConnection);
}

void DocumentListModel::filter()
{
    if (!m_model)
        return;
    m_today = m_model->now();
    show(m_model->visible(m_all, m_listKind, m_today));
    scheduleMidnight();
}

void DocumentListModel::show(QList<DocumentRow> rows)
{
    const QString subtitleBefore = subtitle();
    const qsizetype totalBefore = m_all.size();
    ListIdentity next = identity();
    const bool newIdentity = next != m_identity;
    if (newIdentity || !update(rows)) {
        beginResetModel();
        m_shown = std::move(rows);
        m_rowOfValid = false;
        m_identity = std::move(next);
        endResetModel();
        if (newIdentity)
            emit identityChanged();
    }
    if (subtitle() != subtitleBefore || m_all.size() != totalBefore)
        emit countsChanged();
}

bool DocumentListModel::update(QList<DocumentRow> &rows)
{
    QSet<QUuid> next;
    next.reserve(rows.size());
    for (const DocumentRow &row : std::as_const(rows))
        next.insert(row.uuid);
    QSet<QUuid> shown;
    shown.reserve(m_shown.size());
    for (const DocumentRow &row : std::as_const(m_shown))
        shown.insert(row.uuid);
    if (next.size() != rows.size() || shown.size() != m_shown.size())
        return false;

    // Rows that went away, from the end so that the row numbers before them hold.
    for (int last = int(m_shown.size()) - 1; last >= 0; --last) {
        if (next.contains(m_shown[last].uuid))
            continue;
        int first = last;
        while (first > 0 && !next.contains(m_shown[first - 1].uuid))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_shown.remove(first, last - first + 1);
        m_rowOfValid = false;
        endRemoveRows();
        last = first;
    }

    // Rows that stay but moved (a status changed under a sort by status): one layout change.
    QHash<QUuid, int> before;
    before.reserve(m_shown.size());
    for (int i = 0; i < m_shown.size(); ++i)
        before.insert(m_shown[i].uuid, i);
    QList<int> order;
    order.reserve(m_shown.size());
    for (const DocumentRow &row : std::as_const(rows)) {
        if (const auto found = before.constFind(row.uuid); found != before.cend())
            order.append(*found);
    }
    if (!std::is_sorted(order.cbegin(), order.cend())) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<int> moved(order.size());
        QList<DocumentRow> reordered;
        reordered.reserve(order.size());
        for (int i = 0; i < order.size(); ++i) {
            moved[order[i]] = i;
            reordered.append(m_shown[order[i]]);
        }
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
    for (int i = 0; i < rows.size();) {
        if (before.contains(rows[i].uuid)) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < rows.size() && !before.contains(rows[i].uuid))
            ++i;
        beginInsertRows(QModelIndex(), first, i - 1);
        m_shown.insert(first, i - first, DocumentRow());
        std::copy(rows.cbegin() + first, rows.cbegin() + i, m_shown.begin() + first);
        m_rowOfValid = false;
        endInsertRows();
    }

    // Rows whose values changed, in runs.
    Q_ASSERT(m_shown.size() == rows.size());
    for (int i = 0; i < rows.size();) {
        if (m_shown[i] == rows[i]) {
            m_shown[i] = std::move(rows[i]);
            ++i;
            continue;
        }
        const int first = i;
        while (i < rows.size() && !(m_shown[i] == rows[i])) {
            m_shown[i] = std::move(rows[i]);
            ++i;
        }
        emit dataChanged(index(first, 0), index(i - 1, Column::columnCount_ - 1));
    }
    return true;
}

void DocumentListModel::scheduleMidnight()
{
    if (!m_model)
        return;
    const std::optional<QDateTime> tomorrow = m_model->calendar().addingDays(1, m_today);
    std::chrono::milliseconds wait = longestDayCheck;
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
    QStringList parts {line(row, column)};
    if (column == Column::number && !row.madeBy.isEmpty())
        parts.append(tr("Made with %1").arg(row.madeBy));
    if (const QString second = caption(row, column); !second.isEmpty())
        parts.append(second);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

DocumentListModel::Tone DocumentListModel::tone(const DocumentRow &row, int column) const
{
    switch (column) {
    case Column::client:
        return row.hasClient ? Tone::primary : Tone::secondary;
    case Column::due:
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
