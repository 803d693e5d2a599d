/*
 * Converts attribute values to and from the forms SQLite stores, and gives memory and SQL one set
 * of rules for order and text matching. A value comes in through normalize, goes out through toSql
 * or bind and comes back through fromSql, fromColumn or readColumn, so these must agree on each
 * type's storage. The SQL functions call the same containsFolded, beginsWithFolded and setContains
 * that callers in memory use. Lookups in a ValueSet are binary searches, so a set has to come from
 * makeValueSet, which sorts it by compareSql.
 */
#include "core/store/ValueCoding.h"

#include "core/store/Database.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

qint64 saturate(qint64 value, qint64 low, qint64 high)
{
    return std::clamp(value, low, high);
}

// Sets ok to false where no number can be made, such as for NaN or text that is not a number.
// Doubles and unsigned integers too large for a qint64 are pulled to the end of its range and
// count as a success.
qint64 toInteger(const QVariant &value, bool *ok)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        *ok = true;
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        *ok = std::isfinite(d);
        if (!*ok)
            return 0;
        // The constant is 2 to the 63rd, one above the largest qint64, which a double cannot hold
        // exactly. Doubles below it fit and may go to llround.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return qint64(std::llround(d));
    }
    case QMetaType::ULongLong: {
        *ok = true;
        const qulonglong u = value.toULongLong();
        // Compared while still unsigned, since a plain cast would turn 2 to the 63rd into a
        // negative number.
        return u > qulonglong(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(u);
    }
    default:
        return value.toLongLong(ok);
    }
}

// Takes a date with time, a plain date (its start in UTC) or a double of seconds since the epoch,
// where 1.5 is 1500 ms. Other types, integers and text included, give an invalid date, which
// normalize turns into an absent value.
QDateTime toDate(const QVariant &value)
{
    QDateTime date;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        date = value.toDateTime();
        break;
    case QMetaType::QDate:
        date = value.toDate().startOfDay(Qt::UTC);
        break;
    case QMetaType::Double:
        date = QDateTime::fromMSecsSinceEpoch(std::llround(value.toDouble() * 1000.0), Qt::UTC);
        break;
    default:
        return {};
    }
    if (!date.isValid())
        return {};
    return QDateTime::fromMSecsSinceEpoch(date.toMSecsSinceEpoch(), Qt::UTC);
}

QUuid toUuid(const QVariant &value)
{
    if (value.typeId() == QMetaType::QUuid)
        return value.toUuid();
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return bytes.size() == 16 ? QUuid::fromRfc4122(bytes) : QUuid();
    }
    if (value.typeId() == QMetaType::QString)
        return QUuid::fromString(value.toString());
    return {};
}

// The order of the calls matters: sqlite3_value_text may convert the value to UTF-8, and
// sqlite3_value_bytes then counts the bytes of that text.
QString sqlText(sqlite3_value *value)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(data, sqlite3_value_bytes(value));
}

// NULL on either side answers 0 and not NULL, so a condition negated with NOT holds for a row
// whose text is NULL. Numbers are matched by their text form.
void foldedMatch(sqlite3_context *context, int argc, sqlite3_value **argv, bool prefix)
{
    Q_ASSERT(argc == 2);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString haystack = sqlText(argv[0]);
    const QString needle = sqlText(argv[1]);
    const bool match = prefix ? ValueCoding::beginsWithFolded(haystack, needle)
                              : ValueCoding::containsFolded(haystack, needle);
    sqlite3_result_int(context, match ? 1 : 0);
}

void containsFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    foldedMatch(context, argc, argv, false);
}

void beginsWithFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    foldedMatch(context, argc, argv, true);
}

// Integers have to come out as LongLong, the one type setContains looks up among a set's plain
// numbers. An empty blob still makes a valid QByteArray variant and so stays apart from NULL.
QVariant fromSqliteValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QVariant(sqlText(value));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        return QVariant(QByteArray(data, sqlite3_value_bytes(value)));
    }
    default:
        return QVariant();
    }
}

