/*
 * Hands a message and its files to the desktop's email app over one of two routes. Sending goes
 * through a process-wide hook that starts as composeInEmailApp(): it strips control characters
 * from the texts, picks the portal or else xdg-email, prepares the file paths, releases their
 * folders and then awaits the route. canCompose() answers beforehand from what the portal watch
 * last heard, while the hand-off asks the bus anew, so a hand-off that canCompose() allowed can
 * still throw.
 */
#include "ui/models/email/MailHandoff.h"

#include "ui/models/email/MailHandler.h"
#include "ui/models/email/PortalEmail.h"
#include "ui/models/email/PortalEmailWatch.h"
#include "ui/models/email/XdgEmail.h"
#include "ui/pdf/TemporaryPDFs.h"

#include "core/values/PlainText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MailHandoff", text);
}

// The default needs a function with exactly the hook's two parameters: composeInEmailApp() is
// overloaded and takes a bus as well, and isComposeReplaced() recognizes the default by this
// function's address.
QCoro::Task<> mailComposeByDefault(EmailMessage message, QStringList attachments)
{
    return MailHandoff::composeInEmailApp(std::move(message), std::move(attachments));
}

MailHandoff::Compose &hook()
{
    // Built on first use, so the hook is ready however early it is asked for. compose() copies
    // this one value and setCompose() overwrites it.
    static MailHandoff::Compose value = &mailComposeByDefault;
    return value;
}

bool xdgEmailRoute()
{
    if (XdgEmail::program().isEmpty())
        return false;
    const std::optional<MailHandler> handler = MailHandler::find();
    return handler && handler->takesAttachments();
}

} // namespace

// m_what is made from message(), which reads the other two members, so m_kind and m_appName must
// stay declared ahead of it. The stored bytes keep the pointer from what() valid while the failure
// lives.
MailHandoff::Failure::Failure(Kind kind, QString appName)
    : m_kind(kind)
    , m_appName(std::move(appName))
    , m_what(message().toUtf8())
{ }

QString MailHandoff::Failure::message() const
{
    switch (m_kind) {
    case Kind::noEmailApp:
        if (!m_appName.isEmpty()) {
            return tr("%1 can't take attachments from Quillmoor. Set another default email "
                      "app in your system settings.")
                .arg(m_appName);
        }
        return tr("Quillmoor couldn't find an email app that can take attachments. Set a "
                  "default email app in your system settings.");
    case Kind::notOpened:
        break;
    }
    return tr("Quillmoor couldn't open the email in your email app.");
}

MailHandoff::Compose MailHandoff::compose()
{
    return hook();
}

void MailHandoff::setCompose(Compose compose)
{
    hook() = std::move(compose);
}

QVariantList MailHandoff::items(const EmailMessage &message, const QStringList &attachments)
{
    QVariantList items {message.body};
    for (const QString &file : attachments)
        items.append(QUrl::fromLocalFile(file));
    return items;
}

bool MailHandoff::canCompose(
    const EmailMessage &, const QStringList &, const PortalEmailWatch *portal)
{
    // An available portal settles the answer without a look at the handler's files; otherwise each
    // call reads them again.
    return (portal && portal->isAvailable()) || xdgEmailRoute();
}

bool MailHandoff::isComposeReplaced()
{
    using Function = QCoro::Task<> (*)(EmailMessage, QStringList);
    // target() gives null when the hook holds a lambda, another kind of callable or nothing, and
    // all of these count as replaced. Another plain function of the same type gets past that test,
    // so the address is compared too.
    const Function *function = hook().target<Function>();
    return !function || *function != &mailComposeByDefault;
}

PortalEmailWatch *MailHandoff::portalWatch()
{
    // The application object owns the watch and deletes it. The QPointer then turns null, so no
    // dangling pointer is returned and a later application object gets a new watch.
    static QPointer<PortalEmailWatch> watch;
    if (!watch && QCoreApplication::instance())
        watch = new PortalEmailWatch(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return watch;
}

std::optional<QString> MailHandoff::emailAppName()
{
    const std::optional<MailHandler> handler = MailHandler::find();
    if (!handler)
        return std::nullopt;
    QString name = handler->name;
    name.remove(QStringLiteral(".app"), Qt::CaseSensitive);
    // A name that was empty, or nothing but ".app", counts as no name, and noEmailApp() then gives
    // its general sentence.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

MailHandoff::Failure MailHandoff::noEmailApp()
{
    return Failure(Failure::Kind::noEmailApp, emailAppName().value_or(QString()));
}

QStringList MailHandoff::attachmentPaths(const QStringList &attachments, TemporaryPDFs &folders)
{
    QStringList paths;
    for (const QString &file : attachments) {
        const QFileInfo info(file);
        QString name = info.fileName();
        if (!name.contains(u'\'') && !name.contains(u',')) {
            paths.append(file);
            continue;
        }
        // "Men's coats, May.pdf" becomes "Men’s coats May.pdf".
        name.replace(u'\'', QChar(0x2019));
        name.remove(u',');
        try {
            // A folder for each renamed file keeps apart files whose new names are equal:
            // "a,b.pdf" and "ab,.pdf" both become "ab.pdf".
            const QString link = QDir(folders.makeFolder()).filePath(name);
            // A link costs nothing and keeps the file's bytes and mode; a copy is the
            // fallback where the folders sit on different file systems.
            if (::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData())
                    != 0
                && !QFile::copy(file, link))
                throw Failure(Failure::Kind::notOpened);
            paths.append(link);
        } catch (const TemporaryPDFs::Error &) {
            // Translates only a failure from the folders; the Failure thrown in the block above
            // passes this handler unchanged.
            throw Failure(Failure::Kind::notOpened);
        }
    }
    return paths;
}

QCoro::Task<> MailHandoff::composeInEmailApp(
    EmailMessage message, QStringList attachments, QDBusConnection bus)
{
    co_await composeInEmailApp(
        std::move(message), std::move(attachments), std::move(bus), TemporaryPDFs::shared());
}

QCoro::Task<> MailHandoff::composeInEmailApp(
    EmailMessage message, QStringList attachments, QDBusConnection bus, TemporaryPDFs &folders)
{
    // Nothing the mail app gets carries a control character: a line break would end the
    // subject's header, a NUL the text for a program reading it as a C string.
    message.subject = PlainText::entered(message.subject, PlainText::Lines::asSpaces);
    message.body = PlainText::entered(message.body, PlainText::Lines::kept);
    // `folders` is a reference used after this await, so the object must outlive the task.
    const bool portal = co_await PortalEmail::available(bus);
    const QString program = portal ? QString() : XdgEmail::program();
    if (!portal) {
        // The route is settled before a file is linked or released, so noEmailApp leaves the
        // attachments as they were.
        const std::optional<MailHandler> handler
            = program.isEmpty() ? std::nullopt : MailHandler::find();
        if (!handler || !handler->takesAttachments())
            throw noEmailApp();
    }
    // The result keeps the order of the attachments. A file that needed no link stands in both
    // lists, so release() is called for it twice.
    const QStringList paths = attachmentPaths(attachments, folders);
    // The mail app may read the files only when the mail is sent, long after this returns.
    for (const QString &file : attachments + paths)
        folders.release(file);
    bool accepted = false;
    if (portal) {
        accepted = co_await PortalEmail::compose(bus, message, paths);
    } else {
        accepted = co_await XdgEmail::compose(program, XdgEmail::arguments(message, paths));
    }
    if (!accepted)
        throw Failure(Failure::Kind::notOpened);
}
