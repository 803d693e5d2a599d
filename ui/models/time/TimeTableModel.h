#pragma once

#include "ui/models/time/TimeCells.h"
#include "ui/models/time/TimeRow.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

class TimeTracker;

// The rows of the time table: the entries passing the tracker's filters, newest first, with
// the cell texts of TimeCells. Every entry is read as a TimeRow once per revision of the
// tracker; a change of the filters lists those rows again without reading. A change of the
// filters (the table's identity) resets the model; other changes of the entries update the
// rows in place while the same entries stay in order. A tick of the running clock signals only
// the running row's Hours and Amount, and moves the footer's total by the running time alone.
// Main thread only.
class TimeTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    enum Column { date, client, note, time, hours, amount, status };
    static constexpr int columnTotal = 7;
    enum Role {
        // How the cell's text is coloured, a Tone.
        toneRole = Qt::UserRole + 1,
        // The Client cell's second line: the project's name, or empty.
        captionRole,
        uuidRole,
    };
    enum class Tone : int { primary, secondary, running, billed };

    struct ColumnSpec
    {
        const char *title;
        int minimum;
        int ideal;
    };
    static constexpr std::array<ColumnSpec, columnTotal> columns
        = {{{"Date", 80, 100}, {"Client", 110, 150}, {"Note", 110, 170}, {"Time", 120, 150},
            {"Hours", 60, 70}, {"Amount", 76, 90}, {"Status", 80, 170}}};

    // `tracker` must outlive the model; `clock` gives today for the period filter.
    TimeTableModel(
        TimeTracker *tracker, Clock clock, QLocale locale = QLocale(), QObject *parent = nullptr);

    // "billed|CLIENT-UUID|period": what resets the model when it changes.
    [[nodiscard]] static QString identity(const TimeTracker &tracker);

    [[nodiscard]] const QList<TimeRow> &rows() const { return m_rows; }
    [[nodiscard]] QUuid uuid(int row) const;
    [[nodiscard]] int row(const QUuid &uuid) const;
    // The footer's figures at the tracker's now.
    [[nodiscard]] TimeCells::Totals totals() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

    // Reads the entries again and lists them: a reset when the identity or the listed
    // entries changed, else in place.
    void reload();
    // While not live (its screen hidden) a new revision of the tracker only marks the rows
    // stale: reading every entry costs too much for a table nobody sees. Going live again reads
    // them when they are stale.
    void setLive(bool live);
    [[nodiscard]] bool isStale() const { return m_stale; }

signals:
    // The footer's figures changed (also on every tick while a timer runs).
    void totalsChanged();

private:
    [[nodiscard]] static Qt::Alignment alignment(int column);
    [[nodiscard]] QString text(const TimeRow &entry, int column) const;
    [[nodiscard]] QString accessibleText(const TimeRow &entry, int column) const;
    [[nodiscard]] static Tone tone(const TimeRow &entry, int column);
    // Lists the rows read last under the tracker's filters.
    void list();
    void tick();
    void fetchInvoiceNumbers();

    TimeTracker *const m_tracker;
    const Clock m_clock;
    const QLocale m_locale;
    QString m_identity;
    // Every entry, as read at the last revision.
    QList<TimeRow> m_all;
    // Every entry, as the last read that succeeded gave them.
    QList<TimeRow> m_read;
    QList<TimeRow> m_rows;
    // Made when first asked for after each listing.
    mutable std::optional<QHash<QUuid, int>> m_rowOf;
    QHash<QUuid, QString> m_invoiceNumbers;
    // Kept per change; a tick adds only the running time to it.
    int64_t m_stoppedSeconds = 0;
    QList<TimeCells::Sum> m_unbilled;
    int m_runningRow = -1;
    bool m_live = true;
    bool m_stale = false;
};
