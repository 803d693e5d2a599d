#pragma once

#include "tests/core/backup/RestoreTesting.h"
#include "tests/core/store/StoreFiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
#include <QString>

#include <sqlite3.h>

#include <functional>

// Libraries damaged on purpose, as disk faults leave them, and what a repair must keep.
namespace DamagedLibraries {

// What the library holds, read past every index: rows per table and a digest of their content.
struct Contents
{
    QMap<QString, qint64> rows;
    QByteArray digest;

    bool operator==(const Contents &) const = default;
};

inline Contents contentsOf(const QString &library)
{
    Contents contents;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(library.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return contents;
    }
    QStringList tables;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name",
            -1, &statement, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            tables.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &table : tables) {
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" NOT INDEXED ORDER BY rowid";
        qint64 rows = 0;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
                    hash.addData(QByteArrayView(bytes, sqlite3_column_bytes(statement, column)));
                    hash.addData("\x1f");
                }
            }
        }
        sqlite3_finalize(statement);
        contents.rows.insert(table, rows);
    }
    sqlite3_close(db);
    contents.digest = hash.result();
    return contents;
}

// The page of `path` where the tree of the first index on Client (by name) starts.
inline qint64 clientIndexRoot(const QString &path)
{
    return StoreFiles::integerBeside(path,
        "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Client' "
        "ORDER BY name LIMIT 1");
}

inline void zeroPage(const QString &path, qint64 page)
{
    const qint64 pageSize = StoreFiles::integerBeside(path, "PRAGMA page_size");
    QByteArray bytes = StoreFiles::readAll(path);
    ASSERT_GT(page, 1);
    ASSERT_GE(bytes.size(), page * pageSize);
    bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    StoreFiles::writeAll(path, bytes);
}

inline quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
        | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

inline void zeroIndexRoot(const QString &library)
{
    zeroPage(library, clientIndexRoot(library));
}

// A page below the root of the index: the root's right-most child.
inline void zeroIndexChild(const QString &library)
{
    const qint64 root = clientIndexRoot(library);
    const qint64 pageSize = StoreFiles::integerBeside(library, "PRAGMA page_size");
    const QByteArray bytes = StoreFiles::readAll(library);
    const qsizetype at = (root - 1) * pageSize;
    ASSERT_EQ(quint8(bytes[at]), 0x02) << "the index must span more than one page";
    zeroPage(library, bigEndian32(bytes, at + 8));
}

// One bit of the first key on the index's root page flipped: the tree stays well formed, so
// quick_check passes, but comparing with that key fails and the full check can't go on.
inline void flipIndexKeyBit(const QString &library)
{
    const qint64 root = clientIndexRoot(library);
    const qint64 pageSize = StoreFiles::integerBeside(library, "PRAGMA page_size");
    QByteArray bytes = StoreFiles::readAll(library);
    const qsizetype page = (root - 1) * pageSize;
    const bool interior = quint8(bytes[page]) == 0x02;
    const qsizetype pointers = page + (interior ? 12 : 8);
    qsizetype cell = page + ((quint8(bytes[pointers]) << 8) | quint8(bytes[pointers + 1]));
    if (interior)
        cell += 4;
    // Past the payload's length and the record header's length, both one byte here.
    while (quint8(bytes[cell]) & 0x80)
        ++cell;
    const qsizetype firstType = cell + 2;
    bytes[firstType] = char(quint8(bytes[firstType]) ^ 0x40);
    StoreFiles::writeAll(library, bytes);
}

inline void spoilTableRoot(const QString &library)
{
    StoreFiles::writeAll(library, StoreFiles::withSpoiledTableRoot(library, "Client"));
}

inline void truncateToHalf(const QString &library)
{
    const QByteArray bytes = StoreFiles::readAll(library);
    StoreFiles::writeAll(library, bytes.left(bytes.size() / 2));
}

inline void anotherProgramsFile(const QString &library)
{
    QFile::remove(library);
    StoreFiles::executeBeside(library,
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
        "INSERT INTO notes (body) VALUES ('not an invoice')");
}

enum class Outcome {
    // Opens whole, nothing lost.
    repaired,
    // Opens, but the full check finds damage: saves are refused with the way out.
    opensRefusingSaves,
    // Doesn't open; the file stays as it was.
    refused,
};

struct Damage
{
    const char *name;
    std::function<void(const QString &library)> make;
    Outcome atStart;
};

inline const Damage kDamages[] = {
    {"zeroed index root", zeroIndexRoot, Outcome::repaired},
    {"zeroed page below an index root", zeroIndexChild, Outcome::repaired},
    {"flipped bit that stops the full check", flipIndexKeyBit, Outcome::opensRefusingSaves},
    {"spoiled table root", spoilTableRoot, Outcome::refused},
    {"truncated file", truncateToHalf, Outcome::refused},
    {"file of another program", anotherProgramsFile, Outcome::refused},
};

// Clients in the fixture: enough for indexes of several pages.
inline constexpr int kClients = 1200;

} // namespace DamagedLibraries
