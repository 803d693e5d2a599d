/*
 * Lays out a centred message from top to bottom: icon, title, description, then two nested layouts
 * that start empty. addButton() fills the first and addWidget() the second, so buttons stay above
 * other widgets whatever the order of the calls. The scale is used only in the constructor, to
 * choose sizes, fonts and margins. The texts go through the setters from the start, which keep the
 * accessible names equal to what is shown.
 */
#include "ui/views/widgets/ContentUnavailable.h"

#include "ui/views/widgets/Appearance.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ContentUnavailable::ContentUnavailable(const QIcon &icon, const QString &title,
    const QString &description, QWidget *parent, Scale scale)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_description(new QLabel(this))
    , m_buttons(new QVBoxLayout)
    , m_below(new QVBoxLayout)
{
    const bool window = scale == Scale::window;
    const int iconSize = window ? 48 : 40;
    // The size is in logical pixels; the device pixel ratio adds the detail a high-density screen
    // needs.
    m_icon->setPixmap(icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    // A hidden label takes no room in the layout, so a message without an icon has no gap above
    // its title.
    m_icon->setHidden(icon.isNull());
    m_icon->setAlignment(Qt::AlignCenter);
    Appearance::setTextColor(*m_icon, Appearance::secondaryTextColor(*this));

    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(window ? Appearance::titleFont(m_title->font())
                            : Appearance::headingFont(m_title->font()));

    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    Appearance::setTextColor(*m_description, Appearance::secondaryTextColor(*this));

    setTitle(title);
    setDescription(description);

    m_buttons->setSpacing(8);
    m_below->setSpacing(8);
    auto *layout = new QVBoxLayout(this);
    const int margin = window ? 40 : 24;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(window ? 10 : 8);
    // This stretch and the equal one at the end share the spare height, which centres the message
    // vertically.
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    // Wrapped labels take the full width; centring them as widgets would clip their text.
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addSpacing(4);
    layout->addLayout(m_buttons);
    layout->addLayout(m_below);
    layout->addStretch(1);
}

void ContentUnavailable::setTitle(const QString &title)
{
    if (m_title->text() == title)
        return;
    m_title->setText(title);
    m_title->setAccessibleName(title);
}

void ContentUnavailable::setDescription(const QString &description)
{
    if (m_description->text() != description) {
        m_description->setText(description);
        m_description->setAccessibleName(description);
    }
    // Outside the comparison on purpose: an empty description passed to the constructor equals the
    // new label's text, yet the label must still be hidden.
    m_description->setHidden(description.isEmpty());
}

QPushButton *ContentUnavailable::addButton(const QString &text, ButtonStyle style)
{
    auto *button = new QPushButton(text, this);
    button->setAccessibleName(text);
    if (style == ButtonStyle::prominent) {
        const QPalette palette = button->palette();
        const QColor fill = palette.color(QPalette::Highlight);
        // Within a dialog, Enter presses the default button.
        button->setDefault(true);
        // A style sheet background replaces the native look, so the pressed and focused states
        // need rules of their own. Both use %3, the fill with its brightness divided by 1.2: 240
        // becomes 200.
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: %1; color: %2; border: none; border-radius: 5px;"
            " padding: 5px 16px; }"
            " QPushButton:pressed { background-color: %3; }"
            " QPushButton:focus { border: 2px solid %3; }")
                .arg(fill.name(), palette.color(QPalette::HighlightedText).name(),
                    fill.darker(120).name()));
    }
    // The alignment keeps the button at its own width; without it the layout would stretch the
    // button across the message.
    m_buttons->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

void ContentUnavailable::addWidget(QWidget *widget)
{
    widget->setParent(this);
    m_below->addWidget(widget);
}

#include "moc_ContentUnavailable.cpp"
