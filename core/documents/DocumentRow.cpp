#include "core/documents/DocumentRow.h"

#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/store/RowReader.h"
#include "core/store/ValueCoding.h"
#include "core/values/CollationKeys.h"
#include "core/values/Parallel.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The key paths of a row, in the order fetch() reads them.
enum Column {
    uuidColumn,
    numberColumn,
    kindColumn,
    statusColumn,
    titleColumn,
    clientColumn,
    projectColumn,
    tagsColumn,
    issueDateColumn,
    dueDateColumn,
    validUntilColumn,
    createdAtColumn,
    totalColumn,
    paidColumn,
    lateFeesColumn,
    currencyColumn,
    madeByColumn,
};

const QStringList &keyPaths()
{
    static const QStringList paths {
        QStringLiteral("uuid"),
        QStringLiteral("number"),
        QStringLiteral("kindRaw"),
        QStringLiteral("statusRaw"),
        QStringLiteral("title"),
        QStringLiteral("client"),
        QStringLiteral("project"),
        QStringLiteral("tags"),
        QStringLiteral("issueDate"),
        QStringLiteral("dueDate"),
        QStringLiteral("validUntil"),
        QStringLiteral("createdAt"),
        QStringLiteral("cachedTotalMinorUnits"),
        QStringLiteral("cachedPaidMinorUnits"),
        QStringLiteral("cachedLateFeesMinorUnits"),
        QStringLiteral("currencyCode"),
        QStringLiteral("madeBy"),
    };
    return paths;
}

QVariantList variants(const QList<ObjectID> &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (const ObjectID &id : ids)
        values.append(QVariant::fromValue(id));
    return values;
}

// The highest stored reminder level per document, read as Document::lastReminderLevel does;
// with `documents`, of those documents only.
QHash<ObjectID, ReminderLevel> lastReminderLevels(
    Context *context, const std::optional<QList<ObjectID>> &documents)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Reminder");
    request.predicate = documents ? Predicate::in(QStringLiteral("document"), variants(*documents))
                                  : Predicate::isNotNull(QStringLiteral("document"));
    QHash<ObjectID, ReminderLevel> levels;
    const QList<RowSnapshot> rows
        = context->fetchRows(request, {QStringLiteral("document"), QStringLiteral("level")});
    for (const RowSnapshot &row : rows) {
        const ObjectID document = row.values.at(0).value<ObjectID>();
        const ReminderLevel level
            = reminderLevelFromRawValue(row.values.at(1).toInt()).value_or(ReminderLevel::first);
        const auto found = levels.constFind(document);
        if (found == levels.constEnd() || rawValue(*found) < rawValue(level))
            levels.insert(document, level);
    }
    return levels;
}

// A client's or project's name, folded, and a project's uuid.
struct Linked
{
    QString name;
    QString folded;
    QUuid uuid;
};

// Every client or project by ID, pending changes included: one read of a short table instead
// of a join for every row.
QHash<ObjectID, Linked> linkedRecords(Context *context, const char *entity, bool withUuid)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(entity);
    QStringList keys {QStringLiteral("name")};
    if (withUuid)
        keys.append(QStringLiteral("uuid"));
    QHash<ObjectID, Linked> linked;
    const QList<RowSnapshot> rows = context->fetchRows(request, keys);
    linked.reserve(rows.size());
    for (const RowSnapshot &row : rows) {
        const QString name = row.values.at(0).toString();
        linked.insert(row.id,
            {name, ValueCoding::fold(name), withUuid ? row.values.at(1).toUuid() : QUuid()});
    }
    return linked;
}

// A text many rows repeat and its folded form, made again only when the text changes.
struct Named
{
    QString text;
    QString folded;

    void read(const RowReader &values, int column)
    {
        const QChar *before = text.constData();
        values.assignText(column, text);
        if (text.constData() != before || folded.isNull())
            folded = ValueCoding::fold(text);
    }
};

qsizetype storedDocuments(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.includesPendingChanges = false;
    return qsizetype(context->count(request));
}

// Appends `text` folded as ValueCoding::fold folds it; ASCII, the usual case, is lowered in
// place instead of through a folded copy.
void appendFolded(QString &to, const QString &text)
{
    const bool ascii
        = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        to.append(ValueCoding::fold(text));
        return;
    }
    const qsizetype from = to.size();
    to.append(text);
    for (auto it = to.begin() + from; it != to.end(); ++it) {
        if (*it >= u'A' && *it <= u'Z')
            *it = QChar(it->unicode() + (u'a' - u'A'));
    }
}

