#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class Context;
class DialogPresenter;
class Project;
class ProjectRow;
class QFormLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct ObjectChanges;

// The Projects tab: every project, those in use first and archived ones last, each by name.
// The list follows every change of projects in the context, whoever makes it, and keeps one
// row per project that it updates and moves in place, so that a name being typed keeps its
// focus while its row moves. A project on documents is deleted only after the window's
// presenter asked; one without is deleted at once. Nothing here saves. When the store fails,
// the rows stay as they were and the presenter shows the store's message: once for a run of
// failed readings, so that typing a name doesn't bring it back at every key.
class ProjectSettings : public QWidget
{
    Q_OBJECT

public:
    // `context` must outlive the pane; `presenter` (the window's) may be null in tests that
    // don't answer questions.
    ProjectSettings(Context *context, DialogPresenter *presenter, QWidget *parent = nullptr);

    // "Delete “Website”?"
    [[nodiscard]] static QString deletionTitle(const Project &project);
    // "1 document keeps everything else and will have no project."
    [[nodiscard]] static QString deletionMessage(qsizetype documents);

    // The rows in the order shown.
    [[nodiscard]] QList<ProjectRow *> rows() const;
    [[nodiscard]] QLabel *emptyText() const { return m_empty; }
    [[nodiscard]] bool showsEmptyText() const;
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    [[nodiscard]] Project *projectToDelete() const { return m_projectToDelete; }
    // The store's message while its alert is pending, else empty.
    [[nodiscard]] const QString &failure() const { return m_failure; }

    void addProject();
    // Deletes at once, or asks first when the project is on documents (the open one too).
    void requestDeletion(Project *project);
    // Deletes the project waiting for confirmation.
    void confirmDeletion();
    void cancelDeletion();

private:
    // The documents on the project, the open document's unsaved choice included.
    [[nodiscard]] qsizetype uses(const Project &project) const;
    // The documents on the project in the context, saved or not.
    [[nodiscard]] qsizetype documentCount(const Project &project) const;
    void reload();
    void changed(const ObjectChanges &changes);
    void setProjectToDelete(Project *project, qsizetype documents = 0);
    void setFailure(const QString &title, const QString &message);

    const QPointer<Context> m_context;
    const QPointer<DialogPresenter> m_presenter;
    QFormLayout *m_section = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QPushButton *m_add = nullptr;
    // One row per project; records are the context's, rows are children of m_list.
    QHash<Project *, ProjectRow *> m_rows;
    Project *m_projectToDelete = nullptr;
    // The documents the project waiting for confirmation is on, counted when it was asked.
    qsizetype m_documentsToUnlink = 0;
    QString m_failureTitle;
    QString m_failure;
    // Set from a failed reading of the rows until one succeeds.
    bool m_readingFails = false;
};
