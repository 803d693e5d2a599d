#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"
#include "core/reports/AgingReport.h"
#include "core/reports/ClientReport.h"
#include "core/reports/TaxReport.h"
#include "core/store/ObjectID.h"

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// One table of a report: the report's rows in its order, then a totals line where the table
// has one. Cells are plain texts with how they are drawn (an amount, bold, red) in roles, so
// the tables are read and tested without a window. Nothing is computed here but the totals
// lines, the tax lines' gross and the aging totals line's invoice count. Main thread only.
class ReportTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role : int {
        // The cell's first line; Qt::DisplayRole holds both lines.
        lineRole = Qt::UserRole + 1,
        // The small second line ("Credit note"), or empty.
        captionRole,
        // A Tone.
        toneRole,
        // Whether the cell is semibold.
        boldRole,
        // Whether the cell is an amount, aligned to the trailing edge.
        amountRole,
        // The line's identifier: a rate's basis points, a client's id, "total".
        lineIdRole,
    };
    enum class Tone : int { primary, alert };

    struct Cell
    {
        QString text;
        QString caption;
        bool amount = false;
        bool bold = false;
        Tone tone = Tone::primary;
    };
    struct Line
    {
        QString id;
        bool isTotal = false;
        QList<Cell> cells;
        // The document behind a line of the tax report's documents table.
        std::optional<ObjectID> document;
    };
    struct Table
    {
        QStringList headers;
        QList<Line> lines;
        // Columns from this one on hold amounts; their headings align with them.
        int firstAmountColumn = 0;
    };

    explicit ReportTableModel(QObject *parent = nullptr);

    void setTable(Table table);
    [[nodiscard]] const Table &table() const { return m_table; }
    [[nodiscard]] std::optional<ObjectID> document(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

    // Minor units of `currencyCode` (any case) in the locale's money format.
    [[nodiscard]] static QString money(
        int64_t minorUnits, const QString &currencyCode, const QLocale &locale);

    // Rates, highest first, then the totals line, also without rows.
    [[nodiscard]] static Table taxRates(
        const TaxReport &report, const QString &taxLabel, const QLocale &locale);
    [[nodiscard]] static Table taxDocuments(const TaxReport &report, const QString &taxLabel,
        const QLocale &locale, const QTimeZone &zone);
    // Without rows, no totals line.
    [[nodiscard]] static Table aging(const AgingReport &report, const QLocale &locale);
    [[nodiscard]] static Table clients(const ClientReport &report, const QLocale &locale);

    // "4 documents", "1 document", "No documents in this period".
    [[nodiscard]] static QString documentsHeading(qsizetype count);
    [[nodiscard]] static QString taxExplanation(ReportBasis basis, const QString &period);
    [[nodiscard]] static QString agingExplanation(
        const QDateTime &today, const QLocale &locale, const QTimeZone &zone);
    [[nodiscard]] static QString clientExplanation(const QString &period);
    // "Jan 1, 2025 – Mar 31, 2025": the range's first and last day.
    [[nodiscard]] static QString periodText(
        const DocumentFilter::Range &range, const DayCalendar &calendar, const QLocale &locale);

private:
    Table m_table;
};
