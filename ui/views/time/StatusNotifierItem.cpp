/*
 * Exports a TrayTimer on a D-Bus connection. Hosts read the properties, with icon and tooltip
 * taken from the tray at each read, and call the scriptable slots, which lead to the tray's popup
 * or menu. In the other direction trayChanged emits signals that carry no data, so hosts have to
 * read the properties again. The constructor puts up the object, then the bus name, and last gives
 * that name to the watcher.
 */
#include "ui/views/time/StatusNotifierItem.h"

#include "core/values/Identity.h"
#include "ui/views/time/TrayTimer.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QtEndian>

namespace {

const QString trayWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Each item of the process needs a bus name of its own.
QString nextItemService()
{
    // Counts up and is never reset, so a name isn't used twice in a process: with process id 4242
    // the items end in -4242-1, then -4242-2.
    static int items = 0;
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++items);
}

// Draws the icon at several sizes so that a host can take the one nearest its panel. An icon that
// yields no pictures gives an empty list.
StatusNotifierPixmaps trayPixmaps(const QIcon &icon)
{
    StatusNotifierPixmaps pixmaps;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(
            QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        // Takes the image's own width and height, since QIcon may return another size than the one
        // asked for.
        StatusNotifierPixmap pixmap {image.width(), image.height(), {}};
        // Four bytes a pixel: a 22 by 22 picture takes 1936.
        pixmap.pixels.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(pixmap.pixels.data());
        for (int row = 0; row < image.height(); ++row) {
            // A pixel is a quint32 in the machine's byte order. On a little-endian machine
            // 0xFF102030 lies in memory as 30 20 10 FF; the conversion makes it FF 10 20 30.
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(row));
            for (int column = 0; column < image.width(); ++column)
                *out++ = qToBigEndian(line[column]);
        }
        pixmaps.append(std::move(pixmap));
    }
    return pixmaps;
}

} // namespace

// The order of the fields sets the D-Bus signature, (iiay), and must stay the same as in the
// reading operator.
QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

// Gives the signature (sa(iiay)ss); the pixmaps are written with the operator above.
QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

StatusNotifierItem::StatusNotifierItem(
    TrayTimer *tray, const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , m_tray(tray)
    , m_connection(connection)
    , m_service(nextItemService())
    , m_showsRunning(tray->showsRunning())
{
    // QtDBus can only carry these types in properties once they are registered, so this comes
    // before the object is exported.
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    connect(m_tray, &TrayTimer::shownChanged, this, &StatusNotifierItem::trayChanged);
    if (!m_connection.isConnected())
        return;
    // The object goes up before the name, so that whoever sees the name finds the object already
    // there.
    m_connection.registerObject(objectPath(), this,
        QDBusConnection::ExportAllProperties | QDBusConnection::ExportScriptableSlots
            | QDBusConnection::ExportScriptableSignals);
    m_connection.registerService(m_service);
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_connection.isConnected())
        return;
    // The watcher drops the item when its name goes.
    m_connection.unregisterService(m_service);
    m_connection.unregisterObject(objectPath());
}

QString StatusNotifierItem::objectPath()
{
    return QStringLiteral("/StatusNotifierItem");
}

QString StatusNotifierItem::category() const
{
    return QStringLiteral("ApplicationStatus");
}

QString StatusNotifierItem::id() const
{
    return Identity::bundleIdentifier();
}

QString StatusNotifierItem::title() const
{
    return Identity::productName();
}

QString StatusNotifierItem::status() const
{
    return QStringLiteral("Active");
}

StatusNotifierPixmaps StatusNotifierItem::iconPixmap() const
{
    return trayPixmaps(m_tray->icon());
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    return {QString(), {}, m_tray->toolTipTitle(), m_tray->toolTipText()};
}

QDBusObjectPath StatusNotifierItem::menu() const
{
    // No menu over the bus: hosts ask for the context menu with ContextMenu instead.
    return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU"));
}

void StatusNotifierItem::Activate(int x, int y)
{
    m_tray->openPopup(QPoint(x, y));
}

void StatusNotifierItem::SecondaryActivate(int x, int y)
{
    Activate(x, y);
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    // popup() returns at once, unlike exec(), so the host's call is answered without waiting for
    // the menu to close. A null menu shows nothing.
    if (QMenu *menu = m_tray->contextMenu())
        menu->popup(QPoint(x, y));
}

// Does nothing, but stays exported so that a host's scroll call finds the method.
void StatusNotifierItem::Scroll(int, const QString &) { }

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(trayWatcherService,
        QStringLiteral("/StatusNotifierWatcher"), trayWatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Sent without waiting for the reply, so that a slow watcher can't hold up the main thread.
    m_connection.asyncCall(call);
}

void StatusNotifierItem::trayChanged()
{
    emit NewToolTip();
    // The tooltip is announced at every change, the icon only when the running state differs from
    // the one last noted, which spares hosts from fetching all the pixmaps again.
    if (m_showsRunning != m_tray->showsRunning()) {
        m_showsRunning = m_tray->showsRunning();
        emit NewIcon();
    }
}

#include "moc_StatusNotifierItem.cpp"