// The search text of `row` from its number and title and the folded names it shows.
void makeSearchText(DocumentRow &row, const QString &clientFolded, const QString &projectFolded,
    const QString &tagsFolded)
{
    // Folding works character by character, so the pieces fold apart.
    const QChar space(u' ');
    QString &search = row.foldedSearchText;
    search.reserve(row.number.size() + clientFolded.size() + row.title.size()
        + projectFolded.size() + tagsFolded.size() + 4);
    appendFolded(search, row.number);
    search.append(space).append(clientFolded).append(space);
    appendFolded(search, row.title);
    search.append(space).append(projectFolded).append(space);
    search.append(tagsFolded);
}

// The numbers' keys of a long list are made by a few threads, each with a collator of its own,
// while the app waits. A read on another thread makes them itself: nobody waits for it, and the
// keys then lie in its heap with the rows' other texts, not scattered into the app's.
void makeSortKeys(QList<DocumentRow> &rows, const QCollator &collator)
{
    const QCoreApplication *const app = QCoreApplication::instance();
    const bool waitedFor = !app || QThread::currentThread() == app->thread();
    const int parts = waitedFor ? Parallel::parts(rows.size(), 4'000) : 1;
    std::vector<std::unique_ptr<CollationKeys>> makers;
    for (int part = 0; part < parts; ++part)
        makers.push_back(std::make_unique<CollationKeys>(collator));
    DocumentRow *const first = rows.data();
    Parallel::forParts(rows.size(), parts, [&](int part, qsizetype begin, qsizetype end) {
        const CollationKeys &keys = *makers[size_t(part)];
        for (DocumentRow *row = first + begin; row != first + end; ++row)
            row->numberSortKey = keys.key(row->number);
    });
}

} // namespace

DocumentKind DocumentRow::kind() const
{
    return documentKindFromRawValue(kindRaw).value_or(DocumentKind::invoice);
}

DocumentStatus DocumentRow::status() const
{
    return documentStatusFromRawValue(statusRaw).value_or(DocumentStatus::draft);
}

QDateTime DocumentRow::createdAtForSorting() const
{
    return Document::sortingDate(issueDate, createdAt);
}

qint64 DocumentRow::cachedAmountDueMinorUnits() const
{
    return Saturating::subtract(
        Saturating::add(cachedTotalMinorUnits, cachedLateFeesMinorUnits), cachedPaidMinorUnits);
}

bool DocumentRow::isPartlyPaid() const
{
    return cachedPaidMinorUnits >= 1 && cachedAmountDueMinorUnits() > 0;
}

QStringList DocumentRow::tagList() const
{
    return Document::cleanTags(tags.split(u',', Qt::SkipEmptyParts));
}

bool DocumentRow::operator==(const DocumentRow &other) const
{
    return id == other.id && uuid == other.uuid && number == other.number
        && kindRaw == other.kindRaw && statusRaw == other.statusRaw && title == other.title
        && hasClient == other.hasClient && clientName == other.clientName
        && projectName == other.projectName && projectID == other.projectID
        && tags == other.tags && issueDate == other.issueDate && dueDate == other.dueDate
        && validUntil == other.validUntil && createdAt == other.createdAt
        && cachedTotalMinorUnits == other.cachedTotalMinorUnits
        && cachedPaidMinorUnits == other.cachedPaidMinorUnits
        && cachedLateFeesMinorUnits == other.cachedLateFeesMinorUnits
        && currencyCode == other.currencyCode && madeBy == other.madeBy
        && lastReminderLevel == other.lastReminderLevel;
}

void DocumentRow::derive(QList<DocumentRow> &rows, const QCollator &collator)
{
    // Rows kept apart from a read share their names' texts: each is folded once.
    QHash<const QChar *, QString> folded;
    const auto foldedOf = [&folded](const QString &text) -> QString {
        if (text.isEmpty())
            return {};
        const auto found = folded.constFind(text.constData());
        if (found != folded.cend())
            return *found;
        // The text is held by the rows, so its address isn't reused while this runs.
        return *folded.insert(text.constData(), ValueCoding::fold(text));
    };
    for (DocumentRow &row : rows) {
        row.foldedSearchText.clear();
        makeSearchText(row, foldedOf(row.clientName), foldedOf(row.projectName), foldedOf(row.tags));
    }
    makeSortKeys(rows, collator);
}

const QSet<QString> &DocumentRow::documentKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> own {QStringLiteral("reminders"), QStringLiteral("payments")};
        for (const QString &path : keyPaths()) {
            if (!path.contains(u'.'))
                own.insert(path);
        }
        return own;
    }();
    return keys;
}

const QSet<QString> &DocumentRow::clientKeys()
{
    static const QSet<QString> keys {QStringLiteral("name")};
    return keys;
}

const QSet<QString> &DocumentRow::projectKeys()
{
    static const QSet<QString> keys {QStringLiteral("name"), QStringLiteral("uuid")};
    return keys;
}

