/*
 * Lays out the tax report as two tables, one above the other, and fills them from a single
 * TaxReport. Each table has its own ReportTableModel; setReport() turns the report into table
 * contents through that class's functions and hands them over, along with the texts that depend on
 * the tax label or the period. The upper table is as tall as its lines, and the lower one takes
 * the height left over.
 */
#include "ui/views/reports/TaxReportView.h"

#include "ui/models/reports/ReportTableModel.h"
#include "ui/views/reports/ReportTableView.h"
#include "ui/views/widgets/EditorHeading.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One width for the first column, which also stretches (index 0 in the constructor); the columns
// after it fall back to ReportTableView::amountWidth.
constexpr ColumnWidth taxRateWidths[] = {{120, 200}};
constexpr ColumnWidth taxDocumentWidths[] = {{90, 120}, {90, 110}, {140, 220}};

} // namespace

TaxReportView::TaxReportView(QWidget *parent)
    : QWidget(parent)
    , m_rateLines(new ReportTableModel(this))
    , m_documentLines(new ReportTableModel(this))
    , m_explanation(ReportTableView::explanation(this))
    , m_rates(new ReportTableView(m_rateLines, taxRateWidths, 0, this))
    , m_heading(new EditorHeading(QString(), this))
    , m_documents(new ReportTableView(m_documentLines, taxDocumentWidths, 2, this))
{
    setObjectName(QStringLiteral("taxReportView"));
    m_rates->setObjectName(QStringLiteral("taxRatesTable"));
    m_rates->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_documents->setObjectName(QStringLiteral("taxDocumentsTable"));
    m_heading->setObjectName(QStringLiteral("taxDocumentsHeading"));
    // Named already before the first report tells the business's word for the tax.
    m_rates->setAccessibleName(tr("%1 by rate").arg(tr("Tax")));
    m_documents->setAccessibleName(tr("%1 by document").arg(tr("Tax")));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(16, 8, 16, 8);
    headingRow->addWidget(m_heading);
    headingRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_explanation);
    layout->addWidget(m_rates);
    layout->addWidget(divider);
    layout->addLayout(headingRow);
    layout->addWidget(m_documents, 1);

    // With no selection the table still reports the cell under the pointer.
    connect(m_documents, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The model maps the row to a document id; a row that has none emits nothing.
        if (const auto document = m_documentLines->document(index.row()))
            emit openRequested(*document);
    });
}

void TaxReportView::setReport(const TaxReport &report, const QString &taxLabel,
    const QString &period, const QLocale &locale, const QTimeZone &zone)
{
    const QString explanation = ReportTableModel::taxExplanation(report.basis, period);
    if (m_explanation->text() != explanation)
        m_explanation->setText(explanation);
    // The rates go in before the height is set below, because fittingHeight() depends on the
    // lines: with 34 for the header and 26 per line, three lines need 34 + 78 = 112.
    m_rateLines->setTable(ReportTableModel::taxRates(report, taxLabel, locale));
    // Named after the report, whose name is the business's word for the tax.
    const QString byRate = tr("%1 by rate").arg(taxLabel);
    // Setting an accessible name notifies screen readers, so an unchanged one isn't set again.
    if (m_rates->accessibleName() != byRate)
        m_rates->setAccessibleName(byRate);
    const QString byDocument = tr("%1 by document").arg(taxLabel);
    if (m_documents->accessibleName() != byDocument)
        m_documents->setAccessibleName(byDocument);
    // Fixed: 26 per line and the header's 34, the whole table in view.
    m_rates->setFixedHeight(m_rates->fittingHeight());
    const QString heading = ReportTableModel::documentsHeading(report.entries.size());
    if (m_heading->text() != heading)
        m_heading->setText(heading);
    m_documentLines->setTable(ReportTableModel::taxDocuments(report, taxLabel, locale, zone));
}

#include "moc_TaxReportView.cpp"
