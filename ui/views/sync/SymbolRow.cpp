/*
 * Draws an icon, an optional one-line title and a wrapped text by hand, and works out its own
 * height for a given width. Setters that can change the size go through changed, which renews the
 * accessible name, the geometry and the picture; those that change only colour or icon just
 * repaint. Measuring and painting share the same fonts, flags and gaps and must stay in step, or
 * the text is cut off.
 */
#include "ui/views/sync/SymbolRow.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int titleGap = 3;
// Used both to measure the text and to draw it, so that lines break at the same places.
constexpr int textFlags = Qt::TextWordWrap | Qt::AlignLeading | Qt::AlignTop;
// The width a row asks for before it is laid out.
constexpr int preferredTextWidth = 420;

} // namespace

SymbolRow::SymbolRow(QWidget *parent)
    : QLabel(parent)
{
    // The layout alone decides the width. The height hint is the least the row gets, so that the
    // wrapped text fits.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
}

// The icon has a fixed column, so a new one never changes the size.
void SymbolRow::setSymbol(const QIcon &icon, const QColor &color)
{
    m_icon = color.isValid() ? Icons::tinted(icon, color) : icon;
    m_iconColor = color;
    update();
}

void SymbolRow::setTitle(const QString &title, const QColor &color)
{
    // Callers that redraw on a timer often set the same value again; that costs no new layout.
    if (m_title == title && m_titleColor == color)
        return;
    m_title = title;
    m_titleColor = color;
    changed();
}

// Hides the base label's setText, which isn't virtual: a call through a QLabel pointer would not
// reach this one.
void SymbolRow::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    changed();
}

void SymbolRow::setTextIsCallout(bool callout)
{
    m_callout = callout;
    changed();
}

void SymbolRow::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

QFont SymbolRow::titleFont() const
{
    QFont made = font();
    made.setWeight(QFont::Medium);
    return made;
}

QFont SymbolRow::textFont() const
{
    return m_callout ? Appearance::calloutFont(font()) : font();
}

QRect SymbolRow::textRect(int textWidth) const
{
    if (m_text.isEmpty())
        return {};
    // Measures in a rectangle tall enough not to limit the lines. The width is at least 1, as a
    // narrow row can leave zero or less.
    return QFontMetrics(textFont()).boundingRect(
        QRect(0, 0, std::max(textWidth, 1), 100000), textFlags, m_text);
}

int SymbolRow::heightForWidth(int width) const
{
    // At a width of 300 the text gets 300 - 22 - 10 = 268. A title 17 high over a text 30 high
    // makes 17 + 3 + 30 = 50; with neither, the row is as high as the symbol, 16.
    const int textWidth = width - symbolColumn - spacing;
    int height = 0;
    if (!m_title.isEmpty())
        height += QFontMetrics(titleFont()).height();
    if (!m_text.isEmpty()) {
        if (height > 0)
            height += titleGap;
        height += textRect(textWidth).height();
    }
    return std::max(height, symbolSize);
}

QSize SymbolRow::sizeHint() const
{
    // Before the first resize the width is 22 + 10 + 420 = 452; after that the real width gives
    // the height that is really needed.
    const int width = m_laidOutWidth > 0 ? m_laidOutWidth
                                         : symbolColumn + spacing + preferredTextWidth;
    return {width, heightForWidth(width)};
}

QSize SymbolRow::minimumSizeHint() const
{
    return {symbolColumn + spacing + 80, sizeHint().height()};
}

void SymbolRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int textLeft = symbolColumn + spacing;
    const int textWidth = width() - textLeft;
    // The symbol sits on the first line, as a bullet would.
    const int firstLine = m_title.isEmpty() ? QFontMetrics(textFont()).height()
                                            : QFontMetrics(titleFont()).height();
    const QRect symbolRect((symbolColumn - symbolSize) / 2,
        std::max(0, (firstLine - symbolSize) / 2), symbolSize, symbolSize);
    const bool layoutIsRightToLeft = layoutDirection() == Qt::RightToLeft;
    const auto mirrored = [&](QRect rect) {
        // Flips a rectangle within the row: at a width of 300, a symbol covering 3 to 18 moves to
        // 281 to 296. The extra 1 is there because right() is the last column inside the
        // rectangle.
        if (layoutIsRightToLeft)
            rect.moveLeft(width() - rect.right() - 1);
        return rect;
    };
    m_icon.paint(&painter, mirrored(symbolRect), Qt::AlignCenter,
        isEnabled() ? QIcon::Normal : QIcon::Disabled);

    int top = 0;
    if (!m_title.isEmpty()) {
        painter.setFont(titleFont());
        painter.setPen(m_titleColor.isValid() ? m_titleColor : palette().color(QPalette::WindowText));
        const int height = QFontMetrics(titleFont()).height();
        // The title is shortened rather than wrapped, since heightForWidth counts one line for it.
        painter.drawText(mirrored(QRect(textLeft, top, textWidth, height)),
            Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(titleFont()).elidedText(m_title, Qt::ElideRight, textWidth));
        top += height + titleGap;
    }
    if (!m_text.isEmpty()) {
        painter.setFont(textFont());
        painter.setPen(m_textColor.isValid() ? m_textColor : palette().color(QPalette::WindowText));
        const QRect rect = textRect(textWidth);
        painter.drawText(
            mirrored(QRect(textLeft, top, textWidth, rect.height())), textFlags, m_text);
    }
}

void SymbolRow::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width can change the number of lines, so the layout has to ask again. A change in
    // height alone is ignored, which keeps the answer from starting another round.
    if (event->size().width() != m_laidOutWidth) {
        m_laidOutWidth = event->size().width();
        updateGeometry();
    }
}

void SymbolRow::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Both fonts derive from the widget's font, so the measured heights are out of date.
    if (event->type() == QEvent::FontChange)
        changed();
}

void SymbolRow::changed()
{
    QStringList parts;
    if (!m_title.isEmpty())
        parts << m_title;
    if (!m_text.isEmpty())
        parts << m_text;
    setAccessibleName(parts.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

#include "moc_SymbolRow.cpp"
