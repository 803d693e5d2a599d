/*
 * A row of checkable buttons of which at most one is down, each known by its id. A click reaches
 * chosen() through the button group, while setSelected() changes the checked button without a
 * click, so code can set the choice without it being reported as the user's.
 */
#include "ui/views/widgets/SegmentedPicker.h"

#include "ui/views/widgets/AccessibleToggle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_layout(new QHBoxLayout(this))
{
    setAccessibleName(accessibleName);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

QAbstractButton *SegmentedPicker::addSegment(const QString &text, int id)
{
    auto *button = new QPushButton(text, this);
    button->setCheckable(true);
    button->setAccessibleName(text);
    // Ids should not be -1: the group would assign one of its own, and selected() answers -1 for
    // no choice.
    m_group->addButton(button, id);
    m_layout->addWidget(button);
    // The picker acts on clicks; a screen reader's toggle must click too.
    AccessibleToggle::follow(button);
    return button;
}

QAbstractButton *SegmentedPicker::segment(int id) const
{
    return m_group->button(id);
}

void SegmentedPicker::setSegmentText(int id, const QString &text)
{
    // An id without a segment is ignored.
    if (QAbstractButton *button = m_group->button(id); button && button->text() != text) {
        button->setText(text);
        button->setAccessibleName(text);
    }
}

void SegmentedPicker::setSelected(int id)
{
    // An id without a segment clears the choice: with segments 0 and 1, setSelected(5) leaves
    // neither checked.
    QAbstractButton *button = m_group->button(id);
    if (button) {
        if (!button->isChecked())
            button->setChecked(true);
        return;
    }
    // An exclusive group never unchecks its last button by itself.
    if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        // Restored at once, so the next click again unchecks the others.
        m_group->setExclusive(true);
    }
}

int SegmentedPicker::selected() const
{
    return m_group->checkedId();
}

#include "moc_SegmentedPicker.cpp"
