#pragma once

#include <QByteArray>

#include <optional>

// The first page of a PDF as a PNG of a given pixel width, drawn on white.
namespace PDFPreviewImage {

// The height follows the page's aspect ratio, rounded to the nearest pixel. Nothing for bytes
// that are not a PDF with a page, a width below one pixel, or an image too large to make.
[[nodiscard]] std::optional<QByteArray> png(const QByteArray &pdf, int width);

} // namespace PDFPreviewImage
