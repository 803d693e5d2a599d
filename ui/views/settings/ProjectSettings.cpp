/*
 * Lists a context's projects, adds new ones and deletes them. A change in the context arrives
 * through objectsDidChange at changed(), and reload() then fetches the projects, counts their
 * documents and matches the rows to them; adding and deleting also call reload() directly. A
 * pending question or failure is plain state of the pane: the providers registered with the
 * presenter turn it into alerts, and setProjectToDelete() and setFailure() refresh the presenter
 * after changing it.
 */
#include "ui/views/settings/ProjectSettings.h"

#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/ProjectRow.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/TabOrder.h"

#include "ui/models/commands/PendingAlert.h"
#include "ui/models/settings/PaneFailure.h"

#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/PlainText.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ProjectSettings::ProjectSettings(Context *context, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_presenter(presenter)
{
    setObjectName(QStringLiteral("projectSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    QFormLayout *section = form->addSection(QString());
    m_section = section;
    m_empty = new QLabel(tr("No projects yet. Make one from a document's Project menu, or here."));
    m_empty->setObjectName(QStringLiteral("noProjects"));
    m_empty->setWordWrap(true);
    Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*m_empty));
    section->addRow(m_empty);

    // The rows have a widget and a layout to themselves, so a row's layout index equals its
    // project's index in the fetched list. reload() compares the two directly.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("projectList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    section->addRow(m_list);

    m_add = new QPushButton(Icons::symbol(Icons::Symbol::plus), tr("Add Project"));
    m_add->setObjectName(QStringLiteral("addProject"));
    m_add->setAccessibleName(tr("Add Project"));
    m_add->setFlat(true);
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    section->addRow(m_add);
    connect(m_add, &QPushButton::clicked, this, &ProjectSettings::addProject);
    form->addFooter(tr("Archived projects stay on their documents but leave the menus."));

    if (m_presenter) {
        // The presenter holds this function and may call it after the pane is gone, hence the
        // guarded pointer. No value means there is nothing to ask.
        m_presenter->addAlert([pane = QPointer<ProjectSettings>(this)]() -> std::optional<PendingAlert> {
            if (!pane || !pane->m_projectToDelete)
                return std::nullopt;
            Project *project = pane->m_projectToDelete;
            PendingAlert alert;
            alert.id = QStringLiteral("deleteProject-%1").arg(project->uuid().toString());
            alert.title = deletionTitle(*project);
            alert.message = deletionMessage(pane->m_documentsToUnlink);
            alert.buttons = {
                {tr("Delete Project"), PendingAlert::Button::Role::destructive,
                    [pane] {
                        if (pane)
                            pane->confirmDeletion();
                    }},
                {tr("Cancel"), PendingAlert::Button::Role::cancel, {}},
            };
            // Cancel has no action of its own, so this is what drops the question. It clears the
            // project that confirmDeletion() reads, so a button's action has to run before it.
            // Running it after a confirmation changes nothing, because the project is already
            // null.
            alert.dismiss = [pane] {
                if (pane)
                    pane->cancelDeletion();
            };
            return alert;
        });
        // The callback empties the texts but leaves m_readingFails as it is, so closing the alert
        // doesn't let the same run of failed readings raise it again.
        m_presenter->addAlert([pane = QPointer<ProjectSettings>(this)] {
            if (!pane)
                return std::optional<PendingAlert>();
            return PaneFailure::alert(QStringLiteral("projectsFailure"), pane->m_failureTitle,
                pane->m_failure, [pane] {
                    if (pane)
                        pane->setFailure(QString(), QString());
                });
        });
    }
    if (m_context)
        connect(m_context, &Context::objectsDidChange, this, &ProjectSettings::changed);
    // Comes last, so that a failure of this first reading already finds its alert provider
    // registered.
    reload();
}

QString ProjectSettings::deletionTitle(const Project &project)
{
    return tr("Delete \u201c%1\u201d?").arg(PlainText::isolated(project.displayName()));
}

QString ProjectSettings::deletionMessage(qsizetype documents)
{
    // Noun and verb change together: 1 gives "1 document keeps", 3 gives "3 documents keep".
    const QString count = documents == 1 ? tr("%1 document keeps").arg(documents)
                                         : tr("%1 documents keep").arg(documents);
    return count + tr(" everything else and will have no project.");
}

bool ProjectSettings::showsEmptyText() const
{
    return m_section->isRowVisible(m_empty);
}

