#pragma once

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

// One library file opened twice in this process: `mine` is the app's store, whose main
// context saves as "app"; `other()` is a root context of a second store on the same file,
// saving under another author as another computer's sync would.
class TwoWriters
{
public:
    explicit TwoWriters(const QString &author = QStringLiteral("sync"))
        : m_mine(DataModel::model(), Store::Location::directory(m_dir.path()), options())
        , m_theirs(DataModel::model(), Store::Location::directory(m_dir.path()), options())
        , m_other(m_theirs.newContext())
    {
        m_other->setTransactionAuthor(author);
    }

    [[nodiscard]] QString directory() const { return m_dir.path(); }
    [[nodiscard]] Store &mine() { return m_mine; }
    [[nodiscard]] Context *view() const { return m_mine.viewContext(); }
    [[nodiscard]] Context *other() const { return m_other.get(); }

    // A record saved by the app itself.
    Record *saveMine(const char *entity, const QString &name, const QUuid &uuid = {})
    {
        Record *record = view()->insertNewObject(QString::fromLatin1(entity));
        record->setValue(QStringLiteral("name"), name);
        if (!uuid.isNull())
            record->setValue(QStringLiteral("uuid"), uuid);
        m_mine.save();
        return record;
    }
    // A record inserted by the other writer (not saved yet).
    Record *insertOther(const char *entity, const QString &name, const QUuid &uuid = {})
    {
        Record *record = m_other->insertNewObject(QString::fromLatin1(entity));
        record->setValue(QStringLiteral("name"), name);
        if (!uuid.isNull())
            record->setValue(QStringLiteral("uuid"), uuid);
        return record;
    }
    // The other writer's copy of a record, or the app's copy of one the other wrote.
    [[nodiscard]] Record *theirs(const Record *record) const
    {
        return m_other->existingObject(idIn(m_theirs, record));
    }
    [[nodiscard]] ObjectID myID(const Record *record) const { return idIn(m_mine, record); }

    // Runs SQL on the file beside both stores.
    void execute(const QByteArray &sql) const
    {
        sqlite3 *db = nullptr;
        const QString path = m_dir.path() + u'/' + Store::fileName.toString();
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.constData();
        sqlite3_close(db);
    }

private:
    static Store::Options options()
    {
        Store::Options result;
        result.remoteChangePollIntervalMs = 0;
        return result;
    }
    static ObjectID idIn(const Store &store, const Record *record)
    {
        return store.managedObjectID(record->objectID().uriRepresentation()).value();
    }

    QTemporaryDir m_dir;
    Store m_mine;
    Store m_theirs;
    std::unique_ptr<Context> m_other;
};
