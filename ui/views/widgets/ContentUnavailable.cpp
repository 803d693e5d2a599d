#include "ui/views/widgets/ContentUnavailable.h"

#include "ui/views/widgets/Appearance.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 40;
}

ContentUnavailable::ContentUnavailable(
    const QIcon &icon, const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_description(new QLabel(this))
    , m_buttons(new QVBoxLayout)
{
    m_icon->setPixmap(icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    m_icon->setHidden(icon.isNull());
    m_icon->setAlignment(Qt::AlignCenter);
    Appearance::setTextColor(*m_icon, Appearance::secondaryTextColor(*this));

    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont font = Appearance::headingFont(m_title->font());
    m_title->setFont(font);

    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    Appearance::setTextColor(*m_description, Appearance::secondaryTextColor(*this));

    setTitle(title);
    setDescription(description);

    m_buttons->setSpacing(8);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addSpacing(4);
    layout->addLayout(m_buttons);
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
    m_description->setHidden(description.isEmpty());
}

QPushButton *ContentUnavailable::addButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setAccessibleName(text);
    m_buttons->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}
