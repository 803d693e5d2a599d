#pragma once

#include "core/reports/AgingReport.h"
#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QWidget>

class ContentUnavailable;
class QLabel;
class QStackedWidget;
class ReportTableModel;
class ReportTableView;

// What each client owes on sent invoices, by how far past due, with a totals line; "Nothing
// Owed" when nobody owes anything.
class AgingReportView : public QWidget
{
    Q_OBJECT

public:
    explicit AgingReportView(QWidget *parent = nullptr);

    void setReport(const AgingReport &report, const QDateTime &today,
        const QLocale &locale = QLocale(), const QTimeZone &zone = SystemZone::current());

    [[nodiscard]] QLabel *explanationLabel() const { return m_explanation; }
    [[nodiscard]] ReportTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    // The table or the empty state.
    [[nodiscard]] QWidget *shown() const;

private:
    ReportTableModel *const m_lines;
    QLabel *const m_explanation;
    QStackedWidget *const m_stack;
    ReportTableView *const m_table;
    ContentUnavailable *const m_empty;
};
