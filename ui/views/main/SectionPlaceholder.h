#pragma once

#include "ui/models/navigation/SidebarSection.h"

#include <QWidget>

class ContentUnavailable;
class QLabel;

// The empty state of a section whose screen isn't there: its icon, title and one sentence
// about what it will hold.
class SectionPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit SectionPlaceholder(SidebarSection section, QWidget *parent = nullptr);

    [[nodiscard]] SidebarSection section() const { return m_section; }
    [[nodiscard]] QLabel *titleLabel() const;
    [[nodiscard]] QLabel *messageLabel() const;

private:
    const SidebarSection m_section;
    ContentUnavailable *const m_content;
};
