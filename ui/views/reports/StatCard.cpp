/*
 * Paints one figure as a clickable card and keeps its labels fitted to the card. setFigures()
 * stores the full value in m_valueText, and fitValue() derives from it the font size and the text
 * shown, again on each resize; showTint() does the same for the title's and symbol's colour, again
 * when the palette changes. The label may therefore hold a shortened text, while m_valueText and
 * the accessible name keep the whole figure.
 */
#include "ui/views/reports/StatCard.h"

#include "ui/views/widgets/Card.h"
#include "ui/views/widgets/Icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StatCard::StatCard(const QString &title, const QIcon &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolLabel(new QLabel(this))
    , m_title(new QLabel(title, this))
    , m_value(new QLabel(this))
    , m_detail(new QLabel(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Read out by its title until its figures come.
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (QLabel *label : {m_title, m_value, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        // Clicks pass through the labels to the button beneath, which makes the whole card the
        // target.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_symbolLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setFont(Appearance::subheadlineFont(font()));
    m_detail->setFont(Appearance::calloutFont(font()));
    Appearance::setTextColor(*m_detail, Appearance::secondaryTextColor(*this));

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_symbolLabel);
    titleRow->addWidget(m_title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Card::padding, Card::padding, Card::padding, Card::padding);
    layout->setSpacing(6);
    layout->addLayout(titleRow);
    layout->addWidget(m_value);
    layout->addWidget(m_detail);
    showTint();
}

void StatCard::setFigures(const QString &value, const QString &detail, Appearance::Tint tint)
{
    if (m_valueText != value) {
        m_valueText = value;
        fitValue();
    }
    if (m_detail->text() != detail)
        m_detail->setText(detail);
    if (m_tint != tint) {
        m_tint = tint;
        showTint();
    }
    // Built from the value passed in, not from the label, so a figure cut with an ellipsis is
    // still read out in full.
    const QString name = tr("%1: %2. %3").arg(m_title->text(), value, detail);
    if (accessibleName() != name)
        setAccessibleName(name);
}

QSize StatCard::sizeHint() const
{
    return {260, layout()->sizeHint().height()};
}

QSize StatCard::minimumSizeHint() const
{
    return {200, layout()->minimumSize().height()};
}

void StatCard::paintEvent(QPaintEvent *)
{
    Card::paintFace(*this);
}

void StatCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    fitValue();
}

void StatCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showTint();
}

void StatCard::showTint()
{
    const QColor color = Appearance::tint(m_tint, palette());
    Appearance::setTextColor(*m_title, color);
    const int size = QFontMetrics(m_title->font()).height();
    // The colour is baked into the pixmap, so a new tint or palette needs a new one; its side is
    // the title's line height.
    m_symbolLabel->setPixmap(Icons::tinted(m_symbol, color).pixmap(size, size));
}

void StatCard::fitValue()
{
    // 24 pt semibold, smaller in a narrow card down to 60 %, then cut with an ellipsis.
    const int available = std::max(0, width() - 2 * Card::padding);
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    qreal size = valuePointSize;
    font.setPointSizeF(size);
    // Steps down a point at a time: 24, 23 and so on to 15, then 14.4, the floor of 24 × 0.6,
    // where the loop ends whether or not the text fits.
    while (size > valuePointSize * smallestValueScale
        && QFontMetrics(font).horizontalAdvance(m_valueText) > available) {
        size = std::max(valuePointSize * smallestValueScale, size - 1);
        font.setPointSizeF(size);
    }
    // The height stays that of the full size, so a shrunk figure doesn't move the rows.
    m_value->setMinimumHeight(QFontMetrics([this] {
        QFont full = this->font();
        full.setPointSizeF(valuePointSize);
        return full;
    }()).height());
    if (m_value->font() != font)
        m_value->setFont(font);
    // A text that fits comes back unchanged; the ellipsis appears when even 14.4 pt is too wide.
    const QString shown = QFontMetrics(font).elidedText(m_valueText, Qt::ElideRight, available);
    if (m_value->text() != shown)
        m_value->setText(shown);
}

#include "moc_StatCard.cpp"
