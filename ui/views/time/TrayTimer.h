#pragma once

#include <QPointer>
#include <QSystemTrayIcon>

class MenuBarTimer;
class QAction;
class QMenu;
class TimerMenu;

// The timer's icon in the system tray (StatusNotifierItem where the desktop has a host, else
// XEmbed). Its tooltip carries the running clock, since text beside a tray icon isn't portable;
// a click opens the timer's popup near the cursor, and its context menu offers the same
// commands for hosts that only ever show the menu.
class TrayTimer : public QSystemTrayIcon
{
    Q_OBJECT

public:
    // `timer` must outlive the icon.
    explicit TrayTimer(MenuBarTimer *timer, QObject *parent = nullptr);
    ~TrayTimer() override;

    [[nodiscard]] TimerMenu *popup() const { return m_popup; }
    [[nodiscard]] QAction *clockAction() const { return m_clock; }
    [[nodiscard]] QAction *startStopAction() const { return m_startStop; }
    [[nodiscard]] QAction *openAction() const { return m_open; }
    // Whether the icon shows its running variant.
    [[nodiscard]] bool showsRunning() const { return m_showsRunning; }

    // Opens the popup near `point` (the cursor on a click).
    void openPopup(const QPoint &point);

private:
    void showState();
    void showClock();
    void startOrStop();

    MenuBarTimer *const m_timer;
    QMenu *const m_menu; // owned; a context menu has no parent here
    QAction *const m_clock;
    QAction *const m_startStop;
    QAction *const m_open;
    QPointer<TimerMenu> m_popup;
    bool m_showsRunning = false;
};
