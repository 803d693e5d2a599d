/*
 * Draws a rounded panel behind a vertical layout. The drawing is a static function, so a widget
 * that isn't a Card can take on the same face from its own paint event.
 */
#include "ui/views/widgets/Card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

Card::Card(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::paintEvent(QPaintEvent *)
{
    paintFace(*this);
}

void Card::paintFace(QWidget &widget)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px outline lies inside the card: its centre runs half a pixel in from the edge.
    const QRectF outline = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);
    painter.fillPath(path, widget.palette().color(QPalette::Base));
    QColor border = widget.palette().color(QPalette::WindowText);
    // At 8 % opacity the text colour gives an outline that is slightly darker than a light face
    // and slightly lighter than a dark one.
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

#include "moc_Card.cpp"
