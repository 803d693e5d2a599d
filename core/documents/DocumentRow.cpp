#include "core/documents/DocumentRow.h"

#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/store/ValueCoding.h"

#include <QCollator>
#include <QHash>

namespace {

// The key paths of a row, in the order fetch() reads them.
enum Column {
    uuidColumn,
    numberColumn,
    kindColumn,
    statusColumn,
    titleColumn,
    clientColumn,
    clientNameColumn,
    projectNameColumn,
    projectIDColumn,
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
        QStringLiteral("client.name"),
        QStringLiteral("project.name"),
        QStringLiteral("project.uuid"),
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

std::optional<QDateTime> date(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDateTime();
}

// The highest stored reminder level per document, read as Document::lastReminderLevel does.
QHash<ObjectID, ReminderLevel> lastReminderLevels(Context *context)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Reminder");
    request.predicate = Predicate::isNotNull(QStringLiteral("document"));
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

QList<DocumentRow> DocumentRow::fetch(
    Context *context, const QList<DocumentKind> &kinds, const QCollator &collator)
{
    QVariantList raws;
    for (const DocumentKind kind : kinds)
        raws.append(int(rawValue(kind)));
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("kindRaw"), raws);
    const QList<RowSnapshot> snapshots = context->fetchRows(request, keyPaths());
    const QHash<ObjectID, ReminderLevel> reminders = lastReminderLevels(context);

    QList<DocumentRow> rows;
    rows.reserve(snapshots.size());
    const QChar space(u' ');
    for (const RowSnapshot &snapshot : snapshots) {
        const QVariantList &values = snapshot.values;
        DocumentRow row;
        row.id = snapshot.id;
        row.uuid = values.at(uuidColumn).toUuid();
        row.number = values.at(numberColumn).toString();
        row.kindRaw = qint16(values.at(kindColumn).toInt());
        row.statusRaw = qint16(values.at(statusColumn).toInt());
        row.title = values.at(titleColumn).toString();
        row.hasClient = values.at(clientColumn).isValid();
        row.clientName = values.at(clientNameColumn).toString();
        row.projectName = values.at(projectNameColumn).toString();
        row.projectID = values.at(projectIDColumn).toUuid();
        row.tags = values.at(tagsColumn).toString();
        row.issueDate = date(values.at(issueDateColumn));
        row.dueDate = date(values.at(dueDateColumn));
        row.validUntil = date(values.at(validUntilColumn));
        row.createdAt = date(values.at(createdAtColumn));
        row.cachedTotalMinorUnits = values.at(totalColumn).toLongLong();
        row.cachedPaidMinorUnits = values.at(paidColumn).toLongLong();
        row.cachedLateFeesMinorUnits = values.at(lateFeesColumn).toLongLong();
        row.currencyCode = values.at(currencyColumn).toString();
        row.madeBy = values.at(madeByColumn).toString();
        const auto level = reminders.constFind(row.id);
        if (level != reminders.constEnd())
            row.lastReminderLevel = *level;
        row.foldedSearchText = ValueCoding::fold(row.number + space + row.clientName + space
            + row.title + space + row.projectName + space + row.tags);
        row.numberSortKey = collator.sortKey(row.number);
        rows.append(std::move(row));
    }
    return rows;
}
