#pragma once

#include "core/reports/TaxReport.h"
#include "core/store/ObjectID.h"
#include "core/values/SystemZone.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>

class EditorHeading;
class QLabel;
class ReportTableModel;
class ReportTableView;

// The tax report: what it counts, a table of rates with its totals line, and the documents
// behind them. A double-click on a document asks to open it.
class TaxReportView : public QWidget
{
    Q_OBJECT

public:
    explicit TaxReportView(QWidget *parent = nullptr);

    // `period` is the period's text; dates are written in `locale`, cut into days in `zone`.
    void setReport(const TaxReport &report, const QString &taxLabel, const QString &period,
        const QLocale &locale = QLocale(), const QTimeZone &zone = SystemZone::current());

    [[nodiscard]] QLabel *explanationLabel() const { return m_explanation; }
    [[nodiscard]] ReportTableView *ratesTable() const { return m_rates; }
    [[nodiscard]] EditorHeading *documentsHeading() const { return m_heading; }
    [[nodiscard]] ReportTableView *documentsTable() const { return m_documents; }

signals:
    void openRequested(const ObjectID &document);

private:
    ReportTableModel *const m_rateLines;
    ReportTableModel *const m_documentLines;
    QLabel *const m_explanation;
    ReportTableView *const m_rates;
    EditorHeading *const m_heading;
    ReportTableView *const m_documents;
};
