#pragma once

#include "core/clientimport/ClientField.h"
#include "core/clientimport/ClientImportRow.h"
#include "core/csv/CSV.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Business;
class Client;
class Context;
namespace Numbering {
class Batch;
}

// The plan of one client import from a CSV file: the parsed file, whether its first row
// holds headings, the field each column fills and whether duplicates are skipped. The
// preview turns every data row into a ClientImportRow; apply inserts the clients. A value;
// main thread only where it touches records.
//
// Rows are compared with stored clients and with each other by e-mail address (trimmed and
// case-folded, punctuation kept, so that john.doe@x.com and johndoe@x.com stay two clients),
// else by the loose key of the name (ImportText::normalized).
class ClientImport
{
public:
    // What apply made: the clients in row order, and how many of them are left without a
    // number because numbering failed.
    struct Applied
    {
        QList<Client *> clients;
        int unnumbered = 0;
    };

    // Guesses a field per column from the first row; that row is a header row when any of
    // its cells is a known heading. Each field goes to its leftmost column only.
    explicit ClientImport(CSV csv);

    [[nodiscard]] const CSV &csv() const { return m_csv; }
    [[nodiscard]] bool hasHeaderRow() const { return m_hasHeaderRow; }
    void setHasHeaderRow(bool hasHeaderRow) { m_hasHeaderRow = hasHeaderRow; }
    [[nodiscard]] bool skipDuplicates() const { return m_skipDuplicates; }
    void setSkipDuplicates(bool skipDuplicates) { m_skipDuplicates = skipDuplicates; }
    // One entry per column; its length never changes.
    [[nodiscard]] const QList<ClientField> &mapping() const { return m_mapping; }
    [[nodiscard]] qsizetype columnCount() const { return m_mapping.size(); }

    // Maps the column to the field, releasing any other column that had it (ignore may
    // repeat). A column outside the mapping is ignored.
    void set(ClientField field, qsizetype column);

    // Per column: the first row's cell when it is a non-empty heading, else "Column n".
    [[nodiscard]] QStringList headings() const;
    // The rows without the header row.
    [[nodiscard]] QList<QStringList> dataRows() const;
    // Per column of the first `columns` (of every column when more): the first non-empty cell
    // among the data rows, else empty text. A file may have tens of thousands of columns, of
    // which the sheet shows a few.
    [[nodiscard]] QStringList samples(qsizetype columns) const;
    [[nodiscard]] QStringList samples() const { return samples(columnCount()); }

    // What duplicate detection reads of a stored client. Read from the records on their
    // thread, so that a preview can be worked out on another.
    struct Known
    {
        QString email;
        QString name;
    };
    [[nodiscard]] static QList<Known> known(const QList<Client *> &clients);

    // One row per data row, in file order, compared with `existing` and with earlier rows.
    // `defaultCountry` fills the country when no column is mapped to it. One pass. The import
    // keeps a share of the rows and writes the next preview into their storage once no one
    // else holds them: touching tens of megabytes of fresh memory costs more than the filling.
    // Not to be called on one import from two threads at once.
    [[nodiscard]] QList<ClientImportRow> preview(
        const QList<Client *> &existing, const QString &defaultCountry) const;
    // The same against clients already read: touches no record, so any thread may call it.
    [[nodiscard]] QList<ClientImportRow> previewKnown(
        const QList<Known> &existing, const QString &defaultCountry) const;
    // One row's values and warnings, with status new.
    [[nodiscard]] ClientImportRow makeRow(
        const QStringList &cells, int line, const QString &defaultCountry) const;

    // Inserts a client (with its contact person) into `context` for every row to import and
    // numbers those without a usable number from the business's client pattern at `date`;
    // saves nothing. Throws StoreError before inserting anything when the stored numbers
    // can't be read, since numbers that might be taken must not be handed out.
    Applied apply(const QList<ClientImportRow> &rows, const Business &business, Context *context,
        const QDateTime &date = QDateTime::currentDateTimeUtc()) const;

    // apply() a few rows at a time, so that a window can answer between them: each step
    // leaves whole clients behind, numbered, with their sequence's last number recorded.
    class Applying
    {
    public:
        // Reads the numbers in use; throws StoreError as apply() does, inserting nothing.
        Applying(const ClientImport &plan, QList<ClientImportRow> rows, const Business &business,
            Context *context, const QDateTime &date = QDateTime::currentDateTimeUtc());
        Applying(const Applying &) = delete;
        Applying &operator=(const Applying &) = delete;
        ~Applying();

        // Inserts the clients of up to `count` further rows; true once every row is done.
        bool step(qsizetype count);
        // Rows looked at so far, out of total().
        [[nodiscard]] qsizetype done() const { return m_next; }
        [[nodiscard]] qsizetype total() const { return m_rows.size(); }
        // What was made so far.
        [[nodiscard]] const Applied &applied() const { return m_applied; }

    private:
        const bool m_skipDuplicates;
        const QList<ClientImportRow> m_rows;
        Context *const m_context;
        QSet<QString> m_numbersInUse;
        std::unique_ptr<Numbering::Batch> m_numbering;
        qsizetype m_next = 0;
        Applied m_applied;
    };

    // The e-mail key of duplicate detection; empty for no address.
    [[nodiscard]] static QString emailKey(const QString &email);

private:
    // Codes already looked up during one preview: such columns repeat a few values.
    struct Lookups;
    // Fills a fresh row in place: the preview writes tens of thousands of them.
    void fillRow(ClientImportRow &row, const QStringList &cells, int line,
        const QString &defaultCountry, Lookups &lookups) const;
    struct Value
    {
        QString text;
        bool hadNul = false;
    };
    // The cell in `column` (-1 for none) without NUL characters.
    [[nodiscard]] static Value value(qsizetype column, const QStringList &cells);

    CSV m_csv;
    // The last preview's rows, shared with whoever received them.
    mutable QList<ClientImportRow> m_rows;
    bool m_hasHeaderRow = false;
    QList<ClientField> m_mapping;
    bool m_skipDuplicates = true;
};
