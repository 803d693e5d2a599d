#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ObjectModel.h"
#include "core/store/ValueCoding.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class Record;
class Statement;

// A fetch request turned into SQL for one entity (table alias `t`, a LEFT JOIN
// per to-one hop of a key path), and the same conditions and orderings
// evaluated on records in memory. Both sides compare values in their SQL form
// with SQLite's rules, so they agree. Values only ever become bound
// parameters. Unknown key paths throw StoreError.
class Query
{
public:
    // Maps an ObjectID held in a predicate to its current form (a temporary ID
    // that has since become permanent).
    using Canonical = std::function<ObjectID(const ObjectID &)>;

    Query(const EntityDescription &entity, const ObjectModel &model, Canonical canonical);

    [[nodiscard]] const EntityDescription &entity() const { return *m_entity; }

    // SQL pieces. Call expression()/condition()/orderBy() before fromClause(),
    // which lists the joins they needed.
    [[nodiscard]] QString expression(const QString &keyPath);
    [[nodiscard]] QString condition(const Predicate &predicate);
    [[nodiscard]] QString orderBy(const QList<SortDescriptor> &sortDescriptors);
    [[nodiscard]] QString fromClause() const;
    // Binds every parameter that condition() produced, from index 1 on.
    void bind(Statement &statement) const;
    [[nodiscard]] int bindingCount() const { return int(m_bindings.size()); }
    // A column's attribute type for decoding, or null for a relationship key.
    [[nodiscard]] const AttributeDescription *finalAttribute(const QString &keyPath);
    // The entity a relationship key points to, or null for an attribute.
    [[nodiscard]] const EntityDescription *finalDestination(const QString &keyPath);

    // In memory.
    [[nodiscard]] bool matches(const Predicate &predicate, Record *record);
    // The SQL form of a key path's value on a record (null across a missing hop).
    [[nodiscard]] QVariant sqlValue(const QString &keyPath, Record *record);

private:
    struct KeyPath
    {
        QList<int> hops; // to-one relationship indexes, entity by entity
        QList<const EntityDescription *> entities; // entity at each hop's start, then the last
        int attribute = -1; // final attribute index on entities.last()
        int relationship = -1; // or final to-one relationship index
        bool self = false; // or the record itself
        QString alias;
    };
    struct Binding
    {
        QVariant value;
        std::shared_ptr<ValueCoding::ValueSet> set;
    };

    const KeyPath &resolve(const QString &keyPath);
    QString render(const Predicate &predicate, bool negated);
    QVariant encode(const KeyPath &path, const QVariant &value) const;
    QString bindValue(const QVariant &sqlValue);

    const EntityDescription *m_entity;
    const ObjectModel *m_model;
    Canonical m_canonical;
    QHash<QString, KeyPath> m_paths;
    QStringList m_joins;
    QHash<QString, QString> m_aliases; // hop prefix -> alias
    std::vector<Binding> m_bindings;
};
