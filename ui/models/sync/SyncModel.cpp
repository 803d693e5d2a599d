/*
 * Holds the sync switch, the folder, its availability and the run tracker, and computes the shown
 * state from them. A flip of the switch goes from request through the pending change to
 * confirmChange, which backs up, saves, writes the setting and relaunches. Engine events come in
 * through receive, which stores the time of the last sync for later launches. Coroutines that
 * touch members after a wait hold a QPointer to the model and check it first, since the model may
 * be gone by then.
 */
#include "ui/models/sync/SyncModel.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/sync/CloudAccess.h"
#include "core/values/Identity.h"
#include "core/values/UserFile.h"
#include "ui/models/reports/FilePanels.h"

#include <QPointer>
#include <QSettings>

namespace {

QString key(QStringView name)
{
    return name.toString();
}

std::optional<QDateTime> storedLastSynced(const QSettings &settings)
{
    const QVariant value = settings.value(key(SyncModel::Keys::lastSynced));
    // Takes both the text that receive writes and a value stored as a date; whatever gives no
    // valid date counts as never synced.
    const QDateTime date = value.typeId() == QMetaType::QString
        ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
        : value.toDateTime();
    return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
}

} // namespace

SyncModel::AvailabilityCheck SyncModel::checkAvailability
    = [](std::optional<QString> folder) { return CloudAccess::availability(std::move(folder)); };

bool SyncModel::wantsSync(const QSettings &settings)
{
    return settings.value(key(Keys::enabled), false).toBool();
}

void SyncModel::turnOffForRestore(QSettings &settings)
{
    settings.setValue(key(Keys::enabled), false);
    settings.remove(key(Keys::lastSynced));
    settings.setValue(key(Keys::offForRestore), true);
}

bool SyncModel::takeTurnedOffForRestore(QSettings &settings)
{
    const bool turnedOff = settings.value(key(Keys::offForRestore), false).toBool();
    settings.remove(key(Keys::offForRestore));
    return turnedOff;
}

