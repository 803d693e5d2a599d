/*
 * Lets the user choose the document's project and edit its tags, writing each choice straight to
 * the session. The picker is rebuilt from m_offered whenever the session or the projects change,
 * and its entries refer back to that list by index. The tags field is treated differently: refresh
 * leaves it alone, and only showing the widget or adding a suggested tag fills it from the
 * document. The session is used without a null check, so it must exist from construction on.
 */
#include "ui/views/editor/ProjectAndTags.h"

#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/LinkButton.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kProjectAndTagsColumnSpacing = 12;
constexpr int kRowSpacing = 10;
// Room for a few tags and the longer project names; the picker follows the field.
constexpr int kFieldWidth = 240;
// Picker entries that are not offered projects.
constexpr int kNoProject = -1;
// Marks the document's own project when it is not among those offered. Both markers are negative
// so that they can't be mistaken for an index into m_offered, and chooseProject ignores this one
// because the project is already set.
constexpr int kKeptProject = -2;

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ProjectAndTags::ProjectAndTags(DocumentSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kProjectAndTagsColumnSpacing);
    grid->setVerticalSpacing(kRowSpacing);

    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("projectPicker"));
    m_picker->setAccessibleName(tr("Project"));
    // The width hint does not follow the longest entry, so a long project name can't widen the
    // form.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated comes only from the user's choice, not from setCurrentIndex, so rebuilding the
    // picker never sets a project.
    connect(m_picker, &QComboBox::activated, this, &ProjectAndTags::chooseProject);

    auto *newButton = new QPushButton(tr("New\u2026"), this);
    newButton->setObjectName(QStringLiteral("newProjectButton"));
    newButton->setToolTip(tr("New Project"));
    connect(newButton, &QPushButton::clicked, this, &ProjectAndTags::newProject);

    m_tags = new QLineEdit(this);
    m_tags->setObjectName(QStringLiteral("tagsField"));
    m_tags->setAccessibleName(tr("Tags"));
    m_tags->setPlaceholderText(tr("e.g. retainer, print"));
    m_tags->setMinimumWidth(kFieldWidth);
    // textEdited is not sent for setText, so fillTags does not store what it has just read.
    connect(m_tags, &QLineEdit::textEdited, this, [this] { storeTags(false); });
    connect(m_tags, &QLineEdit::returnPressed, this, [this] { storeTags(true); });

    m_menu = new QMenu(this);
    m_suggestions = new QToolButton(this);
    m_suggestions->setObjectName(QStringLiteral("tagSuggestions"));
    m_suggestions->setIcon(Icons::symbol(Icons::Symbol::tag));
    m_suggestions->setToolTip(tr("Add a tag you've used before"));
    m_suggestions->setAccessibleName(tr("Add a tag you've used before"));
    m_suggestions->setAutoRaise(true);
    m_suggestions->setPopupMode(QToolButton::InstantPopup);
    m_suggestions->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ProjectAndTags::fillSuggestions);
    // The tag is taken from the action's data, since its text has been through LinkButton::literal
    // for display.
    connect(m_menu, &QMenu::triggered, this,
        [this](const QAction *action) { addTag(action->data().toString()); });

    grid->addWidget(secondaryLabel(tr("Project"), this), 0, 0);
    grid->addWidget(m_picker, 0, 1);
    grid->addWidget(newButton, 0, 2, Qt::AlignLeft);
    grid->addWidget(secondaryLabel(tr("Tags"), this), 1, 0);
    grid->addWidget(m_tags, 1, 1);
    grid->addWidget(m_suggestions, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    connect(m_session, &DocumentSession::changed, this, &ProjectAndTags::refresh);
    // The session's own context doesn't take in other writers' saves; the main context does,
    // and the picker reads through it.
    if (Context *const main = m_session->context()->parentContext()) {
        connect(main, &Context::objectsDidChange, this, [this](const ObjectChanges &changes) {
            if (touchesEntities(changes, {Project::entityName}))
                refreshProjects();
            if (touchesEntities(changes, {Document::entityName}))
                refreshSuggestions();
        });
    }
    refresh();
}