// The set is only borrowed through the bound pointer and must stay alive while the statement runs.
// SQLite hands the pointer back only under the type name it was bound with; otherwise set is null
// and the answer is 0.
void inFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    Q_ASSERT(argc == 2);
    const auto *set = static_cast<const ValueCoding::ValueSet *>(
        sqlite3_value_pointer(argv[1], ValueCoding::valueSetPointerType));
    if (!set || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int(
            context, ValueCoding::setContains(*set, qint64(sqlite3_value_int64(argv[0]))) ? 1 : 0);
        return;
    }
    sqlite3_result_int(context, ValueCoding::setContains(*set, fromSqliteValue(argv[0])) ? 1 : 0);
}

// The ranks follow SQLite's order of storage: NULL, numbers, text, blobs. Whatever is not listed
// falls in with the blobs, so callers should pass SQL forms.
int typeRank(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
        return 1;
    case QMetaType::QString:
        return 2;
    default:
        return 3;
    }
}

} // namespace

const QString &ValueCoding::emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

// An optional attribute without a declared default is absent. Text, numbers and booleans otherwise
// get the declared default if it converts, else empty text, zero or false. Dates, UUIDs and binary
// data have no such fallback, so their result can be invalid even for a required attribute.
QVariant ValueCoding::defaultValue(const AttributeDescription &attribute)
{
    if (attribute.optional && !attribute.defaultValue.isValid())
        return QVariant();
    switch (attribute.type) {
    case AttributeType::string:
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean: {
        if (attribute.defaultValue.isValid()) {
            // normalize calls defaultValue when a required value does not convert. The copy is
            // optional and has no default, so a bad default comes back invalid instead of sending
            // the two into endless recursion: "abc" on an integer32 attribute ends at 0 below.
            AttributeDescription plain = attribute;
            plain.defaultValue = QVariant();
            plain.optional = true;
            const QVariant value = normalize(plain, attribute.defaultValue);
            if (value.isValid())
                return value;
        }
        switch (attribute.type) {
        case AttributeType::string:
            return QVariant(emptyText());
        case AttributeType::integer64:
            return QVariant(qlonglong(0));
        case AttributeType::boolean:
            return QVariant(false);
        default:
            return QVariant(0);
        }
    }
    default:
        return normalize(attribute, attribute.defaultValue);
    }
}