QList<ProjectRow *> ProjectSettings::rows() const
{
    // Read from the layout because the hash has no order. Rows waiting for deletion have already
    // left the layout and are not returned.
    QList<ProjectRow *> result;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto *row = qobject_cast<ProjectRow *>(m_listLayout->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

void ProjectSettings::addProject()
{
    if (!m_context)
        return;
    Project *project = m_context->insertNew<Project>();
    // Done here rather than left to the change notice, because the row must exist before it can
    // take the focus. If the reading fails, the lookup below gives null and the focus stays where
    // it is.
    reload();
    if (ProjectRow *row = m_rows.value(project))
        row->nameField()->setFocus(Qt::OtherFocusReason);
}

qsizetype ProjectSettings::uses(const Project &project) const
{
    // The open document counts once its editor chose the project, saved or not.
    const bool open = m_context && m_context->hasPendingLinksBelow(project.objectID());
    // Two documents in the context and a pending choice in the open editor make 3. A project
    // chosen only in the open editor makes 1, which is enough for requestDeletion() to ask first.
    return documentCount(project) + (open ? 1 : 0);
}

// Needs a context, which the callers check. A StoreError passes through to reload() or
// requestDeletion(), which catch it.
qsizetype ProjectSettings::documentCount(const Project &project) const
{
    // Counted, not loaded: the documents of every project would otherwise stay in the
    // context as records, tens of megabytes over a large library.
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::equal(QStringLiteral("project"), &project);
    return qsizetype(m_context->count(request));
}

void ProjectSettings::requestDeletion(Project *project)
{
    if (!m_context || !project || project->isDeleted())
        return;
    // The count is inside the try too: when it fails, nobody knows whether the project is in use,
    // so it is neither deleted nor asked about.
    try {
        const qsizetype documents = uses(*project);
        if (documents > 0) {
            setProjectToDelete(project, documents);
            return;
        }
        // Time entries stay and lose their project by the delete rule.
        m_context->deleteObject(project);
    } catch (const StoreError &error) {
        setFailure(tr("The project couldn't be deleted"), error.message());
        return;
    }
    reload();
}

void ProjectSettings::confirmDeletion()
{
    // Copied first, because closing the question clears the member. The question is closed before
    // the delete, so that a failing store leaves only the failure to show.
    Project *project = m_projectToDelete;
    setProjectToDelete(nullptr);
    if (!m_context || !project || project->isDeleted())
        return;
    try {
        m_context->deleteObject(project);
    } catch (const StoreError &error) {
        setFailure(tr("The project couldn't be deleted"), error.message());
        return;
    }
    reload();
}

void ProjectSettings::cancelDeletion()
{
    setProjectToDelete(nullptr);
}

void ProjectSettings::reload()
{
    if (!m_context)
        return;
    FetchRequest request;
    request.sortDescriptors = {{QStringLiteral("isArchived"), true}, {QStringLiteral("name"), true}};
    // Everything the rows show is read before they change, so that a failing store leaves
    // them as they were; the next change notice tries again.
    QList<Project *> projects;
    QList<qsizetype> documents;
    try {
        projects = m_context->fetchAs<Project>(request);
        documents.reserve(projects.size());
        for (const Project *project : std::as_const(projects))
            documents.append(documentCount(*project));
    } catch (const StoreError &error) {
        if (!m_readingFails) {
            m_readingFails = true;
            setFailure(tr("The projects couldn't be read"), error.message());
        }
        return;
    }
    m_readingFails = false;

    // take() removes each project's row from m_rows as the project is met, so whatever remains
    // there after the loop belongs to projects that are gone.
    QHash<Project *, ProjectRow *> kept;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        Project *project = projects[i];
        ProjectRow *row = m_rows.take(project);
        if (!row)
            row = new ProjectRow(project, [this, project] { requestDeletion(project); }, m_list);
        // Counted from 1, since ProjectRow reads 0 as having no place.
        row->setNumber(i + 1);
        row->refresh(documents[i]);
        kept.insert(project, row);
        // Moving a widget within its layout keeps its focus and cursor.
        if (m_listLayout->indexOf(row) != int(i)) {
            // Going front to back, the places before i are final. When A, B, C becomes C, A, B,
            // only C moves, from 2 to 0, which leaves A at 1 and B at 2. A new row has index -1
            // and is inserted the same way.
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(int(i), row);
        }
    }
    // Deleted later because the click on a row's own delete button may have led here. Hidden now
    // because it remains a child of the list until then.
    for (ProjectRow *gone : std::as_const(m_rows)) {
        m_listLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
    // Qt's tab order doesn't follow the layout, so it is set again once the rows are in their
    // places.
    TabOrder::follow(*m_list);

    // A project can leave the list while its question is open, for instance when another writer
    // deletes it; the question goes with it.
    if (m_projectToDelete && !m_rows.contains(m_projectToDelete))
        setProjectToDelete(nullptr);
    const bool empty = projects.isEmpty();
    if (m_section->isRowVisible(m_empty) != empty)
        m_section->setRowVisible(m_empty, empty);
    // The reverse of the empty text: a visible list without projects (true == true) is hidden, a
    // hidden one with projects (false == false) is shown.
    if (m_section->isRowVisible(m_list) == empty)
        m_section->setRowVisible(m_list, !empty);
}

void ProjectSettings::changed(const ObjectChanges &changes)
{
    // Other writers' projects and documents too, loaded here or not.
    if (touchesEntities(changes, {Project::entityName, Document::entityName}))
        reload();
}

void ProjectSettings::setProjectToDelete(Project *project, qsizetype documents)
{
    // Asking again about the same project keeps the count from the first request and doesn't
    // refresh the presenter.
    if (m_projectToDelete == project)
        return;
    m_projectToDelete = project;
    m_documentsToUnlink = documents;
    if (m_presenter)
        m_presenter->refresh();
}

void ProjectSettings::setFailure(const QString &title, const QString &message)
{
    m_failureTitle = title;
    m_failure = message;
    if (m_presenter)
        m_presenter->refresh();
}

#include "moc_ProjectSettings.cpp"
