#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

struct EntityDescription;

// Identifies one record across the contexts of a store. A record inserted in a
// context has a temporary ID until the first save of the root context writes it;
// from then on its ID is permanent and names its row. Temporary IDs stay
// resolvable after that save, so IDs handed out earlier keep working.
class ObjectID
{
public:
    ObjectID() = default;

    [[nodiscard]] bool isNull() const { return m_entity == nullptr; }
    [[nodiscard]] const EntityDescription *entity() const { return m_entity; }
    [[nodiscard]] bool isTemporaryID() const { return m_key < 0; }
    // The row's primary key; 0 for a temporary ID.
    [[nodiscard]] qint64 primaryKey() const { return m_key > 0 ? m_key : 0; }

    // "x-quillmoor://<store identifier>/<Entity>/p<key>", or ".../t<serial>"
    // while temporary.
    [[nodiscard]] QString uriRepresentation() const;

    bool operator==(const ObjectID &) const = default;

    // Used by the store; `store` is the process-local number of the Store.
    static ObjectID make(quint32 store, const EntityDescription *entity, qint64 key)
    {
        ObjectID id;
        id.m_store = store;
        id.m_entity = entity;
        id.m_key = key;
        return id;
    }
    [[nodiscard]] quint32 storeNumber() const { return m_store; }
    // Positive: primary key; negative: temporary serial.
    [[nodiscard]] qint64 rawKey() const { return m_key; }

private:
    const EntityDescription *m_entity = nullptr;
    qint64 m_key = 0;
    quint32 m_store = 0;
};

inline size_t qHash(const ObjectID &id, size_t seed = 0)
{
    return qHashMulti(seed, id.entity(), id.rawKey(), id.storeNumber());
}

Q_DECLARE_METATYPE(ObjectID)
