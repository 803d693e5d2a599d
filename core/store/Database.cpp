/*
 * Wraps a SQLite connection, its prepared statements and its write transactions for the store. A
 * Database lends statements from a cache keyed by their SQL text; the caller binds from index 1,
 * steps, reads columns from index 0, and the Statement's destructor gives the statement back. A
 * Statement points to its Database and so must be gone before it. Failed binds, steps and prepares
 * end in fail(), which throws StoreError and reports corruption on the way. Connections are opened
 * without SQLite's own mutexes, so one connection must not serve two threads at once.
 */
#include "core/store/Database.h"

#include "core/store/LibraryFiles.h"
#include "core/store/StoreError.h"
#include "core/store/ValueCoding.h"

#include <QFileInfo>
#include <QUrl>
#include <QVarLengthArray>

#include <sqlite3.h>

Statement::Statement(Database &database, sqlite3_stmt *statement, bool cached)
    : m_database(&database)
    , m_statement(statement)
    , m_cached(cached)
{ }

Statement::Statement(Statement &&other) noexcept
    : m_database(other.m_database)
    , m_statement(other.m_statement)
    , m_cached(other.m_cached)
{
    // The source gives up the statement, or both destructors would release or finalize it.
    other.m_statement = nullptr;
}

Statement::~Statement()
{
    if (!m_statement)
        return;
    // A cached statement stays the property of the Database, which finalizes it when it closes; an
    // uncached one ends here.
    if (m_cached) {
        m_database->release(m_statement);
    } else {
        sqlite3_finalize(m_statement);
    }
}

void Statement::bind(int index, const QVariant &sqlValue)
{
    int rc = SQLITE_OK;
    // An invalid QVariant is SQL NULL, and a bool is stored as the integer 0 or 1.
    switch (sqlValue.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(m_statement, index);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(m_statement, index, sqlValue.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_statement, index, sqlValue.toDouble());
        break;
    case QMetaType::QString:
        // bindText() and bindBlob() report their own failures, so these cases return instead of
        // reaching the check of rc below.
        bindText(index, *static_cast<const QString *>(sqlValue.constData()));
        return;
    case QMetaType::QByteArray:
        bindBlob(index, *static_cast<const QByteArray *>(sqlValue.constData()));
        return;
    default:
        Q_ASSERT_X(false, "Statement::bind", "value not in SQL form");
        rc = sqlite3_bind_null(m_statement, index);
    }
    if (rc != SQLITE_OK)
        m_database->fail(rc);
}

void Statement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_statement, index); rc != SQLITE_OK)
        m_database->fail(rc);
}

void Statement::bindInteger(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_statement, index, value); rc != SQLITE_OK)
        m_database->fail(rc);
}

void Statement::bindReal(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_statement, index, value); rc != SQLITE_OK)
        m_database->fail(rc);
}

void Statement::bindText(int index, QStringView text)
{
    // Plain ASCII, most of a record's texts, is copied as it is without a QByteArray in
    // between; empty text is not NULL.
    QVarLengthArray<char, 256> ascii(text.size() + 1);
    qsizetype size = 0;
    // Stops at the first character outside ASCII: "café" leaves size at 3 of 4, so the whole text
    // takes the UTF-8 branch below and is bound as 5 bytes.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            break;
        ascii[size++] = char(c.unicode());
    }
    int rc = SQLITE_OK;
    if (size == text.size()) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the buffer dies with
        // this call while the binding lives on.
        rc = sqlite3_bind_text64(
            m_statement, index, ascii.data(), quint64(size), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        const QByteArray utf8 = text.toUtf8();
        rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), quint64(utf8.size()),
            SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        m_database->fail(rc);
}

