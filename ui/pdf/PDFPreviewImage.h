#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

class QPdfDocument;

// Pages of a PDF as PNG pictures drawn on white.
namespace PDFPreviewImage {

// Page `index` of an open document at exactly `pixels`; null for a page that isn't there, an
// empty size or an image too large to make.
[[nodiscard]] QImage drawnOnWhite(QPdfDocument &document, int index, QSize pixels);

// The first page at a given pixel width. The height follows the page's aspect ratio, rounded
// to the nearest pixel. Nothing for bytes that are not a PDF with a page, a width below one
// pixel, or an image too large to make.
[[nodiscard]] std::optional<QByteArray> png(const QByteArray &pdf, int width);

// Every page of one PDF, opened once.
class Pages
{
public:
    explicit Pages(const QByteArray &pdf);
    ~Pages();
    Pages(const Pages &) = delete;
    Pages &operator=(const Pages &) = delete;

    // False for bytes that QtPdf cannot open as a PDF.
    [[nodiscard]] bool isOpen() const;
    // 0 when not open.
    [[nodiscard]] int count() const;

    // Page `index` (from 0) at the largest size that fits `box` with its aspect ratio kept; a
    // page within two pixels of the box's shape fills it, so that A4, whose points are rounded
    // millimetres, gives exactly a box of A4's shape. Nothing for an index out of range, an
    // empty box, or an image too large to make.
    [[nodiscard]] std::optional<QByteArray> png(int index, QSize box) const;

private:
    friend std::optional<QByteArray> png(const QByteArray &pdf, int width);

    struct Open;
    std::unique_ptr<Open> m_open;
};

} // namespace PDFPreviewImage
