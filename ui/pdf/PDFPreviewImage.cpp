#include "ui/pdf/PDFPreviewImage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>

namespace PDFPreviewImage {

std::optional<QByteArray> png(const QByteArray &pdf, int width)
{
    if (width < 1 || pdf.isEmpty())
        return std::nullopt;

    QBuffer source;
    source.setData(pdf);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    QPdfDocument document;
    document.load(&source);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;

    const QSizeF page = document.pagePointSize(0);
    if (!(page.width() > 0) || !(page.height() > 0))
        return std::nullopt;
    const double scale = double(width) / page.width();
    const double height = std::round(page.height() * scale);
    // Beyond this the bitmap alone would take more than a gigabyte.
    if (width > 16384 || height > 16384.0)
        return std::nullopt;
    const QSize pixels(width, static_cast<int>(height));

    const QImage drawn = document.render(0, pixels);
    if (drawn.isNull())
        return std::nullopt;
    QImage image(pixels, QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), drawn);
    }

    QByteArray encoded;
    QBuffer target(&encoded);
    if (!target.open(QIODevice::WriteOnly) || !image.save(&target, "PNG"))
        return std::nullopt;
    return encoded;
}

} // namespace PDFPreviewImage
