#pragma once

class AppDelegate;
class AppEnvironment;
class PreviewPresenter;
class RootView;
class SettingsWindowOpener;
class TrayTimerScene;

// What main() has built once the window shows, handed to the automated modes: the composition
// root, the delegate that ends the process, the main window, the settings window's opener, the
// tray's timer scene and the Preview window's presenter. None is owned; all live until main()
// returns.
struct Scene
{
    AppEnvironment *environment = nullptr;
    AppDelegate *delegate = nullptr;
    RootView *window = nullptr;
    SettingsWindowOpener *settings = nullptr;
    TrayTimerScene *tray = nullptr;
    PreviewPresenter *preview = nullptr;
};
