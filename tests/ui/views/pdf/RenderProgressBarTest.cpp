/*
 * Renders a document of 2,000 pages and checks that the progress bar stays hidden at first,
 * appears once the render has lasted its waiting time, and ends the render when its Cancel is
 * clicked.
 */
#include "ui/views/pdf/RenderProgressBar.h"

#include "ui/pdf/PDFRenderer.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/pdf/PdfTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A render long enough to outlast the bar's wait shows what it does and for how long, and the
// bar's Cancel ends it.
TEST(RenderProgressBar, a_long_render_shows_its_progress_after_a_while_and_cancel_ends_it)
{
    PDFRenderer renderer;
    QWidget window;
    window.resize(900, 120);
    auto *layout = new QVBoxLayout(&window);
    // Created without a parent; adding it to the layout gives it to the window. The window is
    // declared after the renderer, so the bar is destroyed before the renderer it points to.
    auto *bar = new RenderProgressBar(&renderer);
    layout->addWidget(bar);
    window.show();
    QString body;
    // Each paragraph forces a page break after it, which makes the render long enough for the bar
    // to appear.
    for (int index = 1; index <= 2'000; ++index)
        body += QStringLiteral("<p style=\"break-after: page\">Page %1</p>").arg(index);
    const QString html = QStringLiteral("<!doctype html><html><body>") + body
        + QStringLiteral("</body></html>");

    auto rendering
        = PdfTesting::capture(renderer.render(html, PDFRenderer::a4Size, PDFRenderer::Metadata {}));
    EXPECT_FALSE(bar->isVisible());
    const QDeadlineTimer deadline(std::chrono::seconds(120));
    // Also stops when the render ends early or after two minutes, so the ASSERT below reports a
    // bar that never showed.
    while (!bar->isVisible() && renderer.step() != PDFRenderer::Step::idle
        && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    ASSERT_TRUE(bar->isVisible()) << "the render ended before the bar showed";
    EXPECT_GE(renderer.elapsed(), RenderProgressBar::shownAfter.count());
    const QString text = bar->textLabel()->text();
    // Either step may be running when the bar appears. The prefix "0:0" accepts any time from 0:00
    // to 0:09.
    EXPECT_TRUE(text.startsWith(u"Laying out the PDF… 0:0") || text.startsWith(u"Printing the PDF… 0:0"))
        << text.toStdString();
    ScreenGrab::grab(window, QStringLiteral("render-progress.png"));
    bar->cancelButton()->click();
    const PdfTesting::Outcome<QByteArray> outcome = QCoro::waitFor(std::move(rendering));
    EXPECT_FALSE(outcome.value);
    EXPECT_EQ(outcome.failure, u"Making the PDF was cancelled.");
    EXPECT_FALSE(bar->isVisible());
}
