#pragma once

#include <QPointer>

class AppUpdating;

// The one slot through which the menu item and the General pane reach the app's updater. The
// delegate fills it once launching has finished, outside automated runs; the updater is not
// owned, so the slot empties itself when the updater goes. Main thread only.
class AppUpdates
{
public:
    AppUpdates() = delete;

    [[nodiscard]] static QPointer<AppUpdating> shared();
    static void setShared(AppUpdating *updates);
};
