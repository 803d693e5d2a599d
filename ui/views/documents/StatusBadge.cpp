/*
 * Draws a document status as tinted text on a faint capsule of the same tint. The static functions
 * serve callers that have only a painter, and the widget's paintEvent() goes through the same
 * paint(), so both look alike. Measuring and drawing share font() and capsuleSize(), so the size
 * reported for a badge is the size it fills.
 */
#include "ui/views/documents/StatusBadge.h"

#include "ui/views/widgets/Appearance.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

Appearance::Tint tintOf(DisplayStatus status)
{
    using Appearance::Tint;
    switch (status) {
    case DisplayStatus::draft:
    case DisplayStatus::declined:
        return Tint::secondary;
    case DisplayStatus::sent:
        return Tint::blue;
    case DisplayStatus::partlyPaid:
        return Tint::teal;
    case DisplayStatus::overdue:
        return Tint::red;
    case DisplayStatus::paid:
    case DisplayStatus::accepted:
        return Tint::green;
    case DisplayStatus::expired:
        return Tint::orange;
    }
    // Reached only by a value that no case names. The switch has no default, so compilers that
    // check enum switches can point out a newly added status.
    return Tint::secondary;
}

} // namespace

StatusBadge::StatusBadge(DisplayStatus status, DocumentKind kind, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_kind(kind)
{
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString StatusBadge::text(DisplayStatus status, DocumentKind kind)
{
    return title(status, kind);
}

QColor StatusBadge::color(DisplayStatus status, const QPalette &palette)
{
    return Appearance::tint(tintOf(status), palette);
}

QFont StatusBadge::font(const QFont &base)
{
    QFont font = Appearance::captionFont(base);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize StatusBadge::size(DisplayStatus status, DocumentKind kind, const QFont &base)
{
    return capsuleSize(text(status, kind), base);
}

// Takes the unadapted base font, since font() derives the caption font here. A text 40 wide and 14
// high gives 40 + 2 * 7 = 54 by 14 + 2 * 2 = 18.
QSize StatusBadge::capsuleSize(const QString &text, const QFont &base)
{
    const QFontMetrics metrics(font(base));
    return {metrics.horizontalAdvance(text) + 2 * horizontalInset,
        metrics.height() + 2 * verticalInset};
}

void StatusBadge::paint(QPainter &painter, const QRect &rect, DisplayStatus status,
    DocumentKind kind, const QPalette &palette, const QFont &base, Qt::LayoutDirection direction,
    bool selected)
{
    paintCapsule(painter, rect, text(status, kind),
        shown(color(status, palette), palette, selected), base, direction);
}

QColor StatusBadge::shown(const QColor &color, const QPalette &palette, bool selected)
{
    return selected ? palette.color(QPalette::HighlightedText) : color;
}

void StatusBadge::paintCapsule(QPainter &painter, const QRect &rect, const QString &text,
    const QColor &color, const QFont &base, Qt::LayoutDirection direction)
{
    // The leading edge is the right one in a right-to-left layout. A narrower `rect` doesn't
    // shrink the capsule.
    const QRect area = QStyle::alignedRect(
        direction, Qt::AlignLeading | Qt::AlignVCenter, capsuleSize(text, base), rect);
    // A copy, because the text below needs the colour at its own opacity.
    QColor fill = color;
    fill.setAlphaF(fillOpacity);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Half the height makes the ends semicircles: 9 for a capsule 18 high.
    const qreal radius = area.height() / 2.0;
    capsule.addRoundedRect(QRectF(area), radius, radius);
    painter.fillPath(capsule, fill);
    painter.setFont(font(base));
    painter.setPen(color);
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}

void StatusBadge::setStatus(DisplayStatus status, DocumentKind kind)
{
    if (m_status == status && m_kind == kind)
        return;
    // Compared before the members change, because sizeHint() measures from them.
    const bool resized = size(status, kind, QWidget::font()) != sizeHint();
    m_status = status;
    m_kind = kind;
    setAccessibleName(text());
    if (resized)
        updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const
{
    return size(m_status, m_kind, QWidget::font());
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_status, m_kind, palette(), QWidget::font(), layoutDirection());
}

#include "moc_StatusBadge.cpp"