// Only splits: "a,, b" gives "a" and " b", with the space kept. Empty pieces are dropped here, and
// storeTags compares the pieces after Document::cleanTags.
QStringList ProjectAndTags::parseTags(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void ProjectAndTags::showEvent(QShowEvent *event)
{
    // A window coming back from the taskbar is no new appearance: the typed text stays.
    if (!event->spontaneous())
        fillTags();
    QWidget::showEvent(event);
}

// Replaces whatever has been typed and puts the cursor at the end, which is why it must not run
// while the user is typing.
void ProjectAndTags::fillTags()
{
    m_tags->setText(m_session->document()->tags());
}

void ProjectAndTags::refresh()
{
    refreshProjects();
    refreshSuggestions();
}

void ProjectAndTags::refreshProjects()
{
    // m_offered and the picker's entries must be renewed together, because each entry stores its
    // project's index in this list.
    m_offered = Project::all(m_session->context(), false);
    const Project *current = m_session->document()->project();
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    m_picker->addItem(tr("None"), kNoProject);
    // The separator takes up an index of its own, so the first offered project has index 2 in the
    // picker but 0 in m_offered. Hence the stored data, and count() - 1 for the selection.
    m_picker->insertSeparator(1);
    int selected = 0;
    for (int i = 0; i < m_offered.size(); ++i) {
        m_picker->addItem(m_offered[i]->displayName(), i);
        if (m_offered[i] == current)
            selected = m_picker->count() - 1;
    }
    // Without this entry a document whose project is no longer offered would show "None" although
    // it still has one.
    if (current != nullptr && !m_offered.contains(current)) {
        m_picker->addItem(current->displayName(), kKeptProject);
        selected = m_picker->count() - 1;
    }
    m_picker->setCurrentIndex(selected);
}

void ProjectAndTags::refreshSuggestions()
{
    // Reading every document's tags at each keystroke would slow typing in a large library, so
    // the entries are read when the menu opens.
    m_suggestions->setEnabled(Document::anyTags(m_session->context()));
}

// Leaves out the tags the document already has, whatever their case: with "Print" set, "print" is
// not suggested.
QStringList ProjectAndTags::suggestions() const
{
    const QStringList own = m_session->document()->tagList();
    QStringList offered;
    for (const QString &tag : Document::allTags(m_session->context())) {
        if (!own.contains(tag, Qt::CaseInsensitive))
            offered.append(tag);
    }
    return offered;
}

void ProjectAndTags::fillSuggestions()
{
    m_menu->clear();
    for (const QString &tag : suggestions()) {
        QAction *action = m_menu->addAction(LinkButton::literal(tag));
        action->setData(tag);
    }
}

void ProjectAndTags::chooseProject(int index)
{
    // The bounds check covers indexes into m_offered; the kept project's entry matches neither
    // branch and changes nothing.
    const int entry = m_picker->itemData(index).toInt();
    if (entry == kNoProject)
        m_session->setProject(nullptr);
    else if (entry >= 0 && entry < m_offered.size())
        m_session->setProject(m_offered[entry]);
}

void ProjectAndTags::newProject()
{
    // One dialog at a time. The pointer is cleared when the dialog finishes, before the deletion
    // that WA_DeleteOnClose brings, so the next click can open a new one.
    if (m_dialog != nullptr)
        return;
    m_dialog = new QDialog(this);
    m_dialog->setObjectName(QStringLiteral("newProjectDialog"));
    m_dialog->setWindowTitle(tr("New Project"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);

    auto *column = new QVBoxLayout(m_dialog);
    auto *message = new QLabel(tr("Group invoices and quotes by the work they're for."), m_dialog);
    message->setWordWrap(true);
    column->addWidget(message);
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(m_dialog);
    name->setObjectName(QStringLiteral("projectName"));
    name->setPlaceholderText(tr("e.g. Website relaunch"));
    form->addRow(tr("Name"), name);
    column->addLayout(form);

    auto *buttons = new QDialogButtonBox(m_dialog);
    QPushButton *create = buttons->addButton(tr("Create"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("createProject"));
    create->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
    // The dialog is opened without waiting, so its result arrives here. The name field belongs to
    // the dialog, which still exists while accepted is sent.
    connect(m_dialog, &QDialog::accepted, this, [this, name] { createProject(name->text()); });
    connect(m_dialog, &QDialog::finished, this, [this] { m_dialog = nullptr; });

    m_dialog->setMinimumWidth(320);
    m_dialog->open();
}

void ProjectAndTags::createProject(const QString &name)
{
    // A name of nothing but spaces creates no project, though the dialog has closed by then.
    if (name.trimmed().isEmpty())
        return;
    m_session->createProject(name);
}

void ProjectAndTags::storeTags(bool always)
{
    // Typing a comma after "print" yields the same single tag, so nothing is stored and the
    // session sees no needless change. Return passes always and stores regardless.
    const QStringList pieces = parseTags(m_tags->text());
    if (always || Document::cleanTags(pieces) != m_session->document()->tagList())
        m_session->setTags(pieces);
}

void ProjectAndTags::addTag(const QString &tag)
{
    // Adds to the document's stored tags, not to the field's text. The field has to be filled
    // afterwards, since refresh doesn't touch it.
    m_session->setTags(m_session->document()->tagList() << tag);
    fillTags();
}

#include "moc_ProjectAndTags.cpp"
