/*
 * Lays a PDF view, a busy bar and a failure panel over one another, placing them by hand without a
 * layout. Each of the preview's three change signals leads to one refresh, which reads the whole
 * state again and then places the layers; a resize only places them.
 */
#include "ui/views/pdf/DocumentPreviewView.h"

#include "ui/views/pdf/PDFView.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "ui/pdf/DocumentPreview.h"

#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

DocumentPreviewView::DocumentPreviewView(DocumentPreview *preview, QWidget *parent)
    : QWidget(parent)
    , m_preview(preview)
    , m_pdf(new PDFView(this))
    , m_progress(new QProgressBar(this))
    , m_failurePanel(new QWidget(this))
{
    // Busy: no range, so it moves without claiming progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progress->setAccessibleName(tr("Rendering Preview"));

    // Filled, so that the page under the panel doesn't show through its text.
    m_failurePanel->setAutoFillBackground(true);
    auto *panel = new QVBoxLayout(m_failurePanel);
    panel->setAlignment(Qt::AlignCenter);
    auto *icon = new QLabel(m_failurePanel);
    icon->setPixmap(Icons::warning(*this).pixmap(QSize(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(tr("No Preview"), m_failurePanel);
    title->setFont(Appearance::titleFont(title->font()));
    title->setAlignment(Qt::AlignCenter);
    m_failureLabel = new QLabel(m_failurePanel);
    m_failureLabel->setTextFormat(Qt::PlainText);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setAlignment(Qt::AlignCenter);
    panel->addWidget(icon);
    panel->addWidget(title);
    panel->addWidget(m_failureLabel);

    connect(m_preview, &DocumentPreview::dataChanged, this, &DocumentPreviewView::refresh);
    connect(m_preview, &DocumentPreview::failureChanged, this, &DocumentPreviewView::refresh);
    connect(m_preview, &DocumentPreview::showsProgressChanged, this, &DocumentPreviewView::refresh);
    // The signals report only later changes; this shows the state the preview has already.
    refresh();
}

QWidget *DocumentPreviewView::progress() const
{
    return m_progress;
}

void DocumentPreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void DocumentPreviewView::refresh()
{
    m_pdf->setData(m_preview->data());
    m_progress->setVisible(m_preview->showsProgress());
    m_failurePanel->setVisible(m_preview->failure().has_value());
    if (m_preview->failure() && m_failureLabel->text() != *m_preview->failure())
        m_failureLabel->setText(*m_preview->failure());
    // A new message changes the panel's preferred size, so the layers are placed again.
    placeLayers();
}

void DocumentPreviewView::placeLayers()
{
    const QRect all = rect();
    m_pdf->setGeometry(all);
    QRect bar(QPoint(0, 0), m_progress->sizeHint().boundedTo(QSize(160, 40)));
    bar.moveCenter(all.center());
    m_progress->setGeometry(bar);
    m_progress->raise();
    // The limit to the view comes last and so wins: in a view 200 wide, a panel that wants 150 is
    // widened to 240 and then cut to 200.
    QRect panel(
        QPoint(0, 0), m_failurePanel->sizeHint().expandedTo(QSize(240, 0)).boundedTo(all.size()));
    panel.moveCenter(all.center());
    m_failurePanel->setGeometry(panel);
    // Raised after the bar, so the panel lies on top when both are visible.
    m_failurePanel->raise();
}

#include "moc_DocumentPreviewView.cpp"
