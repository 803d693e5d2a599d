/*
 * Builds a scrolling column of sections for settings. addSection() returns the new section's form
 * layout for the caller to fill, and addFooter() puts its hint in the section added last, so a
 * section must come first.
 */
#include "ui/views/settings/SettingsForm.h"

#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/Hint.h"

#include <QFormLayout>
#include <QVBoxLayout>

SettingsForm::SettingsForm(QWidget *parent)
    : QScrollArea(parent)
    , m_body(new QWidget)
    , m_layout(new QVBoxLayout(m_body))
{
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->setContentsMargins(24, 10, 24, 10);
    m_layout->setSpacing(12);
    // Must stay the last item, because addSection() inserts at count() - 1: with the stretch alone
    // that is 0, with one section 1.
    m_layout->addStretch(1);
    setWidget(m_body);
}

QFormLayout *SettingsForm::addSection(const QString &header)
{
    auto *section = new FormSection(header, m_body);
    section->setAccessibleName(header);
    section->form()->setVerticalSpacing(6);
    // Before the stretch that keeps short forms at the top.
    m_layout->insertWidget(m_layout->count() - 1, section);
    m_sections.append(section);
    return section->form();
}

QLabel *SettingsForm::addFooter(const QString &text)
{
    Q_ASSERT(!m_sections.isEmpty());
    auto *hint = new Hint(text);
    hint->setContentsMargins(4, 0, 4, 0);
    m_sections.last()->addFooter(hint);
    return hint;
}

void SettingsForm::alignLabels()
{
    FormSection::alignLabels(m_sections);
}

FormSection *SettingsForm::sectionOf(QFormLayout *form)
{
    // Climbs through the parents because the form's widget may sit several levels inside its
    // section. A form outside any section gives null.
    for (QWidget *widget = form->parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *section = qobject_cast<FormSection *>(widget))
            return section;
    }
    return nullptr;
}

#include "moc_SettingsForm.cpp"
