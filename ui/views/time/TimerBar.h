#pragma once

#include <QPointer>
#include <QWidget>

class Context;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TimeEntry;
class TimeTracker;
struct ObjectChanges;

// The strip above the time list that starts and stops the one timer. Idle, it offers a note,
// a client and a project for the next timer and "Start"; running, what is timed, the clock and
// "Stop". The page follows the tracker's running entry alone, so starts and stops made
// anywhere switch it. Only the choices for the next timer are its own. Main thread only.
class TimerBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int clientWidth = 180;
    static constexpr int projectWidth = 160;

    // `tracker` and `context` (the store's main context) must outlive the bar.
    TimerBar(TimeTracker *tracker, Context *context, QWidget *parent = nullptr);

    // The running entry's client and project names, those present, joined by " · ".
    [[nodiscard]] static QString details(const TimeEntry &entry);

    [[nodiscard]] QStackedWidget *pages() const { return m_pages; }
    [[nodiscard]] QWidget *idlePage() const { return m_idle; }
    [[nodiscard]] QWidget *runningPage() const { return m_running; }
    [[nodiscard]] QLineEdit *noteField() const { return m_note; }
    [[nodiscard]] QComboBox *clientPicker() const { return m_client; }
    [[nodiscard]] QComboBox *projectPicker() const { return m_project; }
    [[nodiscard]] QPushButton *startButton() const { return m_start; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailsLabel() const { return m_details; }
    [[nodiscard]] QLabel *clockLabel() const { return m_clock; }
    [[nodiscard]] QPushButton *stopButton() const { return m_stop; }

    // Starts a timer with the typed note and the picked client and project; the note empties.
    void start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void showRunning();
    void showClock();
    void fillPickers();
    void follow(const ObjectChanges &changes);

    TimeTracker *const m_tracker;
    Context *const m_context;
    QStackedWidget *const m_pages;
    QWidget *const m_idle;
    QWidget *const m_running;
    QLineEdit *const m_note;
    QComboBox *const m_client;
    QComboBox *const m_project;
    QPushButton *const m_start;
    QLabel *const m_icon;
    QLabel *const m_title;
    QLabel *const m_details;
    QLabel *const m_clock;
    QPushButton *const m_stop;
};
