/*
 * Shows what a PDF render is doing and for how long, and lets the user cancel it. follow() alone
 * reads the renderer's state and brings the bar in line with it; it runs on each stepChanged and
 * on each tick of a timer that it starts and stops itself. Cancel only passes the wish on to the
 * renderer, and the bar hides once the step is idle.
 */
#include "ui/views/pdf/RenderProgressBar.h"

#include "ui/pdf/PDFRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// "0:07", "12:30".
QString minutesAndSeconds(qint64 milliseconds)
{
    // Cut off, not rounded: 7,900 ms gives 0:07. Only the seconds are padded, and hours stay in
    // minutes, so 3,600,000 ms gives 60:00.
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace

RenderProgressBar::RenderProgressBar(PDFRenderer *renderer, QWidget *parent)
    : QWidget(parent)
    , m_renderer(renderer)
    , m_text(new QLabel(this))
    , m_busy(new QProgressBar(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("renderProgress"));
    m_text->setTextFormat(Qt::PlainText);
    // An empty range makes Qt draw a busy bar without a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(160);
    m_busy->setAccessibleName(tr("PDF progress"));
    m_cancel->setObjectName(QStringLiteral("cancelRender"));
    m_cancel->setAccessibleName(tr("Cancel the PDF"));
    m_cancel->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->addWidget(m_busy);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_cancel);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    hide();

    m_ticks.setInterval(1000);
    connect(&m_ticks, &QTimer::timeout, this, &RenderProgressBar::follow);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_renderer)
            m_renderer->cancel();
    });
    if (m_renderer)
        connect(m_renderer, &PDFRenderer::stepChanged, this, &RenderProgressBar::follow);
    follow();
}

void RenderProgressBar::follow()
{
    // A renderer that has gone counts as idle, so the code below the return can use m_renderer
    // without a test.
    const PDFRenderer::Step step = m_renderer ? m_renderer->step() : PDFRenderer::Step::idle;
    if (step == PDFRenderer::Step::idle) {
        m_ticks.stop();
        hide();
        return;
    }
    // Started before the early return below: a tick brings the bar up after shownAfter even when
    // no step changes.
    if (!m_ticks.isActive())
        m_ticks.start();
    const qint64 elapsed = m_renderer->elapsed();
    if (elapsed < shownAfter.count())
        return;
    const QString doing = step == PDFRenderer::Step::loading ? tr("Laying out the PDF…")
        : step == PDFRenderer::Step::printing                ? tr("Printing the PDF…")
                                                             : tr("Finishing the PDF…");
    m_text->setText(doing + QStringLiteral(" ") + minutesAndSeconds(elapsed));
    m_cancel->setEnabled(step != PDFRenderer::Step::finishing);
    show();
}

#include "moc_RenderProgressBar.cpp"