QVariant ValueCoding::normalize(const AttributeDescription &attribute, const QVariant &value)
{
    // A null QString is text all the same: text is never absent.
    const bool absent
        = !value.isValid() || (value.isNull() && value.typeId() != QMetaType::QString);
    switch (attribute.type) {
    case AttributeType::string: {
        if (absent)
            return attribute.optional ? QVariant() : QVariant(emptyText());
        QString text = value.toString();
        return QVariant(text.isNull() ? emptyText() : text);
    }
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64: {
        bool ok = false;
        // An absent value leaves ok false and so takes the same way out as one that does not
        // convert.
        const qint64 number = absent ? 0 : toInteger(value, &ok);
        if (!ok)
            return attribute.optional ? QVariant() : defaultValue(attribute);
        // Clamped, not cut: in a 16-bit attribute 40000 becomes 32767 and -40000 becomes -32768.
        if (attribute.type == AttributeType::integer16)
            return QVariant(int(saturate(
                number, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max())));
        if (attribute.type == AttributeType::integer32)
            return QVariant(int(saturate(
                number, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
        return QVariant(qlonglong(number));
    }
    case AttributeType::boolean: {
        if (absent)
            return attribute.optional ? QVariant() : defaultValue(attribute);
        if (value.typeId() == QMetaType::Bool)
            return value;
        bool ok = false;
        // The rounding in toInteger applies, so 0.4 is false and 0.6 is true. Text such as "true"
        // is no number and counts as not converted.
        const qint64 number = toInteger(value, &ok);
        if (!ok)
            return attribute.optional ? QVariant() : defaultValue(attribute);
        return QVariant(number != 0);
    }
    case AttributeType::date: {
        // Dates, UUIDs and binary data do not fall back to the default here: what does not convert
        // is absent, even in a required attribute.
        const QDateTime date = absent ? QDateTime() : toDate(value);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case AttributeType::uuid: {
        const QUuid uuid = absent ? QUuid() : toUuid(value);
        return uuid.isNull() ? QVariant() : QVariant(uuid);
    }
    case AttributeType::binary: {
        if (absent || value.typeId() != QMetaType::QByteArray)
            return QVariant();
        return value;
    }
    }
    return QVariant();
}

// Expects a value already in the attribute's type, as normalize gives it. bind makes the same
// choices without the variant, so a changed storage form has to be changed in both and in the
// readers.
QVariant ValueCoding::toSql(AttributeType type, const QVariant &value)
{
    if (!value.isValid())
        return QVariant();
    switch (type) {
    case AttributeType::string:
        return QVariant(value.toString());
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        // One integer type for all sizes and for booleans: makeValueSet recognises integers by
        // LongLong alone.
        return QVariant(qlonglong(value.toLongLong()));
    case AttributeType::date:
        return QVariant(double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0);
    case AttributeType::uuid:
        return QVariant(value.toUuid().toRfc4122());
    case AttributeType::binary:
        return QVariant(value.toByteArray());
    }
    return QVariant();
}

void ValueCoding::bind(Statement &statement, int index, AttributeType type, const QVariant &value)
{
    if (!value.isValid()) {
        statement.bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::string:
        // Reads the string in place instead of copying it out of the variant; the cast is valid
        // only because the type was just checked.
        if (value.typeId() == QMetaType::QString)
            statement.bindText(index, *static_cast<const QString *>(value.constData()));
        else
            statement.bindText(index, value.toString());
        return;
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        statement.bindInteger(index, value.toLongLong());
        return;
    case AttributeType::date:
        statement.bindReal(index, double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0);
        return;
    case AttributeType::uuid:
        statement.bindBlob(index, value.toUuid().toRfc4122());
        return;
    case AttributeType::binary:
        if (value.typeId() == QMetaType::QByteArray)
            statement.bindBlob(index, *static_cast<const QByteArray *>(value.constData()));
        else
            statement.bindBlob(index, value.toByteArray());
        return;
    }
    statement.bindNull(index);
}

QVariant ValueCoding::fromSql(AttributeType type, const QVariant &sqlValue)
{
    if (!sqlValue.isValid())
        return QVariant();
    switch (type) {
    case AttributeType::string:
        return QVariant(sqlValue.toString());
    case AttributeType::integer16:
    case AttributeType::integer32:
        return QVariant(int(sqlValue.toLongLong()));
    case AttributeType::integer64:
        return QVariant(qlonglong(sqlValue.toLongLong()));
    case AttributeType::boolean:
        return QVariant(sqlValue.toLongLong() != 0);
    case AttributeType::date:
        // Seconds are rarely exact in binary: 1.001 times 1000 gives 1000.9999999999999, which has
        // to be rounded to 1001 ms and not cut to 1000.
        return QVariant(
            QDateTime::fromMSecsSinceEpoch(std::llround(sqlValue.toDouble() * 1000.0), Qt::UTC));
    case AttributeType::uuid: {
        const QByteArray bytes = sqlValue.toByteArray();
        return bytes.size() == 16 ? QVariant(QUuid::fromRfc4122(bytes)) : QVariant();
    }
    case AttributeType::binary:
        return QVariant(sqlValue.toByteArray());
    }
    return QVariant();
}

QVariant ValueCoding::fromColumn(AttributeType type, const Statement &statement, int column)
{
    // Each type's own storage is read as it is; any other as fromSql reads it.
    using Storage = Statement::Storage;
    const Storage storage = statement.storage(column);
    switch (type) {
    case AttributeType::string:
        if (storage == Storage::text)
            return QVariant(statement.text(column));
        break;
    case AttributeType::integer16:
    case AttributeType::integer32:
        if (storage == Storage::integer)
            return QVariant(int(statement.int64(column)));
        break;
    case AttributeType::integer64:
        if (storage == Storage::integer)
            return QVariant(qlonglong(statement.int64(column)));
        break;
    case AttributeType::boolean:
        if (storage == Storage::integer)
            return QVariant(statement.int64(column) != 0);
        break;
    case AttributeType::date:
        if (storage == Storage::real || storage == Storage::integer) {
            return QVariant(QDateTime::fromMSecsSinceEpoch(
                std::llround(statement.real(column) * 1000.0), Qt::UTC));
        }
        break;
    case AttributeType::uuid:
        if (storage == Storage::blob) {
            const QByteArrayView bytes = statement.blobView(column);
            return bytes.size() == 16 ? QVariant(QUuid::fromRfc4122(bytes)) : QVariant();
        }
        break;
    case AttributeType::binary:
        break;
    }
    return fromSql(type, statement.value(column));
}

// Takes the whole attribute, since what NULL means depends on it being optional. Unlike fromColumn
// it does not look at the storage class and leaves conversion to the statement's accessors.
QVariant ValueCoding::readColumn(
    const Statement &statement, int column, const AttributeDescription &attribute)
{
    if (statement.isNull(column)) {
        // Only optional attributes hold NULL; a foreign NULL in a required
        // column reads as the default.
        return attribute.optional ? QVariant() : defaultValue(attribute);
    }
    switch (attribute.type) {
    case AttributeType::string:
        return QVariant(statement.text(column));
    case AttributeType::integer16:
        // A stored 40000 reads as 32767, just as normalize would have made it.
        return QVariant(int(saturate(statement.int64(column), std::numeric_limits<qint16>::min(),
            std::numeric_limits<qint16>::max())));
    case AttributeType::integer32:
        return QVariant(int(saturate(statement.int64(column), std::numeric_limits<qint32>::min(),
            std::numeric_limits<qint32>::max())));
    case AttributeType::integer64:
        return QVariant(qlonglong(statement.int64(column)));
    case AttributeType::boolean:
        return QVariant(statement.int64(column) != 0);
    case AttributeType::date:
        return QVariant(
            QDateTime::fromMSecsSinceEpoch(std::llround(statement.real(column) * 1000.0), Qt::UTC));
    case AttributeType::uuid: {
        const QByteArrayView bytes = statement.blobView(column);
        return bytes.size() == 16 ? QVariant(QUuid::fromRfc4122(bytes)) : QVariant();
    }
    case AttributeType::binary:
        return QVariant(statement.blob(column));
    }
    return QVariant();
}

int ValueCoding::compareText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        if (ca == cb)
            continue;
        // Surrogates stand for code points above every other UTF-16 unit.
        auto rank = [](char16_t c) -> int {
            // Surrogates move up to 0xF800 to 0xFFFF and the units from 0xE000 move down to 0xD800
            // to 0xF7FF, so no two ranks collide. U+E000 gets 0xD800, and U+10000, whose first
            // unit is 0xD800, gets 0xF800: U+E000 sorts first although its raw unit is larger.
            if (c >= 0xD800 && c < 0xE000)
                return c + 0x2000;
            if (c >= 0xE000)
                return c - 0x800;
            return c;
        };
        return rank(ca) < rank(cb) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Values of different ranks are decided by rank alone: the number 10 sorts before the text "2".
// makeValueSet sorts with this and setContains searches with it, so a change here affects both.
int ValueCoding::compareSql(const QVariant &a, const QVariant &b)
{
    const int ra = typeRank(a);
    const int rb = typeRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1: {
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
            const double x = a.toDouble();
            const double y = b.toDouble();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        // Two integers are compared exactly; as doubles, 2 to the 53rd and the number after it
        // would look equal.
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 2:
        return compareText(a.toString(), b.toString());
    default: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        // Covers only the length both share; on a tie the shorter blob comes first.
        const int c
            = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    }
}

QString ValueCoding::fold(QString text)
{
    // ASCII, the usual case, has nothing to decompose or strip; its folding is its lower case.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        const auto upper = [](QChar c) {
            return c >= u'A' && c <= u'Z';
        };
        // Checked first because the loop's mutable references make text detach from data it
        // shares; text already in lower case is returned without a copy.
        if (std::any_of(text.cbegin(), text.cend(), upper)) {
            for (QChar &c : text) {
                if (upper(c))
                    c = QChar(c.unicode() + (u'a' - u'A'));
            }
        }
        return text;
    }
    // Decomposition splits a letter from its accent: U+00C9 becomes E and U+0301, the mark is
    // dropped and E folds to e. Composed and decomposed input thus give the same text.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return stripped.toCaseFolded();
}

bool ValueCoding::containsFolded(const QString &haystack, const QString &needle)
{
    // An empty needle matches nothing, where QString::contains alone would say true.
    if (needle.isEmpty())
        return false;
    return fold(haystack).contains(fold(needle));
}

bool ValueCoding::beginsWithFolded(const QString &haystack, const QString &needle)
{
    if (needle.isEmpty())
        return false;
    return fold(haystack).startsWith(fold(needle));
}

ValueCoding::ValueSet ValueCoding::makeValueSet(QVariantList sqlValues)
{
    ValueSet set;
    set.values.assign(sqlValues.begin(), sqlValues.end());
    std::sort(set.values.begin(), set.values.end(),
        [](const QVariant &a, const QVariant &b) { return compareSql(a, b) < 0; });
    // True for an empty set too, which then gets an empty list of numbers. The list inherits the
    // order of values, as binary_search needs.
    const bool integers = std::all_of(set.values.cbegin(), set.values.cend(),
        [](const QVariant &value) { return value.typeId() == QMetaType::LongLong; });
    if (integers) {
        std::vector<qint64> numbers;
        numbers.reserve(set.values.size());
        for (const QVariant &value : set.values)
            numbers.push_back(value.toLongLong());
        set.integers = std::move(numbers);
    }
    return set;
}

// NULL is in no set, even one that holds a NULL. A double looked up among integers takes the
// general search, where 3.0 finds 3.
bool ValueCoding::setContains(const ValueSet &set, const QVariant &sqlValue)
{
    if (!sqlValue.isValid())
        return false;
    if (set.integers && sqlValue.typeId() == QMetaType::LongLong)
        return setContains(set, sqlValue.toLongLong());
    auto it = std::lower_bound(set.values.begin(), set.values.end(), sqlValue,
        [](const QVariant &a, const QVariant &b) { return compareSql(a, b) < 0; });
    return it != set.values.end() && compareSql(*it, sqlValue) == 0;
}

bool ValueCoding::setContains(const ValueSet &set, qint64 integer)
{
    if (set.integers)
        return std::binary_search(set.integers->cbegin(), set.integers->cend(), integer);
    // The overloads call each other but cannot loop: this way is taken only when integers is
    // unset, and the other comes back only when it is set.
    return setContains(set, QVariant(integer));
}

// Registration belongs to one connection, so each connection whose SQL uses these names needs it.
// SQLITE_DIRECTONLY keeps them out of triggers and views.
void ValueCoding::registerFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    sqlite3_create_function_v2(
        db, "qm_contains", 2, flags, nullptr, containsFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "qm_beginswith", 2, flags, nullptr, beginsWithFunction, nullptr, nullptr, nullptr);
    // Not marked deterministic, unlike the two above: the answer depends on the set behind the
    // pointer.
    sqlite3_create_function_v2(db, "qm_in", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, inFunction,
        nullptr, nullptr, nullptr);
}

// Doubles each quote inside the name and wraps the whole in quotes: a"b becomes "a""b".
QString ValueCoding::quoteIdentifier(QStringView name)
{
    QString quoted = name.toString();
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
