#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The user's default handler of "mailto:" links, read from the mimeapps.list files and the
// .desktop files of the XDG base directories, as the environment names them. Starts no
// process and never throws: unreadable files count as absent.
struct MailHandler
{
    // The .desktop id, "thunderbird.desktop".
    QString desktopId;
    // The entry's Name in the current language, else its plain Name; may be empty.
    QString name;

    // Whether the handler is a mail client known to take attachments through xdg-email.
    [[nodiscard]] bool takesAttachments() const;

    // The first installed default handler, or absent.
    [[nodiscard]] static std::optional<MailHandler> find();

    // The mimeapps.list files in the order the XDG rules consult them.
    [[nodiscard]] static QStringList mimeappsFiles();
    // The folders holding .desktop files, most important first.
    [[nodiscard]] static QStringList applicationFolders();
};