void Statement::bindBlob(int index, QByteArrayView bytes)
{
    // A zero-length blob is not NULL: bind it with a non-null pointer.
    static const char empty = 0;
    const int rc = sqlite3_bind_blob64(m_statement, index, bytes.isEmpty() ? &empty : bytes.data(),
        quint64(bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_database->fail(rc);
}

void Statement::bindPointer(int index, const void *pointer, const char *type)
{
    // No destructor is passed: the caller keeps the object alive for as long as the statement may
    // use it. Plain SQL sees only NULL here; a function gets the pointer by asking for the same
    // type string.
    const int rc
        = sqlite3_bind_pointer(m_statement, index, const_cast<void *>(pointer), type, nullptr);
    if (rc != SQLITE_OK)
        m_database->fail(rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail() always throws, so a false result means the rows ran out, never an error.
    m_database->fail(rc);
}

void Statement::run()
{
    while (step()) { }
}

void Statement::reset()
{
    // The result is ignored because sqlite3_reset() only repeats the error of the last step, which
    // step() has already thrown.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void Statement::rewind()
{
    // Keeps the bindings, unlike reset(), so the same query can run again with the same values.
    sqlite3_reset(m_statement);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString Statement::text(int column) const
{
    // The text is fetched before its size, since fetching may convert the value to UTF-8 and
    // change its length. NULL has size 0 too and comes back as empty text; isNull() tells them
    // apart.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    if (size == 0)
        return ValueCoding::emptyText();
    return QString::fromUtf8(data, size);
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    // Gives an empty but non-null array, for a NULL column as well.
    if (size == 0)
        return QByteArray("");
    return QByteArray(data, size);
}

QByteArrayView Statement::blobView(int column) const
{
    // The view points into SQLite's memory: it ends with the next step, reset or release of the
    // statement, so copy what must last longer.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

QByteArrayView Statement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

QVariant Statement::value(int column) const
{
    // The type is asked for before the value is read, because reading a column as another type can
    // convert it and make its reported type meaningless.
    switch (storage(column)) {
    case Storage::integer:
        return QVariant(qlonglong(int64(column)));
    case Storage::real:
        return QVariant(real(column));
    case Storage::text:
        return QVariant(text(column));
    case Storage::blob:
        return QVariant(blob(column));
    case Storage::null:
        break;
    }
    return QVariant();
}

Statement::Storage Statement::storage(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Storage::integer;
    case SQLITE_FLOAT:
        return Storage::real;
    case SQLITE_TEXT:
        return Storage::text;
    case SQLITE_BLOB:
        return Storage::blob;
    default:
        return Storage::null;
    }
}

Database::Database(const QString &path, bool create)
    : m_path(path)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    open(path.toUtf8(), flags);
}

Database::Database(const QString &path, OpenMode mode)
    : m_path(path)
{
    const QStringView access = mode == OpenMode::readOnly ? u"ro"
        : mode == OpenMode::create                        ? u"rwc"
                                                          : u"rw";
    // The flags and the "mode" in the URI must agree: SQLite refuses a URI that asks for more
    // access than the flags grant.
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    flags |= mode == OpenMode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::create)
        flags |= SQLITE_OPEN_CREATE;
    open(uri(path, access).toUtf8(), flags);
}

void Database::open(const QByteArray &name, int flags)
{
    if (m_path != u":memory:")
        LibraryFiles::requireRegularFile(m_path);
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it holds the message,
        // so that is read before closing. The destructor does not run when a constructor throws,
        // hence the close here.
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw StoreError(
            QStringLiteral("The library file could not be opened (%1).").arg(message), rc);
    }
    // Codes now carry their detail in the higher bits, so callers can recognise
    // SQLITE_READONLY_RECOVERY; to compare with a primary code they must mask with 0xff.
    sqlite3_extended_result_codes(m_db, 1);
    ValueCoding::registerFunctions(m_db);
}

Database::~Database()
{
    for (const Cached &cached : std::as_const(m_cache))
        sqlite3_finalize(cached.statement);
    sqlite3_close_v2(m_db);
}

Statement Database::prepare(const QString &sql)
{
    ++m_statementCount;
    auto it = m_cache.find(sql);
    // A statement still in use is not shared, as a nested query with the same SQL would reset the
    // outer one in mid-read; it gets an uncached twin further down.
    if (it != m_cache.end() && !it->inUse) {
        it->inUse = true;
        return Statement(*this, it->statement, true);
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(
        m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (it != m_cache.end())
        return Statement(*this, statement, false);
    m_cache.insert(sql, Cached {statement, true});
    m_cacheKeys.insert(statement, sql);
    return Statement(*this, statement, true);
}

void Database::release(sqlite3_stmt *statement)
{
    // Ends a read that stopped early, as in scalar(), which would otherwise hold its read
    // transaction open. Clearing the bindings keeps old values from the next user.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    auto it = m_cache.find(m_cacheKeys.value(statement));
    if (it != m_cache.end())
        it->inUse = false;
}

void Database::execute(const QString &sql)
{
    // Takes several statements in one text, but no bindings, and drops any rows.
    ++m_statementCount;
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        noteFailure(rc);
        throw StoreError(
            QStringLiteral("The library could not be read or written (%1).").arg(message), rc);
    }
}

QVariant Database::scalar(const QString &sql)
{
    Statement statement = prepare(sql);
    // No row and a NULL value both give an invalid QVariant.
    if (!statement.step())
        return QVariant();
    return statement.value(0);
}

QList<SchemaObject> Database::schema(QStringView schemaName)
{
    QList<SchemaObject> objects;
    // The fixed order makes two schemas comparable as lists, whatever order their objects were
    // created in. ANALYZE's statistics tables are left out, as they are not part of the layout;
    // the escape stops "_" from matching any character.
    Statement statement = prepare("SELECT type, name, tbl_name, sql FROM "
        + ValueCoding::quoteIdentifier(schemaName)
        + ".sqlite_master WHERE name NOT LIKE 'sqlite\\_stat%' ESCAPE '\\' ORDER BY type, name");
    while (statement.step())
        objects.append(
            {statement.text(0), statement.text(1), statement.text(2), statement.text(3)});
    return objects;
}

QString Database::uri(const QString &path, QStringView access)
{
    // Percent-encoding everything but the separators keeps "?", "#" and "%" in
    // file names from being read as parts of the URI.
    const QByteArray encoded
        = QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), QByteArrayLiteral("/"));
    // For example, "/a b/50%.sqlite" with "ro" becomes "file:/a%20b/50%25.sqlite?mode=ro".
    return "file:" + QString::fromLatin1(encoded) + "?mode=" + access.toString();
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

bool Database::passesQuickCheck()
{
    try {
        Statement check = prepare(QStringLiteral("PRAGMA quick_check"));
        // A sound file gives the one row "ok"; a damaged one a row per fault.
        return check.step() && check.text(0) == u"ok" && !check.step();
    } catch (const StoreError &error) {
        // Damage can also surface as an error while checking, which is an answer too. Others, such
        // as a busy file, say nothing about its soundness and are passed on.
        if ((error.sqliteCode() & 0xff) == SQLITE_CORRUPT
            || (error.sqliteCode() & 0xff) == SQLITE_NOTADB) {
            return false;
        }
        throw;
    }
}

void Database::noteFailure(int code) const
{
    // The mask catches the detailed codes as well: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is
    // 11, SQLITE_CORRUPT.
    if ((code & 0xff) != SQLITE_CORRUPT || m_metCorruption)
        return;
    // Set before the hook runs, so that corruption met again, even by the hook itself, does not
    // call it a second time.
    m_metCorruption = true;
    if (m_corruptionHook)
        m_corruptionHook();
}

void Database::fail(int code) const
{
    noteFailure(code);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw StoreError(
        QStringLiteral("The library could not be read or written (%1).").arg(message), code);
}

WriteTransaction::WriteTransaction(Database &database)
    : m_database(database)
{
    // Takes the write lock at once, so a competing writer shows up here and not halfway through
    // the changes.
    m_database.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    // An exception leaving a destructor would end the program.
    try {
        m_database.execute(QStringLiteral("ROLLBACK"));
    } catch (const StoreError &) {
        // SQLite may have rolled back on its own already (a full disk, an I/O error).
    }
}

void WriteTransaction::commit()
{
    m_database.execute(QStringLiteral("COMMIT"));
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    m_open = false;
}
