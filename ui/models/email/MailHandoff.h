#pragma once

#include "core/email/EmailMessage.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class PortalEmailWatch;
class TemporaryPDFs;

// Hands a finished message with its PDF files to the user's email app, which opens it as a new
// message; the app itself never sends e-mail. Routes, first that applies: the desktop portal's
// Email interface, then xdg-email when the default mailto: handler is a mail client known to
// take attachments; otherwise nothing is handed over and noEmailApp is thrown, rather than
// opening a message without its files. Main thread only.
class MailHandoff
{
public:
    class Failure : public std::exception
    {
    public:
        enum class Kind {
            // No route: no portal and no known mail client behind xdg-email.
            noEmailApp,
            // A route started but reported failure.
            notOpened,
        };

        // `appName`: for noEmailApp, the name of a default handler that can't take the files.
        explicit Failure(Kind kind, QString appName = {});
        [[nodiscard]] Kind kind() const { return m_kind; }
        [[nodiscard]] QString message() const;
        [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
        bool operator==(const Failure &other) const
        {
            return m_kind == other.m_kind && m_appName == other.m_appName;
        }

    private:
        Kind m_kind;
        QString m_appName;
        QByteArray m_what;
    };

    // The hook's shape: the message and the attachment paths in order; throws Failure (or
    // whatever a replacement throws) when awaited. Arguments are taken by value, so the caller
    // may drop its copies at once.
    using Compose = std::function<QCoro::Task<>(EmailMessage message, QStringList attachments)>;

    MailHandoff() = delete;

    // The process-wide hook that sending calls; starts as composeInEmailApp. Callers copy it
    // before calling, so a replacement made meanwhile never ends a running hand-off.
    [[nodiscard]] static Compose compose();
    // Replaces the hook for the rest of the process (the self-check puts a recorder here).
    static void setCompose(Compose compose);

    // The body (a QString, possibly empty), then each attachment as a local-file QUrl.
    [[nodiscard]] static QVariantList items(
        const EmailMessage &message, const QStringList &attachments);

    // Whether the desktop would take the hand-off now: a portal as `portal` last heard (none:
    // no portal), or a known mail client. It speaks for the desktop whatever hook is in place;
    // whoever lets a replaced hook through asks isComposeReplaced(). Never waits for the bus.
    [[nodiscard]] static bool canCompose(const EmailMessage &message,
        const QStringList &attachments, const PortalEmailWatch *portal = portalWatch());
    // Whether setCompose() put something other than the default in place (a copy of the
    // default put back counts as the default).
    [[nodiscard]] static bool isComposeReplaced();
    // The watch of the session bus's portal that canCompose asks by default, made on first
    // use; the app makes it at start, so that its answer is there when asked. Null without
    // an application object.
    [[nodiscard]] static PortalEmailWatch *portalWatch();

    // The display name of the default mailto: handler with every ".app" removed; absent
    // without a handler or a name.
    [[nodiscard]] static std::optional<QString> emailAppName();
    // The noEmailApp failure, naming the default handler where it has a name, as the
    // sheet's button does.
    [[nodiscard]] static Failure noEmailApp();

    // The default hook. The subject goes on one line and neither it nor the body carries a
    // control character (PlainText::entered). Files whose names some mail clients misread are
    // handed over as hard links with safe names (attachmentPaths); every handed-over folder is
    // released from the removal at quit.
    [[nodiscard]] static QCoro::Task<> composeInEmailApp(EmailMessage message,
        QStringList attachments, QDBusConnection bus = QDBusConnection::sessionBus());
    [[nodiscard]] static QCoro::Task<> composeInEmailApp(EmailMessage message,
        QStringList attachments, QDBusConnection bus, TemporaryPDFs &folders);

    // The paths to hand over: a file whose name holds "'" or "," (which a client reading a
    // quoted, comma-separated list would cut) becomes a hard link in a new private folder
    // with "'" as "’" and commas removed; others stay. Throws Failure(notOpened) when the
    // link can't be made.
    [[nodiscard]] static QStringList attachmentPaths(
        const QStringList &attachments, TemporaryPDFs &folders);
};
