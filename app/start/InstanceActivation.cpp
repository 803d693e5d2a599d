#include "app/start/InstanceActivation.h"

#include "app/start/DesktopInstallation.h"
#include "core/values/Identity.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

namespace {

const QString objectPath = QStringLiteral("/Instance");
const QString interfaceName = QStringLiteral("com.brell.brindle.Instance");
// A running app answers at once; a hung one mustn't keep the second start waiting long.
constexpr int answerTimeoutMs = 3000;

} // namespace

InstanceActivation::InstanceActivation(const QString &dataFolder, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_serviceName(serviceName(dataFolder))
    , m_window(window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return;
    // Not queued behind another owner: the data folder's lock already says this run is the
    // only one, so a name still held belongs to an app that is going.
    if (!bus.registerService(m_serviceName)) {
        bus.unregisterObject(objectPath);
        return;
    }
    m_listening = true;
}

InstanceActivation::~InstanceActivation()
{
    if (!m_listening)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(objectPath);
}

QString InstanceActivation::serviceName(const QString &dataFolder)
{
    // One name per library, whatever way its folder is spelt.
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray path = QDir::cleanPath(canonical.isEmpty() ? dataFolder : canonical).toUtf8();
    const QByteArray digest
        = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return Identity::bundleIdentifier() + QStringLiteral(".library_") + QString::fromLatin1(digest);
}

bool InstanceActivation::activateRunning(const QString &dataFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName(dataFolder), objectPath, interfaceName, QStringLiteral("Activate"));
    return bus.call(call, QDBus::Block, answerTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void InstanceActivation::Activate()
{
    if (m_window)
        DesktopInstallation::bringForward(m_window);
}

#include "moc_InstanceActivation.cpp"
