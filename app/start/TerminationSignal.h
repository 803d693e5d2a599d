#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM into a signal on the thread that made this object, so that a termination
// request runs the ordinary quit path instead of killing the process. The handler only writes
// a byte into a pipe (the one async-signal-safe way out); a socket notifier reads it back.
// One instance per process.
class TerminationSignal final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr; // null when this instance installed no handler
};
