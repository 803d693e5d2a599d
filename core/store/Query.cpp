/*
 * Turns predicates and sort orders into SQL text with bound values, and evaluates the same
 * predicates on records in memory. Both ways use resolve() for key paths and encode() for values,
 * but a change to how a kind is rendered has to be matched in matches(). Rendering fills shared
 * state: resolved paths, joins and bindings. So condition() and orderBy() come before
 * fromClause(), which puts out the joins gathered so far, and bind() comes last, with the rendered
 * conditions standing in the statement in the order they were made.
 */
#include "core/store/Query.h"

#include "core/store/Database.h"
#include "core/store/Record.h"
#include "core/store/StoreError.h"

namespace {

// Counted after absent values are dropped: 500 values get 500 marks, while 501 travel as a set
// behind a single one.
constexpr int maximumInlineList = 500;

QString ownIdentifier(const QString &alias, QStringView column)
{
    return alias + u'.' + ValueCoding::quoteIdentifier(column);
}

} // namespace

// Keeps the addresses of the entity and the model, so both have to outlive the query.
Query::Query(const EntityDescription &entity, const ObjectModel &model, Canonical canonical)
    : m_entity(&entity)
    , m_model(&model)
    , m_canonical(std::move(canonical))
{ }

// Returns a reference into the m_paths cache, so callers finish with one path before they resolve
// a different one. For client.name, entities holds the starting entity and the client's, hops
// holds the index of client, and attribute is the index of name; the alias is j1 if no join was
// made before.
const Query::KeyPath &Query::resolve(const QString &keyPath)
{
    auto found = m_paths.constFind(keyPath);
    if (found != m_paths.constEnd())
        return *found;

    KeyPath path;
    if (keyPath == Predicate::selfKeyPath) {
        path.entities.append(m_entity);
        path.self = true;
        path.alias = QStringLiteral("t");
        return *m_paths.insert(keyPath, path);
    }
    const EntityDescription *entity = m_entity;
    QString alias = QStringLiteral("t");
    QString prefix;
    const QStringList parts = keyPath.split(u'.');
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        path.entities.append(entity);
        const bool last = i == parts.size() - 1;
        const int attribute = entity->attributeIndex(part);
        // An attribute is accepted only as the last part. Earlier parts have to be to-one
        // relationships, since a to-many one has no column in this table to join on; an empty path
        // throws as well.
        if (last && attribute >= 0) {
            path.attribute = attribute;
            break;
        }
        const int relationship = entity->relationshipIndex(part);
        if (relationship < 0 || entity->relationships[relationship].toMany) {
            throw StoreError(QStringLiteral("The key path “%1” cannot be used to fetch %2 records.")
                                 .arg(keyPath, m_entity->name));
        }
        if (last) {
            path.relationship = relationship;
            break;
        }
        const RelationshipDescription &hop = entity->relationships[relationship];
        const EntityDescription *destination = m_model->entity(hop.destination);
        if (!destination)
            throw StoreError(
                QStringLiteral("The key path “%1” names an unknown entity.").arg(keyPath));
        // Joins are shared by prefix: client.name and client.city both use j1, while a.b.c adds
        // one join for a and one for a.b. The outer one is appended first, because the next ON
        // clause names its alias.
        prefix += (prefix.isEmpty() ? QString() : QStringLiteral(".")) + part;
        QString next = m_aliases.value(prefix);
        if (next.isEmpty()) {
            next = u'j' + QString::number(m_aliases.size() + 1);
            m_aliases.insert(prefix, next);
            // LEFT JOIN keeps records without a destination, with NULL in its columns, so that
            // isNull and notEqual can still match them. Joining on the primary key adds no second
            // row per record.
            m_joins.append(" LEFT JOIN " + ValueCoding::quoteIdentifier(destination->name) + u' '
                + next + " ON " + next
                + ".pk = " + ownIdentifier(alias, ObjectModel::toOneColumn(hop.name)));
        }
        path.hops.append(relationship);
        alias = next;
        entity = destination;
    }
    path.alias = alias;
    return *m_paths.insert(keyPath, path);
}

QString Query::expression(const QString &keyPath)
{
    const KeyPath &path = resolve(keyPath);
    const EntityDescription *last = path.entities.last();
    if (path.self)
        return ownIdentifier(path.alias, u"pk");
    if (path.attribute >= 0)
        return ownIdentifier(path.alias, last->attributes[path.attribute].name);
    return ownIdentifier(
        path.alias, ObjectModel::toOneColumn(last->relationships[path.relationship].name));
}

const AttributeDescription *Query::finalAttribute(const QString &keyPath)
{
    const KeyPath &path = resolve(keyPath);
    if (path.attribute < 0)
        return nullptr;
    return &path.entities.last()->attributes[path.attribute];
}

const EntityDescription *Query::finalDestination(const QString &keyPath)
{
    const KeyPath &path = resolve(keyPath);
    if (path.self)
        return m_entity;
    if (path.relationship < 0)
        return nullptr;
    return m_model->entity(path.entities.last()->relationships[path.relationship].destination);
}