SyncModel::SyncModel(Store *store, QSettings *settings, BackupsModel *backups,
    FilePanels *panels, bool active, bool watch, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_backups(backups)
    , m_panels(panels)
    , m_isActive(active)
    , m_tracker(storedLastSynced(*settings))
    , m_wantsSync(wantsSync(*settings))
{
    // The task is dropped on purpose: a QCoro task runs on without being awaited, and the answer
    // arrives through availabilityChanged.
    if (watch)
        (void)refreshAvailability();
}

SyncModel::~SyncModel() = default;

void SyncModel::setPendingChange(const std::optional<bool> &change)
{
    if (m_pendingChange == change)
        return;
    m_pendingChange = change;
    emit pendingChangeChanged();
}

void SyncModel::setMessage(const std::optional<Message> &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void SyncModel::setWantsSync(bool on)
{
    // The settings are written before the comparison because turnOffForRestore can change them
    // without this model noticing, so an equal m_wantsSync doesn't prove that they agree.
    m_settings->setValue(key(Keys::enabled), on);
    if (!on)
        m_settings->remove(key(Keys::lastSynced));
    if (m_wantsSync == on)
        return;
    m_wantsSync = on;
    emit wantsSyncChanged();
}

SyncState SyncModel::state() const
{
    if (!m_wantsSync)
        return SyncState::off();
    const std::optional<QString> folderProblem = problem(m_availability);
    if (m_isActive) {
        // With the engine running, a folder problem outranks the tracker only once a check has
        // given a definite answer; until then, or when the answer is unknown, the tracker's state
        // shows.
        if (m_hasCheckedAvailability && folderProblem
            && m_availability != SyncAvailability::unknown)
            return SyncState::unavailable(*folderProblem);
        return m_tracker.state();
    }
    // On, but this launch doesn't sync: it starts with the next launch, when the folder allows.
    if (m_availability == SyncAvailability::available)
        return SyncState::unavailable(
            tr("Restart %1 to start syncing.").arg(Identity::productName()));
    // Without a problem text the state is still unavailable, with an empty reason.
    return SyncState::unavailable(folderProblem.value_or(QString()));
}

std::optional<QString> SyncModel::folderPath() const
{
    // A missing key and a stored empty text both mean that no folder is chosen.
    const QString path = m_settings->value(key(Keys::folder)).toString();
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

QString SyncModel::folderDescription() const
{
    const std::optional<QString> path = folderPath();
    return path ? UserFile::shownPath(*path) : tr("No folder chosen");
}

QCoro::Task<> SyncModel::chooseFolder()
{
    if (!canChooseFolder() || !m_panels)
        co_return;
    const QPointer<SyncModel> self(this);
    std::optional<QString> chosen;
    try {
        chosen = co_await m_panels->chooseFolder(
            tr("Choose a folder that a file-sync tool or a network share keeps in step between "
               "your computers."),
            tr("Use This Folder"));
    } catch (const std::exception &) {
        // A panel that throws ends like one that returned no folder: the stored choice stays as it
        // was.
        chosen.reset();
    }
    // Sync may have been turned on while the panel was open.
    if (!self || !chosen || chosen->isEmpty() || !canChooseFolder())
        co_return;
    // Stored before the check, because refreshAvailability reads the path back from the settings.
    m_settings->setValue(key(Keys::folder), *chosen);
    emit folderChanged();
    co_await refreshAvailability();
}

QCoro::Task<> SyncModel::refreshAvailability()
{
    const QPointer<SyncModel> self(this);
    SyncAvailability answer = SyncAvailability::unknown;
    try {
        // An empty hook leaves the answer at unknown, the same as a check that throws.
        if (checkAvailability)
            answer = co_await checkAvailability(folderPath());
    } catch (const std::exception &) {
        answer = SyncAvailability::unknown;
    }
    if (!self)
        co_return;
    // The first answer is announced even when it equals the initial unknown, because
    // hasCheckedAvailability changes with it; later equal answers are silent.
    if (m_availability == answer && m_hasCheckedAvailability)
        co_return;
    m_availability = answer;
    m_hasCheckedAvailability = true;
    emit availabilityChanged();
}

void SyncModel::request(bool on)
{
    if (on == m_wantsSync)
        return;
    const std::optional<QString> folderProblem = problem(m_availability);
    // A folder problem blocks only turning on. Before the first check has finished the problem
    // isn't held against the user, and the change goes on to the confirmation.
    if (on && folderProblem && m_hasCheckedAvailability) {
        setMessage(Message {tr("Can't Sync with Other Computers"), *folderProblem});
        return;
    }
    setPendingChange(on);
}

QCoro::Task<> SyncModel::confirmChange()
{
    if (!m_pendingChange)
        co_return;
    const bool on = *m_pendingChange;
    // Taken before the first wait, so a second confirmation during the backup finds nothing
    // pending and returns at once.
    setPendingChange(std::nullopt);
    const QString failedTitle = on ? tr("Sync Wasn't Turned On") : tr("Sync Wasn't Turned Off");
    if (on && m_backups) {
        const QPointer<SyncModel> self(this);
        // The backups model is watched separately from this one, since either may go away during
        // the backup.
        const QPointer<BackupsModel> backups(m_backups);
        const std::optional<QString> made
            = co_await m_backups->backUpNow(false, QDateTime::currentDateTimeUtc());
        if (!self)
            co_return;
        if (!made) {
            QString reason;
            if (backups && backups->message()) {
                reason = backups->message()->text;
                // This alert says it all.
                backups->setMessage(std::nullopt);
            }
            setMessage(Message {failedTitle, tr("A backup couldn't be made first. ") + reason});
            co_return;
        }
    }
    if (m_store) {
        // The relaunch would drop what isn't saved; the switch stays as it was.
        try {
            m_store->save();
        } catch (const StoreError &error) {
            setMessage(
                Message {failedTitle, tr("Your changes couldn't be saved first. ") + error.message()});
            co_return;
        }
    }
    // Reached only after the save, and after the backup when turning on, has succeeded where there
    // is a model for it. It must come before the relaunch, because the next launch reads the
    // switch from the settings.
    setWantsSync(on);
    if (BackupsModel::relaunch)
        BackupsModel::relaunch();
}

void SyncModel::simulateActive(bool active, SyncAvailability availability)
{
    if (m_isActive != active) {
        m_isActive = active;
        emit isActiveChanged();
    }
    m_availability = availability;
    m_hasCheckedAvailability = true;
    emit availabilityChanged();
    // The fresh tracker also drops the last sync time from the model, while the stored one stays.
    setTracker(SyncStatusTracker());
}

void SyncModel::receive(const SyncEvent &event)
{
    const std::optional<QDateTime> before = m_tracker.lastSynced();
    // Events are applied to a copy so that the sync times before and after can be compared. The
    // settings are touched only when that time changed, and are up to date before setTracker
    // announces the event.
    SyncStatusTracker tracker = m_tracker;
    tracker.apply(event);
    if (tracker.lastSynced() != before) {
        if (const std::optional<QDateTime> &date = tracker.lastSynced())
            m_settings->setValue(
                key(Keys::lastSynced), date->toUTC().toString(Qt::ISODateWithMs));
        else
            m_settings->remove(key(Keys::lastSynced));
    }
    setTracker(std::move(tracker));
}

QCoro::Task<> SyncModel::accountChanged(QDateTime now)
{
    // The comparison is strict: a change exactly 3,600,000 ms after the last safety backup is not
    // yet due, one at 3,600,001 ms is.
    const bool due = m_isActive
        && (!m_lastSafetyBackup || m_lastSafetyBackup->msecsTo(now) > safetyBackupSeconds * 1000);
    // Noted before the backup runs, so another account change during it starts no second one; a
    // backup that fails uses up the hour too.
    if (due)
        m_lastSafetyBackup = now;
    (void)refreshAvailability();
    // A manual backup: listed as the user's and never pruned. A failure shows through the
    // backups model's own message.
    if (due && m_backups)
        (void)co_await m_backups->backUpNow(false, QDateTime::currentDateTimeUtc());
}

void SyncModel::setTracker(SyncStatusTracker tracker)
{
    m_tracker = std::move(tracker);
    emit trackerChanged();
}

#include "moc_SyncModel.cpp"
