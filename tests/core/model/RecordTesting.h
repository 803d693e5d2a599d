#pragma once

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// An in-memory store over the current model, and a second context that reads
// saved records back from the database rather than from the inserting context.
class InMemoryStore
{
public:
    InMemoryStore()
        : m_store(DataModel::model(), Store::Location::inMemory(), options())
    { }

    [[nodiscard]] Context *context() const { return m_store.viewContext(); }

    template<class T>
    T *insert()
    {
        return context()->insertNew<T>();
    }

    // Saves the main context and returns the record as a fresh context loads it.
    template<class T>
    T *saveAndReload(T *record)
    {
        m_store.save();
        return reloaded(record);
    }

    template<class T>
    T *reloaded(T *record)
    {
        if (!m_reader)
            m_reader = m_store.newContext();
        m_reader->refreshAllObjects();
        Record *loaded = m_reader->existingObject(m_store.canonical(record->objectID()));
        return static_cast<T *>(loaded);
    }

    // Whether the database holds the record, asked through a context of its own.
    [[nodiscard]] bool isSaved(const Record *record)
    {
        const std::unique_ptr<Context> reader = m_store.newContext();
        return reader->existingObject(m_store.canonical(record->objectID())) != nullptr;
    }

    [[nodiscard]] ObjectID idOf(const Record *record) const
    {
        return record ? m_store.canonical(record->objectID()) : ObjectID();
    }

private:
    static Store::Options options()
    {
        Store::Options result;
        result.remoteChangePollIntervalMs = 0;
        return result;
    }

    Store m_store;
    std::unique_ptr<Context> m_reader;
};

namespace RecordTesting {

inline QVariant variant(const QString &value)
{
    return value;
}
inline QVariant variant(qint16 value)
{
    return int(value);
}
inline QVariant variant(qint32 value)
{
    return value;
}
inline QVariant variant(qint64 value)
{
    return qlonglong(value);
}
inline QVariant variant(bool value)
{
    return value;
}
inline QVariant variant(const std::optional<QDateTime> &value)
{
    return value ? QVariant(*value) : QVariant();
}
inline QVariant variant(const QUuid &value)
{
    return value.isNull() ? QVariant() : QVariant(value);
}
inline QVariant variant(const QByteArray &value)
{
    return value.isNull() ? QVariant() : QVariant(value);
}

// A value for the row-th attribute that differs from every default and from the
// other rows, so that two accessors swapping their attributes show up.
inline QString text(int row)
{
    return QStringLiteral("text %1 \u00e9\u20ac").arg(row);
}
inline QDateTime instant(int row)
{
    return QDateTime(QDate(2024, 3, 1), QTime(9, 30, 15, 250), QTimeZone::utc()).addDays(row);
}
inline QUuid uuid(int row)
{
    return QUuid::createUuidV5(QUuid(), QString::number(row));
}
inline QByteArray bytes(int row)
{
    return QByteArray("bytes \x00\xff ", 9) + QByteArray::number(row);
}

// One attribute's typed setter and getter with the value to store.
template<class T>
struct Accessor
{
    QString key;
    std::function<void(T *)> set;
    std::function<QVariant(const T *)> get;
    QVariant expected;
};

// Sets every attribute through its typed setter, saves, loads the record in a
// fresh context and reads each one back through its typed getter and by name.
template<class T>
void expectRoundTrip(const QList<Accessor<T>> &accessors)
{
    InMemoryStore store;
    T *record = store.insert<T>();
    QStringList keys;
    for (const Accessor<T> &accessor : accessors) {
        accessor.set(record);
        keys.append(accessor.key);
    }

    T *loaded = store.saveAndReload(record);

    QStringList attributeNames;
    for (const AttributeDescription &attribute : record->entity().attributes)
        attributeNames.append(attribute.name);
    EXPECT_EQ(keys, attributeNames) << "every attribute has a row";
    ASSERT_NE(loaded, nullptr);
    for (const Accessor<T> &accessor : accessors) {
        SCOPED_TRACE(accessor.key.toStdString());
        EXPECT_EQ(accessor.get(loaded), accessor.expected);
        EXPECT_EQ(loaded->value(accessor.key), accessor.expected);
    }
}

// Sets a to-one end, saves, and reads both ends back in a fresh context.
template<class T, class D>
void expectToOne(void (T::*set)(D *), D *(T::*get)() const, QList<T *> (D::*inverse)() const)
{
    InMemoryStore store;
    T *record = store.insert<T>();
    D *destination = store.insert<D>();
    (record->*set)(destination);

    T *loaded = store.saveAndReload(record);

    ASSERT_NE(loaded, nullptr);
    D *loadedDestination = (loaded->*get)();
    ASSERT_NE(loadedDestination, nullptr);
    EXPECT_EQ(store.idOf(loadedDestination), store.idOf(destination));
    EXPECT_EQ((loadedDestination->*inverse)(), QList<T *>({loaded}));
}

// Adds two records to a to-many end, removes one, saves, and reads both ends
// back in a fresh context.
template<class T, class D>
void expectToMany(void (T::*add)(D *), void (T::*remove)(D *), QList<D *> (T::*get)() const,
    T *(D::*inverse)() const)
{
    InMemoryStore store;
    T *record = store.insert<T>();
    D *kept = store.insert<D>();
    D *removed = store.insert<D>();
    (record->*add)(kept);
    (record->*add)(removed);
    (record->*remove)(removed);

    T *loaded = store.saveAndReload(record);

    ASSERT_NE(loaded, nullptr);
    const QList<D *> destinations = (loaded->*get)();
    ASSERT_EQ(destinations.size(), 1);
    EXPECT_EQ(store.idOf(destinations.first()), store.idOf(kept));
    EXPECT_EQ((destinations.first()->*inverse)(), loaded);
    EXPECT_EQ((store.reloaded(removed)->*inverse)(), nullptr);
}

} // namespace RecordTesting

// A row of RecordTesting::expectRoundTrip: ACCESSOR(Client, number, setNumber,
// value).
#define ACCESSOR(Class, name, setter, value)                                                       \
    RecordTesting::Accessor<Class>                                                                 \
    {                                                                                              \
        QStringLiteral(#name), [](Class *record) { record->setter(value); },                       \
            [](const Class *record) { return RecordTesting::variant(record->name()); },            \
            RecordTesting::variant(value)                                                          \
    }
