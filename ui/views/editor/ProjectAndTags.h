#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class DocumentSession;
class Project;
class QComboBox;
class QDialog;
class QLineEdit;
class QMenu;
class QToolButton;

// Files the open document under a project and gives it tags, in the document header.
// Every change goes through the session, so it is saved or discarded with the rest of the
// document. The tags field is refilled from the document only when the block appears and after
// a suggestion: while the user types it keeps their spacing and commas, and the document's
// tags follow the typing only when the cleaned list really changes. Main thread only; the
// session must outlive the block.
class ProjectAndTags : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectAndTags(DocumentSession *session, QWidget *parent = nullptr);

    // The pieces between commas, blanks kept, empty ones dropped.
    [[nodiscard]] static QStringList parseTags(const QString &text);

    // Opens the window-modal "New Project" dialog (the action of "New…").
    void newProject();
    // The open dialog; null when it is closed.
    [[nodiscard]] QDialog *newProjectDialog() const { return m_dialog; }

    [[nodiscard]] QComboBox *projectPicker() const { return m_picker; }
    [[nodiscard]] QLineEdit *tagsField() const { return m_tags; }
    [[nodiscard]] QToolButton *suggestionsButton() const { return m_suggestions; }
    [[nodiscard]] QMenu *suggestionsMenu() const { return m_menu; }
    // The tags used before that the document doesn't carry yet, ignoring case; what the
    // suggestions menu lists when it opens.
    [[nodiscard]] QStringList suggestions() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshProjects();
    void refreshSuggestions();
    void fillSuggestions();
    void chooseProject(int index);
    void createProject(const QString &name);
    void storeTags(bool always);
    void addTag(const QString &tag);
    void fillTags();

    DocumentSession *const m_session;
    QList<Project *> m_offered;
    QComboBox *m_picker = nullptr;
    QLineEdit *m_tags = nullptr;
    QToolButton *m_suggestions = nullptr;
    QMenu *m_menu = nullptr;
    QDialog *m_dialog = nullptr;
};
