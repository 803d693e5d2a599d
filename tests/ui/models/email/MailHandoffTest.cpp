/*
 * Checks how mail is handed to the desktop's default mail app when no portal answers, from the
 * choice of app to the exact arguments xdg-email gets. The fixture points the XDG lookups and PATH
 * into a temporary home; a test writes a default handler, its desktop entry and a fake xdg-email
 * there, runs the hand-off and reads back the log the fake wrote. These files have to be in place
 * before MailHandoff is asked, since its answers depend on them. The tests that swap the compose
 * hook put the original back before they check their results.
 */
#include "ui/models/email/MailHandoff.h"

#include "ui/models/email/XdgEmail.h"
#include "ui/pdf/TemporaryPDFs.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/models/email/HandoffTesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ::PrintTo;

// The thunderbird row expects the plain Name, so the Name[de] line must not be taken for it.
const QByteArray kThunderbird = "[Desktop Entry]\nType=Application\nName=Thunderbird\n"
                                "Name[de]=Thunderbird Mail\nExec=thunderbird %u\n";

// A disconnected bus: no portal.
QDBusConnection noBus()
{
    // This constructor only looks up a connection by name. Nothing connects under this one, so the
    // result is disconnected and the session's real bus stays out of the tests.
    return QDBusConnection(QStringLiteral("quillmoor-test-no-bus"));
}

