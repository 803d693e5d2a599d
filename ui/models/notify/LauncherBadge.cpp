/*
 * Publishes the badge text on D-Bus as a launcher-entry count. A text change broadcasts an Update
 * signal, and a dock can also ask through Query; both read the badge afresh, so no count is cached
 * here. The badge must exist as long as either can run.
 */
#include "ui/models/notify/LauncherBadge.h"

#include "core/values/Identity.h"
#include "ui/models/notify/DockBadge.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace {

// Owned by the docks that draw launcher-entry counts.
const QString launcherDockService = QStringLiteral("com.canonical.Unity");

} // namespace

LauncherBadge::LauncherBadge(DockBadge *badge, const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , m_badge(badge)
    , m_connection(connection)
{
    // Connected without a check for empty text, because the update for an empty text is what hides
    // the count.
    connect(m_badge, &DockBadge::textChanged, this, &LauncherBadge::show);
    if (m_connection.isConnected()) {
        m_connection.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
        auto *docks = new QDBusServiceWatcher(launcherDockService, m_connection,
            QDBusServiceWatcher::WatchForRegistration, this);
        connect(docks, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            // A dock that starts later has missed earlier updates; with no text there is nothing
            // for it to show.
            if (!m_badge->text().isEmpty())
                show();
        });
    }
    if (!m_badge->text().isEmpty())
        show();
}

LauncherBadge::~LauncherBadge()
{
    if (m_connection.isConnected())
        m_connection.unregisterObject(objectPath());
}

QString LauncherBadge::applicationURI()
{
    return QStringLiteral("application://") + Identity::bundleIdentifier()
        + QStringLiteral(".desktop");
}

QString LauncherBadge::objectPath()
{
    return QStringLiteral("/com/brell/brindle/badge");
}

QString LauncherBadge::Query(QVariantMap &properties) const
{
    // Qt D-Bus sends a non-const reference parameter as a further output, after the returned URI.
    properties = this->properties();
    return applicationURI();
}

QVariantMap LauncherBadge::properties() const
{
    const QString &text = m_badge->text();
    // The text "12" gives count 12, visible; an empty text gives 0, hidden.
    return {{QStringLiteral("count"), qint64(text.toLongLong())},
        {QStringLiteral("count-visible"), !text.isEmpty()}};
}

void LauncherBadge::show()
{
    if (!m_connection.isConnected())
        return;
    // A signal made without a destination goes to every listener on the bus.
    QDBusMessage update = QDBusMessage::createSignal(objectPath(),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << applicationURI() << properties();
    m_connection.send(update);
}

#include "moc_LauncherBadge.cpp"
