#pragma once

#include "tests/core/backup/RestoreTesting.h"
#include "tests/core/store/StoreFiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUuid>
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

// Where the record of the first entry on the index page `root` starts in `bytes`: past the
// cell's child pointer and the payload's length (one byte here).
inline qsizetype firstEntryRecord(const QByteArray &bytes, qint64 root, qint64 pageSize)
{
    const qsizetype page = (root - 1) * pageSize;
    const bool interior = quint8(bytes[page]) == 0x02;
    const qsizetype pointers = page + (interior ? 12 : 8);
    qsizetype cell = page + ((quint8(bytes[pointers]) << 8) | quint8(bytes[pointers + 1]));
    if (interior)
        cell += 4;
    while (quint8(bytes[cell]) & 0x80)
        ++cell;
    return cell + 1;
}

// One bit of the first key on the index's root page flipped: the tree stays well formed, so
// quick_check passes, but comparing with that key fails and the full check can't go on.
inline void flipIndexKeyBit(const QString &library)
{
    const qint64 pageSize = StoreFiles::integerBeside(library, "PRAGMA page_size");
    QByteArray bytes = StoreFiles::readAll(library);
    // Past the record header's length, one byte here.
    const qsizetype firstType = firstEntryRecord(bytes, clientIndexRoot(library), pageSize) + 1;
    bytes[firstType] = char(quint8(bytes[firstType]) ^ 0x40);
    StoreFiles::writeAll(library, bytes);
}

// The first key of the entry that divides the root page of `index` made 64 larger: the entry is
// out of the index's order, and every seek for an entry of the page to its right takes the
// wrong way, so the check reports each as missing, though no row and no other entry changed.
inline void misplaceRootDivider(const QString &library, const char *index)
{
    const QByteArray rootOf
        = QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + index + "'";
    const qint64 root = StoreFiles::integerBeside(library, rootOf.constData());
    const qint64 pageSize = StoreFiles::integerBeside(library, "PRAGMA page_size");
    QByteArray bytes = StoreFiles::readAll(library);
    ASSERT_EQ(quint8(bytes[(root - 1) * pageSize]), 0x02) << "the index must span several pages";
    const qsizetype record = firstEntryRecord(bytes, root, pageSize);
    ASSERT_EQ(quint8(bytes[record + 1]), 1) << "a key of one byte";
    const qsizetype key = record + quint8(bytes[record]);
    bytes[key] = char(quint8(bytes[key]) ^ 0x40);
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
    // Doesn't open, for a folder that can't be written: no backup is offered in its place.
    cantBeWritten,
};

struct Damage
{
    const char *name;
    std::function<void(const QString &library)> make;
    Outcome atStart;
};