QVariant Query::encode(const KeyPath &path, const QVariant &value) const
{
    if (!value.isValid())
        return QVariant();
    if (path.attribute >= 0) {
        // The copy is made optional and without a default so that neither rule of the attribute
        // bears on the value searched for.
        AttributeDescription plain = path.entities.last()->attributes[path.attribute];
        plain.optional = true;
        plain.defaultValue = QVariant();
        return ValueCoding::toSql(plain.type, ValueCoding::normalize(plain, value));
    }
    if (value.metaType() == QMetaType::fromType<ObjectID>()) {
        const ObjectID id = m_canonical(value.value<ObjectID>());
        // Keys are numbered per entity: another entity's ID would name an unrelated record.
        if (path.self && !id.isNull() && id.entity() != m_entity
            && id.entity()->name != m_entity->name) {
            return QVariant();
        }
        // An ID that is still temporary gives its negative serial as the key, which lets matches()
        // find an unsaved record by its ID.
        return id.isNull() ? QVariant() : QVariant(qlonglong(id.rawKey()));
    }
    // Other values are taken as a bare key: the number 12 or the text 12 gives key 12, and a value
    // that is no number counts as absent.
    bool ok = false;
    const qlonglong key = value.toLongLong(&ok);
    return ok ? QVariant(key) : QVariant();
}

// Bindings are matched to the marks by position, so this has to be called in the order in which
// the marks appear in the text.
QString Query::bindValue(const QVariant &sqlValue)
{
    m_bindings.push_back(Binding {sqlValue, nullptr});
    return QStringLiteral("?");
}

// An outermost AND or OR comes without parentheses around the whole, so a caller that joins the
// text to another condition has to add them.
QString Query::condition(const Predicate &predicate)
{
    return render(predicate, false);
}

// The flag tells whether an odd number of NOTs surrounds the predicate. There a NULL has to become
// 0: with a NULL column, NOT (x < 5) turns into NOT (0) and matches. Under an even number, NULL
// ends up excluding the row just as false does.
QString Query::render(const Predicate &predicate, bool negated)
{
    using Kind = Predicate::Kind;
    const Kind kind = predicate.kind();
    switch (kind) {
    case Kind::always:
        return QStringLiteral("1");
    case Kind::allOf:
    case Kind::anyOf: {
        // Joining no parts would leave an empty text, so the constants give the answers that
        // matches() gets from its loops.
        if (predicate.operands().isEmpty())
            return kind == Kind::allOf ? QStringLiteral("1") : QStringLiteral("0");
        QStringList parts;
        for (const Predicate &operand : predicate.operands())
            parts.append(u'(' + render(operand, negated) + u')');
        return parts.join(kind == Kind::allOf ? " AND " : " OR ");
    }
    case Kind::negation:
        return "NOT (" + render(predicate.operands().value(0), !negated) + u')';
    default:
        break;
    }

    const KeyPath &path = resolve(predicate.keyPath());
    const QString column = expression(predicate.keyPath());
    QString sql;
    switch (kind) {
    case Kind::isNull:
        return column + " IS NULL";
    case Kind::isNotNull:
        return column + " IS NOT NULL";
    case Kind::equal:
    case Kind::notEqual: {
        const QVariant value = encode(path, predicate.value());
        if (!value.isValid())
            return column + (kind == Kind::equal ? " IS NULL" : " IS NOT NULL");
        // IS NOT counts NULL as different, so records without a value match; <> would give NULL
        // and drop them.
        if (kind == Kind::notEqual)
            return column + " IS NOT " + bindValue(value);
        sql = column + " = " + bindValue(value);
        break;
    }
    case Kind::less:
    case Kind::lessOrEqual:
    case Kind::greater:
    case Kind::greaterOrEqual: {
        const QVariant value = encode(path, predicate.value());
        if (!value.isValid())
            return QStringLiteral("0");
        const char *op = kind == Kind::less ? " < "
            : kind == Kind::lessOrEqual     ? " <= "
            : kind == Kind::greater         ? " > "
                                            : " >= ";
        sql = column + QLatin1String(op) + bindValue(value);
        break;
    }
    case Kind::in: {
        // Absent values are left out, so in() doesn't find records without a value, and a list of
        // nothing but absent values matches no record.
        QVariantList values;
        for (const QVariant &value : predicate.values()) {
            const QVariant encoded = encode(path, value);
            if (encoded.isValid())
                values.append(encoded);
        }
        if (values.isEmpty())
            return QStringLiteral("0");
        if (values.size() <= maximumInlineList) {
            QStringList marks;
            for (const QVariant &value : values)
                marks.append(bindValue(value));
            sql = column + " IN (" + marks.join(", ") + u')';
        } else {
            // bind() passes on a raw pointer, so the shared pointer in m_bindings keeps the set
            // alive. The qm_ functions are not SQLite's own and have to be registered on the
            // connection.
            auto set = std::make_shared<ValueCoding::ValueSet>(ValueCoding::makeValueSet(values));
            m_bindings.push_back(Binding {QVariant(), set});
            sql = "qm_in(" + column + ", ?)";
        }
        break;
    }
    case Kind::contains:
    case Kind::beginsWith: {
        if (path.attribute < 0
            || path.entities.last()->attributes[path.attribute].type != AttributeType::string) {
            throw StoreError(
                QStringLiteral("The key path “%1” is not text.").arg(predicate.keyPath()));
        }
        sql = (kind == Kind::contains ? "qm_contains(" : "qm_beginswith(") + column + ", "
            + bindValue(QVariant(predicate.value().toString())) + u')';
        break;
    }
    default:
        return QStringLiteral("1");
    }
    // Inside NOT, an unknown (NULL) comparison must count as false, as it does in
    // memory.
    return negated ? "COALESCE(" + sql + ", 0)" : sql;
}

