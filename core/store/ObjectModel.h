#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class Record;

// The schema of a store as runtime data: entities with their attributes and
// relationships. The store builds its tables from it, contexts validate keys
// against it, and backups, exports and the duplicate clean-up walk it.

enum class AttributeType { uuid, date, string, integer16, integer32, integer64, boolean, binary };

enum class DeleteRule { nullify, cascade };

struct AttributeDescription
{
    QString name;
    AttributeType type = AttributeType::string;
    bool optional = false;
    // Invalid for optional attributes (dates, UUIDs, binary data have no default).
    QVariant defaultValue;
    int since = 1;
    bool allowsExternalBinaryStorage = false;

    bool operator==(const AttributeDescription &) const = default;
};

struct RelationshipDescription
{
    QString name;
    QString destination;
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::nullify;
    QString inverse;
    int since = 1;

    bool operator==(const RelationshipDescription &) const = default;
};

struct EntityDescription
{
    QString name;
    // The record class's name ("QMDocument"), or "NSManagedObject" in models
    // built without classes; kept because older stores and exports name it.
    QString className;
    int since = 1;
    QList<AttributeDescription> attributes;
    QList<RelationshipDescription> relationships;
    // Makes an empty record of the entity's class; null gives a plain Record.
    std::function<std::unique_ptr<Record>()> makeRecord;
    // Further indexes for frequent reads, as lists of stored columns.
    QList<QStringList> indexes;

    [[nodiscard]] int attributeIndex(QStringView name) const;
    [[nodiscard]] int relationshipIndex(QStringView name) const;
    [[nodiscard]] const AttributeDescription *attribute(QStringView name) const;
    [[nodiscard]] const RelationshipDescription *relationship(QStringView name) const;
};

class ObjectModel
{
public:
    ObjectModel() = default;
    ObjectModel(int version, QList<EntityDescription> entities);

    [[nodiscard]] int version() const { return m_version; }
    [[nodiscard]] const QList<EntityDescription> &entities() const { return m_entities; }
    [[nodiscard]] const EntityDescription *entity(QStringView name) const;

    // CREATE TABLE and CREATE INDEX statements of this version's tables: one
    // table per entity, named as the entity, with `pk INTEGER PRIMARY KEY`, the
    // attributes as columns of the same names and a `<name>_pk` column per to-one
    // relationship; indexes on `uuid` and on every `_pk` column; then the tables
    // Meta, PrimaryKey (the highest key handed out per entity), HistoryTransaction
    // and HistoryChange.
    [[nodiscard]] QStringList createStatements() const;
    // CREATE INDEX IF NOT EXISTS statements of the entities' further indexes. They are no part
    // of the layout that tells a version: a library gets them once it passed its checks, so
    // files made before them open as they are.
    [[nodiscard]] QStringList indexStatements() const;
    // Whether a schema object's name is one indexStatements() gives.
    [[nodiscard]] static bool isFurtherIndex(QStringView name);

    // The column that holds a to-one relationship ("client_pk").
    [[nodiscard]] static QString toOneColumn(QStringView relationshipName);
    // The columns of an entity's table in order: `pk`, the attributes, then one
    // per to-one relationship.
    [[nodiscard]] static QStringList storedColumns(const EntityDescription &entity);

private:
    int m_version = 0;
    QList<EntityDescription> m_entities;
};
