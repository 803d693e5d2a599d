#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <memory>

// Two real file-sync daemons on loopback that keep two folders in step, as two computers'
// sync folders would be. Each runs from a home of its own under a temporary folder; only
// loopback addresses are used and nothing is announced, relayed or reported.
class SyncthingPair
{
public:
    SyncthingPair(const QString &folderA, const QString &folderB);
    ~SyncthingPair();
    SyncthingPair(const SyncthingPair &) = delete;
    SyncthingPair &operator=(const SyncthingPair &) = delete;

    // Whether the program is installed; the README's set-up installs it.
    static bool installed();

    // Makes the homes on the first call, then starts both daemons. False, with the reason in
    // `error`, when either can't be set up or doesn't start.
    bool start(QString *error);
    // SIGTERM, then SIGKILL after 10 s; the homes stay for the next start.
    void stop();
    [[nodiscard]] bool running() const;

    // What both daemons printed so far, for a failing test's message.
    [[nodiscard]] QString log() const;

private:
    struct Daemon
    {
        QString home;
        QString folder;
        QString deviceId;
        quint16 listenPort = 0;
        quint16 guiPort = 0;
        std::unique_ptr<QProcess> process;
        QByteArray output;
    };

    bool setUp(QString *error);
    bool configure(Daemon &daemon, const Daemon &peer, QString *error) const;
    static void stopDaemon(Daemon &daemon);

    QTemporaryDir m_homes;
    std::array<Daemon, 2> m_daemons;
    bool m_setUp = false;
};
