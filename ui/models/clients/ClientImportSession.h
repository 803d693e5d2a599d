#pragma once

#include "core/clientimport/ClientImport.h"
#include "core/clientimport/ClientImportRow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

class Client;

// One client import while its sheet is open: the file's name, the plan (header row, a field
// per column, whether duplicates are skipped) and the preview rows the plan gives against the
// clients that existed when the import began. The plan changes only through the setters here,
// each of which recomputes the whole preview at once. `existing` is a snapshot: clients made
// or deleted meanwhile are not seen. Main thread only.
class ClientImportSession final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasHeaderRow READ hasHeaderRow WRITE setHasHeaderRow NOTIFY planChanged)
    Q_PROPERTY(bool skipDuplicates READ skipDuplicates WRITE setSkipDuplicates NOTIFY planChanged)
    Q_PROPERTY(QString fileSummary READ fileSummary NOTIFY planChanged)
    Q_PROPERTY(int importCount READ importCount NOTIFY rowsChanged)

public:
    // The sheet lists this many columns at most. Columns past them never feed a field, so
    // nothing the user can't see goes into a client.
    static constexpr qsizetype maximumColumns = 200;

    // The existing clients belong to the main context and must outlive the session.
    ClientImportSession(QString fileName, CSV csv, QList<Client *> existing,
        QString defaultCountry, QObject *parent = nullptr);

    [[nodiscard]] const QUuid &id() const { return m_id; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    [[nodiscard]] const ClientImport &plan() const { return m_plan; }
    [[nodiscard]] const QList<ClientImportRow> &rows() const { return m_rows; }
    [[nodiscard]] const QList<Client *> &existing() const { return m_existing; }
    [[nodiscard]] const QString &defaultCountry() const { return m_defaultCountry; }
    [[nodiscard]] bool hasHeaderRow() const { return m_plan.hasHeaderRow(); }
    [[nodiscard]] bool skipDuplicates() const { return m_plan.skipDuplicates(); }
    // The plan's columns up to maximumColumns.
    [[nodiscard]] qsizetype shownColumnCount() const;

    // Counted from the rows each time they are read.
    [[nodiscard]] int newCount() const;
    [[nodiscard]] int duplicateCount() const;
    [[nodiscard]] int emptyCount() const;
    // Rows with a warning that will be looked at: new and duplicate rows, not empty ones.
    [[nodiscard]] int warningCount() const;
    // New rows, and duplicates too when they are not skipped.
    [[nodiscard]] int importCount() const;
    // "12 rows · semicolons · Windows Latin 1".
    [[nodiscard]] QString fileSummary() const;

    void setHasHeaderRow(bool hasHeaderRow);
    void setSkipDuplicates(bool skipDuplicates);
    // Maps the column to the field; a column that fed the field before is released. Columns
    // past the shown ones stay ignored.
    void setField(ClientField field, qsizetype column);

signals:
    // A change of the plan: planChanged, then the new preview, then rowsChanged.
    void planChanged();
    void rowsChanged();

private:
    [[nodiscard]] int count(ClientImportRow::Status::Kind kind) const;
    void planDidChange();

    const QUuid m_id;
    const QString m_fileName;
    ClientImport m_plan;
    QList<ClientImportRow> m_rows;
    const QList<Client *> m_existing;
    const QString m_defaultCountry;
};
