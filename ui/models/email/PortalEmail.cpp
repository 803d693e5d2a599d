/*
 * Opens a new message through the desktop portal's Email interface on D-Bus. available() reads the
 * interface's version and compares it with minimumVersion. compose() opens the files as
 * descriptors, subscribes to the request's path and only then calls ComposeEmail. The reply to
 * that call carries just a handle; the outcome comes as a separate Response signal, which Answer
 * catches, along with the portal's departure.
 */
#include "ui/models/email/PortalEmail.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QObject>
#include <QUuid>

#include <optional>

#include <qcoro/qcorodbuspendingreply.h>
#include <qcoro/qcorosignal.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Email");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Collects the portal's one answer to a request: its Response signal, or the portal leaving.
class Answer : public QObject
{
    Q_OBJECT

public:
    Answer(QDBusConnection bus, QObject *parent = nullptr)
        : QObject(parent)
        , m_bus(std::move(bus))
        , m_watcher(kService, m_bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        // A portal that has quit sends no Response, and without this the wait in compose() would
        // not end. Any code other than 0 counts as failure there.
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { answer(2); });
    }

    ~Answer() override { unwatch(); }

    void watch(const QString &handle)
    {
        // Must come while m_handle still names the earlier subscription.
        unwatch();
        m_handle = handle;
        m_bus.connect(kService, m_handle, kRequest, QStringLiteral("Response"), this,
            SLOT(response(uint, QVariantMap)));
    }

    // The first answer, once there is one.
    [[nodiscard]] std::optional<uint> code() const { return m_code; }

signals:
    void answered();

private slots:
    // Qt finds this slot by its text signature, so the parameter types must match the SLOT()
    // strings in watch() and unwatch().
    void response(uint code, const QVariantMap &) { answer(code); }

private:
    void answer(uint code)
    {
        // The first answer stands: a portal that leaves after a Response of 0 doesn't turn success
        // into failure, and answered() is emitted at most once.
        if (m_code)
            return;
        m_code = code;
        emit answered();
    }

    void unwatch()
    {
        // An empty handle means that nothing was subscribed. The arguments must repeat those of
        // connect(), or the subscription stays.
        if (!m_handle.isEmpty())
            m_bus.disconnect(kService, m_handle, kRequest, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
    }

    // Declared before m_watcher, whose constructor is given this member.
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QString m_handle;
    std::optional<uint> m_code;
};

} // namespace

QCoro::Task<bool> PortalEmail::available(QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // A session bus starts an activatable portal here; its start is what we wait for.
    QDBusPendingReply<QDBusVariant> reply = bus.asyncCall(get, 5000);
    // A portal silent for 5000 ms gives an error reply, and so the answer false.
    co_await reply;
    if (reply.isError())
        co_return false;
    bool ok = false;
    // Get wraps the property in a variant. For a value that is no number `ok` is false, so the 0
    // it converts to is not taken for a version.
    const uint value = reply.value().variant().toUInt(&ok);
    co_return ok &&value >= minimumVersion;
}

QString PortalEmail::handleToken()
{
    // The token becomes the last part of an object path, where D-Bus allows only letters, digits
    // and underscores; Id128 gives 32 hex digits without braces or dashes. A new one for each
    // request keeps their answers apart.
    return QStringLiteral("quillmoor") + QUuid::createUuid().toString(QUuid::Id128);
}

std::optional<QVariantList> PortalEmail::arguments(
    const EmailMessage &message, const QStringList &files, const QString &token)
{
    // QtDBus can't marshal this list inside a variant until its type is registered.
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QList<QDBusUnixFileDescriptor> descriptors;
    for (const QString &file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        // One file that can't be opened cancels the whole message, rather than opening it with a
        // file short. The wrappers close the descriptors collected so far.
        if (fd < 0)
            return std::nullopt;
        // The wrapper keeps its own duplicate.
        descriptors.append(QDBusUnixFileDescriptor(fd));
        ::close(fd);
    }
    QVariantMap options {
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("addresses"), message.recipients},
        {QStringLiteral("subject"), message.subject},
        {QStringLiteral("body"), message.body},
    };
    if (!descriptors.isEmpty())
        options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(descriptors));
    return QVariantList {QString(), options};
}

QCoro::Task<bool> PortalEmail::compose(QDBusConnection bus, EmailMessage message, QStringList files)
{
    const QString token = handleToken();
    // Done before anything goes on the bus, so a failure here leaves no request behind.
    const std::optional<QVariantList> composed = arguments(message, files, token);
    if (!composed)
        co_return false;
    // The request path holds the caller's unique bus name without its colon and with dots as
    // underscores: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    Answer answer(bus);
    // Subscribed before the call, so an answer that comes at once is not missed.
    answer.watch(QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token));

    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("ComposeEmail"));
    call.setArguments(*composed);
    QDBusPendingReply<QDBusObjectPath> pending = bus.asyncCall(call);
    co_await pending;
    if (pending.isError())
        co_return false;
    const QString handle = pending.value().path();
    // Portals before version 0.9 choose the handle themselves.
    if (handle != QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token))
        answer.watch(handle);
    // The answer may have come during the await above. answered() has then been emitted already,
    // and waiting for it would not end.
    if (!answer.code())
        co_await qCoro(&answer, &Answer::answered);
    co_return answer.code() == 0u;
}

#include "PortalEmail.moc"
