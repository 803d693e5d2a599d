#pragma once

#include "core/store/ObjectID.h"
#include "core/store/ObjectModel.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>

class Context;

// One stored object of an entity. Records are made and owned by a Context (never
// by their users): a pointer stays valid for the life of its context, also after
// the record was deleted. Entity classes derive from Record, declare
// `static constexpr auto entityName = u"Document";` (or a plain "Document") and
// add typed accessors over the generic ones below.
//
// Values follow the attribute types: text is never absent ("" by default);
// integers and Booleans always have a value; dates, UUIDs and binary data may be
// absent (an invalid QVariant, std::nullopt, a null QUuid or a null QByteArray).
// Dates are UTC QDateTime values with millisecond precision.
class Record
{
public:
    Record();
    virtual ~Record();
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    [[nodiscard]] const EntityDescription &entity() const { return *m_entity; }
    // Null before insertion, and once a deletion was saved or merged.
    [[nodiscard]] Context *managedObjectContext() const { return m_context; }
    // The context for a store call; throws StoreError when the record has none (deleted,
    // or merged away by the duplicate clean-up while a screen still held it).
    [[nodiscard]] Context &requireContext() const;
    [[nodiscard]] ObjectID objectID() const { return m_id; }
    [[nodiscard]] bool isInserted() const { return m_state == State::inserted; }
    [[nodiscard]] bool isUpdated() const { return m_state == State::updated; }
    [[nodiscard]] bool isDeleted() const { return m_deleted; }
    [[nodiscard]] bool hasChanges() const { return m_state != State::clean || m_deleted; }
    // True while the values have not been loaded (they load on first access).
    [[nodiscard]] bool isFault() const { return !m_loaded; }

    // Generic access by attribute name. Reading an unknown key gives an invalid
    // QVariant; writing one is a programming error (asserted, then ignored).
    [[nodiscard]] QVariant value(QStringView key) const;
    // Converts the value to the attribute's type; an equal value changes nothing,
    // so the record stays clean.
    void setValue(QStringView key, const QVariant &value);

    // By index into entity().attributes, for accessors that cache the index.
    [[nodiscard]] QVariant attributeValue(int index) const;
    void setAttributeValue(int index, const QVariant &value);

    [[nodiscard]] QString stringValue(QStringView key) const;
    [[nodiscard]] qint16 int16Value(QStringView key) const;
    [[nodiscard]] qint32 int32Value(QStringView key) const;
    [[nodiscard]] qint64 int64Value(QStringView key) const;
    [[nodiscard]] bool boolValue(QStringView key) const;
    [[nodiscard]] std::optional<QDateTime> dateValue(QStringView key) const;
    [[nodiscard]] QUuid uuidValue(QStringView key) const;
    [[nodiscard]] QByteArray binaryValue(QStringView key) const;

    void setStringValue(QStringView key, const QString &value);
    void setInt16Value(QStringView key, qint16 value);
    void setInt32Value(QStringView key, qint32 value);
    void setInt64Value(QStringView key, qint64 value);
    void setBoolValue(QStringView key, bool value);
    // std::nullopt or an invalid QDateTime clears the value.
    void setDateValue(QStringView key, const std::optional<QDateTime> &value);
    // A null QUuid clears the value.
    void setUuidValue(QStringView key, const QUuid &value);
    // A null QByteArray clears the value; an empty, non-null one is kept.
    void setBinaryValue(QStringView key, const QByteArray &value);

    // Relationships. Every change keeps the inverse end in step.
    [[nodiscard]] Record *toOne(QStringView name) const;
    // The destination's ID without loading the destination; null when empty.
    [[nodiscard]] ObjectID toOneID(QStringView name) const;
    void setToOne(QStringView name, Record *destination);
    // Unordered.
    [[nodiscard]] QList<Record *> toMany(QStringView name) const;
    void addToMany(QStringView name, Record *destination);
    void removeFromMany(QStringView name, Record *destination);

    template<class T>
    [[nodiscard]] T *toOneAs(QStringView name) const
    {
        return static_cast<T *>(toOne(name));
    }
    template<class T>
    [[nodiscard]] QList<T *> toManyAs(QStringView name) const
    {
        QList<T *> result;
        const QList<Record *> records = toMany(name);
        result.reserve(records.size());
        for (Record *record : records)
            result.append(static_cast<T *>(record));
        return result;
    }

    // Names of the attributes and relationships changed since the last save
    // (or since insertion), in the entity's order.
    [[nodiscard]] QStringList changedKeys() const;
    // The value as last saved or loaded, before local changes.
    [[nodiscard]] QVariant committedValue(QStringView key) const;

    // Called once when the record is inserted into a context. The base gives
    // `uuid` a fresh random value and `createdAt` (or, where the entity has no
    // `createdAt`, `modifiedAt`) the current time; overrides call the base first.
    virtual void awakeFromInsert();
    // Called for every inserted or changed record at the start of each save of
    // its context, before anything is written; changes made here are saved.
    virtual void willSave();

private:
    friend class Context;

    enum class State : quint8 { clean, inserted, updated };

    // Attribute values by attribute index; to-one destinations by relationship
    // index (to-many slots stay null: those ends are derived from the inverse).
    struct Data
    {
        QList<QVariant> values;
        QList<ObjectID> toOne;
    };

    void fireFault() const;
    int requireAttribute(QStringView key) const;
    int requireRelationship(QStringView key) const;

    Context *m_context = nullptr;
    const EntityDescription *m_entity = nullptr;
    ObjectID m_id;
    State m_state = State::clean;
    bool m_deleted = false;
    mutable bool m_loaded = false;
    bool m_willSaveCalled = false;
    mutable Data m_data;
    // The values as the parent or the store last gave them; kept only while the
    // record has local changes (it is what rollback returns to and what a merge
    // compares with).
    std::unique_ptr<Data> m_committed;
};
