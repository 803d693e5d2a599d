#pragma once

#include <QScrollArea>

class QFormLayout;
class QLabel;
class QVBoxLayout;

// The grouped form every settings pane is: sections with a short header, labelled rows and
// an optional hint under the section, scrolling when the pane is taller than its tab.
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
    // Gives every section's labels the width of the widest, so that fields line up across
    // sections; call once the rows are in.
    void alignLabels();

private:
    QList<QFormLayout *> m_sections;
    QWidget *const m_body;
    QVBoxLayout *const m_layout;
};
