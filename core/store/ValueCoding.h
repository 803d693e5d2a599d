#pragma once

#include "core/store/ObjectModel.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

struct sqlite3;
class Statement;

// Conversions between attribute values, their SQL form and SQLite's rules.
//
// Attribute values: QString (never null) for text, int for 16- and 32-bit
// integers, qlonglong for 64-bit ones, bool, QDateTime (UTC, milliseconds),
// QUuid and QByteArray; an invalid QVariant where an optional value is absent.
// SQL form: an invalid QVariant (NULL), qlonglong, double, QString, QByteArray.
// Dates are stored as Unix seconds, UUIDs as their 16 bytes.
class ValueCoding
{
public:
    // The attribute's value for `value`, converted to its type; absent values of
    // non-optional attributes become the default, out-of-range integers saturate.
    static QVariant normalize(const AttributeDescription &attribute, const QVariant &value);
    static QVariant defaultValue(const AttributeDescription &attribute);

    static QVariant toSql(AttributeType type, const QVariant &value);
    // Binds toSql(type, value) without making it: saves bind every value of every row.
    static void bind(Statement &statement, int index, AttributeType type, const QVariant &value);
    static QVariant fromSql(AttributeType type, const QVariant &sqlValue);
    // fromSql(type, statement.value(column)) without the SQL form in between.
    static QVariant fromColumn(AttributeType type, const Statement &statement, int column);
    // Reads one column straight into an attribute value.
    static QVariant readColumn(
        const Statement &statement, int column, const AttributeDescription &attribute);

    // SQLite's ordering: NULL first, then numbers, text by code point, blobs by
    // bytes.
    static int compareSql(const QVariant &a, const QVariant &b);
    // Code-point order (UTF-8 byte order), which is how SQLite sorts text.
    static int compareText(const QString &a, const QString &b);

    // Lower-case text without diacritics, for case- and diacritic-insensitive
    // matching in memory and in SQL alike.
    static QString fold(QString text);
    static bool containsFolded(const QString &haystack, const QString &needle);
    static bool beginsWithFolded(const QString &haystack, const QString &needle);

    // A sorted set of SQL values that SQL reaches through a bound pointer. A set of keys
    // (integers only) is also kept as plain numbers: a table scan looks up every row in it.
    struct ValueSet
    {
        std::vector<QVariant> values;
        std::optional<std::vector<qint64>> integers;
    };
    static ValueSet makeValueSet(QVariantList sqlValues);
    static bool setContains(const ValueSet &set, const QVariant &sqlValue);
    static bool setContains(const ValueSet &set, qint64 integer);
    static constexpr const char *valueSetPointerType = "qm_valueset";

    // qm_contains(text, needle), qm_beginswith(text, needle), qm_in(value, set).
    static void registerFunctions(sqlite3 *db);

    static QString quoteIdentifier(QStringView name);
    static const QString &emptyText();
};
