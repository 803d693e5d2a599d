/*
 * Makes the errors for foreign and damaged files and sorts any error's SQLite code into damage or
 * a held lock.
 */
#include "core/store/StoreError.h"

#include <QDir>

#include <sqlite3.h>

StoreError StoreError::notALibrary(const QString &file, int sqliteCode)
{
    return StoreError(QStringLiteral("The file “%1” is not a Quillmoor library.")
                          .arg(QDir::toNativeSeparators(file)),
        sqliteCode != 0 ? sqliteCode : SQLITE_NOTADB);
}

StoreError StoreError::damaged(const QString &file, int sqliteCode)
{
    return StoreError(QStringLiteral("The library file “%1” is damaged and cannot be opened.")
                          .arg(QDir::toNativeSeparators(file)),
        sqliteCode != 0 ? sqliteCode : SQLITE_CORRUPT);
}

bool StoreError::isDamage() const
{
    // An extended SQLite code keeps its primary code in the low byte: SQLITE_CORRUPT_INDEX, 779,
    // masks to 11, SQLITE_CORRUPT.
    const int code = m_sqliteCode & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool StoreError::isBusy() const
{
    return (m_sqliteCode & 0xff) == SQLITE_BUSY;
}
