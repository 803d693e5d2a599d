/*
 * Finds the default mailto: handler by reading files alone. find() walks the lists from
 * mimeappsFiles(), takes the ids each one names and turns an id into a .desktop file through
 * desktopFile(), which searches applicationFolders(). The first id with an installed entry that
 * isn't hidden wins, and its display name comes from that same entry. readKey() parses both kinds
 * of file. Nothing is cached: each call reads the environment and the files again, so a changed
 * default shows at the next call.
 */
#include "ui/models/email/MailHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

namespace {

// The desktop ids of mail clients that take attachments when xdg-email starts them.
const QStringList kAttachingClients {
    QStringLiteral("thunderbird"),
    QStringLiteral("org.mozilla.thunderbird"),
    QStringLiteral("net.thunderbird.thunderbird"),
    QStringLiteral("mozilla-thunderbird"),
    QStringLiteral("icedove"),
    QStringLiteral("betterbird"),
    QStringLiteral("eu.betterbird.betterbird"),
    QStringLiteral("evolution"),
    QStringLiteral("org.gnome.evolution"),
    QStringLiteral("kmail"),
    QStringLiteral("kmail2"),
    QStringLiteral("org.kde.kmail"),
    QStringLiteral("org.kde.kmail2"),
    QStringLiteral("kde4-kmail2"),
};

// An empty variable counts as unset, so an empty XDG_DATA_DIRS still gives the standard folders.
QString environmentOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Absolute folders of a colon-separated list; relative entries are invalid and skipped.
QStringList folderList(const QString &value)
{
    QStringList folders;
    for (const QString &entry : value.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            folders.append(entry);
    }
    return folders;
}

QString configHome()
{
    // The test for an absolute path covers unset, empty and relative values at once; they all fall
    // back to the folder in the home directory. dataHome() does the same.
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + QStringLiteral("/.config");
}

QString dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    return QDir::isAbsolutePath(value) ? value
                                       : QDir::homePath() + QStringLiteral("/.local/share");
}

// The lower-case desktop names, "gnome" from "ubuntu:GNOME".
QStringList desktops()
{
    QStringList names;
    for (const QString &name :
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names.append(name.toLower());
    return names;
}

// The values of `key` in `group` of an ini-like desktop file; no escapes beyond the format's.
QString readKey(const QString &path, const QString &group, const QStringList &keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inGroup = false;
    // Collected over the whole group first, because the order of `keys` decides and not the order
    // of the lines: a plain Name above Name[de] must not win when Name[de] is asked for first.
    QHash<QString, QString> found;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Drops lines without an equals sign (-1) and lines with nothing before it (0).
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first line for a key wins; a repeat further down is ignored.
        if (keys.contains(key) && !found.contains(key))
            found.insert(key, line.mid(equals + 1).trimmed());
    }
    for (const QString &key : keys) {
        // A key with an empty value ends the search too: an empty Name[de] gives an empty name,
        // not the plain Name. Callers can't tell this from a missing key.
        if (found.contains(key))
            return found.value(key);
    }
    return {};
}

// The .desktop file of an id: "kde4-KMail2.desktop" may also live at "kde4/KMail2.desktop".
QString desktopFile(const QString &desktopId)
{
    // Subfolders come only from the dash replacement below, so an id with a slash is refused.
    // takesAttachments() relies on the suffix required here.
    if (desktopId.contains(u'/') || !desktopId.endsWith(QStringLiteral(".desktop")))
        return {};
    for (const QString &folder : MailHandler::applicationFolders()) {
        QString relative = desktopId;
        while (true) {
            const QString candidate = QDir(folder).filePath(relative);
            if (QFileInfo(candidate).isFile())
                return candidate;
            // Each pass turns one more dash into a slash, from the left: a-b-c.desktop is tried as
            // a-b-c, a/b-c and a/b/c in one folder before the next folder is searched. A leading
            // dash ends the passes, since replacing it would give an absolute path.
            const qsizetype dash = relative.indexOf(u'-');
            if (dash <= 0)
                break;
            relative[dash] = u'/';
        }
    }
    return {};
}

} // namespace

bool MailHandler::takesAttachments() const
{
    // Lower case because the list holds lower-case ids. The suffix is cut by its length, so
    // desktopId must end in .desktop, as the ids from find() do.
    QString base = desktopId.toLower();
    base.chop(QStringLiteral(".desktop").size());
    return kAttachingClients.contains(base);
}

QStringList MailHandler::mimeappsFiles()
{
    QStringList configFolders {configHome()};
    configFolders += folderList(environmentOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")));
    QStringList folders = configFolders;
    for (const QString &folder : applicationFolders())
        folders.append(folder);
    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        // In each folder the desktop's own lists precede the plain one: ubuntu:GNOME gives
        // ubuntu-mimeapps.list, gnome-mimeapps.list, mimeapps.list. A folder is finished before
        // the next begins, so a plain list in the user's folder beats a desktop's list in a system
        // folder.
        for (const QString &desktop : desktops())
            files.append(QDir(folder).filePath(desktop + QStringLiteral("-mimeapps.list")));
        files.append(QDir(folder).filePath(QStringLiteral("mimeapps.list")));
    }
    return files;
}

QStringList MailHandler::applicationFolders()
{
    // The user's folder goes first, so an entry there replaces a system entry with the same id:
    // desktopFile() stops at its first match.
    QStringList folders {dataHome()};
    folders += folderList(
        environmentOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")));
    for (QString &folder : folders)
        folder = QDir(folder).filePath(QStringLiteral("applications"));
    return folders;
}

std::optional<MailHandler> MailHandler::find()
{
    const QStringList keys {QStringLiteral("x-scheme-handler/mailto")};
    for (const QString &list : mimeappsFiles()) {
        const QString value = readKey(list, QStringLiteral("Default Applications"), keys);
        // One value may list several ids. An id without an installed entry, or with a hidden one,
        // gives way to the next id and then to the next list.
        for (const QString &id : value.split(u';', Qt::SkipEmptyParts)) {
            const QString path = desktopFile(id.trimmed());
            if (path.isEmpty())
                continue;
            const QString group = QStringLiteral("Desktop Entry");
            if (readKey(path, group, {QStringLiteral("Hidden")}) == QStringLiteral("true"))
                continue;
            const QLocale locale;
            // With the locale de_AT the name is looked up as Name[de_AT], then Name[de], then
            // Name.
            const QString full = locale.name();
            const QString language = full.section(u'_', 0, 0);
            const QString name = readKey(path, group,
                {QStringLiteral("Name[%1]").arg(full), QStringLiteral("Name[%1]").arg(language),
                    QStringLiteral("Name")});
            return MailHandler {id.trimmed(), name};
        }
    }
    return std::nullopt;
}
