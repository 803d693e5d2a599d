/*
 * Turns the recurring documents of the documents model's context into plain rows and serves them
 * as a table. A change notice goes through follow(), which asks concerns() whether it can affect
 * the rows and then queues one refresh(). refresh() builds a complete new list, compares it with
 * the one on show, and either resets the table or announces the rows that differ. The object ID
 * sets it gathers are what concerns() checks the next notice against, so rows and sets have to be
 * renewed together.
 */
#include "ui/models/documents/RecurringListModel.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/PlainText.h"
#include "core/values/SystemZone.h"

// Without a documents model the table stays empty for good: nothing is connected, and refresh()
// returns early.
RecurringListModel::RecurringListModel(DocumentsModel *model, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_locale(std::move(locale))
{
    if (!m_model)
        return;
    connect(m_model->context(), &Context::objectsDidChange, this, &RecurringListModel::follow);
    refresh();
}

QString RecurringListModel::subtitle(qsizetype count)
{
    if (count == 0)
        return {};
    return tr("%1 recurring %2").arg(count).arg(count == 1 ? tr("invoice") : tr("invoices"));
}

QString RecurringListModel::deleteTitle(const QList<Document *> &templates)
{
    if (templates.size() == 1)
        return tr("Delete \"%1\"?")
            .arg(PlainText::isolated(RecurringTemplate::name(*templates.first())));
    return tr("Delete %1 recurring invoices?").arg(templates.size());
}

// Pending ids that no longer resolve are left out of the count: three ids with one gone give a
// title for 2.
QString RecurringListModel::deleteTitle() const
{
    QList<Document *> pending;
    if (m_model) {
        for (const QUuid &id : m_model->pendingDeletion()) {
            if (Document *document = m_model->document(id))
                pending.append(document);
        }
    }
    return deleteTitle(pending);
}

// Everything is copied into values, so painting a row never touches its document. The state is the
// one the calendar gives at this moment and stays until the next fetch.
RecurringListModel::Row RecurringListModel::row(
    const Document &document, const DayCalendar &calendar)
{
    const RecurringSchedule schedule = RecurringTemplate::schedule(document);
    Row row;
    row.uuid = document.uuid();
    row.name = RecurringTemplate::name(document);
    const Client *client = document.client();
    row.client = client ? client->displayName() : tr("No client");
    row.schedule = schedule.recurrenceSummary();
    row.state = schedule.recurringState(calendar);
    row.nextIssueDate = schedule.nextIssueDate;
    // With an end after 12 invoices and 3 made this reads "3 of 12"; with another kind of end it
    // is just "3".
    row.made = schedule.recurrenceEnd() == RecurrenceEnd::afterCount
        ? tr("%1 of %2").arg(schedule.recurrenceCount).arg(schedule.recurrenceEndCount)
        : QString::number(schedule.recurrenceCount);
    row.isPaused = schedule.isPaused;
    row.totalMinorUnits = document.cachedTotalMinorUnits();
    row.currencyCode = document.currencyCode();
    return row;
}

DocumentsModel *RecurringListModel::documentsModel() const
{
    return m_model;
}

QUuid RecurringListModel::uuid(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].uuid : QUuid();
}

int RecurringListModel::row(const QUuid &uuid) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].uuid == uuid)
            return i;
    }
    return -1;
}

std::optional<RecurringListModel::Menu> RecurringListModel::menu(const QList<QUuid> &ids) const
{
    if (!m_model || ids.size() != 1)
        return std::nullopt;
    const Document *document = m_model->document(ids.first());
    // An id on show may belong to a document that has just stopped being a template, because the
    // refresh for that change is only queued.
    if (!document || document->kind() != DocumentKind::recurring)
        return std::nullopt;
    const RecurringSchedule schedule = RecurringTemplate::schedule(*document);
    const bool ended = schedule.recurringState(m_model->calendar()) == RecurringState::ended;
    return Menu {ids.first(), !ended, schedule.isPaused ? tr("Resume") : tr("Pause"), !ended};
}

void RecurringListModel::refresh()
{
    // Lowered first, so a direct call also settles a refresh still waiting in the queue: its
    // lambda finds the flag down and does nothing.
    m_fetchPending = false;
    if (!m_model)
        return;
    QList<Row> rows;
    m_clients.clear();
    m_documents.clear();
    for (const Document *document : RecurringInvoices::all(m_model->context())) {
        rows.append(row(*document, m_model->calendar()));
        m_documents.insert(document->objectID());
        if (const Client *client = document->client())
            m_clients.insert(client->objectID());
    }
    // The size test has to come first: std::equal reads as many elements of m_rows as rows has.
    const bool sameOrder = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const Row &a, const Row &b) { return a.uuid == b.uuid; });
    if (!sameOrder) {
        // Compared before the move empties rows. A mere reordering, A B C to A C B, resets the
        // table but leaves the count, and with it the subtitle, unchanged.
        const bool counted = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (counted)
            emit countsChanged();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        // A Row comparison doesn't tell which cell differs, so the whole row is announced, columns
        // 0 to 5.
        emit dataChanged(index(i, 0), index(i, columnCount_ - 1));
    }
}

int RecurringListModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent reports zero, as Qt expects of a table model.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecurringListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QString RecurringListModel::line(const Row &row, int column) const
{
    switch (Column(column)) {
    case name:
        return row.name;
    case schedule:
        return row.schedule;
    case nextInvoice:
        // A state other than active shows an en dash even when the row still holds a next issue
        // date.
        if (row.state != RecurringState::active)
            return QStringLiteral("\u2013");
        // m_model is a QPointer and turns null once the documents model is destroyed; rows already
        // fetched can still be painted, then in the system's time zone.
        return DateText::abbreviatedDate(row.nextIssueDate, m_locale,
            m_model ? m_model->calendar().timeZone() : SystemZone::current());
    case made:
        return row.made;
    case status:
        return title(row.state);
    case amount:
        return Money(row.totalMinorUnits, row.currencyCode).formatted(m_locale);
    // Named instead of a default label, so the compiler can warn about a new column that has no
    // case.
    case columnCount_:
        break;
    }
    return {};
}

QVariant RecurringListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, indexes with a parent and rows or columns out of range, which
    // keeps the m_rows access below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == name)
            return row.name + u'\n' + row.client;
        return line(row, index.column());
    case Qt::AccessibleTextRole:
        // The spoken form of the two-line cell: a comma stands in for the line break of the
        // display text.
        if (index.column() == name)
            return PlainText::isolated(row.name) + QStringLiteral(", ")
                + PlainText::isolated(row.client);
        return line(row, index.column());
    case lineRole:
        return line(row, index.column());
    case captionRole:
        return index.column() == name ? row.client : QString();
    case secondaryRole:
        // Dims the dash that line() puts in place of the date, so this condition has to match the
        // one there.
        return index.column() == nextInvoice && row.state != RecurringState::active;
    case stateRole:
        return int(row.state);
    case uuidRole:
        return row.uuid;
    case Qt::TextAlignmentRole:
        if (index.column() == amount)
            return int(Qt::AlignTrailing | Qt::AlignVCenter);
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RecurringListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Headers align like the cells under them: the amount trailing, the rest leading.
    if (role == Qt::TextAlignmentRole)
        return int((section == amount ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case name:
        return tr("Name");
    case schedule:
        return tr("Schedule");
    case nextInvoice:
        return tr("Next Invoice");
    case made:
        return tr("Made");
    case status:
        return tr("Status");
    case amount:
        return tr("Amount");
    case columnCount_:
        break;
    }
    return {};
}

void RecurringListModel::follow(const ObjectChanges &changes)
{
    // The flag is tested first: once a refresh is queued, further notices need no search through
    // their records.
    if (m_fetchPending || !concerns(changes))
        return;
    m_fetchPending = true;
    // Queued, so a burst of changes ends in one fetch and none runs inside the context's own
    // notification. With this object as the receiver, Qt drops the call if the table model is
    // destroyed before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_fetchPending)
                refresh();
        },
        Qt::QueuedConnection);
}

bool RecurringListModel::concerns(const ObjectChanges &changes) const
{
    static const QSet<QString> clientKeys {QStringLiteral("name")};
    const qint64 recurring = rawValue(DocumentKind::recurring);
    const QLatin1StringView document(Document::entityName);
    const QLatin1StringView client(Client::entityName);
    for (const QList<Record *> *records :
        {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed}) {
        for (const Record *record : *records) {
            const QString &entity = record->entity().name;
            if (entity == document) {
                // A template, one that was, or a row whose document is gone.
                if (record->int64Value(u"kindRaw") == recurring
                    || record->committedValue(u"kindRaw").toLongLong() == recurring
                    || row(record->uuidValue(u"uuid")) >= 0) {
                    return true;
                }
            } else if (entity == client && m_clients.contains(record->objectID())
                && changes.mayHaveChanged(record, clientKeys)) {
                // Reached only for a client that a row names and whose name may have changed;
                // edits to other clients cause no fetch.
                return true;
            }
        }
    }
    // Other writers' saves (a sync import), loaded here or not. A document made or changed
    // elsewhere is known only by its ID: whether it is a template takes a read, so the few
    // templates are read again instead.
    const auto named = [](const ObjectID &id, QLatin1StringView entity) {
        // An ID without an entity matches nothing; the null test has to precede the name.
        return id.entity() && id.entity()->name == entity;
    };
    const ChangeSet &merged = changes.merged;
    for (const QList<ObjectID> *ids : {&merged.inserted, &merged.updated}) {
        for (const ObjectID &id : *ids) {
            if (named(id, document) || (named(id, client) && m_clients.contains(id)))
                return true;
        }
    }
    // A deleted record's ID is compared with the sets from the last fetch; an ID in neither set
    // belonged to no row, so nothing on show depends on it.
    for (const ObjectID &id : merged.deleted) {
        if (m_documents.contains(id) || m_clients.contains(id))
            return true;
    }
    return false;
}

#include "moc_RecurringListModel.cpp"
