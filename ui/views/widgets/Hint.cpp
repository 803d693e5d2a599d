#include "ui/views/widgets/Hint.h"

#include "ui/views/widgets/Appearance.h"

#include <QResizeEvent>

Hint::Hint(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Hints may quote what users typed; never read it as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    // Before the word wrap, which adds height-for-width to the policy.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setFont(Appearance::calloutFont(font()));
    Appearance::setTextColor(*this, Appearance::secondaryTextColor(*this));
}

QSize Hint::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    // QLabel sizes a short wrapping text for a quarter of its usual width, so a one-line hint
    // would hold two lines of a form; its policy makes that height the least it gets.
    if (m_laidOutWidth > 0)
        hint.setHeight(heightForWidth(m_laidOutWidth));
    return hint;
}

void Hint::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (event->size().width() != m_laidOutWidth) {
        m_laidOutWidth = event->size().width();
        updateGeometry();
    }
}

#include "moc_Hint.cpp"
