#include "ui/views/widgets/EditorHeading.h"

#include "ui/views/widgets/Appearance.h"

EditorHeading::EditorHeading(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Appearance::subheadlineFont(font()));
    // The palette's role rather than its colour now, so that it follows a change of palette.
    setForegroundRole(QPalette::PlaceholderText);
}

#include "moc_EditorHeading.cpp"
