/*
 * Builds conditions as trees of immutable nodes: a factory fills a node and hands it over as
 * shared and const, so copying a predicate shares its tree and costs a pointer. Key paths aren't
 * checked here; one that doesn't fit the entity is noticed when Query resolves it. A predicate
 * without a node stands for the condition that matches everything.
 */
#include "core/store/Predicate.h"

#include "core/store/Record.h"

// Which fields count depends on the kind: value for single comparisons, values for in, operands
// for allOf, anyOf and negation; the rest stay empty.
struct Predicate::Node
{
    Kind kind = Kind::always;
    QString keyPath;
    QVariant value;
    QVariantList values;
    QList<Predicate> operands;
};

Predicate::Predicate() = default;

Predicate::Predicate(std::shared_ptr<const Node> node)
    : m_node(std::move(node))
{ }

Predicate Predicate::comparison(Kind kind, const QString &keyPath, const QVariant &value)
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->keyPath = keyPath;
    node->value = value;
    return Predicate(std::move(node));
}

Predicate Predicate::equal(const QString &keyPath, const QVariant &value)
{
    return comparison(Kind::equal, keyPath, value);
}

Predicate Predicate::notEqual(const QString &keyPath, const QVariant &value)
{
    return comparison(Kind::notEqual, keyPath, value);
}

// A null record gives an invalid value, which Query renders as IS NULL, so equal() with a null
// Record pointer finds records without a destination. The ID is taken now; if it is temporary,
// Query's canonical callback gets to map it later.
QVariant Predicate::idOf(const Record *record)
{
    return record ? QVariant::fromValue(record->objectID()) : QVariant();
}

Predicate Predicate::less(const QString &keyPath, const QVariant &value)
{
    return comparison(Kind::less, keyPath, value);
}

Predicate Predicate::lessOrEqual(const QString &keyPath, const QVariant &value)
{
    return comparison(Kind::lessOrEqual, keyPath, value);
}

Predicate Predicate::greater(const QString &keyPath, const QVariant &value)
{
    return comparison(Kind::greater, keyPath, value);
}

Predicate Predicate::greaterOrEqual(const QString &keyPath, const QVariant &value)
{
    return comparison(Kind::greaterOrEqual, keyPath, value);
}

Predicate Predicate::in(const QString &keyPath, const QVariantList &values)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::in;
    node->keyPath = keyPath;
    node->values = values;
    return Predicate(std::move(node));
}

Predicate Predicate::contains(const QString &keyPath, const QString &text)
{
    return comparison(Kind::contains, keyPath, QVariant(text));
}

Predicate Predicate::beginsWith(const QString &keyPath, const QString &text)
{
    return comparison(Kind::beginsWith, keyPath, QVariant(text));
}

Predicate Predicate::isNull(const QString &keyPath)
{
    return comparison(Kind::isNull, keyPath, QVariant());
}

Predicate Predicate::isNotNull(const QString &keyPath)
{
    return comparison(Kind::isNotNull, keyPath, QVariant());
}

// An empty list is allowed: Query takes it as true here and as false in anyOf().
Predicate Predicate::allOf(const QList<Predicate> &operands)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::allOf;
    node->operands = operands;
    return Predicate(std::move(node));
}

Predicate Predicate::anyOf(const QList<Predicate> &operands)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::anyOf;
    node->operands = operands;
    return Predicate(std::move(node));
}

Predicate Predicate::negation(const Predicate &operand)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::negation;
    node->operands = {operand};
    return Predicate(std::move(node));
}

Predicate::Kind Predicate::kind() const
{
    return m_node ? m_node->kind : Kind::always;
}

// The reference leads into the shared node, so it is valid while some predicate holding that node
// lives; the static stands in when there is no node. The accessors below work the same way.
const QString &Predicate::keyPath() const
{
    static const QString none;
    return m_node ? m_node->keyPath : none;
}

const QVariant &Predicate::value() const
{
    static const QVariant none;
    return m_node ? m_node->value : none;
}

const QVariantList &Predicate::values() const
{
    static const QVariantList none;
    return m_node ? m_node->values : none;
}

const QList<Predicate> &Predicate::operands() const
{
    static const QList<Predicate> none;
    return m_node ? m_node->operands : none;
}
