#include "ui/views/pdf/PDFView.h"

#include "tests/support/BlankPdfs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPdfDocument>
#include <QPdfView>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop until the view read what it was given last, at most 10 s.
bool waitForRead(const PDFView &view)
{
    const QDeadlineTimer deadline(10'000);
    while (view.isLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !view.isLoading();
}

TEST(PDFView, shows_pages_and_keeps_the_document_for_equal_bytes)
{
    PDFView view;
    const QByteArray pdf = pdfWithPages(2);

    view.setData(pdf);
    ASSERT_TRUE(waitForRead(view));
    QPdfDocument *shown = view.document();

    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pageCount(), 2);
    EXPECT_EQ(view.pdfView()->document(), shown);
    EXPECT_EQ(view.pdfView()->accessibleName(), QStringLiteral("Preview"));
    EXPECT_EQ(view.pdfView()->pageMode(), QPdfView::PageMode::MultiPage);

    view.setData(QByteArray(pdf));

    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.document(), shown) << "equal bytes never reload";

    view.setData(pdfWithPages(3));
    ASSERT_TRUE(waitForRead(view));

    ASSERT_NE(view.document(), nullptr);
    EXPECT_EQ(view.document()->pageCount(), 3);

    view.setData(std::nullopt);

    EXPECT_EQ(view.document(), nullptr);
    EXPECT_EQ(view.pdfView()->document(), nullptr);
}

// A PDF of hundreds of pages takes a while to read: the window's thread doesn't wait for it, the
// last document stays meanwhile, and only the bytes given last show.
TEST(PDFView, reads_new_bytes_aside_and_shows_only_the_last_given)
{
    PDFView view;
    view.setData(pdfWithPages(1));
    ASSERT_TRUE(waitForRead(view));
    QPdfDocument *first = view.document();
    QSignalSpy loaded(&view, &PDFView::loaded);

    view.setData(pdfWithPages(2));
    EXPECT_TRUE(view.isLoading()) << "the bytes were read on the window's thread";
    EXPECT_EQ(view.document(), first);
    EXPECT_EQ(view.pdfView()->document(), first);
    view.setData(pdfWithPages(4));
    ASSERT_TRUE(waitForRead(view));

    ASSERT_NE(view.document(), nullptr);
    EXPECT_EQ(view.document()->pageCount(), 4);
    EXPECT_EQ(view.pdfView()->document(), view.document());
    EXPECT_EQ(loaded.count(), 1) << "an older read showed";

    view.setData(pdfWithPages(5));
    view.setData(std::nullopt);
    EXPECT_EQ(view.document(), nullptr);
    // Read after the five pages (one reader): their read must not show meanwhile.
    view.setData(pdfWithPages(1));
    ASSERT_TRUE(waitForRead(view));

    ASSERT_NE(view.document(), nullptr);
    EXPECT_EQ(view.document()->pageCount(), 1);
    EXPECT_EQ(loaded.count(), 3) << "four pages, nothing, one page";
}

// The view may close while its read runs (the preview pane dragged shut): the read ends on its
// own with the document, which goes on the window's thread afterwards.
TEST(PDFView, a_view_closed_while_it_reads_leaves_the_read_to_end_alone)
{
    auto closed = std::make_unique<PDFView>();
    closed->setData(pdfWithPages(300));
    ASSERT_TRUE(closed->isLoading());
    closed.reset();

    // Read after the closed view's (one reader), so its read has ended by then.
    PDFView next;
    next.setData(pdfWithPages(2));
    ASSERT_TRUE(waitForRead(next));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_NE(next.document(), nullptr);
    EXPECT_EQ(next.document()->pageCount(), 2);
}

} // namespace
