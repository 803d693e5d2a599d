/*
 * Checks that the preview's view shows progress until the first PDF arrives, and that a later
 * failure appears in its panel while the last PDF stays. A hand-fired timer starts each render.
 */
#include "ui/views/pdf/DocumentPreviewView.h"

#include "ui/pdf/DocumentPreview.h"
#include "ui/views/pdf/PDFView.h"

#include "tests/ui/pdf/PdfTesting.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A coroutine, so the exception surfaces where the task is awaited; parameters are taken by value
// to outlive the call.
QCoro::Task<QByteArray> answer(QByteArray pdf, QString failure)
{
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    co_return pdf;
}

} // namespace

TEST(DocumentPreviewView, shows_progress_then_the_failure_over_the_last_pdf)
{
    QString nextFailure;
    auto timer = std::make_unique<PdfTesting::ManualTimer>();
    // Kept because the preview takes over the timer's ownership.
    PdfTesting::ManualTimer *manual = timer.get();
    DocumentPreview preview(
        [&] { return answer("not shown as a pdf", nextFailure); }, std::move(timer));
    DocumentPreviewView view(&preview);
    view.resize(400, 600);

    EXPECT_FALSE(view.progress()->isHidden());
    EXPECT_TRUE(view.failurePanel()->isHidden());

    preview.setIdentity(QStringLiteral("1|1"));
    manual->fire();
    QCoreApplication::processEvents();

    EXPECT_TRUE(view.progress()->isHidden());
    EXPECT_TRUE(view.failurePanel()->isHidden());
    EXPECT_EQ(view.pdfView()->shown(), QByteArray("not shown as a pdf"));

    // The render lambda captures this by reference, so the next render fails.
    nextFailure = QStringLiteral("The PDF couldn't be made.");
    preview.setIdentity(QStringLiteral("2|1"));
    manual->fire();
    QCoreApplication::processEvents();

    EXPECT_FALSE(view.failurePanel()->isHidden());
    EXPECT_EQ(view.failureLabel()->text(), QStringLiteral("The PDF couldn't be made."));
    EXPECT_EQ(view.pdfView()->shown(), QByteArray("not shown as a pdf"));
}
