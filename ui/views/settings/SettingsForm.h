#pragma once

#include <QList>
#include <QScrollArea>

class FormSection;
class QFormLayout;
class QLabel;
class QVBoxLayout;

// The grouped form every settings pane is: FormSections one under the other, scrolling when
// the pane is taller than its tab.
class SettingsForm : public QScrollArea
{
    Q_OBJECT

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // A new section at the end; its rows go into the returned layout (owned by the form).
    // An empty header leaves the section without one.
    QFormLayout *addSection(const QString &header);
    // The hint under the last section; returns it so that panes can change its text.
    QLabel *addFooter(const QString &text);
    // Lines the fields of all sections up; call once the rows are in.
    void alignLabels();

    // The section that holds a form made by addSection().
    [[nodiscard]] static FormSection *sectionOf(QFormLayout *form);

private:
    QWidget *const m_body;
    QVBoxLayout *const m_layout;
    QList<FormSection *> m_sections;
};
