#pragma once

#include <QLatin1StringView>
#include <QString>

class QWidget;

// The app as the Linux desktop knows it. An installed copy (`cmake --install`, the Debian
// package) sits in <prefix>/bin, with its desktop entry in <prefix>/share/applications; a copy
// run from its build tree has no entry there. Assistant apps are set up with the relay tool's
// path, which only an installed copy keeps from one build to the next.
class DesktopInstallation
{
public:
    DesktopInstallation() = delete;

    // The relay tool's file name; it is installed beside the app's executable.
    static constexpr QLatin1StringView helperName {"quillmoor-mcp"};

    // "com.brell.brindle.desktop".
    [[nodiscard]] static QString desktopEntryName();

    // Both take the executable's path with symbolic links followed, as the running program's
    // own path (/proc/self/exe) is: a link to a build tree is the build tree.
    // The relay tool beside the executable.
    [[nodiscard]] static QString helperPath(const QString &executablePath);
    // Whether the executable's folder is <prefix>/bin with the desktop entry in
    // <prefix>/share/applications.
    [[nodiscard]] static bool isInApplications(const QString &executablePath);

    // Names the running app to the desktop: the desktop entry (the window's app id on
    // Wayland, the taskbar's match on X11) and the window icon, from the same drawing as the
    // installed icon. Call once the application object exists.
    static void identifyApplication();

    // Shows the main window at launch. In the background (the relay started the app for an
    // assistant) it comes up minimised and takes no focus from what the user is doing.
    static void showMainWindow(QWidget *window, bool background);
    // Brings a window back from wherever it is: minimised, hidden or behind others. Taking
    // focus is up to the compositor; the window shows either way.
    static void bringForward(QWidget *window);
};
