/*
 * Shows the sync switch, the folder and either a status or a problem row, all filled by showModel
 * from the sync model. Flipping the switch doesn't turn sync on or off: it sends a request to the
 * model, whose pending change the presenter shows as a confirmation, and only the confirm button
 * calls confirmChange. Model signals redraw the pane only while it is visible; showEvent makes up
 * for those missed and starts the timer for the relative times, and hideEvent stops it.
 */
#include "ui/views/sync/SyncSettings.h"

#include "core/values/Identity.h"
#include "core/values/PlainText.h"
#include "ui/models/commands/PendingAlert.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/sync/SymbolRow.h"
#include "ui/views/sync/SyncSymbols.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {


// A state that needs the user is drawn in orange.
QColor attentionColor(const QWidget &widget)
{
    return Appearance::tint(Appearance::Tint::orange, widget.palette());
}

// Turning on is blocked while the folder is known to be unusable; turning off never is.
bool blockedProblem(const SyncModel &model)
{
    // Before the first check nothing is known about the folder, so the switch isn't held back.
    // With sync on the first test already fails, whatever state the folder is in.
    return !model.wantsSync() && model.hasCheckedAvailability()
        && problem(model.availability()).has_value();
}

} // namespace

// The presenter may be null; the pane then still sends requests but registers no alerts. The timer
// is only set up here and first runs from showEvent.
SyncSettings::SyncSettings(
    SyncModel *model, DialogPresenter *presenter, Clock now, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("syncSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    const QColor secondary = Appearance::secondaryTextColor(*this);

    m_section = form->addSection(tr("Sync"));
    m_switch = new QCheckBox(tr("Sync with other computers"));
    m_switch->setObjectName(QStringLiteral("syncSwitch"));
    m_switch->setAccessibleName(m_switch->text());
    m_section->addRow(m_switch);
    // Suppose sync is off and the user ticks the box: toggled arrives with true, the box goes back
    // to unticked, and the model is asked for true.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        // The switch moves only once the model has the change; until then it shows the model.
        {
            // Without the blocker, putting the box back would emit toggled again and send a second
            // request with the opposite value.
            const QSignalBlocker blocker(m_switch);
            m_switch->setChecked(m_model->wantsSync());
        }
        // The argument still holds the user's choice; the box itself now shows the model's state
        // again.
        m_model->request(on);
    });

    auto *folderRow = new QWidget;
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(8);
    m_folder = new ElidingLabel;
    m_folder->setObjectName(QStringLiteral("syncFolder"));
    // Cutting in the middle keeps the start and the end of a long folder name readable.
    m_folder->setElideMode(Qt::ElideMiddle);
    Appearance::setTextColor(*m_folder, secondary);
    m_chooseFolder = new QPushButton(tr("Choose…"));
    m_chooseFolder->setObjectName(QStringLiteral("chooseSyncFolder"));
    m_chooseFolder->setAccessibleName(tr("Choose a sync folder"));
    folderLayout->addWidget(m_folder, 1);
    folderLayout->addWidget(m_chooseFolder);
    m_section->addRow(tr("Sync folder"), folderRow);
    // The result isn't needed here: the row is redrawn when the model signals a new folder.
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] { (void)m_model->chooseFolder(); });

    m_status = new SymbolRow;
    m_status->setObjectName(QStringLiteral("syncStatus"));
    m_status->setTextIsCallout(true);
    m_status->setTextColor(secondary);
    m_section->addRow(m_status);
    m_problem = new SymbolRow;
    m_problem->setObjectName(QStringLiteral("syncProblem"));
    // Set once, since only the text of this row changes later.
    m_problem->setSymbol(SyncSymbols::icon(QStringLiteral("exclamationmark.icloud")), secondary);
    m_problem->setTextColor(secondary);
    m_section->addRow(m_problem);
    form->addFooter(tr("Your invoices, quotes, clients, catalog, time and settings stay the same "
                       "on every computer that syncs with the same folder. %1 keeps them there "
                       "as change files, which aren't encrypted: anyone who can read the folder "
                       "can read them.")
                        .arg(Identity::productName()));

    QFormLayout *notes = form->addSection(tr("Good to know"));
    // Captures by reference, which is fine because it is called only inside this constructor.
    const auto note = [&](const QString &text, const QString &symbol) {
        auto *row = new SymbolRow;
        row->setSymbol(SyncSymbols::icon(symbol), secondary);
        row->setText(text);
        row->setTextColor(secondary);
        notes->addRow(row);
        m_notes.append(row);
    };
    note(tr("Turning sync on merges this computer's data with what's already in the sync folder. "
            "Your business details, tax rates and numbering are combined, not doubled."),
        QStringLiteral("arrow.triangle.merge"));
    note(tr("Two computers used at the same time while their sync folders aren't in step can "
            "give the same number. The invoice then says so, and you can change one."),
        QStringLiteral("number"));
    note(tr("Backups stay on each computer. Keep making them: sync copies mistakes too."),
        QStringLiteral("externaldrive"));
    form->alignLabels();

    m_timer->setInterval(refreshIntervalMs);
    // Needs no visibility test, unlike the model signals below, because the timer runs only
    // between showEvent and hideEvent.
    connect(m_timer, &QTimer::timeout, this, &SyncSettings::showModel);
    for (const auto signal : {&SyncModel::isActiveChanged, &SyncModel::availabilityChanged,
             &SyncModel::trackerChanged, &SyncModel::wantsSyncChanged, &SyncModel::folderChanged}) {
        // Rows shown or hidden while the window is closed would come back squeezed (the
        // form's height-for-width pass, laid out before, misses them); showing catches up.
        connect(m_model, signal, this, [this] {
            if (isVisible())
                showModel();
        });
    }

    if (presenter) {
        // The presenter can outlive the pane and its model, so the alert functions keep a weak
        // pointer and report no alert once the model is gone.
        const QPointer<SyncModel> guarded(m_model);
        presenter->addAlert([guarded]() -> std::optional<PendingAlert> {
            if (!guarded || !guarded->pendingChange())
                return std::nullopt;
            // Copied now, so that the title, text and button of one alert agree even if the
            // pending change is replaced later.
            const bool on = *guarded->pendingChange();
            PendingAlert alert;
            alert.id = on ? QStringLiteral("syncChange-on") : QStringLiteral("syncChange-off");
            alert.title = confirmationTitle(on);
            alert.message = confirmationText(on);
            alert.buttons = {
                {confirmationButton(on), PendingAlert::Button::Role::normal,
                    [guarded] {
                        // Tested again because the model can go away between building the alert
                        // and pressing the button.
                        if (guarded)
                            (void)guarded->confirmChange();
                    }},
                {tr("Cancel"), PendingAlert::Button::Role::cancel, {}},
            };
            // Cancel has no action of its own; dropping the pending change is left to this
            // function. While the change stays set, the function above keeps returning the alert.
            alert.dismiss = [guarded] {
                if (guarded)
                    guarded->setPendingChange(std::nullopt);
            };
            return alert;
        });
        presenter->addAlert([guarded]() -> std::optional<PendingAlert> {
            if (!guarded || !guarded->message())
                return std::nullopt;
            const SyncModel::Message message = *guarded->message();
            PendingAlert alert;
            // The id contains the wording, so two different messages count as two alerts.
            alert.id = QStringLiteral("syncMessage-") + message.title + message.text;
            alert.title = message.title;
            alert.message = message.text;
            alert.buttons = {{tr("OK"), PendingAlert::Button::Role::normal, {}}};
            alert.dismiss = [guarded] {
                if (guarded)
                    guarded->setMessage(std::nullopt);
            };
            return alert;
        });
        // The alerts are functions that the presenter has to call again, so it is told whenever
        // their source changes.
        connect(m_model, &SyncModel::pendingChangeChanged, presenter, &DialogPresenter::refresh);
        connect(m_model, &SyncModel::messageChanged, presenter, &DialogPresenter::refresh);
    }
    showModel();
}

