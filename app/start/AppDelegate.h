#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class AppEnvironment;
class QSessionManager;
class TerminationSignal;

// Start-up and termination of the app. launch() prepares the run and starts the services in a
// fixed order; every way of quitting (the Quit command, closing the last window, SIGTERM or
// SIGINT, the end of the desktop session) goes through requestQuit(), which may ask about
// unsaved changes and be cancelled, and then saves once more before the event loop ends.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    enum class State { launching, running, quitRequested, terminating, ended };

    // Asks the user whether to quit with unsaved changes and calls `answer(true)` to quit or
    // `answer(false)` to stay, at once or later (from a window-modal question). Answers true
    // at once when nothing is unsaved.
    using QuitQuestion = std::function<void(std::function<void(bool mayQuit)> answer)>;
    // Ends the event loop with an exit code; QCoreApplication::exit by default.
    using ExitHandler = std::function<void(int exitCode)>;

    explicit AppDelegate(
        AppEnvironment *environment, ExitHandler exit = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    [[nodiscard]] State state() const { return m_state; }
    // Whether the will-terminate work (the last save) has run.
    [[nodiscard]] bool hasFinished() const { return m_finished; }

    // Set by whoever holds the open document; without one a quit never asks.
    void setQuitQuestion(QuitQuestion question) { m_quitQuestion = std::move(question); }

    // While set, every quit request (the Quit command, closing the last window, SIGTERM, SIGINT)
    // calls it instead of quitting: an automated run ends itself and says it was stopped. Called
    // once.
    void setInterruption(std::function<void()> interrupted)
    {
        m_interruption = std::move(interrupted);
    }

    // Hands launch()'s work that the first paint doesn't need (merging records that two
    // computers made twice, the taskbar badge's count and the recurring scheduler's catch-up,
    // which read every record or invoice) to `defer`, which runs it later; unset, launch()
    // does it at once.
    using Deferral = std::function<void(std::function<void()> work)>;
    void setDeferral(Deferral defer) { m_defer = std::move(defer); }

    // Runs once, after the windows exist and before the event loop starts.
    void launch();

    // The one quit path. A request while one is being answered or carried out does nothing.
    void requestQuit();

    // Ends an automated mode with its exit code, without asking and without the last save.
    void endProcess(int exitCode);

signals:
    void stateChanged(AppDelegate::State state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setState(State state);
    void answerQuit(bool mayQuit);
    void terminate();
    void willTerminate();
    void commitData(QSessionManager &manager);
    void applyAppearance();
    // Sets the notifications up; returns what waits for the first paint (badge, scheduler).
    std::function<void()> startNotifications();
    void startAssistantServer();

    const QPointer<AppEnvironment> m_environment;
    const ExitHandler m_exit;
    TerminationSignal *m_terminateSignal = nullptr;
    QuitQuestion m_quitQuestion;
    std::function<void()> m_interruption;
    Deferral m_defer;
    State m_state = State::launching;
    bool m_finished = false;
};
