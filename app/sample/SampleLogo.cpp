#include "app/sample/SampleLogo.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace SampleLogo {

QByteArray png(int width, const QColor &squareColour)
{
    // Fonts exist only under a GUI application; without one there is no logo rather than an
    // abort inside Qt.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || width <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);

    QPainter painter;
    if (!painter.begin(&image))
        return {};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn as measured from the bottom edge: the square sits 10 above it, and the word's
    // baseline 30 above it.
    QPainterPath square;
    square.addRoundedRect(QRectF(0, height - 10 - 120, 120, 120), 28, 28);
    painter.fillPath(square, squareColour);
    const QString word = QStringLiteral("Northwind");
    const qreal left = 145;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    font.setBold(true);
    // This face is wider than the one the logo was drawn for: smaller, the word stays whole.
    const qreal room = width - left - 4;
    const qreal advance = QFontMetricsF(font).horizontalAdvance(word);
    if (advance > room && room > 0)
        font.setPixelSize(std::max(1, int(64 * room / advance)));
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.12f, 0.12f, 0.12f, 1.0f));
    painter.drawText(QPointF(left, height - 30), word);
    if (!painter.end())
        return {};

    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return data;
}

} // namespace SampleLogo
