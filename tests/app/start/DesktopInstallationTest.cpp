/*
 * Checks how an executable's path decides whether it counts as installed and where its helper is
 * looked for, then how the application gets its name and icon and how its main window comes up.
 * Each table row lays out empty files and links in a temporary folder, and the fixture turns the
 * row's relative paths into absolute ones for the parameterised test. The other two tests work on
 * application-wide state and real widgets, so they need a running QApplication.
 */
#include "app/start/DesktopInstallation.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct LocationRow
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest asks.
    const char *name;
    // Empty files made with their folders in a fresh folder; "link -> target" makes a
    // symbolic link instead.
    std::initializer_list<const char *> entries;
    // May itself be a link; the helper below is then expected beside the link's target, not beside
    // the link.
    const char *executable;
    bool isInApplications;
    const char *helper;
};

class InstallLocation : public ::testing::TestWithParam<LocationRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QDir root(m_root.path());
        for (const char *entry : GetParam().entries) {
            const QStringList parts = QString::fromUtf8(entry).split(QStringLiteral(" -> "));
            const QString path = root.filePath(parts.first());
            // Neither opening a file nor making a link creates folders; mkpath also succeeds when
            // the folder is already there.
            ASSERT_TRUE(root.mkpath(QFileInfo(path).path()));
            if (parts.size() == 2) {
                // A relative target would be read from the link's own folder, so the full path is
                // given.
                ASSERT_TRUE(QFile::link(root.filePath(parts.last()), path));
            } else {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
    }

    [[nodiscard]] QString path(const char *relative) const
    {
        return QDir(m_root.path()).filePath(QString::fromUtf8(relative));
    }
    // The same path below the fresh folder's real path (a temporary folder may lie behind a
    // link).
    [[nodiscard]] QString realPath(const char *relative) const
    {
        // Only the root is resolved, because the helper is never created and canonicalFilePath is
        // empty for a path that does not exist.
        return QDir(QFileInfo(m_root.path()).canonicalFilePath())
            .filePath(QString::fromUtf8(relative));
    }

    QTemporaryDir m_root;
};

TEST_P(InstallLocation, needs_the_desktop_entry_beside_the_real_executable)
{
    const QString executable = path(GetParam().executable);

    EXPECT_EQ(DesktopInstallation::isInApplications(executable), GetParam().isInApplications);
    EXPECT_EQ(DesktopInstallation::helperPath(executable), realPath(GetParam().helper));
}

// The rows expecting false fail for different reasons: no desktop entry, an entry of another name,
// a folder not called bin, and a link whose target lies outside the prefix.
const LocationRow kLocationRows[] = {
    {"installed_prefix", {"usr/bin/quillmoor", "usr/share/applications/com.brell.brindle.desktop"},
        "usr/bin/quillmoor", true, "usr/bin/quillmoor-mcp"},
    {"build_tree", {"build/CMakeCache.txt", "build/bin/quillmoor"}, "build/bin/quillmoor", false,
        "build/bin/quillmoor-mcp"},
    {"prefix_without_the_entry", {"opt/bin/quillmoor", "opt/share/applications/other.desktop"},
        "opt/bin/quillmoor", false, "opt/bin/quillmoor-mcp"},
    {"entry_beside_a_folder_not_named_bin",
        {"usr/libexec/quillmoor", "usr/share/applications/com.brell.brindle.desktop"},
        "usr/libexec/quillmoor", false, "usr/libexec/quillmoor-mcp"},
    {"link_from_a_prefix_into_a_build_tree",
        {"build/bin/quillmoor", "home/.local/share/applications/com.brell.brindle.desktop",
            "home/.local/bin/quillmoor -> build/bin/quillmoor"},
        "home/.local/bin/quillmoor", false, "build/bin/quillmoor-mcp"},
    {"link_to_an_installed_copy",
        {"usr/bin/quillmoor", "usr/share/applications/com.brell.brindle.desktop",
            "links/quillmoor -> usr/bin/quillmoor"},
        "links/quillmoor", true, "usr/bin/quillmoor-mcp"},
};
INSTANTIATE_TEST_SUITE_P(Table, InstallLocation, ::testing::ValuesIn(kLocationRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DesktopInstallation, names_the_app_by_its_entry_and_draws_its_icon)
{
    DesktopInstallation::identifyApplication();

    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("com.brell.brindle"));
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Drawn from the SVG at whatever size is asked, not scaled from one bitmap.
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // A failed rendering can still give a pixmap of the right size, so the middle must not be
        // transparent.
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0);
    }
}

} // namespace

TEST(DesktopInstallationWindow, in_the_background_the_main_window_comes_up_minimised_without_focus)
{
    // Holds the focus first, so there is an active window that the background one must not
    // displace.
    QWidget other;
    other.show();
    other.activateWindow();
    QWidget background;
    QWidget foreground;

    DesktopInstallation::showMainWindow(&background, true);
    DesktopInstallation::showMainWindow(&foreground, false);
    QCoreApplication::processEvents();

    EXPECT_TRUE(background.isVisible());
    EXPECT_TRUE(background.isMinimized());
    EXPECT_FALSE(background.isActiveWindow());
    // Left set, the attribute would keep later calls of show from activating the window.
    EXPECT_FALSE(background.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(foreground.isVisible());
    EXPECT_FALSE(foreground.isMinimized());
}
