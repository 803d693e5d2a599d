/*
 * Draws a recurring template's state as a coloured capsule, both as a widget and straight into a
 * list cell. The static functions choose the colour and title and leave the shape to StatusBadge;
 * the widget's sizeHint() and paintEvent() go through the same functions, so both uses look alike.
 */
#include "ui/views/documents/RecurringBadge.h"

#include "ui/views/documents/StatusBadge.h"
#include "ui/views/widgets/Appearance.h"

#include <QPainter>

RecurringBadge::RecurringBadge(RecurringState state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor RecurringBadge::color(RecurringState state, const QPalette &palette)
{
    using Appearance::Tint;
    switch (state) {
    case RecurringState::active:
        return Appearance::tint(Tint::green, palette);
    case RecurringState::paused:
        return Appearance::tint(Tint::orange, palette);
    // An ended template shares the dimmed colour after the switch with any value outside the
    // enumeration, which a cast from an integer could bring.
    case RecurringState::ended:
        break;
    }
    return Appearance::tint(Tint::secondary, palette);
}

QSize RecurringBadge::size(RecurringState state, const QFont &base)
{
    return StatusBadge::capsuleSize(title(state), base);
}

void RecurringBadge::paint(QPainter &painter, const QRect &rect, RecurringState state,
    const QPalette &palette, const QFont &base, Qt::LayoutDirection direction, bool selected)
{
    StatusBadge::paintCapsule(painter, rect, title(state),
        StatusBadge::shown(color(state, palette), palette, selected), base, direction);
}

void RecurringBadge::setState(RecurringState state)
{
    if (m_state == state)
        return;
    // Compared before m_state changes, because sizeHint() reads it; afterwards both sizes would be
    // the new state's and the layout would never be told.
    const bool resized = size(state, QWidget::font()) != sizeHint();
    m_state = state;
    setAccessibleName(text());
    if (resized)
        updateGeometry();
    update();
}

QSize RecurringBadge::sizeHint() const
{
    return size(m_state, QWidget::font());
}

void RecurringBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_state, palette(), QWidget::font(), layoutDirection());
}

#include "moc_RecurringBadge.cpp"