// The library's folder made read-only (a read-only mount, a folder of another user's), with
// the lock file of an earlier run in it or not.
inline void readOnlyFolder(const QString &library)
{
    QFile::setPermissions(QFileInfo(library).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
}

inline void readOnlyFolderLockedBefore(const QString &library)
{
    QFile lock(QFileInfo(library).dir().filePath(QStringLiteral(".Quillmoor.lock")));
    (void)lock.open(QIODevice::WriteOnly);
    lock.close();
    readOnlyFolder(library);
}

inline const Damage kDamages[] = {
    {"zeroed index root", zeroIndexRoot, Outcome::repaired},
    {"zeroed page below an index root", zeroIndexChild, Outcome::repaired},
    {"flipped bit that stops the full check", flipIndexKeyBit, Outcome::opensRefusingSaves},
    {"spoiled table root", spoilTableRoot, Outcome::refused},
    {"truncated file", truncateToHalf, Outcome::refused},
    {"file of another program", anotherProgramsFile, Outcome::refused},
    {"folder that can't be written", readOnlyFolder, Outcome::cantBeWritten},
    {"folder that can't be written, locked before", readOnlyFolderLockedBefore,
        Outcome::cantBeWritten},
};

// Clients in the fixture: enough for indexes of several pages.
inline constexpr int kClients = 1200;

// A small library of clients, their invoices and the invoices' lines, closed again, so that
// every page is in the main file; returns its file. Client n (from 0) has key n + 2; invoice n
// (from 1), key n + 1, is "INV-<200 + n>" of client n % 6 in EUR, with lines of keys 2n + 1 and
// 2n + 2. The first client, invoice and lines were deleted: a row's key isn't its place.
inline QString makeInvoiceLibrary(const QString &folder, int invoices = 30)
{
    {
        Store store(
            DataModel::model(), Store::Location::directory(folder), BackupTesting::quietStore());
        Context *const context = store.viewContext();
        const QList<Record *> gone {context->insertNewObject("Client"),
            context->insertNewObject("Document"), context->insertNewObject("LineItem"),
            context->insertNewObject("LineItem")};
        store.save();
        for (Record *record : gone)
            context->deleteObject(record);
        store.save();
        QList<Record *> clients;
        for (int i = 0; i < 6; ++i) {
            Record *client = context->insertNewObject("Client");
            client->setUuidValue(
                u"uuid", QUuid::createUuidV5(QUuid(), QStringLiteral("c%1").arg(i)));
            client->setStringValue(u"name", QStringLiteral("Client %1").arg(i));
            clients.append(client);
        }
        for (int n = 1; n <= invoices; ++n) {
            Record *invoice = context->insertNewObject("Document");
            invoice->setUuidValue(
                u"uuid", QUuid::createUuidV5(QUuid(), QStringLiteral("d%1").arg(n)));
            invoice->setInt16Value(u"kindRaw", 1);
            invoice->setStringValue(u"number", QStringLiteral("INV-%1").arg(200 + n));
            invoice->setStringValue(u"currencyCode", QStringLiteral("EUR"));
            invoice->setToOne(u"client", clients.at(n % 6));
            for (int line = 0; line < 2; ++line) {
                Record *item = context->insertNewObject("LineItem");
                item->setUuidValue(u"uuid",
                    QUuid::createUuidV5(QUuid(), QStringLiteral("l%1.%2").arg(n).arg(line)));
                item->setToOne(u"document", invoice);
            }
        }
        store.save();
    }
    return QDir(folder).filePath(Store::fileName.toString());
}

inline quint64 readVarint(const QByteArray &bytes, qsizetype &at)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 byte = quint8(bytes[at++]);
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

inline qsizetype serialSize(quint64 type)
{
    static const qsizetype sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    return type < 10 ? sizes[type] : qsizetype(type - 12 - (type % 2)) / 2;
}

inline qint64 serialInteger(const QByteArray &bytes, qsizetype at, quint64 type)
{
    if (type == 8 || type == 9)
        return qint64(type - 8);
    qint64 value = qint8(bytes[at]);
    for (qsizetype i = 1; i < serialSize(type); ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// Where the value in `column` of `rowid`'s record starts in the file: in a page of the table
// `tree` (-1 for the cell's rowid), or, when `tree` is an index, of the entry pointing at
// `rowid` (`column` counts its key columns, then the rowid). -1 when there is none or the
// value has no bytes of its own.
inline qsizetype valueOffset(const QString &library, const QString &tree, qint64 rowid, int column)
{
    const qint64 pageSize = StoreFiles::integerBeside(library, "PRAGMA page_size");
    const QByteArray bytes = StoreFiles::readAll(library);
    const QByteArray pages = "SELECT pageno FROM dbstat WHERE name = '" + tree.toUtf8() + "'";
    for (const QString &page : StoreFiles::rowsBeside(library, pages.constData())) {
        const qsizetype base = (page.toLongLong() - 1) * pageSize;
        const quint8 type = quint8(bytes[base]);
        if (type != 0x0d && type != 0x0a && type != 0x02)
            continue;
        const qsizetype pointers = base + (type == 0x02 ? 12 : 8);
        const int cells = (quint8(bytes[base + 3]) << 8) | quint8(bytes[base + 4]);
        for (int cell = 0; cell < cells; ++cell) {
            qsizetype at = base
                + ((quint8(bytes[pointers + 2 * cell]) << 8)
                    | quint8(bytes[pointers + 2 * cell + 1]));
            if (type == 0x02)
                at += 4;
            (void)readVarint(bytes, at);
            const qsizetype rowidAt = at;
            const qint64 cellRowid = type == 0x0d ? qint64(readVarint(bytes, at)) : -1;
            const qsizetype record = at;
            const qsizetype headerSize = qsizetype(readVarint(bytes, at));
            QList<quint64> types;
            while (at < record + headerSize)
                types.append(readVarint(bytes, at));
            QList<qsizetype> offsets;
            qsizetype body = record + headerSize;
            for (const quint64 serial : types) {
                offsets.append(body);
                body += serialSize(serial);
            }
            const bool matches = type == 0x0d
                ? cellRowid == rowid
                : !types.isEmpty() && serialInteger(bytes, offsets.last(), types.last()) == rowid;
            if (matches && column < 0 && type == 0x0d)
                return rowidAt;
            if (matches && column >= 0 && column < types.size() && serialSize(types.at(column)) > 0)
                return offsets.at(column);
        }
    }
    return -1;
}

// The position of `name` in the records of `tree`: a table's column ("rowid" -1, the cell's
// own key), or an index's key column ("rowid" after them).
inline int columnPosition(const QString &library, const QString &tree, const QString &name)
{
    const QByteArray isTable
        = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + tree.toUtf8()
        + "'";
    if (name == u"rowid" && StoreFiles::integerBeside(library, isTable.constData()) == 1)
        return -1;
    const QByteArray query = "SELECT cid FROM pragma_table_info('" + tree.toUtf8()
        + "') WHERE name = '" + name.toUtf8() + "' UNION ALL SELECT seqno FROM pragma_index_info('"
        + tree.toUtf8() + "') WHERE name = '" + name.toUtf8()
        + "' UNION ALL SELECT COUNT(*) FROM pragma_index_info('" + tree.toUtf8() + "') WHERE '"
        + name.toUtf8() + "' = 'rowid'";
    return int(StoreFiles::integerBeside(library, query.constData()));
}

// One bit flipped in one stored value, as a disk fault leaves it.
struct Flip
{
    const char *name;
    // The table or index whose page holds the value.
    const char *tree;
    qint64 rowid;
    const char *column;
    // The byte of the value, from its start, and the bits flipped in it.
    int byte;
    quint8 mask;
    // The rows stay as they were: the damage is confined to the index, which is rebuilt.
    bool repaired;
};

inline void flip(const QString &library, const Flip &flip)
{
    const int column = columnPosition(library, flip.tree, flip.column);
    const qsizetype at = valueOffset(library, flip.tree, flip.rowid, column);
    ASSERT_GE(at, 0) << "no value for " << flip.name;
    QByteArray bytes = StoreFiles::readAll(library);
    bytes[at + flip.byte] = char(quint8(bytes[at + flip.byte]) ^ flip.mask);
    StoreFiles::writeAll(library, bytes);
}

// Flips in index pages leave every row as it was; flips in table pages change a row where an
// index holds the value it had.
inline const Flip kFlips[] = {
    {"the rowid of the store identifier's entry", "sqlite_autoindex_Meta_1", 3, "rowid", 0, 0x04,
        true},
    {"the rowid of the model version's entry", "sqlite_autoindex_Meta_1", 2, "rowid", 0, 0x04,
        true},
    {"the model version's key, a middle letter", "sqlite_autoindex_Meta_1", 2, "key", 3, 0x01,
        true},
    // Meta's keys in its index: out of the index's order, or in order but other than the row's.
    {"the application's key, out of order", "sqlite_autoindex_Meta_1", 1, "key", 0, 0x10, true},
    {"the model version's key, out of order", "sqlite_autoindex_Meta_1", 2, "key", 0, 0x10, true},
    {"the store identifier's key, out of order", "sqlite_autoindex_Meta_1", 3, "key", 0, 0x10,
        true},
    {"the application's key, its last letter", "sqlite_autoindex_Meta_1", 1, "key", 10, 0x01,
        true},
    {"the model version's key, a letter's case", "sqlite_autoindex_Meta_1", 2, "key", 5, 0x20,
        true},
    {"the store identifier's key, its last letter", "sqlite_autoindex_Meta_1", 3, "key", 14, 0x01,
        true},
    {"the rowid of a client's uuid entry", "Client_uuid", 5, "rowid", 0, 0x01, true},
    {"an invoice number's first letter in its index", "Document_reads_3", 10, "number", 0, 0x20,
        true},
    {"a line's invoice in its index, out of order", "LineItem_document_pk", 15, "document_pk", 0,
        0x40, true},
    {"an invoice's client in the index of amounts by status", "Document_reads_1", 5,
        "client_pk", 0, 0x01, true},
    {"an invoice's client, to another client", "Document", 5, "client_pk", 0, 0x01, false},
    {"an invoice's currency, EUR to EUB", "Document", 9, "currencyCode", 2, 0x10, false},
    {"an invoice's number, to another invoice's", "Document", 10, "number", 6, 0x08, false},
    {"a line's invoice", "LineItem", 15, "document_pk", 0, 0x01, false},
    {"a line's uuid", "LineItem", 20, "uuid", 3, 0x02, false},
    {"a client's uuid", "Client", 3, "uuid", 7, 0x10, false},
    {"the key of the last client, past the others", "Client", 7, "rowid", 0, 0x08, false},
    {"the store identifier's key in its row", "Meta", 3, "key", 0, 0x20, false},
};

} // namespace DamagedLibraries
