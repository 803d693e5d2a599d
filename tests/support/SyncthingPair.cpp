/*
 * Runs two syncthing daemons on this machine that keep two folders in step over loopback. The
 * first start() gives each daemon a home, an identity and ports, then rewrites both configurations
 * so that each names the other as its peer. Later starts reuse all of that, so stop() followed by
 * start() brings back the same two devices. Steps that can fail return false and leave the reason
 * in `error`, and what the daemons print gathers in their entries for log().
 */
#include "tests/support/SyncthingPair.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>

#include <signal.h>

namespace {

// Written into both configurations: the daemons recognise a shared folder by its id, not by its
// path.
const QString folderId = QStringLiteral("quillmoor-sync");

QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("syncthing"));
}

// A port free on loopback now; the daemon binds it a moment later.
quint16 freePort()
{
    // Port 0 lets the system choose; the server closes on return, which releases the port for the
    // daemon.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// Runs the program to its end; its standard output, trimmed, or a null string.
QString run(const QStringList &arguments, QString *error)
{
    QProcess process;
    // Error output is merged in, so the failure message below carries it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program(), arguments);
    // False too when the program couldn't be started or still runs after 30 s.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("syncthing %1 failed: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Gives the first child of that name, appended when there is none. Elements are handles onto
// shared nodes, so changing the returned copy changes the document.
QDomElement child(QDomElement parent, const QString &name)
{
    QDomElement element = parent.firstChildElement(name);
    if (element.isNull())
        element = parent.appendChild(parent.ownerDocument().createElement(name)).toElement();
    return element;
}

void setText(QDomElement parent, const QString &name, const QString &text)
{
    QDomElement element = child(parent, name);
    // The old content goes first, so the new text replaces a generated value instead of being
    // added to it.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(parent.ownerDocument().createTextNode(text));
}

// The element belongs to the document but has no place in its tree until the caller inserts it.
QDomElement deviceElement(QDomDocument &document, const QString &id, const QString &name)
{
    QDomElement device = document.createElement(QStringLiteral("device"));
    device.setAttribute(QStringLiteral("id"), id);
    device.setAttribute(QStringLiteral("name"), name);
    device.setAttribute(QStringLiteral("compression"), QStringLiteral("metadata"));
    device.setAttribute(QStringLiteral("introducer"), QStringLiteral("false"));
    return device;
}

} // namespace

SyncthingPair::SyncthingPair(const QString &folderA, const QString &folderB)
{
    m_daemons[0].folder = folderA;
    m_daemons[1].folder = folderB;
}

SyncthingPair::~SyncthingPair()
{
    // This body runs before members are destroyed, so the daemons are stopped while their homes
    // still exist.
    stop();
}

bool SyncthingPair::installed()
{
    return !program().isEmpty();
}

bool SyncthingPair::setUp(QString *error)
{
    if (!installed()) {
        *error = QStringLiteral("syncthing isn't installed (scripts/deps installs it)");
        return false;
    }
    if (!m_homes.isValid()) {
        *error = QStringLiteral("no temporary folder for the homes");
        return false;
    }
    // Both daemons need their id and ports before either is configured, since each configuration
    // names the other's; hence configure() comes after the loop.
    for (int i = 0; i < 2; ++i) {
        Daemon &daemon = m_daemons[i];
        daemon.home = QDir(m_homes.path()).filePath(i == 0 ? QStringLiteral("a") : QStringLiteral("b"));
        if (run({QStringLiteral("generate"), QStringLiteral("--home=") + daemon.home,
                    QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")},
                error)
                .isNull())
            return false;
        // With --device-id the program prints the id belonging to the generated home and ends
        // instead of serving.
        daemon.deviceId = run({QStringLiteral("serve"), QStringLiteral("--home=") + daemon.home,
                                  QStringLiteral("--device-id")},
            error);
        if (daemon.deviceId.isEmpty())
            return false;
        // Chosen once and kept over restarts, because the peer's configuration holds this port.
        daemon.listenPort = freePort();
        daemon.guiPort = freePort();
        // The folder marker: without it the daemon takes the folder for an unmounted one.
        QDir().mkpath(QDir(daemon.folder).filePath(QStringLiteral(".stfolder")));
    }
    return configure(m_daemons[0], m_daemons[1], error)
        && configure(m_daemons[1], m_daemons[0], error);
}

// Edits the generated file in place, so settings not touched here keep their generated values.
// `peer` must already have its deviceId and listenPort.
bool SyncthingPair::configure(Daemon &daemon, const Daemon &peer, QString *error) const
{
    QFile file(QDir(daemon.home).filePath(QStringLiteral("config.xml")));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
        *error = QStringLiteral("unreadable %1").arg(file.fileName());
        return false;
    }
    file.close();
    QDomElement root = document.documentElement();

    const QString loopback = QStringLiteral("tcp://127.0.0.1:%1");
    QDomElement gui = child(root, QStringLiteral("gui"));
    setText(gui, QStringLiteral("address"), QStringLiteral("127.0.0.1:%1").arg(daemon.guiPort));

    QDomElement options = child(root, QStringLiteral("options"));
    // With discovery, relays and NAT traversal off, the two meet only through the fixed addresses
    // written here. The short reconnection interval lets a restarted peer be found again soon.
    const std::pair<const char *, QString> settings[] = {
        {"listenAddress", loopback.arg(daemon.listenPort)},
        {"globalAnnounceEnabled", QStringLiteral("false")},
        {"localAnnounceEnabled", QStringLiteral("false")},
        {"relaysEnabled", QStringLiteral("false")},
        {"natEnabled", QStringLiteral("false")},
        {"startBrowser", QStringLiteral("false")},
        {"crashReportingEnabled", QStringLiteral("false")},
        {"autoUpgradeIntervalH", QStringLiteral("0")},
        {"urAccepted", QStringLiteral("-1")},
        {"stunKeepaliveStartS", QStringLiteral("0")},
        {"reconnectionIntervalS", QStringLiteral("1")},
    };
    for (const auto &[name, value] : settings)
        setText(options, QString::fromLatin1(name), value);

    // The fixed address takes the place of discovery.
    QDomElement peerDevice = deviceElement(document, peer.deviceId, QStringLiteral("peer"));
    QDomElement address = document.createElement(QStringLiteral("address"));
    address.appendChild(document.createTextNode(loopback.arg(peer.listenPort)));
    peerDevice.appendChild(address);
    root.insertBefore(peerDevice, gui);

    QDomElement folder = document.createElement(QStringLiteral("folder"));
    folder.setAttribute(QStringLiteral("id"), folderId);
    folder.setAttribute(QStringLiteral("label"), QStringLiteral("Quillmoor"));
    folder.setAttribute(QStringLiteral("path"), daemon.folder);
    folder.setAttribute(QStringLiteral("type"), QStringLiteral("sendreceive"));
    // A rescan every 2 s also picks up changes the file watcher missed.
    folder.setAttribute(QStringLiteral("rescanIntervalS"), QStringLiteral("2"));
    folder.setAttribute(QStringLiteral("fsWatcherEnabled"), QStringLiteral("true"));
    folder.setAttribute(QStringLiteral("fsWatcherDelayS"), QStringLiteral("1"));
    folder.appendChild(deviceElement(document, daemon.deviceId, QStringLiteral("self")));
    folder.appendChild(deviceElement(document, peer.deviceId, QStringLiteral("peer")));
    // The peer inserted above ensures that the root has a device element to insert before.
    root.insertBefore(folder, root.firstChildElement(QStringLiteral("device")));

    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(document.toByteArray(4)) < 0) {
        *error = QStringLiteral("can't write %1").arg(file.fileName());
        return false;
    }
    return true;
}

