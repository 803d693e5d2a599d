/*
 * Gives access by name or index to one record's attribute values and relationships, loading a
 * fault through its context before its values are read. The typed getters and setters convert
 * around value() and setValue(), which end in the index-based pair where loading, normalizing and
 * the test for a real change take place. While the record has a context, writes are handed to it;
 * without one, an attribute value is stored directly and a relationship can't be set. To-many ends
 * are read through the context and changed by setting the inverse to-one on the other record.
 */
#include "core/store/Record.h"

#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/store/ValueCoding.h"

#include <QUuid>

Record::Record() = default;

Context &Record::requireContext() const
{
    if (!m_context)
        throw StoreError(QStringLiteral("The record is no longer in the library."));
    return *m_context;
}

Record::~Record() = default;

// Const getters can call this because m_loaded and m_data are mutable. Without a context nothing
// is loaded, and reads see whatever m_data holds.
void Record::fireFault() const
{
    if (!m_loaded && m_context)
        m_context->fulfillFault(const_cast<Record *>(this));
}

// With assertions compiled out, an unknown key comes back as a negative index, so each caller must
// test for that before indexing.
int Record::requireAttribute(QStringView key) const
{
    const int index = m_entity->attributeIndex(key);
    Q_ASSERT_X(index >= 0, "Record", "unknown attribute");
    return index;
}

int Record::requireRelationship(QStringView key) const
{
    const int index = m_entity->relationshipIndex(key);
    Q_ASSERT_X(index >= 0, "Record", "unknown relationship");
    return index;
}

QVariant Record::value(QStringView key) const
{
    const int index = m_entity->attributeIndex(key);
    return index < 0 ? QVariant() : attributeValue(index);
}

void Record::setValue(QStringView key, const QVariant &value)
{
    const int index = requireAttribute(key);
    if (index >= 0)
        setAttributeValue(index, value);
}

QVariant Record::attributeValue(int index) const
{
    fireFault();
    // QList::value() gives an invalid QVariant for an index out of range, so reads need no bounds
    // check, unlike the write below.
    return m_data.values.value(index);
}

void Record::setAttributeValue(int index, const QVariant &value)
{
    if (index < 0 || index >= m_entity->attributes.size())
        return;
    fireFault();
    // Normalized before comparing, so that the test sees the value in the form in which it would
    // be stored.
    const QVariant normalized = ValueCoding::normalize(m_entity->attributes[index], value);
    const QVariant &current = m_data.values[index];
    // Validity is compared as well, so that an absent value and a present one never count as
    // equal.
    if (current.isValid() == normalized.isValid() && current == normalized)
        return;
    if (m_context)
        m_context->setAttribute(this, index, normalized);
    else
        m_data.values[index] = normalized;
}

QString Record::stringValue(QStringView key) const
{
    const QString text = value(key).toString();
    return text.isNull() ? ValueCoding::emptyText() : text;
}

qint16 Record::int16Value(QStringView key) const
{
    return qint16(value(key).toInt());
}

qint32 Record::int32Value(QStringView key) const
{
    return qint32(value(key).toInt());
}

qint64 Record::int64Value(QStringView key) const
{
    return value(key).toLongLong();
}

bool Record::boolValue(QStringView key) const
{
    return value(key).toBool();
}

std::optional<QDateTime> Record::dateValue(QStringView key) const
{
    const QVariant date = value(key);
    // Tested first because toDateTime() would turn an absent value into an invalid QDateTime
    // instead of std::nullopt.
    if (!date.isValid())
        return std::nullopt;
    return date.toDateTime();
}

QUuid Record::uuidValue(QStringView key) const
{
    return value(key).toUuid();
}

QByteArray Record::binaryValue(QStringView key) const
{
    return value(key).toByteArray();
}

void Record::setStringValue(QStringView key, const QString &value)
{
    setValue(key, QVariant(value.isNull() ? ValueCoding::emptyText() : value));
}

void Record::setInt16Value(QStringView key, qint16 value)
{
    setValue(key, QVariant(int(value)));
}

void Record::setInt32Value(QStringView key, qint32 value)
{
    setValue(key, QVariant(int(value)));
}

void Record::setInt64Value(QStringView key, qint64 value)
{
    setValue(key, QVariant(qlonglong(value)));
}

void Record::setBoolValue(QStringView key, bool value)
{
    setValue(key, QVariant(value));
}

void Record::setDateValue(QStringView key, const std::optional<QDateTime> &value)
{
    setValue(key, value && value->isValid() ? QVariant(*value) : QVariant());
}

void Record::setUuidValue(QStringView key, const QUuid &value)
{
    setValue(key, value.isNull() ? QVariant() : QVariant(value));
}

