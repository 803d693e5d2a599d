/*
 * Fills a table from an aging report and shows an empty state in its place when the report has no
 * rows. setReport() has ReportTableModel turn the report into table content, hands that to
 * m_lines, which feeds m_table, and then picks the page of m_stack. The explanation stands above
 * the stack and so stays in both cases.
 */
#include "ui/views/reports/AgingReportView.h"

#include "ui/models/reports/ReportTableModel.h"
#include "ui/views/reports/ReportTableView.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr ColumnWidth agingWidths[] = {{110, 150}, {54, 60}, {80, 96}, {80, 96}, {80, 96},
    {80, 96}, {80, 100}, {86, 104}};

} // namespace

// m_table and m_empty are built from m_lines and m_stack, so the header must go on declaring those
// two first.
AgingReportView::AgingReportView(QWidget *parent)
    : QWidget(parent)
    , m_lines(new ReportTableModel(this))
    , m_explanation(ReportTableView::explanation(this))
    , m_stack(new QStackedWidget(this))
    , m_table(new ReportTableView(m_lines, agingWidths, 0, m_stack))
    , m_empty(new ContentUnavailable(Icons::bundled(QStringLiteral("checkmark")),
          tr("Nothing Owed"), tr("Every sent invoice is paid."), m_stack))
{
    setObjectName(QStringLiteral("agingReportView"));
    m_table->setObjectName(QStringLiteral("agingTable"));
    m_table->setAccessibleName(tr("Aging report"));
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_explanation);
    layout->addWidget(m_stack, 1);
}

void AgingReportView::setReport(const AgingReport &report, const QDateTime &today,
    const QLocale &locale, const QTimeZone &zone)
{
    const QString explanation = ReportTableModel::agingExplanation(today, locale, zone);
    // Left alone while the words are the same.
    if (m_explanation->text() != explanation)
        m_explanation->setText(explanation);
    m_lines->setTable(ReportTableModel::aging(report, locale));
    // The cast gives both branches one type; pointers to two different widget classes would not
    // convert to each other.
    m_stack->setCurrentWidget(report.rows.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
}

QWidget *AgingReportView::shown() const
{
    return m_stack->currentWidget();
}

#include "moc_AgingReportView.cpp"
