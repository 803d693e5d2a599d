/*
 * Turns the schema held as runtime data into SQLite statements, and finds entities, attributes and
 * relationships by name. The lookups share one linear search and hand out indexes or pointers into
 * the model's own lists. createStatements() and storedColumns() walk an entity in the same order,
 * pk, attributes, then to-one relationships, so a change to that order has to be made in both.
 */
#include "core/store/ObjectModel.h"

#include "core/store/ValueCoding.h"

#include <QLocale>

namespace {

template<class List>
int indexByName(const List &list, QStringView name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].name.size() == name.size() && list[i].name == name)
            return i;
    }
    return -1;
}

// Doubles the quotes inside the text so that none of them ends the literal early: it's becomes
// 'it''s'. A DEFAULT is part of the statement's text and can't take a bound parameter.
QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString columnDefinition(const AttributeDescription &attribute)
{
    const QString name = ValueCoding::quoteIdentifier(attribute.name);
    const QVariant value = ValueCoding::defaultValue(attribute);
    switch (attribute.type) {
    case AttributeType::string:
        // An optional text column gets no DEFAULT, even when the description carries one, so a row
        // that leaves it out holds NULL.
        if (attribute.optional)
            return name + " TEXT";
        return name + " TEXT NOT NULL DEFAULT " + sqlLiteral(value.toString());
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        // An optional number with a default still becomes NOT NULL; without a default it may hold
        // NULL.
        if (attribute.optional && !value.isValid())
            return name + " INTEGER";
        // The C locale writes plain digits, so a default of 1000 gives DEFAULT 1000 whatever the
        // user's language.
        return name + " INTEGER NOT NULL DEFAULT "
            + QLocale::c().toString(ValueCoding::toSql(attribute.type, value).toLongLong());
    case AttributeType::date:
        // Dates, like the UUIDs and binary data below, stay nullable in the table even when the
        // attribute isn't optional, so the schema doesn't enforce their presence.
        return name + " REAL";
    case AttributeType::uuid:
    case AttributeType::binary:
        return name + " BLOB";
    }
    return name;
}

} // namespace

int EntityDescription::attributeIndex(QStringView name) const
{
    return indexByName(attributes, name);
}

int EntityDescription::relationshipIndex(QStringView name) const
{
    return indexByName(relationships, name);
}

const AttributeDescription *EntityDescription::attribute(QStringView name) const
{
    const int index = attributeIndex(name);
    return index < 0 ? nullptr : &attributes[index];
}

const RelationshipDescription *EntityDescription::relationship(QStringView name) const
{
    const int index = relationshipIndex(name);
    return index < 0 ? nullptr : &relationships[index];
}

ObjectModel::ObjectModel(int version, QList<EntityDescription> entities)
    : m_version(version)
    , m_entities(std::move(entities))
{ }

const EntityDescription *ObjectModel::entity(QStringView name) const
{
    const int index = indexByName(m_entities, name);
    return index < 0 ? nullptr : &m_entities[index];
}

QString ObjectModel::toOneColumn(QStringView relationshipName)
{
    return relationshipName.toString() + QStringLiteral("_pk");
}

QStringList ObjectModel::storedColumns(const EntityDescription &entity)
{
    QStringList columns {QStringLiteral("pk")};
    for (const AttributeDescription &attribute : entity.attributes)
        columns.append(attribute.name);
    for (const RelationshipDescription &relationship : entity.relationships) {
        if (!relationship.toMany)
            columns.append(toOneColumn(relationship.name));
    }
    return columns;
}

namespace {

constexpr QStringView furtherIndexMark = u"_reads_";

} // namespace

QStringList ObjectModel::indexStatements() const
{
    QStringList statements;
    for (const EntityDescription &entity : m_entities) {
        for (qsizetype i = 0; i < entity.indexes.size(); ++i) {
            QStringList columns;
            for (const QString &column : entity.indexes.at(i))
                columns.append(ValueCoding::quoteIdentifier(column));
            // The name carries the entity and the list's position counted from 1, as in
            // Client_reads_1. IF NOT EXISTS looks at that name alone, so changing the columns
            // under an old position leaves an existing index as it is.
            statements.append("CREATE INDEX IF NOT EXISTS "
                + ValueCoding::quoteIdentifier(
                    entity.name + furtherIndexMark.toString() + QString::number(i + 1))
                + " ON " + ValueCoding::quoteIdentifier(entity.name) + " (" + columns.join(", ")
                + u')');
        }
    }
    return statements;
}

// Looks for the mark anywhere in the name, so no entity or relationship name may contain _reads_,
// or its ordinary index would be taken for a further one.
bool ObjectModel::isFurtherIndex(QStringView name)
{
    return name.contains(furtherIndexMark);
}

QStringList ObjectModel::createStatements() const
{
    QStringList statements;
    for (const EntityDescription &entity : m_entities) {
        const QString table = ValueCoding::quoteIdentifier(entity.name);
        QStringList columns {QStringLiteral("pk INTEGER PRIMARY KEY")};
        // Held back until the table's own statement is added, since CREATE INDEX needs the table
        // to exist.
        QStringList indexes;
        for (const AttributeDescription &attribute : entity.attributes) {
            columns.append(columnDefinition(attribute));
            if (attribute.name == "uuid") {
                indexes.append("CREATE INDEX " + ValueCoding::quoteIdentifier(entity.name + "_uuid")
                    + " ON " + table + " (\"uuid\")");
            }
        }
        for (const RelationshipDescription &relationship : entity.relationships) {
            if (relationship.toMany)
                continue;
            const QString column = toOneColumn(relationship.name);
            // Nullable and without a REFERENCES clause: NULL means no destination, and SQLite
            // itself doesn't check that the row pointed to exists.
            columns.append(ValueCoding::quoteIdentifier(column) + " INTEGER");
            indexes.append("CREATE INDEX "
                + ValueCoding::quoteIdentifier(entity.name + u'_' + column) + " ON " + table + " ("
                + ValueCoding::quoteIdentifier(column) + u')');
        }
        statements.append("CREATE TABLE " + table + " (" + columns.join(", ") + u')');
        statements.append(indexes);
    }
    // The fixed tables share their namespace with the entities, so no entity may be called Meta,
    // PrimaryKey, HistoryTransaction or HistoryChange.
    statements.append(
        QStringLiteral("CREATE TABLE Meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    statements.append(QStringLiteral(
        "CREATE TABLE PrimaryKey (entity TEXT PRIMARY KEY, maximum INTEGER NOT NULL)"));
    // AUTOINCREMENT keeps SQLite from giving a deleted transaction's number to a later one, so the
    // numbers keep rising even after old rows are removed.
    statements.append(QStringLiteral(
        "CREATE TABLE HistoryTransaction (pk INTEGER PRIMARY KEY AUTOINCREMENT, timestamp REAL NOT "
        "NULL, author TEXT NOT NULL DEFAULT '', contextName TEXT NOT NULL DEFAULT '')"));
    statements.append(QStringLiteral(
        "CREATE TABLE HistoryChange (pk INTEGER PRIMARY KEY, transactionPk INTEGER NOT NULL, "
        "entity TEXT NOT NULL, entityPk INTEGER NOT NULL, changeType INTEGER NOT NULL, "
        "updatedProperties TEXT NOT NULL DEFAULT '', tombstoneUUID BLOB)"));
    statements.append(QStringLiteral(
        "CREATE INDEX HistoryChange_transactionPk ON HistoryChange (transactionPk)"));
    return statements;
}