bool SyncthingPair::start(QString *error)
{
    if (!m_setUp) {
        if (!setUp(error))
            return false;
        // Set only after success, so a failed setup is tried again by the next start().
        m_setUp = true;
    }
    for (Daemon &daemon : m_daemons) {
        // Calling start() again leaves a daemon that has its process alone.
        if (daemon.process)
            continue;
        daemon.process = std::make_unique<QProcess>();
        QProcess *process = daemon.process.get();
        process->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps a daemon that ended from being started again, and the program from upgrading
        // itself during a test.
        environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
        // With the process as context, the connection goes when stopDaemon() deletes it.
        QObject::connect(process, &QProcess::readyRead, process,
            [&daemon, process] { daemon.output += process->readAll(); });
        process->start(program(),
            {QStringLiteral("serve"), QStringLiteral("--home=") + daemon.home,
                QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                QStringLiteral("--no-upgrade")});
        // This waits for the process to be launched, not for the two daemons to connect.
        if (!process->waitForStarted(10000)) {
            *error = QStringLiteral("syncthing didn't start: ") + process->errorString();
            return false;
        }
    }
    return true;
}

void SyncthingPair::stopDaemon(Daemon &daemon)
{
    if (!daemon.process)
        return;
    QProcess *process = daemon.process.get();
    if (process->state() != QProcess::NotRunning) {
        ::kill(pid_t(process->processId()), SIGTERM);
        // SIGTERM lets the daemon shut down in order; it is killed only after 10 s, so stopping
        // one takes at most about 15 s.
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // Takes what the readyRead handler hasn't, before the process and its buffer are deleted.
    daemon.output += process->readAll();
    daemon.process.reset();
}

void SyncthingPair::stop()
{
    for (Daemon &daemon : m_daemons)
        stopDaemon(daemon);
}

bool SyncthingPair::running() const
{
    for (const Daemon &daemon : m_daemons) {
        // A process still starting counts as not running.
        if (!daemon.process || daemon.process->state() != QProcess::Running)
            return false;
    }
    return true;
}

// Covers earlier runs as well, since stopping a daemon keeps its output.
QString SyncthingPair::log() const
{
    QString text;
    for (int i = 0; i < 2; ++i) {
        text += QStringLiteral("--- syncthing %1 ---\n").arg(i == 0 ? u'A' : u'B');
        text += QString::fromLocal8Bit(m_daemons[i].output);
    }
    return text;
}
