/*
 * Runs the installed xdg-email script with the arguments XdgEmail builds and checks that a mail
 * client gets recipients, subject, body and attachments back unchanged. For each route, a
 * temporary home holds the default handler and a recorder under the name of the program the script
 * should end up starting. After each run the recorder's last argument is parsed, as a mailto: link
 * or as a Thunderbird compose line, into the same structure for comparison. The tests are skipped
 * where the script is not installed.
 */
#include "ui/models/email/XdgEmail.h"

#include "ui/models/email/MailHandoff.h"
#include "ui/pdf/TemporaryPDFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ::PrintTo;

// An absolute path, so the home's bin folder at the front of PATH has no say in which script runs.
const QString kXdgEmail = QStringLiteral("/usr/bin/xdg-email");

// One way the script reaches a mail client the sheet offers: the desktop it believes it runs
// on, the default mailto: handler, and the program it then starts, which records here.
struct Route
{
    const char *name;
    const char *desktop;
    // Names both the desktop entry and the program in its Exec line.
    const char *client;
    // The program replaced by the recorder: the client itself where the script starts it directly,
    // otherwise the desktop's opener, such as gio.
    const char *recorder;
};

const Route kRoutes[] = {
    {"thunderbird_by_its_own_compose_line", "X-Generic", "thunderbird", "thunderbird"},
    {"evolution_through_xdg_open", "X-Generic", "evolution", "evolution"},
    {"evolution_through_gio", "GNOME", "evolution", "gio"},
    {"kmail_through_kde_open", "KDE", "kmail", "kde-open5"},
    {"evolution_through_exo_open", "XFCE", "evolution", "exo-open"},
};

// What a mail client makes of the link or compose line it was started with.
struct Received
{
    QStringList to;
    QString subject;
    QString body;
    QStringList attachments;
};

// Percent-decoded UTF-8 with the link's CRLF read as the line break it stands for.
QString decoded(QStringView value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// "mailto:a@x,b@y?subject=…&body=…&attach=…", as RFC 6068 reads it.
Received fromLink(const QString &link)
{
    Received received;
    const QString rest = link.mid(QStringLiteral("mailto:").size());
    const qsizetype question = rest.indexOf(u'?');
    // Split first and decode afterwards, so that a %2C or %26 inside a value is not mistaken for a
    // separator.
    for (const QString &address : rest.left(question).split(u',', Qt::SkipEmptyParts))
        received.to.append(decoded(address));
    for (const QString &field : rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
        const QString key = field.section(u'=', 0, 0);
        // Takes everything after the first "=", including any further ones.
        const QString value = decoded(field.section(u'=', 1));
        if (key == u"subject")
            received.subject = value;
        else if (key == u"body")
            received.body = value;
        else if (key == u"attach")
            received.attachments.append(value);
    }
    return received;
}

// "to='a@x,b@y,',subject=…,body=…,attachment='…'", as Thunderbird's -compose reads it:
// quoted values run to the next quote, others to the next comma.
Received fromComposeLine(const QString &line)
{
    Received received;
    qsizetype at = 0;
    // Each round reads one key and its value. For "to='a@x,b@y,',subject=Hi" the "=" is at 2 and
    // the closing quote at 12, so the value is "a@x,b@y,"; the next round starts at 14, on
    // "subject".
    while (at < line.size()) {
        const qsizetype equals = line.indexOf(u'=', at);
        if (equals < 0)
            break;
        const QString key = line.mid(at, equals - at);
        qsizetype end = 0;
        QString value;
        if (equals + 1 < line.size() && line[equals + 1] == u'\'') {
            end = line.indexOf(u'\'', equals + 2);
            value = line.mid(equals + 2, end - equals - 2);
            // Steps over the closing quote, so that end is at the comma in both branches.
            ++end;
        } else {
            end = line.indexOf(u',', equals + 1);
            // The last field has no comma after it; end + 1 then lies past the line and ends the
            // loop.
            if (end < 0)
                end = line.size();
            value = line.mid(equals + 1, end - equals - 1);
        }
        // Addresses and attachments are taken as they stand, only subject and body are decoded.
        // The skipped empty parts cover the comma that ends the address list.
        if (key == u"to")
            received.to = value.split(u',', Qt::SkipEmptyParts);
        else if (key == u"subject")
            received.subject = decoded(value);
        else if (key == u"body")
            received.body = decoded(value);
        else if (key == u"attachment")
            received.attachments = value.split(u',', Qt::SkipEmptyParts);
        at = end + 1;
    }
    return received;
}

// Gives each route a fresh home. A test calls install() once, then run() and received() in turn
// for each message.
class XdgEmailRoutes : public ::testing::TestWithParam<Route>
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(kXdgEmail).isExecutable())
            GTEST_SKIP() << "xdg-email is not installed";
        ASSERT_TRUE(m_home.isValid());
        for (const char *folder : {"bin", "config", "data/applications", "pdfs"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(folder));
        ::chmod(QFile::encodeName(path(QStringLiteral("pdfs"))).constData(), 0700);
    }

    QString path(const QString &relative) const { return QDir(m_home.path()).filePath(relative); }

    // Takes a full path in a folder that already exists.
    void write(const QString &file, const QByteArray &bytes, bool executable = false)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closed before anyone starts it: the content must be on disk, and Linux refuses to run a
        // file that is still open for writing.
        out.close();
        if (executable)
            out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The client as the default mailto: handler, and the route's program as a recorder of its
    // arguments (each followed by a NUL) that answers gio's "help open" as installed.
    void install(const Route &route)
    {
        const QByteArray client(route.client);
        write(path(QStringLiteral("config/mimeapps.list")),
            "[Default Applications]\nx-scheme-handler/mailto=" + client + ".desktop;\n");
        // The entry points to a client in the home's bin. On routes through an opener no such
        // program is written, since the recorder takes the opener's place.
        write(path(QStringLiteral("data/applications/") + QString::fromLatin1(client)
                  + QStringLiteral(".desktop")),
            "[Desktop Entry]\nType=Application\nName=" + client + "\nExec="
                + QFile::encodeName(path(QStringLiteral("bin/") + QString::fromLatin1(client)))
                + " %u\n");
        // printf repeats its format for each argument, and the NUL after each keeps line breaks
        // inside arguments intact. A call with "help" first exits before the redirection, so it
        // leaves no record.
        write(path(QStringLiteral("bin/") + QString::fromLatin1(route.recorder)),
            "#!/bin/sh\n[ \"$1\" = help ] && exit 0\nprintf '%s\\0' \"$@\" > '"
                + QFile::encodeName(path(QStringLiteral("record"))) + "'\n",
            true);
    }

    // Runs the real script in this home with nothing else of the session's environment.
    void run(const Route &route, const QStringList &arguments)
    {
        QProcessEnvironment environment;
        environment.insert(
            QStringLiteral("PATH"), path(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        // A UTF-8 locale, as the messages hold text outside ASCII.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        // These folders don't exist, so handlers installed on the machine are not found.
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("none")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("none")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("none")));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(route.desktop));
        environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        // No browser may stand in for a route that fails.
        environment.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
        // Otherwise a run that starts nothing would be judged by the record of the message before.
        QFile::remove(path(QStringLiteral("record")));
        QProcess script;
        script.setProcessEnvironment(environment);
        script.setStandardOutputFile(QProcess::nullDevice());
        script.setStandardErrorFile(QProcess::nullDevice());
        script.start(kXdgEmail, arguments);
        ASSERT_TRUE(script.waitForFinished(60'000));
        EXPECT_EQ(script.exitCode(), 0);
    }

    // A missing record gives an empty result, which fails the comparison with the message that was
    // sent.
    Received received() const
    {
        QFile record(path(QStringLiteral("record")));
        if (!record.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> arguments = record.readAll().split('\0');
        // The NUL after the last argument leaves an empty part at the end.
        arguments.removeLast();
        const QString last = arguments.isEmpty() ? QString() : QString::fromUtf8(arguments.last());
        // Only the last argument counts, as options or subcommands of the started program come
        // before it.
        return last.startsWith(QStringLiteral("mailto:")) ? fromLink(last) : fromComposeLine(last);
    }

    QTemporaryDir m_home;
};

} // namespace

