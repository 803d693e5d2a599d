#include "ui/views/widgets/ElidingLabel.h"

#include <QPainter>

ElidingLabel::ElidingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    // Line breaks in the text would start a second line: they read as spaces here.
    QString line = text();
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    painter.drawText(
        area, int(alignment()), fontMetrics().elidedText(line, m_elideMode, area.width()));
}

#include "moc_ElidingLabel.cpp"
