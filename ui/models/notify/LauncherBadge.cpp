#include "ui/models/notify/LauncherBadge.h"

#include "core/values/Identity.h"
#include "ui/models/notify/DockBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

LauncherBadge::LauncherBadge(DockBadge *badge, const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , m_badge(badge)
    , m_connection(connection)
{
    connect(m_badge, &DockBadge::textChanged, this, &LauncherBadge::show);
    if (!m_badge->text().isEmpty())
        show();
}

QString LauncherBadge::applicationURI()
{
    return QStringLiteral("application://") + Identity::bundleIdentifier()
        + QStringLiteral(".desktop");
}

void LauncherBadge::show()
{
    if (!m_connection.isConnected())
        return;
    const QString &text = m_badge->text();
    const QVariantMap properties {{QStringLiteral("count"), qint64(text.toLongLong())},
        {QStringLiteral("count-visible"), !text.isEmpty()}};
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/brell/brindle/badge"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << applicationURI() << properties;
    m_connection.send(update);
}

#include "moc_LauncherBadge.cpp"