TEST_P(XdgEmailRoutes, give_the_client_the_text_as_written)
{
    const Route &route = GetParam();
    install(route);
    TemporaryPDFs folders(path(QStringLiteral("pdfs/root")));
    const QString made
        = QDir(folders.makeFolder()).filePath(QStringLiteral("O'Brien, Ltd Rechnung Nr 7.pdf"));
    write(made, "%PDF-1.7");
    // The made name has an apostrophe and a comma, which would end a quoted value or split the
    // list in a compose line. These paths are free of both, so they are what is sent and what is
    // expected back.
    const QStringList files = MailHandoff::attachmentPaths({made}, folders);
    const QStringList recipients {
        QStringLiteral("ann@example.com"), QStringLiteral("b.o+b@example.org")};
    // The first message mixes quotes, backslashes, percent signs, link separators and text outside
    // Latin-1. The second looks like options and escapes to a shell's echo or printf and ends in a
    // backslash; both have to arrive literally.
    const EmailMessage messages[] = {
        {recipients,
            QStringLiteral("Invoice #7 for \"M\u00FCller & S\u00F6hne\" \u2013 100% \\c done"),
            QStringLiteral("Hello J\u00F6rg,\nbackslash \\n stays\npath C:\\clients\\new and more\n"
                           "double \\\\ and 'single' quotes, a=1&b=2 ?x #y 50%20\n"
                           "From the team \u65E5\u672C \u2713")},
        {recipients, QStringLiteral("-n"), QStringLiteral("-e \\x41\\0101\\t, \\")},
    };

    for (const EmailMessage &message : messages) {
        run(route, XdgEmail::arguments(message, files));

        // The local hides the method of the same name, hence the this->.
        const Received received = this->received();
        EXPECT_EQ(received.to, message.recipients);
        EXPECT_EQ(received.subject, message.subject);
        EXPECT_EQ(received.body, message.body);
        EXPECT_EQ(received.attachments, files);
    }
}

// Each route becomes a test named after its row, so a failure shows which way to the client broke.
INSTANTIATE_TEST_SUITE_P(Table, XdgEmailRoutes, ::testing::ValuesIn(kRoutes),
    [](const auto &info) { return std::string(info.param.name); });
