/*
 * Installs the build folder once into a temporary folder and checks the result the way a desktop
 * would meet it. The suite's set-up runs CMake's install step with DESTDIR, and the tests then
 * only read that shared tree through installed(). They compare the list of files, run the outside
 * validators, look up what the desktop entry names, and ask the app's own code whether the
 * installed program counts as installed. A tool's exit code and its output travel together in a
 * ToolRun.
 */
#include "app/start/DesktopInstallation.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    // Stays -1 when no tool was run, so a check for exit code 0 fails.
    int exitCode = -1;
    QByteArray output;
};

ToolRun run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Errors and ordinary output end up in one text, so an empty output means that the tool was
    // silent on both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    return {
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// The build folder installed into a fresh folder as DESTDIR, under the default prefix.
class Install : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so every test sees the same tree and must leave it unchanged
    // for the next.
    static void SetUpTestSuite()
    {
        s_destination = new QTemporaryDir;
        ASSERT_TRUE(s_destination->isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the prefix: with /tmp/x, the program lands in
        // /tmp/x/usr/local/bin. The rest of the environment is passed on.
        environment.insert(QStringLiteral("DESTDIR"), s_destination->path());
        const ToolRun install = run(QStringLiteral(QUILLMOOR_CMAKE),
            {QStringLiteral("--install"), QStringLiteral(QUILLMOOR_BUILD_FOLDER),
                QStringLiteral("--prefix"), QStringLiteral("/usr/local")},
            environment);
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }

    static void TearDownTestSuite()
    {
        // Deleting the object also removes the folder from the disk.
        delete s_destination;
        s_destination = nullptr;
    }

    [[nodiscard]] static QString installed(const QString &relative)
    {
        // The path takes no leading slash. An empty one gives the prefix with a slash at its end,
        // which the file listing relies on.
        return s_destination->path() + QStringLiteral("/usr/local/") + relative;
    }

    // Runs a checker that the set-up script installs; its output is its complaints.
    static ToolRun check(const char *tool, QStringList arguments)
    {
        const QString program = QStandardPaths::findExecutable(QString::fromUtf8(tool));
        if (program.isEmpty()) {
            ADD_FAILURE() << tool << " is missing: run scripts/deps";
            // The empty run carries -1, so the caller's check of the exit code fails along with
            // this message.
            return {};
        }
        return run(program, arguments);
    }

    static inline QTemporaryDir *s_destination = nullptr;
};

TEST_F(Install,
    puts_the_app_its_relay_pdf_engine_entry_icons_and_metadata_into_the_prefix_and_nothing_else)
{
    // 9 fixed files and one icon for each of the 8 sizes make 17. Whatever else the install step
    // puts under the prefix fails the comparison, so a newly installed file has to be added here.
    QStringList expected = {QStringLiteral("bin/quillmoor"), QStringLiteral("bin/quillmoor-mcp"),
        QStringLiteral("lib/quillmoor/quillmoor-pdf-engine.so"),
        QStringLiteral("lib/quillmoor/quillmoor-pdf-host"),
        QStringLiteral("share/doc/quillmoor/copyright"),
        QStringLiteral("share/doc/quillmoor/changelog.gz"),
        QStringLiteral("share/applications/com.brell.brindle.desktop"),
        QStringLiteral("share/icons/hicolor/scalable/apps/com.brell.brindle.svg"),
        QStringLiteral("share/metainfo/com.brell.brindle.metainfo.xml")};
    const QList<int> sizes = {16, 24, 32, 48, 64, 128, 256, 512};
    for (const int size : sizes)
        expected.append(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/com.brell.brindle.png").arg(size));

    QStringList found;
    const QString prefix = installed(QString());
    // Hidden files are listed too, so a stray dot file doesn't go unnoticed.
    QDirIterator it(prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next().mid(prefix.size()));
    // The iterator promises no order, so both lists are sorted before they are compared.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);

    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/quillmoor"))).isExecutable());
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/quillmoor-mcp"))).isExecutable());
    EXPECT_FALSE(QFileInfo(installed(QStringLiteral("lib/quillmoor/quillmoor-pdf-engine.so")))
                     .isExecutable())
        << "a library no program starts";
    EXPECT_TRUE(
        QFileInfo(installed(QStringLiteral("lib/quillmoor/quillmoor-pdf-host"))).isExecutable());
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        const QImage icon(installed(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/com.brell.brindle.png").arg(size)));
        // An icon that can't be loaded is a null image of size 0 x 0, so it fails here as well.
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
    }
}

TEST_F(Install, desktop_entry_and_metadata_pass_their_validators)
{
    const QString entry = installed(QStringLiteral("share/applications/com.brell.brindle.desktop"));
    const QString metainfo
        = installed(QStringLiteral("share/metainfo/com.brell.brindle.metainfo.xml"));

    const ToolRun desktop = check("desktop-file-validate", {entry});
    EXPECT_EQ(desktop.exitCode, 0);
    EXPECT_EQ(desktop.output, QByteArray()) << "warnings count too";
    // Validates without network access and with the pickiest hints included. Only the exit code
    // decides here, so a hint that leaves it at 0 is tolerated.
    const ToolRun appstream = check("appstreamcli",
        {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
            metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output.toStdString();
}

TEST_F(Install, entry_and_metadata_name_what_was_installed)
{
    QFile file(installed(QStringLiteral("share/applications/com.brell.brindle.desktop")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QByteArray, QString> entry;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splits at the first equals sign: Exec=quillmoor gives the key Exec, and later equals
        // signs stay in the value. Lines without one, such as group headings, are skipped, and a
        // repeated key keeps its last value.
        if (const qsizetype equals = line.indexOf('='); equals > 0)
            entry.insert(line.left(equals), QString::fromUtf8(line.mid(equals + 1)));
    }

    // The whole value is taken as a file name, so an argument added to Exec would make this fail.
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("bin/") + entry.value("Exec"))));
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/")
        + entry.value("Icon") + QStringLiteral(".svg"))));
    // The class X11 gives the app's windows is the application name.
    EXPECT_EQ(entry.value("StartupWMClass"), QStringLiteral("Quillmoor"));

    QFile metainfo(installed(QStringLiteral("share/metainfo/com.brell.brindle.metainfo.xml")));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    // The closing quote belongs to the search text, so that 1.2 isn't found in 1.20.
    EXPECT_TRUE(metainfo.readAll().contains(R"(<release version=")" QUILLMOOR_VERSION R"(")"));
}

TEST_F(Install, counts_as_in_applications_where_the_build_tree_does_not)
{
    const QString executable = installed(QStringLiteral("bin/quillmoor"));

    // The path still has the temporary folder in front of /usr/local, so the answer can't depend
    // on the path starting with the prefix.
    EXPECT_TRUE(DesktopInstallation::isInApplications(executable));
    // The expected folder is canonical, with links resolved, because the temporary folder may
    // itself be reached through one.
    EXPECT_EQ(DesktopInstallation::helperPath(executable),
        QFileInfo(executable).canonicalPath() + QStringLiteral("/quillmoor-mcp"));
    EXPECT_FALSE(DesktopInstallation::isInApplications(QStringLiteral(QUILLMOOR_BINARY)));
}

} // namespace
