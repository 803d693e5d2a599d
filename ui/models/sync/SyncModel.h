#pragma once

#include "core/sync/SyncAvailability.h"
#include "core/sync/SyncState.h"
#include "core/sync/SyncStatusTracker.h"
#include "ui/models/backup/BackupsModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class FilePanels;
class QSettings;
class Store;

// Everything the screens know about sync: the user's switch (in the run's settings), the sync
// folder, whether this launch runs the engine, whether the folder can be used, and how the
// runs are doing, as one SyncState. The switch changes only after a confirmation, with a
// backup before turning on and a relaunch after every change: the engine starts at launch
// only. An account change (another folder identity) makes a safety backup, at most one an
// hour. The statics serve the launch and the restore before any model exists.
//
// Failures end in `message`; nothing throws to the caller. Main thread only.
class SyncModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool hasCheckedAvailability READ hasCheckedAvailability NOTIFY availabilityChanged)
    Q_PROPERTY(bool wantsSync READ wantsSync WRITE setWantsSync NOTIFY wantsSyncChanged)

public:
    using Message = BackupsModel::Message;

    struct Keys
    {
        // The user's switch; read at launch to decide whether the engine starts.
        static constexpr QStringView enabled = u"iCloudSyncEnabled";
        // When a run last completed an import or export, ISO 8601 in UTC.
        static constexpr QStringView lastSynced = u"iCloudLastSynced";
        // Set when a restore switched sync off; read and cleared at the next launch.
        static constexpr QStringView offForRestore = u"iCloudSyncOffForRestore";
        // The folder the computers share.
        static constexpr QStringView folder = u"syncFolderPath";
    };

    // How long after one safety backup an account change may make the next.
    static constexpr qint64 safetyBackupSeconds = 3600;

    // Whether the folder can be used now. Replaceable (tests, the self-check); the default
    // looks at the folder off the main thread. Of overlapping checks the last to finish wins.
    using AvailabilityCheck = std::function<QCoro::Task<SyncAvailability>(std::optional<QString>)>;
    static AvailabilityCheck checkAvailability;

    // The user's switch; off when never set.
    [[nodiscard]] static bool wantsSync(const QSettings &settings);
    // Switches sync off, forgets when it last synced and notes why for the next launch.
    static void turnOffForRestore(QSettings &settings);
    // Whether a restore switched sync off; answers true once, then forgets it.
    [[nodiscard]] static bool takeTurnedOffForRestore(QSettings &settings);

    // `active`: this launch runs the engine. With `watch` the first availability check starts
    // at once. `store` and `backups` may be null; `settings`, and `panels` when given, must
    // outlive the model.
    SyncModel(Store *store, QSettings *settings, BackupsModel *backups, FilePanels *panels,
        bool active, bool watch, QObject *parent = nullptr);
    ~SyncModel() override;

    [[nodiscard]] bool isActive() const { return m_isActive; }
    [[nodiscard]] SyncAvailability availability() const { return m_availability; }
    [[nodiscard]] bool hasCheckedAvailability() const { return m_hasCheckedAvailability; }
    [[nodiscard]] const SyncStatusTracker &tracker() const { return m_tracker; }
    // The switch position waiting for the user's confirmation.
    [[nodiscard]] const std::optional<bool> &pendingChange() const { return m_pendingChange; }
    void setPendingChange(const std::optional<bool> &change);
    [[nodiscard]] const std::optional<Message> &message() const { return m_message; }
    void setMessage(const std::optional<Message> &message);
    [[nodiscard]] bool wantsSync() const { return m_wantsSync; }
    // Sets the switch here and in the settings; off also forgets when it last synced.
    void setWantsSync(bool on);

    // What the pane and the sidebar show, computed on each read.
    [[nodiscard]] SyncState state() const;

    // The chosen folder; nothing when none is chosen.
    [[nodiscard]] std::optional<QString> folderPath() const;
    // The folder with the home folder as "~", or "No folder chosen".
    [[nodiscard]] QString folderDescription() const;
    // Another folder is chosen only while sync is off.
    [[nodiscard]] bool canChooseFolder() const { return !m_wantsSync; }
    // Asks for a folder; a choice is kept and the folder checked again.
    QCoro::Task<> chooseFolder();

    // Asks the availability hook about the folder and keeps the answer.
    QCoro::Task<> refreshAvailability();
    // The user flipped the switch: asks for confirmation, or says why sync can't be turned on.
    void request(bool on);
    // Carries out the confirmed change: a backup first when turning on, a save, the switch,
    // the relaunch. A failing backup or save stops it with a message.
    QCoro::Task<> confirmChange();
    // Puts the model into a given state for the self-check and demonstrations; the settings
    // are not touched.
    void simulateActive(bool active, SyncAvailability availability);

    // The engine's signals connect to these two.
    // One event of a sync run; keeps "iCloudLastSynced" up to date.
    void receive(const SyncEvent &event);
    // The sync folder has another identity: a safety backup when active and none was made in
    // the last hour; the folder is checked again in every case. The returned task ends with
    // the backup.
    QCoro::Task<> accountChanged(QDateTime now);

signals:
    void isActiveChanged();
    void availabilityChanged();
    void trackerChanged();
    void pendingChangeChanged();
    void messageChanged();
    void wantsSyncChanged();
    void folderChanged();

private:
    void setTracker(SyncStatusTracker tracker);

    Store *const m_store;
    QSettings *const m_settings;
    BackupsModel *const m_backups;
    FilePanels *const m_panels;
    std::optional<QDateTime> m_lastSafetyBackup;
    bool m_isActive;
    SyncAvailability m_availability = SyncAvailability::unknown;
    bool m_hasCheckedAvailability = false;
    SyncStatusTracker m_tracker;
    std::optional<bool> m_pendingChange;
    std::optional<Message> m_message;
    bool m_wantsSync;
};