QString Query::orderBy(const QList<SortDescriptor> &sortDescriptors)
{
    QStringList parts;
    for (const SortDescriptor &sort : sortDescriptors)
        parts.append(expression(sort.keyPath) + (sort.ascending ? " ASC" : " DESC"));
    // The primary key settles ties, so records with equal sort values still come in a fixed order.
    parts.append(QStringLiteral("t.pk ASC"));
    return parts.join(", ");
}

QString Query::fromClause() const
{
    return ValueCoding::quoteIdentifier(m_entity->name) + " t" + m_joins.join(QString());
}

void Query::bind(Statement &statement) const
{
    int index = 1;
    for (const Binding &binding : m_bindings) {
        if (binding.set)
            statement.bindPointer(index, binding.set.get(), ValueCoding::valueSetPointerType);
        else
            statement.bind(index, binding.value);
        ++index;
    }
}

QVariant Query::sqlValue(const QString &keyPath, Record *record)
{
    const KeyPath &path = resolve(keyPath);
    if (path.self)
        return QVariant(qlonglong(m_canonical(record->objectID()).rawKey()));
    Record *current = record;
    // hops[i] is a relationship of entities[i]. A missing destination ends the walk and gives an
    // absent value, just as the LEFT JOIN gives NULL.
    for (int i = 0; i < path.hops.size() && current; ++i)
        current = current->toOne(path.entities[i]->relationships[path.hops[i]].name);
    if (!current)
        return QVariant();
    const EntityDescription *last = path.entities.last();
    if (path.attribute >= 0) {
        return ValueCoding::toSql(
            last->attributes[path.attribute].type, current->attributeValue(path.attribute));
    }
    const ObjectID destination = current->toOneID(last->relationships[path.relationship].name);
    return destination.isNull() ? QVariant() : QVariant(qlonglong(destination.rawKey()));
}

// Works with plain true and false: an ordering against an absent value is false, and a negation
// around it makes it true. The COALESCE in render() exists to give the same answer.
bool Query::matches(const Predicate &predicate, Record *record)
{
    using Kind = Predicate::Kind;
    const Kind kind = predicate.kind();
    switch (kind) {
    case Kind::always:
        return true;
    case Kind::allOf:
        for (const Predicate &operand : predicate.operands()) {
            if (!matches(operand, record))
                return false;
        }
        return true;
    case Kind::anyOf:
        for (const Predicate &operand : predicate.operands()) {
            if (matches(operand, record))
                return true;
        }
        return false;
    case Kind::negation:
        return !matches(predicate.operands().value(0), record);
    default:
        break;
    }

    const KeyPath &path = resolve(predicate.keyPath());
    const QVariant actual = sqlValue(predicate.keyPath(), record);
    switch (kind) {
    case Kind::isNull:
        return !actual.isValid();
    case Kind::isNotNull:
        return actual.isValid();
    case Kind::equal:
    case Kind::notEqual: {
        const QVariant expected = encode(path, predicate.value());
        // Two absent values count as the same and a single one as different, which agrees with IS
        // NULL and IS NOT in the SQL.
        const bool same = (!actual.isValid() && !expected.isValid())
            || (actual.isValid() && expected.isValid()
                && ValueCoding::compareSql(actual, expected) == 0);
        return kind == Kind::equal ? same : !same;
    }
    case Kind::less:
    case Kind::lessOrEqual:
    case Kind::greater:
    case Kind::greaterOrEqual: {
        const QVariant expected = encode(path, predicate.value());
        if (!actual.isValid() || !expected.isValid())
            return false;
        const int order = ValueCoding::compareSql(actual, expected);
        return kind == Kind::less       ? order < 0
            : kind == Kind::lessOrEqual ? order <= 0
            : kind == Kind::greater     ? order > 0
                                        : order >= 0;
    }
    case Kind::in: {
        if (!actual.isValid())
            return false;
        for (const QVariant &value : predicate.values()) {
            const QVariant expected = encode(path, value);
            if (expected.isValid() && ValueCoding::compareSql(actual, expected) == 0)
                return true;
        }
        return false;
    }
    // An absent text matches nothing, whatever is searched for.
    case Kind::contains:
        return actual.isValid()
            && ValueCoding::containsFolded(actual.toString(), predicate.value().toString());
    case Kind::beginsWith:
        return actual.isValid()
            && ValueCoding::beginsWithFolded(actual.toString(), predicate.value().toString());
    default:
        return true;
    }
}
