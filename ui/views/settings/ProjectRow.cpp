/*
 * Shows one project as a line of controls and writes the user's edits straight into the record.
 * Edits leave through textEdited and clicked, which setText() and setChecked() don't emit, and
 * refresh() brings the record's values back the other way. The accessible names depend on both the
 * project's name and its number, so refresh(), setNumber() and the RowNames watcher all end in
 * showNames().
 */
#include "ui/views/settings/ProjectRow.h"

#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RowNames.h"

#include "core/model/Project.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Applies to the name field alone; the count, the box and the button stay at full strength.
constexpr double archivedOpacity = 0.6;

} // namespace

ProjectRow::ProjectRow(Project *project, std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_project(project)
    , m_remove(std::move(remove))
    , m_name(new QLineEdit(this))
    , m_dimming(new QGraphicsOpacityEffect(m_name))
    , m_count(new QLabel(this))
    , m_archived(new QCheckBox(tr("Archived"), this))
    , m_delete(new QToolButton(this))
{
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("projectRow"));
    m_name->setObjectName(QStringLiteral("projectName"));
    m_name->setPlaceholderText(tr("Project name"));
    // The effect stays installed on the field; showArchived() only switches it on and off.
    m_name->setGraphicsEffect(m_dimming);

    m_count->setObjectName(QStringLiteral("projectDocuments"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(Appearance::captionFont(m_count->font()));
    Appearance::setTextColor(*m_count, Appearance::secondaryTextColor(*this));
    // Wide enough for four digits, so that the boxes after it line up from row to row.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(tr("%1 docs").arg(8888)));
    m_count->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);

    m_archived->setObjectName(QStringLiteral("projectArchived"));

    m_delete->setObjectName(QStringLiteral("deleteProject"));
    m_delete->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(tr("Delete project"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_archived);
    layout->addWidget(m_delete);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_project->setName(text);
    });
    connect(m_archived, &QCheckBox::clicked, this, [this](bool checked) {
        m_project->setIsArchived(checked);
        showArchived(checked);
    });
    AccessibleToggle::follow(m_archived);
    // The callback may lead to this row's own removal while the button's signal is still running,
    // so whoever removes the row must defer its deletion, as ProjectSettings::reload() does with
    // deleteLater().
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_remove)
            m_remove();
    });
}

double ProjectRow::nameOpacity() const
{
    // A disabled effect keeps its 0.6 but isn't applied, so the opacity counts only while the
    // effect is enabled.
    return m_dimming->isEnabled() ? m_dimming->opacity() : 1.0;
}

void ProjectRow::refresh(qsizetype documents)
{
    // A deleted record's values are not read; the row keeps what it last showed.
    if (m_project->isDeleted())
        return;
    // Equal text would move the cursor of the name being typed.
    if (m_name->text() != m_project->name())
        m_name->setText(m_project->name());
    const bool archived = m_project->isArchived();
    if (m_archived->isChecked() != archived) {
        const QSignalBlocker blocker(m_archived);
        m_archived->setChecked(archived);
    }
    showArchived(archived);
    // Typing writes the record without renaming the controls, so their names catch up here.
    showNames();
    const QString count = tr("%1 docs").arg(documents);
    if (m_count->text() != count) {
        m_count->setText(count);
        m_count->setAccessibleName(count);
    }
}

void ProjectRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void ProjectRow::showNames()
{
    // Number 3 gives "project 3"; 0, the value before setNumber() runs, gives plain "project". The
    // name field is named by the place alone, the box and the button by `row`, which also takes
    // the project's name.
    const QString place = m_number > 0 ? tr("project %1").arg(m_number) : tr("project");
    const QString row = RowNames::row(*this, m_project->name(), place);
    RowNames::setName(*m_name, RowNames::of(tr("Name"), place));
    RowNames::setName(*m_archived, RowNames::of(tr("Archived"), row));
    RowNames::setName(*m_delete, tr("Delete %1").arg(row));
}

void ProjectRow::showArchived(bool archived)
{
    // Set before enabling, because Qt's effect starts with an opacity of its own, not this one.
    m_dimming->setOpacity(archivedOpacity);
    m_dimming->setEnabled(archived);
}

#include "moc_ProjectRow.cpp"
