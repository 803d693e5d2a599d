#include "ui/models/sync/SyncModel.h"

#include <QSettings>

bool SyncModel::wantsSync(const QSettings &settings)
{
    return settings.value(enabledKey.toString(), false).toBool();
}

void SyncModel::turnOffForRestore(QSettings &settings)
{
    settings.setValue(enabledKey.toString(), false);
    settings.remove(lastSyncedKey.toString());
    settings.setValue(offForRestoreKey.toString(), true);
}

bool SyncModel::takeTurnedOffForRestore(QSettings &settings)
{
    const bool turnedOff = settings.value(offForRestoreKey.toString(), false).toBool();
    settings.remove(offForRestoreKey.toString());
    return turnedOff;
}
