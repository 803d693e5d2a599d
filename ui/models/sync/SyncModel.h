#pragma once

#include <QString>

class QSettings;

// The sync switch as the run's settings keep it. The restore path uses it: a restored
// backup must not mix with what the sync folder holds, so sync turns off before the
// relaunch and the next launch says so once.
class SyncModel
{
public:
    static constexpr QStringView enabledKey = u"iCloudSyncEnabled";
    static constexpr QStringView lastSyncedKey = u"iCloudLastSynced";
    static constexpr QStringView offForRestoreKey = u"iCloudSyncOffForRestore";

    SyncModel() = delete;

    // The user's switch; off when never set.
    [[nodiscard]] static bool wantsSync(const QSettings &settings);
    // Switches sync off, forgets when it last synced and notes why for the next launch.
    static void turnOffForRestore(QSettings &settings);
    // Whether a restore switched sync off; answers true once, then forgets it.
    [[nodiscard]] static bool takeTurnedOffForRestore(QSettings &settings);
};
