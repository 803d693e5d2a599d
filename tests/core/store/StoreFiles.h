#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

// Reading, writing and changing store files behind the store's back, as another program would.
namespace StoreFiles {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The text of every row of `sql`, its columns joined by "|".
inline QStringList rowsOf(sqlite3 *db, const char *sql)
{
    QStringList rows;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            cells.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
        rows.append(cells.join(u'|'));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The same through a connection of its own to the file.
inline QStringList rowsBeside(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK)
        rows = rowsOf(db, sql);
    sqlite3_close(db);
    return rows;
}

// Runs SQL on the file through a connection of its own.
inline void executeBeside(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row of `sql` (-1 on failure), run through a
// connection of its own.
inline qint64 integerBeside(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    qint64 value = -1;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The bytes of a library whose index on `table` has a zeroed root page, as a disk
// fault would leave it; the file itself is not changed.
inline QByteArray withZeroedIndexRoot(const QString &path, const char *table)
{
    const QByteArray query
        = QByteArray("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = '")
        + table + "' ORDER BY name LIMIT 1";
    const qint64 root = integerBeside(path, query.constData());
    const qint64 pageSize = integerBeside(path, "PRAGMA page_size");
    QByteArray bytes = readAll(path);
    EXPECT_GT(root, 1);
    EXPECT_GE(bytes.size(), root * pageSize);
    if (root > 1 && bytes.size() >= root * pageSize)
        bytes.replace((root - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    return bytes;
}

// The bytes of a library whose table `table` has garbage over the head of its root page, as a
// disk fault would leave it; the file itself is not changed.
inline QByteArray withSpoiledTableRoot(const QString &path, const char *table)
{
    const QByteArray query
        = QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + table + "'";
    const qint64 root = integerBeside(path, query.constData());
    const qint64 pageSize = integerBeside(path, "PRAGMA page_size");
    QByteArray bytes = readAll(path);
    EXPECT_GT(root, 1);
    if (root > 1)
        bytes.replace((root - 1) * pageSize, 64, QByteArray(64, '\xA5'));
    return bytes;
}

// The permission bits of a file.
inline int modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(path.toUtf8().constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace StoreFiles
