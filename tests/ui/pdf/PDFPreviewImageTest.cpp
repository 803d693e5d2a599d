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
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.fillRect(QRect(0, 0, page.width() / 2, page.height() / 2), Qt::black);
    painter.end();
    return bytes;
}

// A4 exactly as the app prints it (595.28 × 841.89 points); a writer rounds it to whole points.
QByteArray printedA4()
{
    static const QByteArray pdf = [] {
        PDFRenderer renderer;
        const auto outcome = PdfTesting::await(
            renderer.render(QStringLiteral("<!doctype html><p>Page</p>"), PDFRenderer::a4Size, {}));
        return outcome.value.value_or(QByteArray());
    }();
    return pdf;
}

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
    EXPECT_FALSE(PDFPreviewImage::png(pdf.left(pdf.size() / 3), 1000));
    EXPECT_FALSE(PDFPreviewImage::png(pdf, 0));
    EXPECT_FALSE(PDFPreviewImage::png(pdf, -5));
    EXPECT_FALSE(PDFPreviewImage::png(pdf, 1000000));
}
