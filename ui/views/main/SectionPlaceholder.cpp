/*
 * Fills the whole widget with one ContentUnavailable built from the section's icon, title and
 * message, and gets its labels from that widget.
 */
#include "ui/views/main/SectionPlaceholder.h"

#include "ui/views/main/SectionIcon.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include <QVBoxLayout>

SectionPlaceholder::SectionPlaceholder(SidebarSection section, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
    , m_content(new ContentUnavailable(sectionIcon(section), title(section),
          placeholderMessage(section), this, ContentUnavailable::Scale::window))
{
    // The name carries the section's raw value, so a lookup by object name can tell the sections'
    // placeholders apart.
    setObjectName(QStringLiteral("placeholder-%1").arg(rawValue(section)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

QLabel *SectionPlaceholder::titleLabel() const
{
    return m_content->titleLabel();
}

QLabel *SectionPlaceholder::messageLabel() const
{
    return m_content->descriptionLabel();
}

#include "moc_SectionPlaceholder.cpp"
