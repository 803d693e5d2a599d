/*
 * A dialog that edits one TimeEntryDraft. What the user changes goes straight into the draft; the
 * draft's change signals call showDraft, which brings the widgets, the summary and the Save button
 * in line with it. Changes in the tracker lead to showDraft too, and changes to clients or
 * projects in the store refill the pickers. Save, Delete and Cancel end the edit by clearing the
 * tracker's editing draft, and do so only while that is still this sheet's draft.
 */
#include "ui/views/time/TimeEntrySheet.h"

#include "ui/models/time/TimeEntryDraft.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/time/TimePickers.h"
#include "ui/views/widgets/Appearance.h"

#include "core/documents/TimeMath.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// The rows and buttons are chosen here once, from the state of the draft at that moment. Without a
// draft the sheet is an empty form on which Save is off and Cancel still works.
TimeEntrySheet::TimeEntrySheet(
    TimeEntryDraft *draft, TimeTracker *tracker, Context *context, QWidget *parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_tracker(tracker)
    , m_context(context)
    , m_heading(new QLabel(this))
    , m_client(new QComboBox(this))
    , m_project(new QComboBox(this))
    , m_note(new QLineEdit(this))
    , m_date(new QDateEdit(this))
    , m_from(new QTimeEdit(this))
    , m_billable(new QCheckBox(this))
    , m_summary(new QLabel(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_save(new QPushButton(this))
{
    setObjectName(QStringLiteral("timeEntrySheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(fixedWidth);
    const QString title = draft ? heading(*draft) : QString();
    setWindowTitle(title);
    setAccessibleName(title);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setText(title);
    m_heading->setFont(Appearance::headingFont(m_heading->font()));

    const QString timeFormat = QLocale().timeFormat(QLocale::ShortFormat);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAccessibleName(tr("Client"));
    m_project->setObjectName(QStringLiteral("project"));
    m_project->setAccessibleName(tr("Project"));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setAccessibleName(tr("Note"));
    m_note->setPlaceholderText(tr("e.g. Homepage layout"));
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setAccessibleName(tr("Date"));
    m_date->setCalendarPopup(true);
    m_from->setObjectName(QStringLiteral("from"));
    m_from->setAccessibleName(tr("From"));
    m_from->setDisplayFormat(timeFormat);
    m_billable->setObjectName(QStringLiteral("billable"));
    m_billable->setAccessibleName(tr("Billable"));
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setFont(Appearance::calloutFont(m_summary->font()));

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Client"), m_client);
    form->addRow(tr("Project"), m_project);
    form->addRow(tr("Note"), m_note);
    form->addRow(tr("Date"), m_date);
    form->addRow(tr("From"), m_from);
    // A running entry has no end to edit, so it gets no To field; later code has to test m_to
    // before using it.
    if (draft && !draft->isRunning()) {
        m_to = new QTimeEdit(this);
        m_to->setObjectName(QStringLiteral("to"));
        m_to->setAccessibleName(tr("To"));
        m_to->setDisplayFormat(timeFormat);
        form->addRow(tr("To"), m_to);
    }
    form->addRow(tr("Billable"), m_billable);

    auto *buttons = new QHBoxLayout;
    // Only an entry that already exists can be deleted, so a new draft gets no Delete button.
    if (draft && !draft->isNew()) {
        m_delete = new QPushButton(tr("Delete"), this);
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setAccessibleName(m_delete->text());
        // Push buttons in a dialog are auto-default, so Return would press this one while it has
        // the focus. Turning that off here and on Cancel leaves Return to Save.
        m_delete->setAutoDefault(false);
        Appearance::setDestructive(*m_delete);
        buttons->addWidget(m_delete);
        connect(m_delete, &QPushButton::clicked, this, &TimeEntrySheet::remove);
    }
    buttons->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_cancel->setAutoDefault(false);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setText(draft && !draft->isNew() ? tr("Save") : tr("Add"));
    m_save->setAccessibleName(m_save->text());
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(m_heading);
    layout->addLayout(form);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);

    // Connected before the return below, so that a sheet without a draft can still be closed.
    connect(m_cancel, &QPushButton::clicked, this, &TimeEntrySheet::cancel);
    connect(m_save, &QPushButton::clicked, this, &TimeEntrySheet::save);
    if (!draft) {
        m_save->setEnabled(false);
        return;
    }
    // The widgets are filled before their signals are connected, so the first values aren't
    // written back to the draft. The note is set only here: showDraft leaves it alone, and typing
    // isn't disturbed.
    m_note->setText(draft->note());
    fillPickers();
    showDraft();

    // activated comes only from the user's choice, not from setCurrentIndex, so refilling or
    // reselecting in code doesn't change the draft.
    connect(m_client, &QComboBox::activated, this, [this] {
        pick([this] { m_draft->setClient(TimePickers::chosenClient(*m_client, m_context)); });
    });
    connect(m_project, &QComboBox::activated, this, [this] {
        pick([this] { m_draft->setProject(TimePickers::chosenProject(*m_project, m_context)); });
    });
    connect(m_note, &QLineEdit::textEdited, draft, &TimeEntryDraft::setNote);
    // The draft is the context object, so the connection ends with it. dateChanged also fires when
    // showDraft sets the date, which then hands the draft the day it already has.
    connect(m_date, &QDateEdit::dateChanged, draft, [this](QDate day) {
        if (m_draft && day.isValid())
            m_draft->setDay(day);
    });
    connect(m_from, &QTimeEdit::timeChanged, draft, [this](QTime time) {
        if (m_draft && time.isValid())
            m_draft->setFrom(time);
    });
    if (m_to) {
        connect(m_to, &QTimeEdit::timeChanged, draft, [this](QTime time) {
            if (m_draft && time.isValid())
                m_draft->setTo(time);
        });
    }
    connect(m_billable, &QCheckBox::toggled, draft, &TimeEntryDraft::setIsBillable);
    // The list compiles only while these signals share one signature, because its type is deduced
    // from all of them.
    for (const auto signal : {&TimeEntryDraft::clientChanged, &TimeEntryDraft::projectChanged,
             &TimeEntryDraft::dayChanged, &TimeEntryDraft::fromChanged, &TimeEntryDraft::toChanged,
             &TimeEntryDraft::isBillableChanged, &TimeEntryDraft::failureChanged}) {
        connect(draft, signal, this, &TimeEntrySheet::showDraft);
    }
    if (m_tracker) {
        // The entry may be stopped or deleted elsewhere, and the running time grows.
        connect(m_tracker, &TimeTracker::revisionChanged, this, &TimeEntrySheet::showDraft);
        connect(m_tracker, &TimeTracker::nowChanged, this, &TimeEntrySheet::showDraft);
    }
    connect(m_context, &Context::objectsDidChange, this, &TimeEntrySheet::follow);
}

QString TimeEntrySheet::heading(const TimeEntryDraft &draft)
{
    if (draft.isNew())
        return tr("Add Time Entry");
    return draft.isRunning() ? tr("Edit Running Timer") : tr("Edit Time Entry");
}

// The first that applies wins: the draft's problem, the running time, then the length of a
// finished entry. From 23:30 to 00:15 start and end fall on different days of the draft's
// calendar, so the text gets ", ending the next day".
QString TimeEntrySheet::summary(const TimeEntryDraft &draft)
{
    if (const QString problem = draft.problem(); !problem.isEmpty())
        return problem;
    const QString hours = TimeMath::hoursAndMinutes(draft.seconds());
    if (draft.isRunning())
        return QStringLiteral("Running for %1 h.").arg(hours);
    const DayCalendar &calendar = draft.calendar();
    const bool nextDay = calendar.day(draft.end()) != calendar.day(draft.start());
    return hours + QStringLiteral(" h")
        + (nextDay ? QStringLiteral(", ending the next day") : QString()) + QStringLiteral(".");
}

// Each widget is set only if it differs from the draft. This ends the loop from widget to draft
// and back, and keeps a field being edited from being rewritten at each tick of the tracker.
void TimeEntrySheet::showDraft()
{
    if (!m_draft)
        return;
    if (m_date->date() != m_draft->day())
        m_date->setDate(m_draft->day());
    if (m_from->time() != m_draft->from())
        m_from->setTime(m_draft->from());
    if (m_to && m_to->time() != m_draft->to())
        m_to->setTime(m_draft->to());
    if (m_billable->isChecked() != m_draft->isBillable())
        m_billable->setChecked(m_draft->isBillable());
    // No record selects row 0. A record the picker doesn't list makes findData return -1, and the
    // selection stays as it is.
    const auto select = [](QComboBox &picker, const Record *record) {
        const int index = record ? picker.findData(TimePickers::key(*record)) : 0;
        if (index >= 0 && picker.currentIndex() != index)
            picker.setCurrentIndex(index);
    };
    select(*m_client, m_draft->client());
    select(*m_project, m_draft->project());

    // A problem with the input outranks the failure of an earlier save; with neither, the summary
    // is shown. Both count as refused and get the error color.
    const QString problem = m_draft->problem();
    const QString shown = !m_draft->failure().isEmpty() && problem.isEmpty() ? m_draft->failure()
                                                                             : summary(*m_draft);
    if (m_summary->text() != shown)
        m_summary->setText(shown);
    const bool refused = !problem.isEmpty() || !m_draft->failure().isEmpty();
    Appearance::setTextColor(
        *m_summary, refused ? Appearance::errorColor() : Appearance::secondaryTextColor(*this));
    // A failure alone leaves Save on, so that the user can try again without changing anything.
    m_save->setEnabled(problem.isEmpty());
}

// Rebuilds both lists and passes along the key of the draft's present client and project, or an
// empty string where there is none.
void TimeEntrySheet::fillPickers()
{
    const Client *client = m_draft ? m_draft->client() : nullptr;
    const Project *project = m_draft ? m_draft->project() : nullptr;
    TimePickers::setClients(
        *m_client, m_context, tr("No Client"),
        [](const Client &record) { return QVariant(TimePickers::key(record)); },
        client ? TimePickers::key(*client) : QString());
    TimePickers::setProjects(
        *m_project, m_context, project ? TimePickers::key(*project) : QString());
}

// Changes to other entities, such as time entries, don't rebuild the lists.
void TimeEntrySheet::follow(const ObjectChanges &changes)
{
    if (touchesEntities(changes, {Client::entityName, Project::entityName}))
        fillPickers();
}

// Runs a picker's change and catches the StoreError it may throw, since Qt doesn't support
// exceptions leaving a slot. By then the combo box already shows the new row, which is why
// showDraft has to set it back.
void TimeEntrySheet::pick(const std::function<void()> &choose)
{
    if (!m_draft)
        return;
    try {
        choose();
    } catch (const StoreError &error) {
        // The screen shows the store's message; the picker shows the draft's choice again.
        if (m_tracker)
            m_tracker->setFailure(error.message());
        showDraft();
    }
}

// The tracker may have moved on to another draft while this sheet is still open. Without this test
// its buttons would end that other edit.
bool TimeEntrySheet::isCurrent() const
{
    return m_draft && m_tracker && m_tracker->editing() == m_draft;
}

void TimeEntrySheet::remove()
{
    if (!isCurrent() || !m_draft->entry())
        return;
    // The id is copied before the delete, so nothing is read from the entry afterwards.
    const QUuid id = m_draft->entry()->id();
    m_tracker->deleteEntries({id});
    m_tracker->setEditing(nullptr);
}

// When the tracker isn't editing this draft there is no edit to end there, so the dialog is
// rejected directly.
void TimeEntrySheet::cancel()
{
    if (isCurrent())
        m_tracker->setEditing(nullptr);
    else
        reject();
}

// Checks the problem again rather than relying on the button being off. If the draft can't be
// saved the edit stays open, and showDraft shows the failure.
void TimeEntrySheet::save()
{
    if (!isCurrent() || !m_draft->problem().isEmpty())
        return;
    if (m_draft->save())
        m_tracker->setEditing(nullptr);
    else
        showDraft();
}

void TimeEntrySheet::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels as the button does; other ways of closing are left to the presenter,
    // which keeps the draft while the app is locked.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning here keeps QDialog from handling Escape as well, which would reject the dialog
        // past the tracker.
        cancel();
        return;
    }
    // Return also takes this way: QDialog presses the default button, Save, if it is enabled.
    QDialog::keyPressEvent(event);
}

#include "moc_TimeEntrySheet.cpp"
