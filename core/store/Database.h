#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class Database;

// One entry of a database's schema: a table, index, trigger or view with the
// SQL text that made it (empty for SQLite's own automatic indexes).
struct SchemaObject
{
    QString type;
    QString name;
    QString table;
    QString sql;

    bool operator==(const SchemaObject &) const = default;
};

// One prepared statement, reset and unbound when the Statement goes away so
// that no read transaction stays open between calls.
//
// Values are in their SQL form (see ValueCoding): an invalid QVariant is NULL,
// qlonglong and double are numbers, QString is text, QByteArray a blob.
class Statement
{
public:
    Statement(Database &database, sqlite3_stmt *statement, bool cached);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    ~Statement();

    void bind(int index, const QVariant &sqlValue);
    // The same for one value already known by its type, without a QVariant in between.
    void bindNull(int index);
    void bindInteger(int index, qint64 value);
    void bindReal(int index, double value);
    void bindText(int index, QStringView text);
    void bindBlob(int index, QByteArrayView bytes);
    void bindPointer(int index, const void *pointer, const char *type);
    // Steps once; true while there is a row. Throws StoreError on failure.
    bool step();
    // Steps to the end.
    void run();
    // Makes the statement ready to run again with new values.
    void reset();
    // Ready to run again, for a caller that binds every parameter anew.
    void rewind();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] qint64 int64(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] QByteArray blob(int column) const;
    // Valid until the next step or reset.
    [[nodiscard]] QByteArrayView blobView(int column) const;
    // The UTF-8 text; valid until the next step or reset.
    [[nodiscard]] QByteArrayView textView(int column) const;
    // The column in its SQL form.
    [[nodiscard]] QVariant value(int column) const;
    // How the column's value is stored.
    enum class Storage { integer, real, text, blob, null };
    [[nodiscard]] Storage storage(int column) const;

private:
    Database *m_database;
    sqlite3_stmt *m_statement;
    bool m_cached;
};

// A connection with a cache of prepared statements. SQL text handed to it is
// always made by the store from names in the schema; values go through bind().
class Database
{
public:
    // Opens an existing file or creates it (`create`); ":memory:" for a
    // private in-memory database. Throws StoreError, also when something other
    // than a regular file is at `path`.
    Database(const QString &path, bool create);
    enum class OpenMode { readWrite, create, readOnly };
    // Opens the file at `path` (a plain file name, never read as a URI); a
    // connection opened this way may ATTACH files named by uri().
    Database(const QString &path, OpenMode mode);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] sqlite3 *handle() const { return m_db; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // A cached statement for `sql` (a fresh one while the cached one is in use).
    [[nodiscard]] Statement prepare(const QString &sql);
    // How many statements prepare() gave and execute() ran so far.
    [[nodiscard]] quint64 statementCount() const { return m_statementCount; }
    void execute(const QString &sql);
    // A single value (NULL when there is no row).
    [[nodiscard]] QVariant scalar(const QString &sql);

    // The schema of `schemaName` ("main" or an attached name) ordered by type and
    // name, without SQLite's statistics tables, which the planner alone reads.
    [[nodiscard]] QList<SchemaObject> schema(QStringView schemaName = u"main");
    // A "file:" URI for `path` with the given access ("ro", "rw", "rwc").
    [[nodiscard]] static QString uri(const QString &path, QStringView access);

    [[nodiscard]] qint64 lastInsertRowId() const;
    [[nodiscard]] int changes() const;

    // Whether PRAGMA quick_check finds the file sound: every page, record and index
    // entry well formed (it does not compare index contents with their tables).
    [[nodiscard]] bool passesQuickCheck();
    // Whether any statement on this connection failed because the file is damaged.
    [[nodiscard]] bool metCorruption() const { return m_metCorruption; }
    // Forgets the damage met, once the file was mended.
    void forgetCorruption() { m_metCorruption = false; }
    // Called when a statement first meets damage; must not run statements on this connection.
    void setCorruptionHook(std::function<void()> hook) { m_corruptionHook = std::move(hook); }

    // Throws StoreError carrying SQLite's message for `code`.
    [[noreturn]] void fail(int code) const;

private:
    friend class Statement;
    void open(const QByteArray &name, int flags);
    void release(sqlite3_stmt *statement);
    void noteFailure(int code) const;

    struct Cached
    {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
    };

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, Cached> m_cache;
    QHash<sqlite3_stmt *, QString> m_cacheKeys;
    mutable bool m_metCorruption = false;
    std::function<void()> m_corruptionHook;
    quint64 m_statementCount = 0;
};

// A write transaction (BEGIN IMMEDIATE) that rolls back unless commit() ran, so a throw
// anywhere in between leaves the file as it was.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database &database);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit();

private:
    Database &m_database;
    bool m_open = true;
};
