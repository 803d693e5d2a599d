/*
 * Sends notifications to the desktop's server over D-Bus and routes clicks back to the click
 * handler. A post goes out at once when the server's body format is known; otherwise it waits in a
 * queue until a GetCapabilities call returns, which releases the whole queue. Two maps link
 * replies to later signals: one from server id to what was shown, one from notification key to its
 * latest id, so that posting a key again replaces the earlier notification.
 */
#include "ui/models/notify/DesktopNotifications.h"

#include "core/values/Identity.h"
#include "ui/models/notify/NotificationService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// NotificationClosed's reason for a notification whose time ran out.
constexpr uint expiredReason = 1;

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsService, method);
}

} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    if (!m_connection.isConnected())
        return;
    for (const auto &[member, slot] : {
             std::pair {"ActionInvoked", SLOT(actionInvoked(uint, QString))},
             std::pair {"ActivationToken", SLOT(activationToken(uint, QString))},
             std::pair {"NotificationClosed", SLOT(notificationClosed(uint, uint))},
         }) {
        m_connection.connect(notificationsService, notificationsPath, notificationsService,
            QString::fromLatin1(member), this, slot);
    }
    // Another server may read bodies differently.
    auto *watcher = new QDBusServiceWatcher(notificationsService, m_connection,
        QDBusServiceWatcher::WatchForOwnerChange, this);
    // Fires when a server appears, leaves or is replaced by another.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        &DesktopNotifications::serverChanged);
}

DesktopNotifications::~DesktopNotifications()
{
    // Refuses the posts still in the queue, so their callers get an answer. The callbacks run
    // during destruction and over the live list, so they must not post again.
    for (Pending &pending : m_waiting)
        pending.answer(false);
}

void DesktopNotifications::post(const PlannedNotification &notification, Answer answer)
{
    if (!m_connection.isConnected()) {
        answer(false);
        return;
    }
    if (m_markup) {
        send(notification, std::move(answer), *m_markup);
        return;
    }
    m_waiting.append({notification, std::move(answer)});
    askCapabilities();
}

void DesktopNotifications::askCapabilities()
{
    // One running call serves all the posts queued meanwhile.
    if (m_asking)
        return;
    m_asking = true;
    auto *call = new QDBusPendingCallWatcher(
        m_connection.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        &DesktopNotifications::capabilitiesAnswered);
}

void DesktopNotifications::capabilitiesAnswered(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    m_asking = false;
    const QDBusPendingReply<QStringList> reply = *call;
    // Without an answer the server is asked again at the next post; escaping meanwhile keeps
    // names from acting as markup, at worst showing an entity as typed.
    const bool markup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
    // Only a real answer is remembered. After an error this queue is sent escaped, but m_markup
    // stays unset and the next post asks again.
    if (!reply.isError())
        m_markup = markup;
    // The queue is emptied as it is taken, so no post goes out a second time with a later answer.
    const QList<Pending> waiting = std::exchange(m_waiting, {});
    for (const Pending &pending : waiting)
        send(pending.notification, pending.answer, markup);
}

void DesktopNotifications::send(
    const PlannedNotification &notification, Answer answer, bool markup)
{
    QDBusMessage request = notificationsCall(QStringLiteral("Notify"));
    const QString key = notification.key();
    const QVariantMap hints {{QStringLiteral("desktop-entry"), Identity::bundleIdentifier()}};
    // Notify fixes the order and types of these arguments. The id after the product name is the
    // notification to replace, and 0 asks for a new one: a key last answered with 7 sends 7. The
    // actions are pairs of id and label, and the final -1 leaves the display time to the server.
    request << Identity::productName() << m_ids.value(key, 0u) << Identity::bundleIdentifier()
            << notification.title()
            << (markup ? notification.body().toHtmlEscaped() : notification.body())
            << QStringList {QStringLiteral("default"), QStringLiteral("Open")} << hints
            << int(-1);
    // Copied now, because the caller's notification may be gone when the reply arrives.
    const Shown shown {key, notification.kind(), notification.recordID()};
    auto *call = new QDBusPendingCallWatcher(m_connection.asyncCall(request), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, shown, answer = std::move(answer)](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            if (reply.isError()) {
                answer(false);
                return;
            }
            const uint id = reply.value();
            // Both maps are filled before the caller hears of it, so posting the same key from the
            // answer already replaces this id.
            m_shown.insert(id, shown);
            m_ids.insert(shown.key, id);
            answer(true);
        });
}

void DesktopNotifications::actionInvoked(uint id, const QString &)
{
    // Ids without an entry, such as those of other programs or of closed notifications, are
    // ignored.
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.constEnd())
        return;
    // Every action counts as a click.
    const Shown clicked = *shown;
    // The handler gets data from the copy, so it stays valid even if the handler's work changes
    // m_shown. Without a handler the click is dropped.
    if (const NotificationService::ClickHandler &handler = NotificationService::clicked())
        handler(clicked.recordID, clicked.kind);
}

void DesktopNotifications::activationToken(uint id, const QString &token)
{
    // Lets the window take the focus the click gave the server, where the compositor checks.
    if (m_shown.contains(id) && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

void DesktopNotifications::notificationClosed(uint id, uint reason)
{
    const auto shown = m_shown.constFind(id);
    // A notification that timed out may live on in the server's history, where a click
    // still counts.
    if (shown == m_shown.constEnd() || reason == expiredReason)
        return;
    // The key may already point to a newer notification: if it was shown as 7 and then as 9,
    // closing 7 must leave 9 in place.
    if (m_ids.value(shown->key) == id)
        m_ids.remove(shown->key);
    // Erased last, since the key is read through this iterator above.
    m_shown.erase(shown);
}

void DesktopNotifications::serverChanged()
{
    m_markup.reset();
}

#include "moc_DesktopNotifications.cpp"