QList<DocumentRow> DocumentRow::fetch(Context *context, const QList<DocumentKind> &kinds,
    const QCollator &collator, const std::optional<Some> &only, std::optional<qsizetype> expected,
    bool derived)
{
    QVariantList raws;
    for (const DocumentKind kind : kinds)
        raws.append(int(rawValue(kind)));
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    // Without kinds, kinds a newer version stored are listed too.
    request.predicate = kinds.isEmpty()
        ? Predicate::notEqual(QStringLiteral("kindRaw"), int(rawValue(DocumentKind::recurring)))
        : Predicate::in(QStringLiteral("kindRaw"), raws);
    if (only) {
        QList<Predicate> any;
        if (!only->uuids.isEmpty()) {
            QVariantList uuids;
            uuids.reserve(only->uuids.size());
            for (const QUuid &uuid : only->uuids)
                uuids.append(uuid);
            any.append(Predicate::in(QStringLiteral("uuid"), uuids));
        }
        if (!only->clients.isEmpty())
            any.append(Predicate::in(QStringLiteral("client"), variants(only->clients)));
        if (!only->projects.isEmpty())
            any.append(Predicate::in(QStringLiteral("project"), variants(only->projects)));
        if (any.isEmpty())
            return {};
        request.predicate = Predicate::allOf(
            {request.predicate, any.size() == 1 ? any.first() : Predicate::anyOf(any)});
    }

    // Texts many rows repeat are held once, folded once: by client and project, or as the
    // last one read.
    const QHash<ObjectID, Linked> clients = linkedRecords(context, "Client", false);
    const QHash<ObjectID, Linked> projects = linkedRecords(context, "Project", true);
    const Linked none;
    Named tags;
    QString currencyCode;
    QString madeBy;
    QList<DocumentRow> rows;
    // Without a guess, room for every stored document: counted on a short index, where the
    // matching rows could only be counted by reading them, and moving a growing list's
    // bytes again and again costs more. Pages never written to take no memory.
    if (expected)
        rows.reserve(*expected);
    else if (!only)
        rows.reserve(storedDocuments(context));
    context->readRows(request, keyPaths(), [&](const ObjectID &id, const RowReader &values) {
        // Made in its place in the list: a row is large, and moving it in would touch it twice.
        DocumentRow &row = rows.emplaceBack();
        row.id = id;
        row.uuid = values.uuid(uuidColumn);
        row.number = values.text(numberColumn);
        row.kindRaw = qint16(values.integer(kindColumn));
        row.statusRaw = qint16(values.integer(statusColumn));
        row.title = values.text(titleColumn);
        const ObjectID clientID = values.object(clientColumn);
        row.hasClient = !clientID.isNull();
        const auto foundClient = row.hasClient ? clients.constFind(clientID) : clients.cend();
        const Linked &client = foundClient == clients.cend() ? none : *foundClient;
        row.clientName = client.name;
        const ObjectID projectID = values.object(projectColumn);
        const auto foundProject = projectID.isNull() ? projects.cend() : projects.constFind(projectID);
        const Linked &project = foundProject == projects.cend() ? none : *foundProject;
        row.projectName = project.name;
        row.projectID = project.uuid;
        tags.read(values, tagsColumn);
        row.tags = tags.text;
        row.issueDate = values.date(issueDateColumn);
        row.dueDate = values.date(dueDateColumn);
        row.validUntil = values.date(validUntilColumn);
        row.createdAt = values.date(createdAtColumn);
        row.cachedTotalMinorUnits = values.integer(totalColumn);
        row.cachedPaidMinorUnits = values.integer(paidColumn);
        row.cachedLateFeesMinorUnits = values.integer(lateFeesColumn);
        values.assignText(currencyColumn, currencyCode);
        row.currencyCode = currencyCode;
        values.assignText(madeByColumn, madeBy);
        row.madeBy = madeBy;
        if (derived)
            makeSearchText(row, client.folded, project.folded, tags.folded);
    });

    if (derived)
        makeSortKeys(rows, collator);

    std::optional<QList<ObjectID>> documents;
    if (only) {
        documents.emplace();
        documents->reserve(rows.size());
        for (const DocumentRow &row : std::as_const(rows))
            documents->append(row.id);
    }
    if (rows.isEmpty())
        return rows;
    const QHash<ObjectID, ReminderLevel> reminders = lastReminderLevels(context, documents);
    if (!reminders.isEmpty()) {
        for (DocumentRow &row : rows) {
            const auto level = reminders.constFind(row.id);
            if (level != reminders.constEnd())
                row.lastReminderLevel = *level;
        }
    }
    return rows;
}
