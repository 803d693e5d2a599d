/*
 * Draws PDF pages with QtPdf onto a white ground and encodes them as PNG. Both png functions open
 * the bytes through Pages, turn the page's size in points into pixels, and pass that to drawnPage,
 * which draws with drawnOnWhite. Failure travels as a value, a null image, an empty size or
 * nullopt, and is checked at each stage.
 */
#include "ui/pdf/PDFPreviewImage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

namespace PDFPreviewImage {

namespace {

// Beyond this either side the bitmap alone would take more than a gigabyte.
constexpr int largestPreviewSide = 16384;

std::optional<QByteArray> drawnPage(QPdfDocument &document, int index, QSize pixels)
{
    const QImage image = drawnOnWhite(document, index, pixels);
    if (image.isNull())
        return std::nullopt;

    QByteArray encoded;
    QBuffer target(&encoded);
    if (!target.open(QIODevice::WriteOnly) || !image.save(&target, "PNG"))
        return std::nullopt;
    return encoded;
}

// Callers divide by these sides; the negated comparisons turn away NaN as well as zero.
QSizeF pagePoints(const QPdfDocument &document, int index)
{
    const QSizeF page = document.pagePointSize(index);
    if (!(page.width() > 0) || !(page.height() > 0))
        return {};
    return page;
}

} // namespace

QImage drawnOnWhite(QPdfDocument &document, int index, QSize pixels)
{
    if (pixels.isEmpty() || pixels.width() > largestPreviewSide
        || pixels.height() > largestPreviewSide)
        return {};
    const QImage drawn = document.render(index, pixels);
    if (drawn.isNull())
        return {};
    QImage image(pixels, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    // QtPdf leaves unpainted paper transparent, and a new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), drawn);
    }
    return image;
}

// QtPdf reads the bytes through the device for as long as the document is open.
struct Pages::Open
{
    // Declared before the document so that it is destroyed after it.
    QBuffer source;
    QPdfDocument document;
};

Pages::Pages(const QByteArray &pdf)
    : m_open(std::make_unique<Open>())
{
    // setData() has no effect on an open buffer, so the bytes go in first.
    m_open->source.setData(pdf);
    if (pdf.isEmpty() || !m_open->source.open(QIODevice::ReadOnly)) {
        m_open.reset();
        return;
    }
    // A QBuffer is random-access, so loading is done when this returns and the status can be read
    // at once.
    m_open->document.load(&m_open->source);
    if (m_open->document.status() != QPdfDocument::Status::Ready)
        m_open.reset();
}

Pages::~Pages() = default;

bool Pages::isOpen() const
{
    return m_open != nullptr;
}

int Pages::count() const
{
    return m_open ? m_open->document.pageCount() : 0;
}

std::optional<QByteArray> Pages::png(int index, QSize box) const
{
    if (!m_open || index < 0 || index >= count() || box.isEmpty())
        return std::nullopt;
    const QSizeF page = pagePoints(m_open->document, index);
    if (page.isEmpty())
        return std::nullopt;
    // The tighter side decides. A 595 x 842 page in a 1240 x 1754 box scales by 2.0831 to 1239 x
    // 1754, which the snap below widens to the box.
    const double scale = std::min(box.width() / page.width(), box.height() / page.height());
    QSize pixels(static_cast<int>(std::round(page.width() * scale)),
        static_cast<int>(std::round(page.height() * scale)));
    constexpr int snap = 2;
    if (std::abs(pixels.width() - box.width()) <= snap
        && std::abs(pixels.height() - box.height()) <= snap)
        pixels = box;
    // A very thin page can round to zero pixels on one side; it is raised to one.
    return drawnPage(m_open->document, index, pixels.boundedTo(box).expandedTo(QSize(1, 1)));
}

std::optional<QByteArray> png(const QByteArray &pdf, int width)
{
    if (width < 1 || width > largestPreviewSide)
        return std::nullopt;
    const Pages pages(pdf);
    if (pages.count() < 1)
        return std::nullopt;
    const QSizeF page = pagePoints(pages.m_open->document, 0);
    if (page.isEmpty())
        return std::nullopt;
    // Letter, 612 x 792, at width 300 gives 388. The limit is tested on the double, since an
    // extreme height might not fit an int.
    const double height = std::round(page.height() * double(width) / page.width());
    if (height > double(largestPreviewSide))
        return std::nullopt;
    return drawnPage(pages.m_open->document, 0, QSize(width, static_cast<int>(height)));
}

} // namespace PDFPreviewImage
