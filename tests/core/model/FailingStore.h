#pragma once

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A store in a file whose tables can be broken behind its back, so that fetching an
// entity fails with StoreError as a damaged or unreadable database would; its file can be
// queried directly.
class FailingStore
{
public:
    [[nodiscard]] Context *context() const { return m_store.viewContext(); }

    // Replaces the entity's table with one of another shape.
    void breakTable(const char *entity)
    {
        execute(QByteArray("DROP TABLE ") + entity + "; CREATE TABLE " + entity + " (x);");
    }

    // Makes the database refuse to insert or update a row of the entity for which the SQL
    // condition over NEW holds, as a trigger refusing a write would.
    void refuseWrites(const char *entity, const char *condition)
    {
        for (const char *event : {"INSERT", "UPDATE"})
            execute(QByteArray("CREATE TRIGGER refuse_") + event + '_' + entity + " BEFORE " + event
                + " ON " + entity + " WHEN " + condition
                + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }

    // Takes the refusal of refuseWrites away again, as when the cause of a failure is gone.
    void allowWrites(const char *entity)
    {
        for (const char *event : {"INSERT", "UPDATE"})
            execute(QByteArray("DROP TRIGGER refuse_") + event + '_' + entity + ';');
    }

    // Makes the database refuse to delete any row of the entity.
    void refuseDeletes(const char *entity)
    {
        execute(QByteArray("CREATE TRIGGER refuse_DELETE_") + entity + " BEFORE DELETE ON " + entity
            + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }

    // Runs SQL over the file through a connection of its own, as another program would.
    void execute(const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        const QString path = m_directory.path() + u'/' + Store::fileName.toString();
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.constData();
        sqlite3_close(db);
    }

    // The number a counting query gives over the file as saved, read beside the store.
    [[nodiscard]] qint64 count(const char *sql) const
    {
        sqlite3 *db = nullptr;
        const QString path = m_directory.path() + u'/' + Store::fileName.toString();
        qint64 result = -1;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                result = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return result;
    }

private:
    static Store::Options options()
    {
        Store::Options result;
        result.remoteChangePollIntervalMs = 0;
        return result;
    }

    QTemporaryDir m_directory;
    Store m_store {DataModel::model(), Store::Location::directory(m_directory.path()), options()};
};
