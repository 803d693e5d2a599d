#include "ui/models/update/AppUpdates.h"

#include "ui/models/update/AppUpdating.h"

namespace {

QPointer<AppUpdating> &slot()
{
    static QPointer<AppUpdating> updates;
    return updates;
}

} // namespace

QPointer<AppUpdating> AppUpdates::shared()
{
    return slot();
}

void AppUpdates::setShared(AppUpdating *updates)
{
    slot() = updates;
}
