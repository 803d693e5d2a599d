#include "ui/views/widgets/Hint.h"

#include "ui/views/widgets/Appearance.h"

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

#include "moc_Hint.cpp"
