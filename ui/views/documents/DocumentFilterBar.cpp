/*
 * Turns clicks and pop-up choices into whole filters for the documents model and redraws the
 * controls from what the model holds. A control calls write(), which stores the filter and then
 * has showFilter() read it back. Changes in the store take another path: follow() only marks which
 * lists are stale, and one zero-delay timer refills them. The tag pop-up has two states, told
 * apart by m_tagsFilled: showTags() puts in the chosen tag alone, and fillAllTags() reads the rest
 * once a person turns to the box.
 */
#include "ui/views/documents/DocumentFilterBar.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/LinkButton.h"

#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/SavedView.h"
#include "core/store/Context.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A pop-up that fills itself just before a person uses it: reading every document's tags
// at each change elsewhere would cost far more than reading them when asked.
class FillingPopUp : public QComboBox
{
public:
    FillingPopUp(std::function<void()> fill, QWidget *parent)
        : QComboBox(parent)
        , m_fill(std::move(fill))
    { }

    void showPopup() override
    {
        // The items must be in place before the base class opens the list, which it lays out from
        // what the box holds at that moment.
        m_fill();
        QComboBox::showPopup();
    }

protected:
    // Arrow keys and the wheel step through the items without the pop-up.
    void focusInEvent(QFocusEvent *event) override
    {
        m_fill();
        QComboBox::focusInEvent(event);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // The box may have been reset by showTags() while it kept the focus, so the wheel asks
        // again. Once the list is filled this costs only the check of a flag.
        m_fill();
        QComboBox::wheelEvent(event);
    }

private:
    const std::function<void()> m_fill;
};

// A pop-up at its natural width whose hidden label stays its accessible name.
QComboBox *setUpPopUp(QComboBox *box, const QString &label, const QString &objectName)
{
    box->setObjectName(objectName);
    box->setAccessibleName(label);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QString viewTitle(const SavedView &view)
{
    return view.name().isEmpty() ? DocumentFilterBar::tr("Untitled View")
                                 : LinkButton::literal(view.name());
}

} // namespace

