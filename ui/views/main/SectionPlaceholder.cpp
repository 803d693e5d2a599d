#include "ui/views/main/SectionPlaceholder.h"

#include "ui/views/main/SectionIcon.h"
#include "ui/views/widgets/Appearance.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 48;
}

SectionPlaceholder::SectionPlaceholder(SidebarSection section, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(title(section), this))
    , m_message(new QLabel(placeholderMessage(section), this))
{
    setObjectName(QStringLiteral("placeholder-%1").arg(rawValue(section)));
    const QColor secondary = Appearance::secondaryTextColor(*this);

    const QIcon icon = sectionIcon(section);
    m_icon->setPixmap(icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    m_icon->setHidden(icon.isNull());
    m_icon->setAlignment(Qt::AlignCenter);

    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setAccessibleName(m_title->text());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(Appearance::titleFont(m_title->font()));

    m_message->setObjectName(QStringLiteral("placeholderMessage"));
    m_message->setAccessibleName(m_message->text());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    Appearance::setTextColor(*m_message, secondary);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    // Without an alignment the label takes the full width, so its wrapped lines get their height.
    layout->addWidget(m_message);
    layout->addStretch(1);
}
