#pragma once

#include "core/reports/ClientReport.h"

#include <QLocale>
#include <QWidget>

class ContentUnavailable;
class QLabel;
class QStackedWidget;
class ReportTableModel;
class ReportTableView;

// What each client was invoiced and paid in a period and owes now, with a totals line;
// "Nothing in This Period" without rows.
class ClientReportView : public QWidget
{
    Q_OBJECT

public:
    explicit ClientReportView(QWidget *parent = nullptr);

    void setReport(
        const ClientReport &report, const QString &period, const QLocale &locale = QLocale());

    [[nodiscard]] QLabel *explanationLabel() const { return m_explanation; }
    [[nodiscard]] ReportTableView *table() const { return m_table; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    [[nodiscard]] QWidget *shown() const;

private:
    ReportTableModel *const m_lines;
    QLabel *const m_explanation;
    QStackedWidget *const m_stack;
    ReportTableView *const m_table;
    ContentUnavailable *const m_empty;
};
