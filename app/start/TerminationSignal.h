#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (Ctrl+C in the terminal the app was started from) into a signal on
// the thread that made this object, so that either runs the ordinary quit path instead of
// killing the process. The handler only writes a byte into a pipe (the one async-signal-safe
// way out); a socket notifier reads it back. One instance per process.
class TerminationSignal final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    // Set while the quit waits on the user's answer: a second SIGINT then ends the process at
    // once, as Ctrl+C pressed again means. Cleared, the next SIGINT is a first one again.
    void setQuitWaiting(bool waiting);

signals:
    void received();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr; // null when this instance installed no handler
};
