/*
 * Shows the figures per client for one period in a table, or an empty state when the report has no
 * rows. setReport() is the only way in: it sets the explanation, replaces the content of m_lines,
 * from which m_table draws, and switches m_stack to the fitting page. It can be called again and
 * again, as each call replaces what the last one set.
 */
#include "ui/views/reports/ClientReportView.h"

#include "ui/models/reports/ReportTableModel.h"
#include "ui/views/reports/ReportTableView.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr ColumnWidth clientWidths[] = {{140, 220}, {70, 80}};

} // namespace

// Members are initialised in the header's order, and m_table needs m_lines and m_stack to exist by
// then.
ClientReportView::ClientReportView(QWidget *parent)
    : QWidget(parent)
    , m_lines(new ReportTableModel(this))
    , m_explanation(ReportTableView::explanation(this))
    , m_stack(new QStackedWidget(this))
    , m_table(new ReportTableView(m_lines, clientWidths, 0, m_stack))
    , m_empty(new ContentUnavailable(Icons::bundled(QStringLiteral("clients")),
          tr("Nothing in This Period"), tr("Choose another period."), m_stack))
{
    setObjectName(QStringLiteral("clientReportView"));
    m_table->setObjectName(QStringLiteral("clientTable"));
    m_table->setAccessibleName(tr("Client report"));
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_explanation);
    layout->addWidget(m_stack, 1);
}

void ClientReportView::setReport(
    const ClientReport &report, const QString &period, const QLocale &locale)
{
    // The period comes as finished text and serves only this sentence; the rows are not filtered
    // by it here.
    const QString explanation = ReportTableModel::clientExplanation(period);
    if (m_explanation->text() != explanation)
        m_explanation->setText(explanation);
    m_lines->setTable(ReportTableModel::clients(report, locale));
    m_stack->setCurrentWidget(report.rows.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
}

QWidget *ClientReportView::shown() const
{
    return m_stack->currentWidget();
}

#include "moc_ClientReportView.cpp"