void Record::setBinaryValue(QStringView key, const QByteArray &value)
{
    setValue(key, value.isNull() ? QVariant() : QVariant(value));
}

Record *Record::toOne(QStringView name) const
{
    const int index = requireRelationship(name);
    if (index < 0 || m_entity->relationships[index].toMany)
        return nullptr;
    fireFault();
    const ObjectID id = m_data.toOne.value(index);
    if (id.isNull() || !m_context)
        return nullptr;
    return m_context->existingObject(id);
}

ObjectID Record::toOneID(QStringView name) const
{
    const int index = requireRelationship(name);
    if (index < 0 || m_entity->relationships[index].toMany)
        return {};
    fireFault();
    return m_data.toOne.value(index);
}

void Record::setToOne(QStringView name, Record *destination)
{
    const int index = requireRelationship(name);
    if (index < 0 || m_entity->relationships[index].toMany)
        return;
    // Unlike an attribute, a relationship has no direct path without a context: the call asserts,
    // or is ignored where assertions are compiled out.
    if (!m_context) {
        Q_ASSERT_X(false, "Record::setToOne", "record is not in a context");
        return;
    }
    m_context->setToOne(this, index, destination);
}

QList<Record *> Record::toMany(QStringView name) const
{
    const int index = requireRelationship(name);
    if (index < 0 || !m_entity->relationships[index].toMany || !m_context)
        return {};
    // No fault is fired here, since to-many slots in m_data hold nothing to load.
    return m_context->toManyOf(const_cast<Record *>(this), index);
}

void Record::addToMany(QStringView name, Record *destination)
{
    const int index = requireRelationship(name);
    if (index < 0 || !destination || !m_entity->relationships[index].toMany)
        return;
    // The inverse is a single to-one, so adding a record that belongs to A to B's list moves it
    // from A to B. If the inverse is itself to-many, setToOne() returns without a change.
    destination->setToOne(m_entity->relationships[index].inverse, this);
}

void Record::removeFromMany(QStringView name, Record *destination)
{
    const int index = requireRelationship(name);
    if (index < 0 || !destination || !m_entity->relationships[index].toMany)
        return;
    const QString &inverse = m_entity->relationships[index].inverse;
    // Cleared only while it still points here; a destination that now belongs to another record
    // keeps its owner.
    if (destination->toOne(inverse) == this)
        destination->setToOne(inverse, nullptr);
}

QStringList Record::changedKeys() const
{
    QStringList keys;
    // Attribute setters load the record before writing, so a fault has no such changes to report
    // and isn't loaded just to find out.
    if (!m_loaded)
        return keys;
    for (int i = 0; i < m_entity->attributes.size(); ++i) {
        const QVariant before = m_committed ? m_committed->values.value(i) : QVariant();
        const QVariant now = m_data.values.value(i);
        // With a committed copy the values themselves decide, so 3 changed to 5 and back to 3
        // isn't listed. Without one, an inserted record lists every attribute and any other record
        // none.
        if (m_committed ? before != now || before.isValid() != now.isValid()
                        : m_state == State::inserted)
            keys.append(m_entity->attributes[i].name);
    }
    for (int i = 0; i < m_entity->relationships.size(); ++i) {
        if (m_entity->relationships[i].toMany)
            continue;
        if (m_committed ? m_committed->toOne.value(i) != m_data.toOne.value(i)
                        : m_state == State::inserted)
            keys.append(m_entity->relationships[i].name);
    }
    return keys;
}

QVariant Record::committedValue(QStringView key) const
{
    const int index = m_entity->attributeIndex(key);
    if (index < 0)
        return QVariant();
    fireFault();
    if (m_committed)
        return m_committed->values.value(index);
    // With no committed copy, an inserted record has no saved value yet, while for any other
    // record the current value is the committed one.
    return m_state == State::inserted ? QVariant() : m_data.values.value(index);
}

void Record::awakeFromInsert()
{
    const int uuid = m_entity->attributeIndex(u"uuid");
    if (uuid >= 0 && m_entity->attributes[uuid].type == AttributeType::uuid)
        setAttributeValue(uuid, QVariant(QUuid::createUuid()));
    int stamp = m_entity->attributeIndex(u"createdAt");
    // Tried only when `createdAt` is missing altogether; a `createdAt` of another type leaves both
    // unstamped.
    if (stamp < 0)
        stamp = m_entity->attributeIndex(u"modifiedAt");
    if (stamp >= 0 && m_entity->attributes[stamp].type == AttributeType::date)
        setAttributeValue(stamp, QVariant(QDateTime::currentDateTimeUtc()));
}

void Record::willSave() { }
