#pragma once

#include "core/store/ObjectID.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <type_traits>

class Record;

// A condition on the records of one entity, built in C++ (there is no parser).
// The same predicate is rendered to SQL, with every value bound as a parameter,
// and evaluated in memory on records with pending changes; both sides give the
// same answer.
//
// A key path is an attribute or to-one relationship name, or a to-one name
// followed by an attribute ("client.name"), or `selfKeyPath`, the record itself. A
// relationship or the record itself is compared with a Record pointer or an ObjectID
// (QVariant::fromValue(id)). Absent values compare
// as in SQL: they equal nothing and order against nothing, but `notEqual`
// matches them, and `isNull`/`equal(path, QVariant())` finds them.
// `contains` and `beginsWith` on text ignore case and diacritics.
class Predicate
{
public:
    enum class Kind {
        always,
        equal,
        notEqual,
        less,
        lessOrEqual,
        greater,
        greaterOrEqual,
        in,
        contains,
        beginsWith,
        isNull,
        isNotNull,
        allOf,
        anyOf,
        negation,
    };

    // Matches every record.
    Predicate();

    // The key path of the record itself, as in `in(selfKeyPath, ids)`.
    static inline const QString selfKeyPath = QStringLiteral("self");

    static Predicate equal(const QString &keyPath, const QVariant &value);
    static Predicate notEqual(const QString &keyPath, const QVariant &value);
    // A relationship compared with a record (a literal 0 stays a number).
    template<class T>
    requires std::is_base_of_v<Record, T>
    static Predicate equal(const QString &keyPath, const T *record)
    {
        return equal(keyPath, idOf(record));
    }
    template<class T>
    requires std::is_base_of_v<Record, T>
    static Predicate notEqual(const QString &keyPath, const T *record)
    {
        return notEqual(keyPath, idOf(record));
    }
    static Predicate less(const QString &keyPath, const QVariant &value);
    static Predicate lessOrEqual(const QString &keyPath, const QVariant &value);
    static Predicate greater(const QString &keyPath, const QVariant &value);
    static Predicate greaterOrEqual(const QString &keyPath, const QVariant &value);
    static Predicate in(const QString &keyPath, const QVariantList &values);
    static Predicate contains(const QString &keyPath, const QString &text);
    static Predicate beginsWith(const QString &keyPath, const QString &text);
    static Predicate isNull(const QString &keyPath);
    static Predicate isNotNull(const QString &keyPath);
    static Predicate allOf(const QList<Predicate> &operands);
    static Predicate anyOf(const QList<Predicate> &operands);
    static Predicate negation(const Predicate &operand);

    friend Predicate operator&&(const Predicate &a, const Predicate &b) { return allOf({a, b}); }
    friend Predicate operator||(const Predicate &a, const Predicate &b) { return anyOf({a, b}); }
    friend Predicate operator!(const Predicate &a) { return negation(a); }

    [[nodiscard]] Kind kind() const;
    [[nodiscard]] const QString &keyPath() const;
    [[nodiscard]] const QVariant &value() const;
    [[nodiscard]] const QVariantList &values() const;
    [[nodiscard]] const QList<Predicate> &operands() const;

private:
    struct Node;
    static QVariant idOf(const Record *record);
    Predicate(std::shared_ptr<const Node> node);
    static Predicate comparison(Kind kind, const QString &keyPath, const QVariant &value);

    std::shared_ptr<const Node> m_node;
};
