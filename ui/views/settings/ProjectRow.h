#pragma once

#include <QWidget>

#include <functional>

class Project;
class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QToolButton;

// One project in the Projects tab: its name, how many documents it is on, whether it is
// archived, and a button that asks the pane to delete it. Writes the record on every
// keystroke and click; refresh() shows the record again without touching a field that
// already shows its value. The row reads nothing from the store itself: the pane counts the
// documents, where a failing store can be shown.
class ProjectRow : public QWidget
{
    Q_OBJECT

public:
    // The record must outlive the row; `remove` runs when the delete button is pressed.
    ProjectRow(Project *project, std::function<void()> remove, QWidget *parent = nullptr);

    [[nodiscard]] Project *project() const { return m_project; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLabel *documentCount() const { return m_count; }
    [[nodiscard]] QCheckBox *archivedBox() const { return m_archived; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }
    // 0.6 while archived, 1 otherwise.
    [[nodiscard]] double nameOpacity() const;

    // Shows the record and the number of documents it is on.
    void refresh(qsizetype documents);
    // The project's place in the list, from 1, which names its controls while it has no name.
    void setNumber(qsizetype number);

private:
    void showNames();
    void showArchived(bool archived);

    Project *const m_project;
    const std::function<void()> m_remove;
    QLineEdit *const m_name;
    QGraphicsOpacityEffect *const m_dimming;
    QLabel *const m_count;
    QCheckBox *const m_archived;
    QToolButton *const m_delete;
    qsizetype m_number = 0;
};