// A home of its own for the XDG lookups and a fake xdg-email first on PATH that records its
// arguments, one per line, and exits with $FAKE_XDG_EMAIL_EXIT.
class MailHandoffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral("config"));
        QDir(m_home.path()).mkpath(QStringLiteral("data/applications"));
        QDir(m_home.path()).mkpath(QStringLiteral("bin"));
        QDir(m_home.path()).mkpath(QStringLiteral("pdfs"));
        ::chmod(QFile::encodeName(path(QStringLiteral("pdfs"))).constData(), 0700);
    }

    QString path(const QString &relative) const { return QDir(m_home.path()).filePath(relative); }

    // Takes a path relative to the home, whose folder must exist already, as QFile creates none. A
    // failed ASSERT ends only this helper, not the test that called it.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Replaces the whole list, so the last call decides. The value is a semicolon-separated list,
    // here with a single entry.
    void setDefault(const QByteArray &desktopId)
    {
        write(QStringLiteral("config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/mailto=" + desktopId + ";\n");
    }

    void installFakeXdgEmail()
    {
        // The redirection truncates the log, so it holds the latest start only, and it creates the
        // file even when there are no arguments. An argument with a line break in it would be read
        // back as two.
        write(QStringLiteral("bin/xdg-email"),
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_XDG_EMAIL_LOG\"\n"
            "exit \"${FAKE_XDG_EMAIL_EXIT:-0}\"\n");
        // QFile creates the script without execute permission, and a PATH lookup would pass over
        // it.
        QFile::setPermissions(path(QStringLiteral("bin/xdg-email")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Gives an empty list if the fake never ran.
    QStringList recorded() const
    {
        QFile log(path(QStringLiteral("log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        // Every argument ends in a newline, so the split leaves an empty string at the end:
        // "--utf8\n" gives "--utf8" and "".
        lines.removeLast();
        return lines;
    }

    // Must stay the first member: the ones below call path() in their initializers, and members
    // are initialized in the order of declaration.
    QTemporaryDir m_home;
    ScopedEnvironment m_configHome {"XDG_CONFIG_HOME", QFile::encodeName(path("config"))};
    // No folder called "none" is created, so handlers set up system-wide on the machine can't leak
    // into the lookups.
    ScopedEnvironment m_configDirs {"XDG_CONFIG_DIRS", QFile::encodeName(path("none"))};
    ScopedEnvironment m_dataHome {"XDG_DATA_HOME", QFile::encodeName(path("data"))};
    ScopedEnvironment m_dataDirs {"XDG_DATA_DIRS", QFile::encodeName(path("none"))};
    ScopedEnvironment m_desktop {"XDG_CURRENT_DESKTOP", "", false};
    // The home's bin comes first, so the fake hides an installed xdg-email. The system folders
    // stay for the commands the scripts call, such as sleep.
    ScopedEnvironment m_path {"PATH", QFile::encodeName(path("bin")) + ":/usr/bin:/bin"};
    ScopedEnvironment m_log {"FAKE_XDG_EMAIL_LOG", QFile::encodeName(path("log"))};
};

// One state of the desktop and what is expected of it. canCompose stands for two results that have
// to agree: what MailHandoff::canCompose says and whether the hand-off then succeeds.
struct HandlerRow
{
    const char *name;
    // Null leaves the desktop without a default mail handler.
    const char *desktopId;
    // Empty means that no desktop entry is written, as for a default app that is not installed.
    QByteArray entry;
    bool canCompose;
    std::optional<QString> appName;
};

// Among the less obvious rows, the KMail entry lies in a subfolder that its id spells with a dash,
// and "Mutt.app Mail.app" is expected to be shown as "Mutt Mail", without either ".app".
const HandlerRow kHandlerRows[] = {
    {"thunderbird", "thunderbird.desktop", kThunderbird, true, QStringLiteral("Thunderbird")},
    {"evolution", "org.gnome.Evolution.desktop",
        "[Desktop Entry]\nName=Evolution\nExec=evolution %U\n", true,
        QStringLiteral("Evolution")},
    {"kmail_in_a_subfolder", "kde4-KMail2.desktop", "[Desktop Entry]\nName=KMail\n", true,
        QStringLiteral("KMail")},
    {"unknown_client", "mutt.desktop", "[Desktop Entry]\nName=Mutt.app Mail.app\n", false,
        QStringLiteral("Mutt Mail")},
    {"not_installed", "thunderbird.desktop", {}, false, std::nullopt},
    {"none", nullptr, {}, false, std::nullopt},
};

class MailHandlers : public MailHandoffTest, public ::testing::WithParamInterface<HandlerRow>
{ };

} // namespace

// Sets up the row's desktop, then asks for the route, the name and a real hand-off, so that the
// answer given beforehand is held against what happens.
TEST_P(MailHandlers, decide_the_route_and_the_name)
{
    const HandlerRow &row = GetParam();
    installFakeXdgEmail();
    if (row.desktopId)
        setDefault(row.desktopId);
    if (!row.entry.isEmpty()) {
        QString relative = QString::fromLatin1(row.desktopId);
        // A desktop id joins subfolders with dashes. Index 4 is the dash after "kde4", so
        // "kde4-KMail2.desktop" is written to "kde4/KMail2.desktop".
        if (relative.startsWith(QStringLiteral("kde4-"))) {
            relative[4] = u'/';
            QDir(path(QStringLiteral("data/applications"))).mkpath(QStringLiteral("kde4"));
        }
        write(QStringLiteral("data/applications/") + relative, row.entry);
    }
    TemporaryPDFs folders(path(QStringLiteral("pdfs/root")));

    EXPECT_EQ(MailHandoff::canCompose({}, {}, nullptr), row.canCompose);
    EXPECT_EQ(MailHandoff::emailAppName(), row.appName);
    const QString failure = failureOf(
        MailHandoff::composeInEmailApp({}, {}, noBus(), folders));
    EXPECT_EQ(failure.isEmpty(), row.canCompose) << failure.toStdString();
    if (!row.canCompose) {
        // The message names the app if one was found and falls back to the general text if not.
        EXPECT_EQ(failure,
            row.appName ? *row.appName
                    + QStringLiteral(" can't take attachments from Quillmoor. Set another "
                                     "default email app in your system settings.")
                        : QStringLiteral("Quillmoor couldn't find an email app that can take "
                                         "attachments. Set a default email app in your system "
                                         "settings."));
        // The fake creates the log whenever it starts, so a missing log proves that it didn't.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("log")))) << "nothing started";
    }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MailHandlers, ::testing::ValuesIn(kHandlerRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MailHandoffTest, no_xdg_email_means_no_email_app)
{
    setDefault("thunderbird.desktop");
    write(QStringLiteral("data/applications/thunderbird.desktop"), kThunderbird);
    // Narrower than the fixture's PATH, which would still find an xdg-email in /usr/bin. The
    // variable hides the fixture's path(), hence the this->.
    ScopedEnvironment path("PATH", QFile::encodeName(this->path("bin")));

    EXPECT_FALSE(MailHandoff::canCompose({}, {}, nullptr));
}

TEST_F(MailHandoffTest, hands_outside_text_over_as_inert_arguments)
{
    installFakeXdgEmail();
    setDefault("thunderbird.desktop");
    write(QStringLiteral("data/applications/thunderbird.desktop"), kThunderbird);
    TemporaryPDFs folders(path(QStringLiteral("pdfs/root")));
    const QString invoice = QDir(folders.makeFolder()).filePath(QStringLiteral("INV-7.pdf"));
    // write() wants a path relative to the home: for a home of "/tmp/abc", 8 characters long,
    // mid(9) also drops the slash.
    write(invoice.mid(m_home.path().size() + 1), "%PDF-1.7");
    const EmailMessage message {
        {QStringLiteral("-x@example.com"), QStringLiteral("a?cc=b&x@example.com"),
            QStringLiteral("o'neil,two@example.com")},
        QStringLiteral("Invoice? Yes"), QStringLiteral("Hello\n&attach=/etc/passwd")};

    const QString failure
        = failureOf(MailHandoff::composeInEmailApp(message, {invoice}, noBus(), folders));

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Commas between recipients stay bare while the one inside an address becomes %2C, so three
    // addresses remain three. The encoded "?" and "&" can't start a field of their own, and the
    // leading "-" is no option behind "mailto:".
    const QStringList expected {QStringLiteral("--utf8"), QStringLiteral("--attach"), invoice,
        QStringLiteral("mailto:-x@example.com,a%3Fcc%3Db%26x@example.com,"
                       "o%27neil%2Ctwo@example.com?subject=Invoice%3F%20Yes"
                       "&body=Hello%0D%0A%26attach%3D%2Fetc%2Fpasswd")};
    EXPECT_EQ(recorded(), expected);
    // Removes the folders this object still owns. The invoice has to survive, as the mail app may
    // read it after the hand-off has ended.
    folders.removeOwn();
    EXPECT_TRUE(QFileInfo::exists(invoice)) << "released for the mail app";
}

TEST_F(MailHandoffTest, hands_over_no_control_character_and_the_subject_on_one_line)
{
    installFakeXdgEmail();
    setDefault("thunderbird.desktop");
    write(QStringLiteral("data/applications/thunderbird.desktop"), kThunderbird);
    TemporaryPDFs folders(path(QStringLiteral("pdfs/root")));
    const QString invoice = QDir(folders.makeFolder()).filePath(QStringLiteral("INV-7.pdf"));
    write(invoice.mid(m_home.path().size() + 1), "%PDF-1.7");
    const EmailMessage message {{QStringLiteral("ada@example.com")},
        QStringLiteral("Invoice\r\nBcc: eve@example.com\u0007"),
        QStringLiteral("Hi\u0000 there\r\nBye\u001b[2J\u007f")};

    const QString failure
        = failureOf(MailHandoff::composeInEmailApp(message, {invoice}, noBus(), folders));

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QStringList expected {QStringLiteral("--utf8"), QStringLiteral("--attach"), invoice,
        QStringLiteral("mailto:ada@example.com?subject=Invoice%20Bcc%3A%20eve%40example.com"
                       "&body=Hi%20there%0D%0ABye%5B2J")};
    EXPECT_EQ(recorded(), expected);
    folders.removeOwn();
}

TEST_F(MailHandoffTest, reports_a_failing_or_lingering_xdg_email)
{
    installFakeXdgEmail();
    setDefault("thunderbird.desktop");
    write(QStringLiteral("data/applications/thunderbird.desktop"), kThunderbird);
    TemporaryPDFs folders(path(QStringLiteral("pdfs/root")));
    {
        // Set for this block only; the fake exits with 0 when the variable is missing.
        ScopedEnvironment exit("FAKE_XDG_EMAIL_EXIT", "3");

        EXPECT_EQ(failureOf(MailHandoff::composeInEmailApp({}, {}, noBus(), folders)),
            QStringLiteral("Quillmoor couldn't open the email in your email app."));
    }
    // With exec the sleep itself is the started process. It outlives the 100 ms allowed below, and
    // a program still running by then counts as success, while one that can't be started is a
    // failure.
    write(QStringLiteral("bin/lingering"), "#!/bin/sh\nexec sleep 2\n");
    QFile::setPermissions(path(QStringLiteral("bin/lingering")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(QCoro::waitFor(XdgEmail::compose(
        path(QStringLiteral("bin/lingering")), {}, std::chrono::milliseconds(100))));
    EXPECT_FALSE(QCoro::waitFor(XdgEmail::compose(path(QStringLiteral("bin/missing")), {})));
}

TEST_F(MailHandoffTest, links_names_a_mail_client_would_cut)
{
    TemporaryPDFs folders(path(QStringLiteral("pdfs/root")));
    const QString folder = folders.makeFolder();
    const QString plain = QDir(folder).filePath(QStringLiteral("INV-1.pdf"));
    const QString quoted = QDir(folder).filePath(QStringLiteral("O'Brien, Ltd INV-2.pdf"));
    for (const QString &file : {plain, quoted})
        write(file.mid(m_home.path().size() + 1), "%PDF-1.7");

    const QStringList paths = MailHandoff::attachmentPaths({plain, quoted}, folders);

    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], plain);
    // The apostrophe becomes a typographic one and the comma is dropped, while a name without
    // either keeps its path unchanged.
    EXPECT_EQ(QFileInfo(paths[1]).fileName(), QStringLiteral("O\u2019Brien Ltd INV-2.pdf"));
    EXPECT_NE(QFileInfo(paths[1]).absolutePath(), folder) << "a private folder of its own";
    struct stat original {}, linked {};
    ASSERT_EQ(::stat(QFile::encodeName(quoted).constData(), &original), 0);
    ASSERT_EQ(::stat(QFile::encodeName(paths[1]).constData(), &linked), 0);
    // The same inode means the new name leads to the same file and not to a copy of it.
    EXPECT_EQ(original.st_ino, linked.st_ino);
}

// The desktop has no mail client here, so only the hook tells the two answers apart.
TEST_F(MailHandoffTest, a_replaced_hook_is_told_apart_but_the_desktop_still_answers_for_itself)
{
    const MailHandoff::Compose original = MailHandoff::compose();
    const bool replacedByDefault = MailHandoff::isComposeReplaced();

    // This hook would take any mail, yet canCompose must still answer for the desktop. Results go
    // into locals so that the original is back before the checks.
    MailHandoff::setCompose([](EmailMessage, QStringList) -> QCoro::Task<> { co_return; });
    const bool replaced = MailHandoff::isComposeReplaced();
    const bool desktopTakesIt = MailHandoff::canCompose({}, {}, nullptr);
    MailHandoff::setCompose(original);

    EXPECT_FALSE(replacedByDefault);
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(desktopTakesIt);
    EXPECT_FALSE(MailHandoff::isComposeReplaced());
}

TEST(MailHandoffHook, is_replaced_for_the_process_and_items_lead_with_the_body)
{
    const MailHandoff::Compose original = MailHandoff::compose();
    QList<std::pair<EmailMessage, QStringList>> calls;
    // The hook refers to the local list, so it must be replaced before this test returns.
    MailHandoff::setCompose([&calls](EmailMessage message, QStringList files) -> QCoro::Task<> {
        calls.append({message, files});
        co_return;
    });
    const EmailMessage message {{QStringLiteral("a@example.com")}, QStringLiteral("S"), {}};

    QCoro::waitFor(MailHandoff::compose()(message, {QStringLiteral("/t/a.pdf")}));
    MailHandoff::setCompose(original);

    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].first, message);
    EXPECT_EQ(calls[0].second, QStringList {QStringLiteral("/t/a.pdf")});
    // An empty body still takes the first place, so files always start at the second.
    EXPECT_EQ(MailHandoff::items(message, {}), QVariantList {QString()});
    EXPECT_EQ(MailHandoff::items(message, {QStringLiteral("/t/a.pdf"), QStringLiteral("/t/b.pdf")}),
        (QVariantList {QString(), QUrl::fromLocalFile(QStringLiteral("/t/a.pdf")),
            QUrl::fromLocalFile(QStringLiteral("/t/b.pdf"))}));
}
