#include "ui/views/pdf/PDFView.h"

#include "tests/support/BlankPdfs.h"

#include <QPdfDocument>
#include <QPdfView>

#include <gtest/gtest.h>

TEST(PDFView, shows_pages_and_keeps_the_document_for_equal_bytes)
{
    PDFView view;
    const QByteArray pdf = pdfWithPages(2);

    view.setData(pdf);
    QPdfDocument *shown = view.document();

    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pageCount(), 2);
    EXPECT_EQ(view.pdfView()->document(), shown);
    EXPECT_EQ(view.pdfView()->accessibleName(), QStringLiteral("Preview"));
    EXPECT_EQ(view.pdfView()->pageMode(), QPdfView::PageMode::MultiPage);

    view.setData(QByteArray(pdf));

    EXPECT_EQ(view.document(), shown) << "equal bytes never reload";

    view.setData(pdfWithPages(3));

    ASSERT_NE(view.document(), nullptr);
    EXPECT_EQ(view.document()->pageCount(), 3);

    view.setData(std::nullopt);

    EXPECT_EQ(view.document(), nullptr);
    EXPECT_EQ(view.pdfView()->document(), nullptr);
}
