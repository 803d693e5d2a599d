/*
 * Draws known PDFs to PNG and looks at the decoded pixels and sizes. Some sources are painted in
 * memory with a black square in one quarter, another is printed by the app's renderer for its
 * exact A4 size. The first tests use the single call that takes a width, the later ones Pages,
 * which is opened on the bytes and then draws a page by index into a box. Input that cannot be
 * drawn must give an empty optional.
 */
#include "ui/pdf/PDFPreviewImage.h"

#include "PdfTesting.h"

#include "ui/pdf/PDFRenderer.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// A one-page PDF with a black square in the top-left quarter of the page.
QByteArray pdfOf(QPageSize::PageSizeId size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(size));
    // With no margins the painter's viewport is the whole sheet, so half its width and height is a
    // true quarter of the page.
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.fillRect(QRect(0, 0, page.width() / 2, page.height() / 2), Qt::black);
    // The end of the PDF is written when painting ends, so this must come before the bytes are
    // returned.
    painter.end();
    return bytes;
}

// A4 exactly as the app prints it (595.28 × 841.89 points); a writer rounds it to whole points.
QByteArray printedA4()
{
    // Rendered on the first call and kept for the rest of the run; a failed render leaves empty
    // bytes, which fail the tests that use them.
    static const QByteArray pdf = [] {
        PDFRenderer renderer;
        const auto outcome = PdfTesting::await(
            renderer.render(QStringLiteral("<!doctype html><p>Page</p>"), PDFRenderer::a4Size, {}));
        return outcome.value.value_or(QByteArray());
    }();
    return pdf;
}

// No PNG, or one that does not load, gives a null image of size 0 × 0, which matches no expected
// size.
QImage decoded(const std::optional<QByteArray> &png)
{
    QImage image;
    if (png)
        image.loadFromData(*png, "PNG");
    return image;
}

struct SizeRow
{
    const char *name;
    QByteArray (*pdf)();
    int width;
    QSize expected;
};

// The height follows from the width: 1000 × 841.89 / 595.28 is 1414.3, so 1414, while A4 rounded
// to 595 × 842 points would give 1415. Letter is 1000 × 792 / 612, so 1294.
const SizeRow kSizes[] = {
    {"a4_at_1000", printedA4, 1000, {1000, 1414}},
    {"letter_at_1000", [] { return pdfOf(QPageSize::Letter); }, 1000, {1000, 1294}},
    {"a4_at_1", printedA4, 1, {1, 1}},
};

class PDFPreviewImageSize : public ::testing::TestWithParam<SizeRow>
{
};

} // namespace

TEST_P(PDFPreviewImageSize, keeps_the_page_aspect)
{
    const QImage image = decoded(PDFPreviewImage::png(GetParam().pdf(), GetParam().width));

    EXPECT_EQ(image.size(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PDFPreviewImageSize, ::testing::ValuesIn(kSizes),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PDFPreviewImage, draws_the_page_on_opaque_white)
{
    const QImage image = decoded(PDFPreviewImage::png(pdfOf(QPageSize::A4), 1000));

    ASSERT_FALSE(image.isNull());
    // At 1000 wide the black quarter ends near x 500 and y 707: this pixel lies on bare paper,
    // (100, 100) inside the square.
    EXPECT_EQ(image.pixelColor(900, 1300), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(900, 1300).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::black));
}

TEST(PDFPreviewImage, gives_nothing_for_what_it_cannot_draw)
{
    const QByteArray pdf = pdfOf(QPageSize::A4);

    EXPECT_FALSE(PDFPreviewImage::png("not a pdf", 1000));
    EXPECT_FALSE(PDFPreviewImage::png(QByteArray(), 1000));
    // The first third of a file lacks the cross-reference data written at its end.
    EXPECT_FALSE(PDFPreviewImage::png(pdf.left(pdf.size() / 3), 1000));
    EXPECT_FALSE(PDFPreviewImage::png(pdf, 0));
    EXPECT_FALSE(PDFPreviewImage::png(pdf, -5));
    EXPECT_FALSE(PDFPreviewImage::png(pdf, 1000000));
}

namespace {

// Two A4 pages, the second with a black square in its top-left quarter.
QByteArray twoPagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    // Leaving the first page before anything is painted keeps it blank, so the two pages differ at
    // the same pixel.
    writer.newPage();
    const QRect page = painter.viewport();
    painter.fillRect(QRect(0, 0, page.width() / 2, page.height() / 2), Qt::black);
    painter.end();
    return bytes;
}

const QSize kSampleBox(1190, 1684);

} // namespace

TEST(PDFPreviewImagePages, fits_each_page_into_the_box_with_its_aspect)
{
    // The tighter side of the box decides. Letter takes the full width, 1190 × 792 / 612 = 1540;
    // in the wide box A4 takes the full height, 1000 × 595.28 / 841.89 = 707.
    const struct
    {
        const char *name;
        QByteArray pdf;
        QSize box;
        QSize expected;
    } rows[] = {
        {"printed A4 fills the box", printedA4(), kSampleBox, kSampleBox},
        {"letter is lower", pdfOf(QPageSize::Letter), kSampleBox, {1190, 1540}},
        {"a wide box fits the height", printedA4(), {3000, 1000}, {707, 1000}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const PDFPreviewImage::Pages pages(row.pdf);
        ASSERT_TRUE(pages.isOpen());
        ASSERT_EQ(pages.count(), 1);
        EXPECT_EQ(decoded(pages.png(0, row.box)).size(), row.expected);
    }
}

TEST(PDFPreviewImagePages, draws_every_page_by_its_index)
{
    const PDFPreviewImage::Pages pages(twoPagePdf());
    ASSERT_EQ(pages.count(), 2);

    const QImage first = decoded(pages.png(0, kSampleBox));
    const QImage second = decoded(pages.png(1, kSampleBox));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_EQ(second.pixelColor(100, 100), QColor(Qt::black));
    EXPECT_EQ(second.pixelColor(1000, 1500), QColor(Qt::white));

    EXPECT_FALSE(pages.png(2, kSampleBox));
    EXPECT_FALSE(pages.png(-1, kSampleBox));
    EXPECT_FALSE(pages.png(0, QSize(0, 1684)));
}

TEST(PDFPreviewImagePages, opens_nothing_but_a_pdf)
{
    const QByteArray pdf = pdfOf(QPageSize::A4);
    for (const QByteArray &bytes : {QByteArray("not a pdf"), QByteArray(), pdf.left(pdf.size() / 3)}) {
        const PDFPreviewImage::Pages pages(bytes);
        // A failed open must still leave an object that can be asked for its count and pages.
        EXPECT_FALSE(pages.isOpen());
        EXPECT_EQ(pages.count(), 0);
        EXPECT_FALSE(pages.png(0, kSampleBox));
    }
}