// The tag pop-up gets its fill function while later members are still unset; that works because
// the function is only stored here and first run when a person uses the box. The views menu takes
// the views button as its parent, so it must stay declared after it.
DocumentFilterBar::DocumentFilterBar(DocumentsModel *model, DocumentKind listKind, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_listKind(listKind)
    , m_status(new QButtonGroup(this))
    , m_period(setUpPopUp(new QComboBox(this), tr("Period"), QStringLiteral("period")))
    , m_project(setUpPopUp(new QComboBox(this), tr("Project"), QStringLiteral("project")))
    , m_tag(setUpPopUp(new FillingPopUp([this] { fillAllTags(); }, this), tr("Tag"),
          QStringLiteral("tag")))
    , m_clear(LinkButton::make(tr("Clear"), this))
    , m_views(new QToolButton(this))
    , m_viewsMenu(new QMenu(m_views))
{
    Q_ASSERT(model);
    setObjectName(QStringLiteral("filterBar"));

    // The status choices as one row of touching buttons, like a segmented control.
    auto *statuses = new QWidget(this);
    statuses->setObjectName(QStringLiteral("status"));
    statuses->setAccessibleName(tr("Status"));
    auto *statusRow = new QHBoxLayout(statuses);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(0);
    m_status->setExclusive(true);
    // A button's id is its status value: the click handler casts the id back to a status, and
    // showFilter() finds the button by the same number.
    for (const DocumentFilter::Status status : DocumentFilter::choices(listKind)) {
        auto *button = new QPushButton(title(status), statuses);
        button->setCheckable(true);
        button->setAutoDefault(false);
        m_status->addButton(button, int(status));
        statusRow->addWidget(button);
    }

    // Each item carries its period as data, so the handlers and showFilter() go by value and don't
    // depend on the order of the items.
    for (const DocumentFilter::Period period : DocumentFilter::allPeriods)
        m_period->addItem(title(period), int(period));

    m_clear->setObjectName(QStringLiteral("clear"));
    m_views->setObjectName(QStringLiteral("views"));
    m_views->setText(tr("Views"));
    m_views->setIcon(Icons::symbol(Icons::Symbol::filter));
    m_views->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_views->setPopupMode(QToolButton::InstantPopup);
    m_views->setMenu(m_viewsMenu);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(statuses, 0, Qt::AlignVCenter);
    layout->addWidget(m_period, 0, Qt::AlignVCenter);
    layout->addWidget(m_project, 0, Qt::AlignVCenter);
    layout->addWidget(m_tag, 0, Qt::AlignVCenter);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_views, 0, Qt::AlignVCenter);

    // Every control writes one field into a copy of the whole filter.
    connect(m_status, &QButtonGroup::idClicked, this, [this](int id) {
        // Only a click gets here. The setChecked() in showFilter() doesn't emit idClicked, so
        // showing a filter can't write it again.
        DocumentFilter next = filter();
        next.status = DocumentFilter::Status(id);
        write(next);
    });
    // activated reports a person's choice, not an index set by code, so refilling the box doesn't
    // change the filter.
    connect(m_period, &QComboBox::activated, this, [this](int index) {
        DocumentFilter next = filter();
        next.period = DocumentFilter::Period(m_period->itemData(index).toInt());
        write(next);
    });
    connect(m_project, &QComboBox::activated, this, [this](int index) {
        DocumentFilter next = filter();
        // "Any Project" carries a null uuid, so choosing it lifts the limit to one project.
        next.projectID = m_project->itemData(index).toUuid();
        write(next);
    });
    connect(m_tag, &QComboBox::activated, this, [this](int index) {
        DocumentFilter next = filter();
        next.tag = m_tag->itemData(index).toString();
        write(next);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { write(DocumentFilter()); });

    // Each kind has its own signal, so a bar over quotes isn't redrawn when the invoice filter
    // changes.
    connect(model, listKind == DocumentKind::quote ? &DocumentsModel::quoteFilterChanged
                                                   : &DocumentsModel::invoiceFilterChanged,
        this, &DocumentFilterBar::showFilter);
    connect(model->context(), &Context::objectsDidChange, this, &DocumentFilterBar::follow);
    m_hasTags = Document::anyTags(m_model->context());
    refresh();
}

DocumentFilter DocumentFilterBar::filter() const
{
    return m_model->filter(m_listKind);
}

void DocumentFilterBar::write(const DocumentFilter &filter)
{
    m_model->setFilter(filter, m_listKind);
    // The model says nothing when the filter is unchanged; the controls still show it.
    showFilter();
}

// Finds out whether a batch of changes touches projects, saved views or tags, and leaves the
// reading to one deferred pass. A document changed here counts only if its tags may have changed,
// so an edit that surely left them alone schedules nothing. Merged ids are judged by entity alone.
void DocumentFilterBar::follow(const ObjectChanges &changes)
{
    static const QSet<QString> tagKeys {QStringLiteral("tags")};
    const QLatin1StringView document(Document::entityName);
    const QLatin1StringView project(Project::entityName);
    const QLatin1StringView view(SavedView::entityName);
    bool projects = false;
    bool views = false;
    bool tags = false;
    for (const QList<Record *> *records :
        {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed}) {
        for (const Record *record : *records) {
            const QString &entity = record->entity().name;
            projects = projects || entity == project;
            views = views || entity == view;
            tags = tags || (entity == document && changes.mayHaveChanged(record, tagKeys));
        }
    }
    // Other writers' records, loaded here or not; any document of theirs may carry tags.
    const auto named = [](const ObjectID &id, QLatin1StringView entity) {
        return id.entity() && id.entity()->name == entity;
    };
    const ChangeSet &merged = changes.merged;
    for (const QList<ObjectID> *ids : {&merged.inserted, &merged.updated, &merged.deleted}) {
        for (const ObjectID &id : *ids) {
            projects = projects || named(id, project);
            views = views || named(id, view);
            tags = tags || named(id, document);
        }
    }
    if (!projects && !views && !tags)
        return;
    // Added to what earlier batches left behind: if a project changes first and a saved view next,
    // the one waiting pass must refill both lists.
    m_projectsChanged = m_projectsChanged || projects;
    m_viewsChanged = m_viewsChanged || views;
    m_tagsChanged = m_tagsChanged || tags;
    // Once per turn of the event loop, however many changes arrive.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // With the bar as context object, the call is dropped if the bar is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this] {
        // Reset before the lists are read, so a change reported during the reading schedules a
        // pass of its own. The three flags below are cleared before their reading for the same
        // reason.
        m_refreshPending = false;
        if (std::exchange(m_tagsChanged, false))
            m_hasTags = Document::anyTags(m_model->context());
        if (std::exchange(m_projectsChanged, false))
            fillProjects();
        if (std::exchange(m_viewsChanged, false))
            fillViews();
        // Runs whichever flag was set. It marks the pop-up as not filled, so its next use reads
        // the tags again, and shows or hides it by the value of m_hasTags.
        showTags();
    });
}

