#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>

class MenuBarTimer;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The small window the tray timer opens: the lock's note and "Unlock…", the running clock and
// "Stop Timer", or "Start Timer" and the recent work to start again; then "Open Time
// Tracking…". It follows the timer in place and keeps no state of its own. Without a tracker
// it is empty.
class TimerMenu : public QFrame
{
    Q_OBJECT

public:
    static constexpr int popupWidth = 280;

    // `timer` must outlive the popup.
    explicit TimerMenu(MenuBarTimer *timer, QWidget *parent = nullptr);

    // Shows the popup with its top-left corner near `point`, kept on that point's screen, and
    // places it again whenever its size changes while it shows.
    void popUpNear(const QPoint &point);

    [[nodiscard]] QWidget *lockedBlock() const { return m_locked; }
    [[nodiscard]] QWidget *runningBlock() const { return m_running; }
    [[nodiscard]] QWidget *idleBlock() const { return m_idle; }
    [[nodiscard]] QLabel *clockLabel() const { return m_clock; }
    [[nodiscard]] QLabel *runningLabel() const { return m_runningText; }
    [[nodiscard]] QWidget *recentSection() const { return m_recentSection; }
    [[nodiscard]] QList<QPushButton *> recentButtons() const { return m_recentButtons; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void showBlock();
    void showClock();
    void fillRecent();

    MenuBarTimer *const m_timer;
    QWidget *const m_locked;
    QWidget *const m_running;
    QWidget *const m_idle;
    QLabel *const m_clock;
    QLabel *const m_runningText;
    QWidget *const m_recentSection;
    QVBoxLayout *const m_recentRows;
    QWidget *const m_footer;
    QList<QPushButton *> m_recentButtons;
    // Where the popup was opened: the tray icon's click.
    QPoint m_anchor;
};
