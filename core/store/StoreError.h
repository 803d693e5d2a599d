#pragma once

#include <QString>

#include <exception>

// A failure of the store: opening, reading or writing the database. message()
// is the final English sentence to show.
class StoreError : public std::exception
{
public:
    explicit StoreError(QString message, int sqliteCode = 0)
        : m_message(std::move(message))
        , m_sqliteCode(sqliteCode)
        , m_what(m_message.toUtf8())
    { }

    // The file at `file` is no Quillmoor library (SQLITE_NOTADB unless `sqliteCode` says more).
    [[nodiscard]] static StoreError notALibrary(const QString &file, int sqliteCode = 0);
    // The library at `file` is damaged (SQLITE_CORRUPT unless `sqliteCode` says more).
    [[nodiscard]] static StoreError damaged(const QString &file, int sqliteCode = 0);

    [[nodiscard]] const QString &message() const { return m_message; }
    // The SQLite result code behind the failure, 0 when none.
    [[nodiscard]] int sqliteCode() const { return m_sqliteCode; }
    // Whether the failure comes from a damaged (or foreign) file rather than a passing cause.
    [[nodiscard]] bool isDamage() const;
    // Whether another connection held the file's lock past the wait allowed.
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    int m_sqliteCode = 0;
    QByteArray m_what;
};