// m_hasTags has to be read first: showFilter() gets to showTags(), which decides from it whether
// the tag pop-up is visible.
void DocumentFilterBar::refresh()
{
    m_hasTags = Document::anyTags(m_model->context());
    showFilter();
}

// Brings each control in line with the model's filter. It also rebuilds the views menu, since
// whether "Save Current View" is enabled depends on the filter.
void DocumentFilterBar::showFilter()
{
    const DocumentFilter current = filter();
    // There is no button for a status that this kind of list doesn't offer, and button() then
    // returns null.
    if (QAbstractButton *button = m_status->button(int(current.status)))
        button->setChecked(true);
    {
        // Showing the filter is no choice by a person, so code listening to the box isn't told of
        // a new index.
        const QSignalBlocker blocked(m_period);
        m_period->setCurrentIndex(m_period->findData(int(current.period)));
    }
    // A project or tag the lists no longer offer keeps its pop-up, so it can be cleared.
    fillProjects();
    showTags();
    m_clear->setVisible(!current.isEmpty());
    fillViews();
}

// Rebuilds the project pop-up and selects the project the filter names. The items start with "Any
// Project" at 0 and a separator at 1, so the first project sits at 2.
void DocumentFilterBar::fillProjects()
{
    const QSignalBlocker blocked(m_project);
    const DocumentFilter current = filter();
    const QList<Project *> projects = Project::all(m_model->context(), false);
    m_project->clear();
    m_project->addItem(tr("Any Project"), QUuid());
    m_project->insertSeparator(1);
    for (const Project *project : projects)
        m_project->addItem(project->displayName(), project->uuid());
    const int chosen = m_project->findData(current.projectID);
    // A project that isn't in the list gives -1, which selects nothing and makes the box show its
    // placeholder text.
    m_project->setCurrentIndex(chosen);
    if (chosen < 0) {
        // An archived or deleted project: named, but no longer offered.
        const Project *gone = Project::find(current.projectID, m_model->context());
        m_project->setPlaceholderText(gone ? gone->displayName() : tr("Deleted Project"));
    }
    m_project->setVisible(!projects.isEmpty() || !current.projectID.isNull());
}

// Puts the box back into its cheap state: "Any Tag" and at most the tag in use.
void DocumentFilterBar::showTags()
{
    // Only the choice itself until the pop-up is used: the other tags are read then.
    const QSignalBlocker blocked(m_tag);
    const DocumentFilter current = filter();
    m_tag->clear();
    m_tag->addItem(tr("Any Tag"), QString());
    m_tag->insertSeparator(1);
    if (!current.tag.isEmpty())
        m_tag->addItem(current.tag, current.tag);
    // Index 0 is "Any Tag", 1 the separator and 2 the chosen tag, which was added just above.
    m_tag->setCurrentIndex(current.tag.isEmpty() ? 0 : 2);
    m_tagsFilled = false;
    m_tag->setVisible(m_hasTags || !current.tag.isEmpty());
}

// Called before each use of the pop-up. It does its work only on the first one after showTags(),
// which resets m_tagsFilled.
void DocumentFilterBar::fillAllTags()
{
    if (m_tagsFilled)
        return;
    const QSignalBlocker blocked(m_tag);
    const DocumentFilter current = filter();
    const QStringList tags = Document::allTags(m_model->context());
    m_tag->clear();
    m_tag->addItem(tr("Any Tag"), QString());
    m_tag->insertSeparator(1);
    for (const QString &tag : tags)
        m_tag->addItem(tag, tag);
    const int chosen = m_tag->findData(current.tag);
    m_tag->setCurrentIndex(chosen);
    // The filter's tag is on no document any more, as when "a" and "b" are left and the filter
    // says "c". The box then selects nothing and shows the tag as its placeholder, so a person
    // still sees what is filtering.
    if (chosen < 0)
        m_tag->setPlaceholderText(current.tag);
    m_tagsFilled = true;
}

