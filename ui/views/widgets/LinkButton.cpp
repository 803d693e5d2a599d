/*
 * Builds flat push buttons styled as links and escapes titles for use in buttons and menus.
 */
#include "ui/views/widgets/LinkButton.h"

#include "ui/views/widgets/Appearance.h"

#include <QPalette>
#include <QPushButton>
#include <QStyle>

namespace LinkButton {

QPushButton *make(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(literal(title), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Appearance::calloutFont(button->font()));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    // Set after the line above, which writes the colour for all groups, the disabled one included.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
        palette.color(QPalette::Disabled, QPalette::WindowText));
    button->setPalette(palette);
    button->setAccessibleName(title);
    // A push button is at least 80 wide in most styles; a link hugs its text.
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    // Measured after the font is set, and from the plain title: "Q&A" takes three characters on
    // screen although the button holds "Q&&A".
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(title) + 2 * margin);
    return button;
}

QString literal(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace LinkButton
