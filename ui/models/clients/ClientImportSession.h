#pragma once

#include "core/clientimport/ClientImport.h"
#include "core/clientimport/ClientImportRow.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <memory>

class Client;

// One client import while its sheet is open: the file's name, the plan (header row, a field
// per column, whether duplicates are skipped) and the preview rows the plan gives against the
// clients that existed when the import began. The plan changes only through the setters here,
// each of which works out the whole preview again: at once for a file of up to `planInPlace`
// data rows or without `planners`, else on a thread of `planners`, the rows staying empty
// and isPlanning() true until the last plan's rows are there. `existing` is a snapshot:
// clients made or deleted meanwhile are not seen. Main thread only.
class ClientImportSession final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasHeaderRow READ hasHeaderRow WRITE setHasHeaderRow NOTIFY planChanged)
    Q_PROPERTY(bool skipDuplicates READ skipDuplicates WRITE setSkipDuplicates NOTIFY planChanged)
    Q_PROPERTY(QString fileSummary READ fileSummary NOTIFY planChanged)
    Q_PROPERTY(int importCount READ importCount NOTIFY rowsChanged)
    Q_PROPERTY(bool isPlanning READ isPlanning NOTIFY planningChanged)

public:
    // The sheet lists this many columns at most. Columns past them never feed a field, so
    // nothing the user can't see goes into a client.
    static constexpr qsizetype maximumColumns = 200;
    // A preview of more data rows takes longer than the window may wait.
    static constexpr qsizetype planInPlace = 5'000;

    // `existing` is what duplicate detection reads of the existing clients
    // (ClientImport::known). `planners` (not owned) works out the previews of large files; it
    // must outlive their work, and the session may go before it ends.
    ClientImportSession(QString fileName, CSV csv, QList<ClientImport::Known> existing,
        QString defaultCountry, QObject *parent = nullptr, QThreadPool *planners = nullptr);
    ~ClientImportSession() override;

    [[nodiscard]] const QUuid &id() const { return m_id; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    [[nodiscard]] const ClientImport &plan() const { return m_plan; }
    [[nodiscard]] const QList<ClientImportRow> &rows() const { return m_rows; }
    [[nodiscard]] const QList<ClientImport::Known> &existing() const;
    [[nodiscard]] const QString &defaultCountry() const { return m_defaultCountry; }
    [[nodiscard]] bool hasHeaderRow() const { return m_plan.hasHeaderRow(); }
    [[nodiscard]] bool skipDuplicates() const { return m_plan.skipDuplicates(); }
    // The rows of the plan are being worked out away from the window; rows() are empty.
    [[nodiscard]] bool isPlanning() const { return m_planning; }
    // The pool previews are worked out on; null when they are worked out in place.
    [[nodiscard]] QThreadPool *planners() const { return m_planners; }

    // Lets go of `held` on the thread of `pool` (here without one): the rows and file of
    // hundreds of thousands of lines take a quarter of a second to free.
    template <class Held>
    static void letGo(QThreadPool *pool, Held held)
    {
        if (pool)
            pool->start([held = std::move(held)]() mutable { const Held gone = std::move(held); });
    }
    // The plan's columns up to maximumColumns.
    [[nodiscard]] qsizetype shownColumnCount() const;

    // Counted once per preview.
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
    void planningChanged();

private:
    struct Planner;
    struct Counts
    {
        int newClients = 0;
        int duplicates = 0;
        int empty = 0;
        int warnings = 0;
    };
    void planDidChange();
    // Works the preview of the plan out, at once or on a planner thread.
    void workOut();
    // Works the preview of the plan out on a planner thread; none may be under way.
    void startWorking();
    void setRows(QList<ClientImportRow> rows);
    void setPlanning(bool planning);

    const QUuid m_id;
    const QString m_fileName;
    ClientImport m_plan;
    QList<ClientImportRow> m_rows;
    Counts m_counts;
    const QString m_defaultCountry;
    // A copy of the plan that works previews out, with what it compares the rows with; only
    // one thread uses it at a time.
    std::shared_ptr<Planner> m_planner;
    QThreadPool *const m_planners;
    // The preview being worked out on a planner thread, if any.
    QFutureWatcher<QList<ClientImportRow>> *m_working = nullptr;
    bool m_planning = false;
    // Counts changes of the plan: rows worked out for an earlier one are dropped.
    quint64 m_version = 0;
};
