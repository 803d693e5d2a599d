#pragma once

#include <QPointer>
#include <QString>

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

    // This build's version as the about box, the update check and the build information show
    // it: "1.4 (27)".
    [[nodiscard]] static QString version();
    // The short version alone, "1.4"; empty when the build has none.
    [[nodiscard]] static QString shortVersion();
    // The short version, a blank and the build number in parentheses, "?" for a missing part.
    [[nodiscard]] static QString version(const QString &shortVersion, const QString &buildNumber);
};
