#pragma once

#include <QPointer>
#include <QSystemTrayIcon>

class DockBadge;
class MenuBarTimer;
class QAction;
class QMenu;
class TimerMenu;

// The timer's icon in the system tray (StatusNotifierItem where the desktop has a host, else
// XEmbed, or the app's own StatusNotifierItem for a tray that started later). Its tooltip carries
// the running clock, since text beside a tray icon isn't portable, and the overdue count for
// desktops where no taskbar draws it; a click opens the timer's popup near the cursor, and its
// context menu offers the same commands for hosts that only ever show the menu.
class TrayTimer : public QSystemTrayIcon
{
    Q_OBJECT

public:
    // `timer` and `badge` (which may be null) must outlive the icon.
    explicit TrayTimer(MenuBarTimer *timer, DockBadge *badge = nullptr, QObject *parent = nullptr);
    ~TrayTimer() override;

    [[nodiscard]] TimerMenu *popup() const { return m_popup; }
    [[nodiscard]] QAction *clockAction() const { return m_clock; }
    [[nodiscard]] QAction *startStopAction() const { return m_startStop; }
    [[nodiscard]] QAction *openAction() const { return m_open; }
    // Whether the icon shows its running variant.
    [[nodiscard]] bool showsRunning() const { return m_showsRunning; }
    // The tooltip's first line (the app and the running clock) and the rest (the overdue
    // count, or empty).
    [[nodiscard]] const QString &toolTipTitle() const { return m_tipTitle; }
    [[nodiscard]] const QString &toolTipText() const { return m_tipText; }

    // Opens the popup near `point` (the cursor on a click).
    void openPopup(const QPoint &point);

signals:
    // The tooltip or the icon changed.
    void shownChanged();

private:
    void showState();
    void showClock();
    void startOrStop();

    MenuBarTimer *const m_timer;
    const QPointer<DockBadge> m_badge;
    QMenu *const m_menu; // owned; a context menu has no parent here
    QAction *const m_clock;
    QAction *const m_startStop;
    QAction *const m_open;
    QPointer<TimerMenu> m_popup;
    bool m_showsRunning = false;
    QString m_tipTitle;
    QString m_tipText;
};
