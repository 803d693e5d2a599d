#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Runs the event loop until `condition` holds, up to a generous bound that only keeps a
// broken test from hanging.
inline bool waitUntil(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(20'000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

// A session bus of the test's own, from dbus-daemon; stopped when this goes. Its configuration
// is its own too: none of the services the machine has installed (a desktop portal, a keyring)
// can be started on it and answer in the test's place.
class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus() { stop(); }

    [[nodiscard]] static bool isAvailable()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    // Starts the daemon and reads its address; false when it didn't come up. `services` is
    // the one folder of .service files the bus may start, if any.
    [[nodiscard]] bool start(const QString &services = {})
    {
        if (!m_folder.isValid())
            return false;
        const QString configuration = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QString serviceFolder = services.isEmpty()
            ? QString()
            : QStringLiteral("<servicedir>%1</servicedir>").arg(services.toHtmlEscaped());
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><keep_umask/><listen>unix:dir=%1</listen>"
            "<auth>EXTERNAL</auth>%2<policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_folder.path().toHtmlEscaped(), serviceFolder)
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() || !waitUntil([this] { return m_daemon.canReadLine(); }))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return true;
    }

    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    [[nodiscard]] const QString &address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};
