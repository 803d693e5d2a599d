#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/model/DocumentKind.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class DocumentsModel;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
struct ObjectChanges;

// The strip above a document list that narrows it by status, period, project and tag, and
// keeps combinations as saved views of the list's kind. It holds no filter of its own: each
// control writes a whole new filter to the documents model and the bar shows what the model
// holds. Projects and views are read again when the store changes them; the tags when their
// pop-up is first used after a change (until then, only whether there are any).
class DocumentFilterBar : public QWidget
{
    Q_OBJECT

public:
    // `model` is not owned and must outlive the bar. `listKind` is invoice or quote.
    DocumentFilterBar(DocumentsModel *model, DocumentKind listKind, QWidget *parent = nullptr);

    [[nodiscard]] QButtonGroup *statusButtons() const { return m_status; }
    [[nodiscard]] QComboBox *periodBox() const { return m_period; }
    // Hidden without projects unless the filter names one; likewise the tags.
    [[nodiscard]] QComboBox *projectBox() const { return m_project; }
    [[nodiscard]] QComboBox *tagBox() const { return m_tag; }
    [[nodiscard]] QPushButton *clearButton() const { return m_clear; }
    [[nodiscard]] QToolButton *viewsButton() const { return m_views; }
    [[nodiscard]] QMenu *viewsMenu() const { return m_viewsMenu; }
    [[nodiscard]] QAction *saveViewAction() const { return m_saveView; }
    // The "Save View" dialog while it is open.
    [[nodiscard]] QDialog *saveDialog() const { return m_saveDialog; }
    [[nodiscard]] QLineEdit *viewNameField() const { return m_nameField; }

    // Shows the model's filter, the projects, tags and views as they are now.
    void refresh();
    // Opens the "Save View" dialog with an empty name (window-modal, through open()).
    void askViewName();

private:
    [[nodiscard]] DocumentFilter filter() const;
    void write(const DocumentFilter &filter);
    void follow(const ObjectChanges &changes);
    void showFilter();
    void fillProjects();
    void showTags();
    void fillAllTags();
    void fillViews();
    void saveView(const QString &name);

    DocumentsModel *const m_model;
    const DocumentKind m_listKind;
    QButtonGroup *const m_status;
    QComboBox *const m_period;
    QComboBox *const m_project;
    QComboBox *const m_tag;
    QPushButton *const m_clear;
    QToolButton *const m_views;
    QMenu *const m_viewsMenu;
    QAction *m_saveView = nullptr;
    QPointer<QDialog> m_saveDialog;
    QPointer<QLineEdit> m_nameField;
    bool m_refreshPending = false;
    bool m_projectsChanged = false;
    bool m_viewsChanged = false;
    bool m_tagsChanged = false;
    // Whether any document has tags; the pop-up holds every tag only once it was used.
    bool m_hasTags = false;
    bool m_tagsFilled = false;
};
