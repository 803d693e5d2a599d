/*
 * Assembles the numbering pane and ties its editors to one Business record. Each kind gets an
 * editing object that holds the state and an editor that shows it in a section of its own; the
 * file names get a similar pair. Showing and hiding the pane tells the editing objects to start
 * and stop, and changes in the record's context renew counters and previews in between.
 */
#include "ui/views/settings/NumberingSettings.h"

#include "ui/views/settings/FileNameFormatEditor.h"
#include "ui/views/settings/NumberFormatEditor.h"
#include "ui/views/settings/PlaceholderList.h"
#include "ui/views/settings/SettingsForm.h"

#include "ui/models/settings/BusinessForm.h"
#include "ui/models/settings/FileNameFormatEditing.h"
#include "ui/models/settings/NumberFormatEditing.h"

#include "core/model/Business.h"
#include "core/model/NumberSequence.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"

#include <QFormLayout>
#include <QLabel>
#include <QHideEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

NumberingSettings::NumberingSettings(Business *business, Clock now, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
{
    setObjectName(QStringLiteral("numberingSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    // The place in allNumberedKinds is the index in both arrays, while editor() indexes by the
    // enumerator's value. The two agree only as long as the list follows the enumerators from 0
    // on: the kind with value 2 must be allNumberedKinds[2].
    for (size_t i = 0; i < allNumberedKinds.size(); ++i) {
        const NumberedKind kind = allNumberedKinds[i];
        // The editing object comes first because the editor reads from it while being built.
        m_editings[i] = new NumberFormatEditing(kind, business, now, this);
        m_editors[i] = new NumberFormatEditor(m_editings[i], form->addSection(title(kind)), this);
    }

    m_fileNameEditing = new FileNameFormatEditing(business, now, this);
    m_fileNameEditor
        = new FileNameFormatEditor(m_fileNameEditing, form->addSection(tr("PDF file names")), this);
    // The example names the next invoice.
    connect(m_editings[0], &NumberFormatEditing::exampleChanged, m_fileNameEditing,
        &FileNameFormatEditing::refreshExample);

    QFormLayout *reference = form->addSection(QString());
    m_placeholdersToggle = new QToolButton;
    m_placeholdersToggle->setObjectName(QStringLiteral("placeholdersToggle"));
    m_placeholdersToggle->setText(tr("Placeholders"));
    m_placeholdersToggle->setAccessibleName(tr("Placeholders"));
    m_placeholdersToggle->setCheckable(true);
    m_placeholdersToggle->setAutoRaise(true);
    m_placeholdersToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_placeholdersToggle->setArrowType(Qt::RightArrow);
    reference->addRow(m_placeholdersToggle);
    m_placeholders = new PlaceholderList(PlaceholderList::patternRows());
    reference->addRow(m_placeholders);
    // Matches the unchecked button and its right arrow; toggled isn't emitted for the starting
    // state, so the row is hidden by hand.
    reference->setRowVisible(m_placeholders, false);
    connect(m_placeholdersToggle, &QToolButton::toggled, this, [this, reference](bool open) {
        m_placeholdersToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        reference->setRowVisible(m_placeholders, open);
    });
    form->addFooter(
        tr("Numbers already in use are always skipped, so two documents never share a number."));
    // Room for the longest counter label, so that the fields line up whatever the patterns.
    for (NumberFormatEditor *editor : m_editors)
        editor->counterLabel()->setText(nextCounterLabel(NumberFormat::Reset::quarter));
    // Comes after the last section and after the long labels are in place, so that both count in
    // the alignment.
    form->alignLabels();

    // Without a context nothing is connected, and the pane doesn't refresh on changes made
    // elsewhere.
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &NumberingSettings::recordChanged);
}

NumberingSettings::~NumberingSettings() = default;

NumberFormatEditor *NumberingSettings::editor(NumberedKind kind) const
{
    return m_editors[static_cast<size_t>(kind)];
}

void NumberingSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised keeps what the fields hold.
    if (event->spontaneous())
        return;
    for (NumberFormatEditing *editing : m_editings)
        editing->appear();
    m_fileNameEditing->appear();
}

void NumberingSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The same test as in showEvent, so that appear() and disappear() stay paired: minimising the
    // window calls neither.
    if (event->spontaneous())
        return;
    for (NumberFormatEditing *editing : m_editings)
        editing->disappear();
    m_fileNameEditing->disappear();
}

void NumberingSettings::recordChanged(const ObjectChanges &changes)
{
    // Previews depend on other patterns (the sample client number) and the business name;
    // counters and previews on the numbers taken meanwhile, here or on another computer.
    const bool numbersTaken = touchesEntities(changes, {NumberSequence::entityName});
    if (!numbersTaken && !BusinessForm::touches(changes, m_business))
        return;
    for (NumberFormatEditing *editing : m_editings) {
        // A change to the business with no number taken leaves the counters as they are and renews
        // just the previews.
        if (numbersTaken)
            editing->loadCounter();
        editing->refreshExample();
    }
    // Called directly although the invoice example is connected to it: a new business name can
    // change the file name while the invoice number, and so its signal, stays as it was.
    m_fileNameEditing->refreshExample();
}

#include "moc_NumberingSettings.cpp"