// Rebuilds the whole menu: the saved views, the command that saves the current filter and, if
// there are views, a submenu to delete them.
void DocumentFilterBar::fillViews()
{
    // The items may be the sender of the change that got here: they go once it returned.
    for (QAction *action : m_viewsMenu->actions()) {
        // actions() returned a copy of the list, so taking actions out of the menu doesn't upset
        // the loop.
        m_viewsMenu->removeAction(action);
        // A submenu's action belongs to the submenu and goes with it, so only the submenu is
        // deleted. Other actions are deleted only if this menu owns them.
        if (action->menu())
            action->menu()->deleteLater();
        else if (action->parent() == m_viewsMenu)
            action->deleteLater();
    }
    const QList<SavedView *> views = SavedView::all(m_listKind, m_model->context());
    for (SavedView *view : views) {
        // The filter is copied into the handler, so choosing the view later doesn't touch its
        // record.
        const DocumentFilter stored = DocumentFilter::reading(*view);
        connect(m_viewsMenu->addAction(viewTitle(*view)), &QAction::triggered, this,
            [this, stored] { write(stored); });
    }
    if (!views.isEmpty())
        m_viewsMenu->addSeparator();
    // Each rebuild makes a new action, so a pointer got from saveViewAction() must not be kept
    // across one.
    m_saveView = m_viewsMenu->addAction(tr("Save Current View\u2026"));
    m_saveView->setObjectName(QStringLiteral("saveView"));
    m_saveView->setEnabled(!filter().isEmpty());
    connect(m_saveView, &QAction::triggered, this, &DocumentFilterBar::askViewName);
    if (views.isEmpty())
        return;
    QMenu *remove = m_viewsMenu->addMenu(tr("Delete View"));
    remove->setObjectName(QStringLiteral("deleteView"));
    for (SavedView *view : views) {
        QAction *action = remove->addAction(viewTitle(*view));
        // Menus have no destructive role; the delete icon marks the items instead.
        action->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
        // By uuid: the record may be gone by the time the item is chosen.
        connect(action, &QAction::triggered, this, [this, uuid = view->uuid()] {
            for (SavedView *record : SavedView::all(m_listKind, m_model->context())) {
                if (record->uuid() == uuid)
                    m_model->deleteView(record);
            }
            // Takes the view out of the menu at once instead of waiting for the deferred pass that
            // follow() schedules.
            fillViews();
        });
    }
}

void DocumentFilterBar::askViewName()
{
    // A closed dialog lives on until its deferred deletion, so the pointer alone doesn't tell
    // whether one is open.
    if (m_saveDialog && m_saveDialog->isVisible())
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("saveViewDialog"));
    dialog->setWindowTitle(tr("Save View"));
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed; m_saveDialog and m_nameField are guarded pointers and
    // turn null with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *title = new QLabel(tr("Save View"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *message = new QLabel(tr("Keeps these filters under a name in the Views menu."), dialog);
    message->setWordWrap(true);
    auto *name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("name"));
    name->setAccessibleName(tr("Name"));
    name->setPlaceholderText(tr("e.g. Unpaid this quarter"));
    name->setMinimumWidth(260);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    save->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(tr("Name"), name);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Reading the field here is in time: deletion on close is deferred, so the line edit still
    // exists when accepted is emitted.
    connect(dialog, &QDialog::accepted, this, [this, name] { saveView(name->text()); });
    m_saveDialog = dialog;
    m_nameField = name;
    // open() returns at once, so the outcome arrives only through the signals connected above.
    dialog->open();
}

// A blank name ends the matter silently. An empty text counts as blank too, because all_of() is
// true for an empty range; " a " has a letter and goes on to the model.
void DocumentFilterBar::saveView(const QString &name)
{
    // Only spaces and tabs count as no name; the model trims the rest.
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u' ' || c == u'\t'; }))
        return;
    m_model->saveView(name, m_listKind);
    fillViews();
}

#include "moc_DocumentFilterBar.cpp"