QString SyncSettings::confirmationTitle(bool on)
{
    return on ? tr("Sync with Other Computers?") : tr("Stop Syncing with Other Computers?");
}

QString SyncSettings::confirmationText(bool on)
{
    // The brackets make the product name go into whichever text is chosen; both contain the
    // placeholder.
    return (on ? tr("This computer's data is backed up, then %1 restarts and merges it with "
                    "what's already in the sync folder. Your other computers get it too.")
               : tr("This computer keeps all its data but stops getting changes from your other "
                    "computers. What's in the sync folder stays there. %1 restarts."))
        .arg(Identity::productName());
}

QString SyncSettings::confirmationButton(bool on)
{
    return on ? tr("Turn On and Restart") : tr("Turn Off and Restart");
}

bool SyncSettings::showsStatus() const
{
    // Reads back what showModel set on the form, so there is no separate flag to keep in step.
    return m_section->isRowVisible(m_status);
}

bool SyncSettings::showsProblem() const
{
    return m_section->isRowVisible(m_problem);
}

void SyncSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The folder may have come back, or gone, while the pane was away.
    (void)m_model->refreshAvailability();
    m_timer->start();
    // Catches up on the model signals that were skipped while the pane was hidden.
    showModel();
}

void SyncSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void SyncSettings::showModel()
{
    const bool on = m_model->wantsSync();
    {
        // The switch is following the model here, so the change must not go out as a request from
        // the user.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
    }
    // The test matches that of the problem row below, so the switch is dimmed just when the reason
    // is on screen.
    m_switch->setEnabled(!blockedProblem(*m_model));

    const QString folder = m_model->folderDescription();
    // Runs on every tick, so the label and its accessible name are touched only when the folder
    // really differs.
    if (m_folder->text() != folder) {
        m_folder->setText(folder);
        m_folder->setAccessibleName(tr("Sync folder: %1").arg(PlainText::isolated(folder)));
    }
    const std::optional<QString> path = m_model->folderPath();
    // Shows the full path with the platform's separators, and clears the tooltip when the model
    // has no path.
    m_folder->setToolTip(path ? PlainText::toolTip(QDir::toNativeSeparators(*path)) : QString());
    m_chooseFolder->setEnabled(m_model->canChooseFolder());
    // The tooltip gives the reason only while the button is dimmed.
    m_chooseFolder->setToolTip(
        m_model->canChooseFolder() ? QString() : tr("Turn sync off to use another folder."));

    const std::optional<QString> folderProblem = problem(m_model->availability());
    // Needs sync off, a finished check and a problem. With sync on the status row takes its place,
    // so the two are never shown together.
    const bool showsProblemRow = !on && m_model->hasCheckedAvailability() && folderProblem;
    m_section->setRowVisible(m_status, on);
    m_section->setRowVisible(m_problem, showsProblemRow);
    // The condition includes folderProblem itself, so there is a value to read.
    if (showsProblemRow)
        m_problem->setText(*folderProblem);
    if (on) {
        // Read once, so that symbol, title and detail describe the same moment.
        const SyncState state = m_model->state();
        const QColor attention = attentionColor(*this);
        const bool needsAttention = state.needsAttention();
        m_status->setSymbol(SyncSymbols::icon(state.systemImage()),
            needsAttention ? attention : Appearance::secondaryTextColor(*this));
        // An invalid colour makes the row use the window's normal text colour.
        m_status->setTitle(state.title(), needsAttention ? attention : QColor());
        // A state without a detail gives an empty text, and the row then shrinks to its title.
        m_status->setText(state.detail(m_now(), locale()).value_or(QString()));
    }
}

#include "moc_SyncSettings.cpp"
