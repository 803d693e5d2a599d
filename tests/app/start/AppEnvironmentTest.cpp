/*
 * Drives AppEnvironment, the object that wires up a launch, through its public methods inside a
 * sandbox of temporary folders. Each test first prepares settings, folders or a library on disk,
 * then builds an environment from the sandbox's inputs and asks it for the objects it hands out.
 * Launches given a flag such as --show-time count as automated and must stay off the user's data,
 * settings and socket. Tests about restarts build several environments in turn over one sandbox,
 * each destroyed before the next. The sync tests add a second Store that plays another computer.
 */
#include "app/start/AppEnvironment.h"
#include "app/start/SettingsScreens.h"

#include "StartTesting.h"
#include "channel/AssistantChannel.h"
#include "core/backup/Backups.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "core/store/QuickCheckAhead.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/sync/ChangeExporter.h"
#include "core/sync/CloudAccess.h"
#include "core/sync/HybridClock.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/SyncFolder.h"
#include "core/values/Identity.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/support/FailingFolders.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/main/FileDialogPanels.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/sync/SymbolRow.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Googletest builds a new fixture for each test and each table row, so settings and libraries left
// in one sandbox do not reach the next test.
class AppEnvironmentTest : public ::testing::Test
{
protected:
    // Stores the data directory override where an ordinary launch looks for it. The callers here
    // do so before they build their environment, and the local QSettings writes its file when it
    // goes out of scope, so the value is on disk by then.
    void setOverride(const QString &path)
    {
        QSettings standard(sandbox.standardSettingsFile(), QSettings::IniFormat);
        standard.setValue(AppEnvironment::dataDirectoryKey, path);
    }

    StartSandbox sandbox;
};

// One launch and the data directory it should choose. A null overrideFolder leaves the key out of
// the settings, while an empty string stores an empty value; both should lead to the default
// folder.
struct DirectoryRow
{
    const char *name;
    bool automated;
    const char *overrideFolder; // relative to the sandbox; "" for an empty value, null for none
    const char *expected; // "default", "override" or "throwaway"
};

// Two parameterised tests share this fixture, so each row of kDirectoryRows runs once against
// dataDirectory() and once against expectedLibrary().
class DataDirectoryChoice : public AppEnvironmentTest,
                            public ::testing::WithParamInterface<DirectoryRow>
{
};

TEST_P(DataDirectoryChoice, follows_the_run_and_the_override)
{
    const DirectoryRow &row = GetParam();
    // The pointer is tested before its first character: null skips the override, "" stores an
    // empty string, and "mine" becomes an absolute path inside the sandbox.
    if (row.overrideFolder)
        setOverride(
            *row.overrideFolder ? sandbox.path(QString::fromUtf8(row.overrideFolder)) : QString());
    AppEnvironment environment(sandbox.inputs(
        row.automated ? QStringList {QStringLiteral("--show-time")} : QStringList {}));

    const std::optional<QString> directory = environment.dataDirectory();

    ASSERT_TRUE(directory);
    const QString expected = QString::fromUtf8(row.expected);
    if (expected == QLatin1String("default")) {
        EXPECT_EQ(*directory, sandbox.defaultDataDirectory());
    } else if (expected == QLatin1String("override")) {
        EXPECT_EQ(*directory, sandbox.path(QString::fromUtf8(row.overrideFolder)));
    } else {
        // The throwaway folder's last part differs from run to run, so only its parent and the
        // start of its name can be compared.
        EXPECT_EQ(QFileInfo(*directory).absolutePath(), sandbox.path(QStringLiteral("tmp")));
        EXPECT_TRUE(QFileInfo(*directory)
                        .fileName()
                        .startsWith(QLatin1String("com.brell.brindle.selfcheck-")));
        // createdDataDirectory() names a folder the environment made for itself, so here it must
        // be the very folder that dataDirectory() returned.
        EXPECT_EQ(environment.createdDataDirectory(), directory);
    }
}

// What the process's environment says where the user's settings and data live, for a test.
class XdgFolders
{
public:
    // The old values are read in the initialiser list, before the body overwrites them. The
    // variables belong to the whole process, so code on other threads would see the change as
    // well.
    XdgFolders(const QString &config, const QString &data)
        : m_config(qgetenv("XDG_CONFIG_HOME"))
        , m_data(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    }
    ~XdgFolders()
    {
        qputenv("XDG_CONFIG_HOME", m_config);
        qputenv("XDG_DATA_HOME", m_data);
    }

private:
    const QByteArray m_config;
    const QByteArray m_data;
};

TEST_P(DataDirectoryChoice, the_library_is_told_before_the_application_object_exists)
{
    const DirectoryRow &row = GetParam();
    if (row.overrideFolder)
        setOverride(
            *row.overrideFolder ? sandbox.path(QString::fromUtf8(row.overrideFolder)) : QString());
    // Declared before the environment and so destroyed after it: the variables keep pointing into
    // the sandbox for as long as the environment lives.
    const XdgFolders folders(sandbox.path("config"), sandbox.path("home-data"));
    // These arguments carry the program name first, as a process receives them. The sandbox's
    // inputs take the flags alone, hence mid(1) below.
    const QStringList arguments = row.automated
        ? QStringList {QStringLiteral("quillmoor"), QStringLiteral("--show-time")}
        : QStringList {QStringLiteral("quillmoor")};

    // Static and called before any environment exists, so the answer can come only from the
    // arguments, the process's variables and the settings on disk. It must match what the
    // environment then decides for itself.
    const std::optional<QString> expected = AppEnvironment::expectedLibrary(arguments);

    AppEnvironment environment(sandbox.inputs(arguments.mid(1)));
    if (row.automated) {
        // An automated run gets a folder of its own whose name is not known beforehand, so there
        // is no library path to tell.
        EXPECT_EQ(expected, std::nullopt);
    } else {
        ASSERT_TRUE(environment.dataDirectory());
        EXPECT_EQ(expected, QDir(*environment.dataDirectory()).filePath("Library.sqlite"));
    }
}

// The last row carries an override and still expects the throwaway folder: an automated run must
// not land in the user's chosen library.
const DirectoryRow kDirectoryRows[] = {
    {"ordinary_without_override", false, nullptr, "default"},
    {"ordinary_with_override", false, "mine", "override"},
    {"ordinary_with_empty_override", false, "", "default"},
    {"automated_without_override", true, nullptr, "throwaway"},
    {"automated_ignores_override", true, "mine", "throwaway"},
};
INSTANTIATE_TEST_SUITE_P(Table, DataDirectoryChoice, ::testing::ValuesIn(kDirectoryRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppEnvironmentTest, automated_runs_get_a_new_private_folder_each_and_remove_only_it)
{
    // Has the same prefix as the throwaway folders but belongs to neither run. It would vanish if
    // the clean-up matched names instead of removing only what the run created.
    const QString keep = sandbox.path(QStringLiteral("tmp/com.brell.brindle.selfcheck-KEEP"));
    QDir().mkpath(keep);
    QString first;
    QString second;
    {
        // Both live at the same time, so distinct names have to come from the folders themselves
        // and not from one run having tidied up before the other.
        AppEnvironment one(sandbox.inputs({QStringLiteral("--self-check")}));
        AppEnvironment two(sandbox.inputs({QStringLiteral("--self-check")}));
        first = one.dataDirectory().value();
        second = two.dataDirectory().value();
        // Opening the store puts a library file in the first folder, so the removal checked below
        // has to cope with a folder that is not empty.
        ASSERT_TRUE(one.store());

        EXPECT_NE(first, second);
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &info), 0);
        // The mask keeps the nine permission bits and drops the file type, which stat reports in
        // the same field. 0700 leaves access to the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("/Library.sqlite")));
    }

    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(keep));
}

TEST_F(AppEnvironmentTest, ordinary_runs_never_remove_their_data_directory)
{
    setOverride(sandbox.path(QStringLiteral("mine")));
    {
        // The inner block destroys the environment before the check, since a removal would happen
        // at destruction.
        AppEnvironment environment(sandbox.inputs({}));
        ASSERT_TRUE(environment.business());
        EXPECT_FALSE(environment.createdDataDirectory());
    }

    EXPECT_TRUE(QFileInfo::exists(sandbox.path(QStringLiteral("mine/Library.sqlite"))));
}

TEST_F(AppEnvironmentTest, automated_settings_start_empty_and_leave_the_users_alone)
{
    // Stands for the user's own settings. The first sync puts "time" on disk before the automated
    // run starts; the sync after the run reads the file again, so the comparison sees the disk and
    // not just this object's memory.
    QSettings standard(sandbox.standardSettingsFile(), QSettings::IniFormat);
    standard.setValue(QStringLiteral("sidebarSection"), QStringLiteral("time"));
    standard.sync();
    {
        // A settings file with the automated name in the user's folder, as if left over. The run
        // must not read "clients" from it. The block ends here so that the QSettings destructor
        // writes the file out.
        QSettings leftover(sandbox.path(QStringLiteral("config/com.brell.brindle.selfcheck.ini")),
            QSettings::IniFormat);
        leftover.setValue(QStringLiteral("sidebarSection"), QStringLiteral("clients"));
    }
    AppEnvironment environment(sandbox.inputs({QStringLiteral("--show-reports")}));

    QSettings *settings = environment.settings();

    EXPECT_NE(settings, environment.standardSettings());
    EXPECT_TRUE(settings->allKeys().isEmpty());
    // Makes the navigator change its section, which would show up in the user's file if the
    // automated run shared those settings.
    environment.navigator()->setSection(SidebarSection::reports);
    settings->sync();
    standard.sync();
    EXPECT_EQ(standard.value(QStringLiteral("sidebarSection")).toString(), QStringLiteral("time"));
    EXPECT_TRUE(environment.navigator()->offersSync());
}

TEST_F(AppEnvironmentTest, automated_runs_at_once_keep_their_settings_apart_and_remove_them)
{
    QString firstFile;
    QString secondFile;
    {
        AppEnvironment one(sandbox.inputs({QStringLiteral("--self-check")}));
        AppEnvironment two(sandbox.inputs({QStringLiteral("--show-time")}));
        firstFile = one.settings()->fileName();
        secondFile = two.settings()->fileName();

        // Only the first run writes a value. After both have synced, the second must still lack
        // the key, which would not hold if they shared one file.
        one.settings()->setValue(QStringLiteral("sidebarSection"), QStringLiteral("time"));
        one.settings()->sync();
        two.settings()->sync();

        EXPECT_NE(firstFile, secondFile);
        // Each settings file sits inside its run's throwaway data directory, so removing that
        // directory takes the settings along.
        EXPECT_EQ(QFileInfo(firstFile).absolutePath(), one.dataDirectory());
        EXPECT_EQ(QFileInfo(secondFile).absolutePath(), two.dataDirectory());
        // Checked for the first run only: the second has stored nothing, so its file need not
        // exist yet.
        EXPECT_TRUE(QFileInfo::exists(firstFile));
        EXPECT_FALSE(two.settings()->contains(QStringLiteral("sidebarSection")));
    }

    EXPECT_FALSE(QFileInfo::exists(firstFile));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(firstFile).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(secondFile));
    // With both runs over, the temporary folder must be empty, which also catches files neither
    // path above names.
    EXPECT_TRUE(QDir(sandbox.path(QStringLiteral("tmp"))).isEmpty());
    EXPECT_EQ(QDir(sandbox.path(QStringLiteral("config"))).entryList(QDir::Files),
        QStringList {QStringLiteral("com.brell.brindle.ini")})
        << "nothing of an automated run in the user's settings folder";
}

TEST_F(AppEnvironmentTest, ordinary_runs_use_the_users_settings)
{
    AppEnvironment environment(sandbox.inputs({}));

    EXPECT_EQ(environment.settings(), environment.standardSettings());
    EXPECT_EQ(environment.settings()->fileName(), sandbox.standardSettingsFile());
    // The sync tab comes with a build that syncs.
    EXPECT_EQ(environment.navigator()->offersSync(), CloudAccess::isEntitled());
}

// Sync needs four things together: a build entitled to it, an ordinary launch, the switch on and a
// folder set. Each row after the first takes one of the last three away, and the first row follows
// the build.
TEST_F(AppEnvironmentTest, a_launch_syncs_with_the_folder_only_when_built_with_sync_switched_on_and_given_one)
{
    struct Row
    {
        const char *name;
        bool automated;
        bool switchedOn;
        bool folder;
        bool syncs;
    };
    const Row rows[] = {
        {"switched_on_with_a_folder", false, true, true, CloudAccess::isEntitled()},
        {"switched_off", false, false, true, false},
        {"no_folder", false, true, false, false},
        {"automated", true, true, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AppEnvironment environment(sandbox.inputs(
            row.automated ? QStringList {QStringLiteral("--show-time")} : QStringList {}));
        QSettings *settings = environment.settings();
        // The switch and the folder are written after the environment was built, so this also
        // requires that the answer is taken from the settings when asked for, not when
        // constructed.
        settings->setValue(SyncModel::Keys::enabled.toString(), row.switchedOn);
        if (row.folder)
            settings->setValue(SyncModel::Keys::folder.toString(), sandbox.path(QStringLiteral("shared")));
        else
            settings->remove(SyncModel::Keys::folder.toString());

        EXPECT_EQ(environment.syncsWithFolder(), row.syncs);
        EXPECT_EQ(environment.syncEngine() != nullptr, row.syncs);
        // The model may be absent. When there is one, its active state has to agree with the
        // engine's presence.
        if (SyncModel *model = environment.syncModel())
            EXPECT_EQ(model->isActive(), row.syncs);
        // The ordinary rows share the sandbox's one settings file, so the keys are taken out again
        // to keep a row's values from reaching the next.
        settings->remove(SyncModel::Keys::enabled.toString());
        settings->remove(SyncModel::Keys::folder.toString());
    }
}

TEST_F(AppEnvironmentTest, the_users_settings_are_readable_by_the_user_alone)
{
    // The first pass starts without a settings file and the second with one that others can read.
    // Either way the file must end up closed to group and others.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "left readable by others" : "new");
        // Removes what the sandbox or the previous pass left behind, so that "new" really starts
        // without a file and the second pass writes its own.
        QFile::remove(sandbox.standardSettingsFile());
        if (earlier) {
            QDir().mkpath(QFileInfo(sandbox.standardSettingsFile()).absolutePath());
            QFile file(sandbox.standardSettingsFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Plain INI text. Keys under [General] are read by QSettings without a prefix, so this
            // one is found below as "kept".
            file.write("[General]\nkept=true\n");
            file.close();
            // Equals mode 0644. Set explicitly because the mode a new file gets depends on the
            // process's umask.
            ASSERT_TRUE(QFile::setPermissions(sandbox.standardSettingsFile(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        AppEnvironment environment(sandbox.inputs({}));

        environment.settings()->setValue(QStringLiteral("written"), true);
        // Permissions are read only after this sync, because writing may replace the file and must
        // not bring back an open mode.
        environment.settings()->sync();

        const QFileDevice::Permissions permissions
            = QFile::permissions(sandbox.standardSettingsFile());
        EXPECT_TRUE(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_FALSE(permissions
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                | QFile::WriteOther | QFile::ExeOther));
        // True only in the pass whose file held the key: tightening the permissions must keep the
        // contents, not start a fresh file.
        EXPECT_EQ(environment.settings()->value(QStringLiteral("kept")).toBool(), earlier);
    }
}

TEST_F(AppEnvironmentTest, updater_exists_only_outside_automated_runs)
{
    AppEnvironment ordinary(sandbox.inputs({}));
    AppEnvironment automated(
        sandbox.inputs({QStringLiteral("--render-samples"), QStringLiteral("out")}));

    EXPECT_NE(ordinary.updater(), nullptr);
    EXPECT_EQ(automated.updater(), nullptr);
}

// Returns the permission bits plus set-user-ID, set-group-ID and sticky, so a stray special bit
// fails a comparison too. It uses EXPECT because googletest's ASSERT macros need a void function;
// when stat fails, the zeroed struct makes it return 0.
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// A data folder's state before a launch and what should be left of it afterwards. existingMode is
// an int, since -1 has to stand beside real modes and mode_t is unsigned on Linux.
struct PrivacyRow
{
    const char *name;
    bool useOverride;
    int existingMode; // -1: the folder does not exist yet
    mode_t modeAfter;
    bool warns;
};

class DataDirectoryPrivacy : public AppEnvironmentTest,
                             public ::testing::WithParamInterface<PrivacyRow>
{
};

TEST_P(DataDirectoryPrivacy, makes_new_folders_private_and_reports_open_ones)
{
    const PrivacyRow &row = GetParam();
    const QString folder = row.useOverride ? sandbox.path(QStringLiteral("elsewhere/Quillmoor"))
                                           : sandbox.defaultDataDirectory();
    if (row.useOverride)
        setOverride(folder);
    if (row.existingMode >= 0) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // mkpath leaves a mode that depends on the umask, so chmod sets the exact bits the row
        // asks for.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(row.existingMode)), 0);
    }
    AppEnvironment::Inputs inputs = sandbox.inputs({});
    QStringList logged;
    // Catches the lines the environment would log. The list is declared before the environment and
    // so outlives it, which the captured reference needs.
    inputs.log = [&logged](const QString &line) { logged.append(line); };
    AppEnvironment environment(inputs);

    // Opening the store makes the environment settle on its data directory and prepare it. The
    // directory is asked for once more afterwards, so a repeated warning would show in the count
    // below.
    ASSERT_NE(environment.store(), nullptr);
    (void)environment.dataDirectory();

    // A folder that was already there keeps its mode: 0755 is expected to remain 0755 and only be
    // reported, while a new folder gets 0700.
    EXPECT_EQ(modeOf(folder), row.modeAfter);
    if (row.warns) {
        // One line, although the directory was used for the store and then asked for again.
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.first().startsWith(QStringLiteral("Quillmoor: ")));
        EXPECT_TRUE(logged.first().contains(folder)) << logged.first().toStdString();
    } else {
        EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    }
}

// 0750 gives others nothing but lets the group in, and it still has to be reported: anything
// beyond the owner counts as open.
const PrivacyRow kPrivacyRows[] = {
    {"new_default_folder", false, -1, 0700, false},
    {"new_override_folder", true, -1, 0700, false},
    {"existing_private_folder", false, 0700, 0700, false},
    {"existing_open_folder_is_left_and_reported", false, 0755, 0755, true},
    {"group_access_is_reported", true, 0750, 0750, true},
};
INSTANTIATE_TEST_SUITE_P(Table, DataDirectoryPrivacy, ::testing::ValuesIn(kPrivacyRows),
    [](const auto &info) { return std::string(info.param.name); });

// Two ways for a launch to end up without a store: the folder can't be determined at all, or the
// path it names can't serve as a folder.
struct FailureRow
{
    const char *name;
    bool dataDirectoryFails; // else the data directory is a file, so the store fails
};

class StoreFailure : public AppEnvironmentTest, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(StoreFailure, leaves_every_dependent_object_absent)
{
    AppEnvironment::Inputs inputs = sandbox.inputs({});
    if (GetParam().dataDirectoryFails) {
        // Throws in place of returning a path. The environment has to catch this and keep the
        // text, which the end of the test compares word for word.
        inputs.defaultDataDirectory = []() -> QString {
            throw Identity::Error(QStringLiteral("No home folder."));
        };
    } else {
        const QString file = sandbox.path(QStringLiteral("a-file"));
        // The temporary QFile creates the file and closes it at the end of the statement. An
        // ordinary file then lies where the data directory should be.
        QFile(file).open(QIODevice::WriteOnly);
        setOverride(file);
    }
    AppEnvironment environment(inputs);

    // The first call that needs a store. The getters after it must answer null instead of throwing
    // or using a missing store.
    EXPECT_EQ(environment.store(), nullptr);
    EXPECT_EQ(environment.business(), nullptr);
    EXPECT_EQ(environment.autosaver(), nullptr);
    EXPECT_EQ(environment.onboarding(), nullptr);
    EXPECT_EQ(environment.clients(), nullptr);
    FileDialogPanels panels;
    // The reports model also stays null until panels are set. Setting them first makes sure the
    // null below comes from the missing store.
    environment.setFilePanels(&panels);
    EXPECT_EQ(environment.reports(), nullptr);
    EXPECT_EQ(environment.documentsModel(), nullptr);
    EXPECT_EQ(environment.timeTracker(), nullptr);
    EXPECT_EQ(environment.notifications(), nullptr);
    EXPECT_EQ(environment.syncModel(), nullptr);
    ASSERT_TRUE(environment.storeError());
    EXPECT_FALSE(environment.storeError()->isEmpty());
    // With no store there can be no business, so the store's error is passed on as the reason
    // instead of a second text.
    EXPECT_EQ(environment.businessError(), environment.storeError());
    // Neither of these depends on the library, so they are still there for a window that has to
    // show the failure.
    EXPECT_NE(environment.navigator(), nullptr);
    EXPECT_NE(environment.lock(), nullptr);
    if (GetParam().dataDirectoryFails) {
        EXPECT_EQ(environment.storeError(), QStringLiteral("No home folder."));
    }
}

const FailureRow kFailureRows[] = {
    {"data_directory_unknown", true},
    {"data_directory_is_a_file", false},
};
INSTANTIATE_TEST_SUITE_P(Table, StoreFailure, ::testing::ValuesIn(kFailureRows),
    [](const auto &info) { return std::string(info.param.name); });

// Makes a library of `clients` clients in `folder` and closes it again.
void fillLibrary(const QString &folder, int clients)
{
    Store store(DataModel::model(), Store::Location::directory(folder));
    for (int i = 0; i < clients; ++i)
        store.viewContext()->insertNewObject("Client")->setStringValue(u"name", "Restored");
    store.save();
}

// Returns -1 without a store, a count no library can have, so a comparison in a test fails with a
// readable number instead of crashing on a null pointer.
qint64 clientsIn(Store *store)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Client");
    return store ? store->viewContext()->count(request) : -1;
}

TEST_F(AppEnvironmentTest, a_check_begun_ahead_never_opens_a_damaged_library)
{
    fillLibrary(sandbox.defaultDataDirectory(), 2);
    const QString library = QDir(sandbox.defaultDataDirectory()).filePath("Library.sqlite");
    // Spoils the Client table inside a library that was sound when written. It has to happen
    // before the check below is created, because that check is handed the path and may start
    // reading at once.
    StoreFiles::writeAll(library, StoreFiles::withSpoiledTableRoot(library, "Client"));
    AppEnvironment::Inputs inputs = sandbox.inputs({});
    inputs.libraryCheck = std::make_shared<QuickCheckAhead>(library);

    AppEnvironment environment(std::move(inputs));

    EXPECT_EQ(environment.store(), nullptr);
    EXPECT_TRUE(environment.storeError().value_or(QString()).contains("is damaged"));
}

// Follows three launches over one data directory: the first stages a restore, the second applies
// it and stages another that is then broken, and the third reports the failure.
TEST_F(AppEnvironmentTest, a_staged_restore_is_applied_before_the_store_opens)
{
    fillLibrary(sandbox.path("source"), 2);
    const QString zip = Backups::create(QDir(sandbox.path("source")).filePath("Library.sqlite"),
        sandbox.path("chosen"), false, "1.0", {}, QDateTime::currentDateTimeUtc());
    const QString chosenFolder = sandbox.path("My Backups");
    // A temporary QSettings, gone at the end of the statement and written to disk by then, so the
    // next environment reads the backup folder from the file.
    QSettings(sandbox.standardSettingsFile(), QSettings::IniFormat)
        .setValue("backupFolderPath", chosenFolder);
    {
        AppEnvironment first(sandbox.inputs({}));
        ASSERT_NE(first.store(), nullptr);
        EXPECT_EQ(first.restoreOutcome(), std::nullopt);
        // Nothing was staged yet, so the first launch opens a new, empty library. The 0 here and
        // the 2 after the next start tell the two libraries apart.
        EXPECT_EQ(clientsIn(first.store()), 0);
        (void)Backups::stageRestore(zip, *first.dataDirectory());
    }
    {
        AppEnvironment second(sandbox.inputs({}));
        EXPECT_EQ(clientsIn(second.store()), 2);
        const auto outcome = second.restoreOutcome();
        ASSERT_TRUE(outcome && outcome->restored);
        ASSERT_TRUE(outcome->restored->previous);
        // The library that was replaced is not thrown away; it goes to the folder the user chose
        // for backups.
        EXPECT_EQ(QFileInfo(*outcome->restored->previous).absolutePath(), chosenFolder);

        // A staging that cannot be read fails once, and the library stays.
        (void)Backups::stageRestore(zip, *second.dataDirectory());
        // Without this file the staging can't be recognised as a backup. The next start must
        // report that and still open the library with its 2 clients.
        QFile::remove(QDir(*second.dataDirectory()).filePath("Pending Restore/Backup Info.json"));
    }
    AppEnvironment third(sandbox.inputs({}));
    EXPECT_EQ(clientsIn(third.store()), 2);
    const auto outcome = third.restoreOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->restored);
    EXPECT_EQ(outcome->failure, Backups::Failure::notABackup().message());
}

TEST_F(AppEnvironmentTest, a_restore_over_a_damaged_library_starts_on_the_backup_and_keeps_it_aside)
{
    fillLibrary(sandbox.path("source"), 2);
    const QString zip = Backups::create(QDir(sandbox.path("source")).filePath("Library.sqlite"),
        sandbox.path("chosen"), false, "1.0", {}, QDateTime::currentDateTimeUtc());
    QString library;
    {
        // Creates the library and stages the backup over it. The block closes the store before the
        // file is read and damaged below, as an open connection could still write to it.
        AppEnvironment first(sandbox.inputs({}));
        ASSERT_NE(first.store(), nullptr);
        library = first.store()->filePath();
        (void)Backups::stageRestore(zip, *first.dataDirectory());
    }
    // Garbage over the head of the client table's root page.
    const qint64 root = StoreFiles::integerBeside(
        library, "SELECT rootpage FROM sqlite_master WHERE name = 'Client'");
    const qint64 pageSize = StoreFiles::integerBeside(library, "PRAGMA page_size");
    // SQLite's page 1 holds the file header and the schema table, so garbage there would be a
    // different kind of damage. The check also stops on a result that is no usable page number.
    ASSERT_GT(root, 1);
    QByteArray damaged = StoreFiles::readAll(library);
    // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize: root page 3 with pages
    // of 4096 bytes starts at byte 8192. Sixty-four bytes replace sixty-four, so the file keeps
    // its length and the other pages stay where they were.
    damaged.replace((root - 1) * pageSize, 64, QByteArray(64, '\xA5'));
    StoreFiles::writeAll(library, damaged);
    // First the backup folder can't be made: the restore waits for the next start.
    const QString blocked = sandbox.path("blocked");
    // A plain file under this name means that the path "blocked/Backups" can't be created, because
    // its parent is no folder.
    StoreFiles::writeAll(blocked, "a file");
    QSettings(sandbox.standardSettingsFile(), QSettings::IniFormat)
        .setValue("backupFolderPath", blocked + "/Backups");
    {
        AppEnvironment second(sandbox.inputs({}));
        // The damaged library must not be opened, and the restore can't go on without a place to
        // keep the old one, so this launch has no store.
        EXPECT_EQ(second.store(), nullptr);
        const std::optional<BackupsModel::Message> message = second.restoreMessage();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->title, "The Backup Couldn't Be Restored");
        EXPECT_TRUE(message->text.endsWith(
            "The backup stays ready and is restored at the next start."));
    }
    const QString backups = sandbox.path("My Backups");
    QSettings(sandbox.standardSettingsFile(), QSettings::IniFormat)
        .setValue("backupFolderPath", backups);

    AppEnvironment third(sandbox.inputs({}));

    EXPECT_EQ(clientsIn(third.store()), 2);
    const auto outcome = third.restoreOutcome();
    ASSERT_TRUE(outcome && outcome->restored);
    ASSERT_TRUE(outcome->restored->previous);
    // The old library can't be turned into a proper backup, so it is kept as a folder with its
    // files, and the name tells the user so.
    EXPECT_TRUE(outcome->restored->previousIsDamaged);
    EXPECT_EQ(QFileInfo(*outcome->restored->previous).absolutePath(), backups);
    EXPECT_TRUE(QFileInfo(*outcome->restored->previous).fileName().endsWith(" (damaged)"));
    // Byte for byte what was written above: the damaged file is moved aside unrepaired, so that
    // nothing more is lost from it.
    EXPECT_EQ(StoreFiles::readAll(QDir(*outcome->restored->previous).filePath("Library.sqlite")),
        damaged);
    const std::optional<BackupsModel::Message> message = third.restoreMessage();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text.contains(QFileInfo(*outcome->restored->previous).fileName()));
}

// A backup of two clients staged over a library of three in the default data directory.
QString stageTwoOverThree(const StartSandbox &sandbox)
{
    fillLibrary(sandbox.path("source"), 2);
    const QString zip = Backups::create(QDir(sandbox.path("source")).filePath("Library.sqlite"),
        sandbox.path("chosen"), false, "1.0", {}, QDateTime::currentDateTimeUtc());
    fillLibrary(sandbox.defaultDataDirectory(), 3);
    (void)Backups::stageRestore(zip, sandbox.defaultDataDirectory());
    return QDir(sandbox.defaultDataDirectory()).filePath("Restore Holding");
}

// The held sync of the swap fails, then the roll-back's: the library is back in its place,
// though the disk may not have kept that, and it opens; no new one is made and nothing says
// "as it was". The next start restores the backup over it.
TEST_F(AppEnvironmentTest, a_roll_back_the_disk_fails_opens_the_library_put_back_and_says_so)
{
    const QString holding = stageTwoOverThree(sandbox);
    {
        AppEnvironment second(sandbox.inputs({}));
        {
            // The first sync once the live files are held, and the one after it.
            int failed = 0;
            // Returning true makes that folder sync fail. While the holding folder doesn't exist,
            // the calls pass. The first one after it appears fails and sets the counter to 1, the
            // next fails and sets it to 2, and from then on both conditions are false and the rest
            // pass.
            const FailingFolders folders([&](int, const QString &) {
                if (failed == 1 || (failed == 0 && QFileInfo::exists(holding))) {
                    ++failed;
                    return true;
                }
                return false;
            });
            (void)second.store();
        }

        // Asks for the store again once the failures are lifted. The restore ran during the call
        // above, so this shows the library that call settled on.
        EXPECT_EQ(clientsIn(second.store()), 3);
        const std::optional<BackupsModel::Message> message = second.restoreMessage();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->title, "The Backup Couldn't Be Restored");
        EXPECT_FALSE(message->text.contains("as it was")) << message->text.toStdString();
        EXPECT_TRUE(message->text.contains("could not be written to the disk"));
        EXPECT_TRUE(
            message->text.endsWith("The backup stays ready and is restored at the next start."));
    }

    AppEnvironment third(sandbox.inputs({}));
    // The staged backup survived the failed attempt: the next start restores it, and the count
    // goes from 3 to 2.
    EXPECT_EQ(clientsIn(third.store()), 2);
    const auto outcome = third.restoreOutcome();
    ASSERT_TRUE(outcome && outcome->restored && outcome->restored->previous);
    // A sound library is kept as a single file, unlike the folder used for a damaged one.
    EXPECT_TRUE(QFileInfo(*outcome->restored->previous).isFile());
}

// A roll-back that can't move the held library back (something in the way of its folder):
// no library is opened or made in its place, and the window says where it is and what to do.
// Once the way is clear, the next start puts it back and restores the backup over it.
TEST_F(AppEnvironmentTest, a_library_a_roll_back_left_held_is_never_replaced_by_a_new_one)
{
    const QString holding = stageTwoOverThree(sandbox);
    const QDir data(sandbox.defaultDataDirectory());
    // Builds by hand the state a failed roll-back leaves: the library's files lie in the holding
    // folder and none are in their own place.
    ASSERT_TRUE(data.mkdir("Restore Holding"));
    for (const QString &name :
        data.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The prefix covers the database and any companion files SQLite keeps beside it under the
        // same name. The support folder starts with a dot, which is why the listing asks for
        // hidden entries. The holding folder itself doesn't match and so isn't moved into itself.
        if (name.startsWith("Library") || name == ".Library_SUPPORT") {
            ASSERT_TRUE(QFile::rename(data.filePath(name), QDir(holding).filePath(name)));
        }
    }
    ASSERT_TRUE(data.mkdir("Restore Holding.partial"));
    // A file inside keeps the folder from being empty, and a folder that isn't empty can't be
    // replaced by a rename or removed by a plain rmdir.
    StoreFiles::writeAll(data.filePath("Restore Holding.partial/in the way"), "x");
    {
        AppEnvironment second(sandbox.inputs({}));

        EXPECT_EQ(second.store(), nullptr);
        // Creating a library here would look like a successful start on empty data while the real
        // one sits in the holding folder.
        EXPECT_FALSE(QFileInfo::exists(data.filePath("Library.sqlite"))) << "a new library made";
        const QString error = second.storeError().value_or(QString());
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(holding))) << error.toStdString();
        EXPECT_TRUE(error.contains("Quit Quillmoor and open it again")) << error.toStdString();
        const std::optional<BackupsModel::Message> message = second.restoreMessage();
        ASSERT_TRUE(message);
        EXPECT_FALSE(message->text.contains("as it was")) << message->text.toStdString();
    }
    // Only the file goes. The empty folder stays, and the next start has to manage with it there.
    QFile::remove(data.filePath("Restore Holding.partial/in the way"));

    AppEnvironment third(sandbox.inputs({}));
    EXPECT_EQ(clientsIn(third.store()), 2);
    const auto outcome = third.restoreOutcome();
    ASSERT_TRUE(outcome && outcome->restored && outcome->restored->previous);
    EXPECT_TRUE(QFileInfo(*outcome->restored->previous).isFile()) << "the held library's backup";
}

TEST_F(AppEnvironmentTest, a_new_business_is_filled_from_the_locale_and_saved_at_once)
{
    AppEnvironment environment(sandbox.inputs({}));

    Business *business = environment.business();

    ASSERT_NE(business, nullptr);
    EXPECT_FALSE(environment.businessError());
    // Country, currency and language come from the sandbox's inputs and not from the machine the
    // test runs on.
    EXPECT_EQ(business->countryCode(), QStringLiteral("DE"));
    EXPECT_EQ(business->currencyCode(), QStringLiteral("EUR"));
    EXPECT_EQ(business->languageCode(), QStringLiteral("de"));
    // No unsaved changes remain, so the new business is already stored before anything else
    // happens, without waiting for the autosaver's delay.
    EXPECT_FALSE(environment.store()->viewContext()->hasChanges());
    ASSERT_NE(environment.autosaver(), nullptr);
    EXPECT_EQ(environment.autosaver()->delay().count(), 600);
    EXPECT_NE(environment.clients(), nullptr);
    // Asking twice must give the same object. A second model over the same store would hold its
    // own state, and two windows could disagree. The same is checked for the other models below.
    EXPECT_EQ(environment.clients(), environment.clients());
    ASSERT_NE(environment.documentsModel(), nullptr);
    EXPECT_EQ(environment.documentsModel()->business(), business);
    EXPECT_EQ(environment.documentsModel(), environment.documentsModel());
    ASSERT_NE(environment.timeTracker(), nullptr);
    EXPECT_EQ(environment.timeTracker()->business(), business);
    EXPECT_EQ(environment.timeTracker(), environment.timeTracker());
    EXPECT_NE(environment.notifications(), nullptr);
    EXPECT_EQ(environment.notifications(), environment.notifications());
    // The reports model waits for the file panels main makes.
    EXPECT_EQ(environment.reports(), nullptr);
    FileDialogPanels panels;
    environment.setFilePanels(&panels);
    // The null returned before must not be remembered: the model is made on the first request
    // after the panels are set, and then kept.
    ASSERT_NE(environment.reports(), nullptr);
    EXPECT_EQ(environment.reports(), environment.reports());
    EXPECT_EQ(environment.reports()->currencyCode(), QStringLiteral("EUR"));
}

TEST_F(AppEnvironmentTest, the_welcome_opens_on_a_new_store_outside_automated_runs)
{
    AppEnvironment ordinary(sandbox.inputs({}));
    AppEnvironment automated(sandbox.inputs({QStringLiteral("--show-time")}));

    // The order matters for the last check: the automated run's model is created second, and
    // shared() is expected to return the one created last, even though the ordinary one is used
    // again in between.
    ASSERT_NE(ordinary.onboarding(), nullptr);
    ASSERT_NE(automated.onboarding(), nullptr);

    EXPECT_EQ(ordinary.onboarding(), ordinary.onboarding());
    EXPECT_EQ(ordinary.onboarding()->business(), ordinary.business());
    EXPECT_TRUE(ordinary.onboarding()->isPresented());
    EXPECT_FALSE(automated.onboarding()->isPresented());
    EXPECT_EQ(Onboarding::shared(), automated.onboarding());
}

TEST_F(AppEnvironmentTest, the_earliest_business_is_taken_and_none_is_added)
{
    const QString directory = sandbox.defaultDataDirectory();
    {
        Store store(DataModel::model(), Store::Location::directory(directory));
        // Neither the first nor the last business inserted is the earliest. Picking by insertion
        // order would give 2024 or 2023; only a choice by creation date gives 2021.
        for (int year : {2024, 2021, 2023}) {
            auto *business = store.viewContext()->insertNew<Business>();
            business->setName(QString::number(year));
            business->setCreatedAt(QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC));
        }
        store.save();
    }
    AppEnvironment environment(sandbox.inputs({}));

    Business *business = environment.business();

    ASSERT_NE(business, nullptr);
    EXPECT_EQ(business->name(), QStringLiteral("2021"));
    FetchRequest all;
    all.entityName = QString::fromLatin1(Business::entityName);
    // Still three: finding an existing business must not lead to a new one being added from the
    // locale.
    EXPECT_EQ(environment.store()->viewContext()->count(all), 3);
}

// Another computer made the open document too, earlier: its copy survives the clean-up, and
// the editor follows it.
TEST_F(AppEnvironmentTest, changes_from_another_writer_reach_the_open_document)
{
    AppEnvironment environment(sandbox.inputs({}));
    DocumentsModel *const documents = environment.documentsModel();
    SyncCoordinator *const sync = environment.syncCoordinator();
    ASSERT_TRUE(documents && sync);
    EXPECT_EQ(environment.syncCoordinator(), sync);
    const QUuid shared = QUuid::createUuid();
    auto *mine = environment.store()->viewContext()->insertNew<Document>();
    // Both records get this identifier, which makes them two copies of one document. The dates
    // decide between them: 1 March is kept over 2 March.
    mine->setUuid(shared);
    mine->setCreatedAt(QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC));
    // Saved before the document is opened and before the second store starts, so the other writer
    // meets this copy in the file.
    environment.store()->save();
    documents->open(*mine);
    ASSERT_NE(documents->session(), nullptr);

    // A second store over the same folder has contexts of its own, so its changes reach the
    // environment only through the library file.
    Store other(DataModel::model(), Store::Location::directory(*environment.dataDirectory()));
    std::unique_ptr<Context> writer = other.newContext();
    // Marks the saved changes as written by sync, which sets them apart from the application's own
    // edits.
    writer->setTransactionAuthor(QStringLiteral("sync"));
    auto *theirs = writer->insertNew<Document>();
    theirs->setUuid(shared);
    theirs->setCreatedAt(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    writer->save();
    // An ObjectID belongs to the store that issued it. The other store's identifier is carried
    // over as a URI and resolved here, or the comparison below would set identifiers of two stores
    // side by side.
    const ObjectID survivor
        = environment.store()->managedObjectID(theirs->objectID().uriRepresentation()).value();

    // The batch has to be taken in before the clean-up, which can then see both copies. A total of
    // 1 means that one duplicate was removed.
    const RemoteChanges::Batch batch = sync->remoteChanges().process();
    ASSERT_TRUE(batch.inserted.contains(QStringLiteral("Document")));
    EXPECT_EQ(sync->cleanUpNow().total(), 1);

    ASSERT_NE(documents->session(), nullptr);
    // The document that was open is the copy that was removed, so the session must have moved to
    // the survivor. The missing notice shows that the user isn't told of a change that leaves the
    // document as it was.
    EXPECT_EQ(documents->session()->document()->objectID(), survivor);
    EXPECT_FALSE(documents->remoteNotice());
}

// The other computer's business is the older one: the clean-up after an import merges this
// one into it. Settings opened afterwards are made over the survivor, not the merged copy,
// whose record no longer belongs to any context.
TEST_F(AppEnvironmentTest, settings_after_the_clean_up_merged_the_business_away_open_over_the_survivor)
{
    AppEnvironment environment(sandbox.inputs({}));
    // Created by this launch and therefore younger than the one dated 2020 below, which makes it
    // the copy that gets merged away.
    Business *const mine = environment.business();
    SyncCoordinator *const sync = environment.syncCoordinator();
    ASSERT_TRUE(mine && sync);

    Store other(DataModel::model(), Store::Location::directory(*environment.dataDirectory()));
    std::unique_ptr<Context> writer = other.newContext();
    writer->setTransactionAuthor(QStringLiteral("sync"));
    auto *theirs = writer->insertNew<Business>();
    theirs->setCreatedAt(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    writer->save();
    const ObjectID survivor
        = environment.store()->managedObjectID(theirs->objectID().uriRepresentation()).value();
    (void)sync->remoteChanges().process();
    ASSERT_EQ(sync->cleanUpNow().total(), 1);
    // The merged copy has left its context although the pointer can still be asked. This null is
    // how code holding such a pointer can tell that its record is gone.
    ASSERT_EQ(mine->managedObjectContext(), nullptr);

    // Asked again on purpose: the environment must notice that the business it handed out earlier
    // is gone and look up the one that remains.
    Business *const business = environment.business();
    ASSERT_NE(business, nullptr);
    EXPECT_EQ(business->objectID(), survivor);
    EXPECT_EQ(business->managedObjectContext(), environment.store()->viewContext());

    const std::unique_ptr<SettingsWindow> window = SettingsScreens::make(environment);
    window->show();
    for (const SettingsTab tab : allSettingsTabs) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        // Opens the panes one after another and lets events run after each click, so that a pane
        // still reading the merged copy would be caught here. A tab this build doesn't show is
        // allowed to have no visible pane.
        window->tabButton(tab)->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->pane(tab)->isVisible() || !window->isTabShown(tab));
    }
}

// Moves the stamps of the one other computer's change file `sequence` five years ahead, as a
// broken clock would have written them.
bool stampYearsAhead(const SyncFolder &folder, qint64 sequence)
{
    const QList<QUuid> devices = folder.devices();
    if (devices.size() != 1)
        return false;
    QJsonObject file = QJsonDocument::fromJson(folder.read(devices.front(), sequence)).object();
    QJsonArray records = file.value(QStringLiteral("records")).toArray();
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject record = records[i].toObject();
        std::optional<HybridClock::Stamp> stamp
            = HybridClock::Stamp::parsed(record.value(QStringLiteral("stamp")).toString());
        if (!stamp)
            return false;
        // The leading qint64 keeps the product in 64 bits: 5 * 365 * 24 * 3600 * 1000 is
        // 157,680,000,000, far beyond a 32-bit int. Leap days are left out, as only the size of
        // the jump counts.
        stamp->milliseconds += qint64(5) * 365 * 24 * 3600 * 1000;
        record.insert(QStringLiteral("stamp"), stamp->text());
        // toObject() and toArray() return copies, so the changed record must be put back into the
        // array, and the array into the file's object, before writing.
        records[i] = record;
    }
    file.insert(QStringLiteral("records"), records);
    QFile out(folder.deviceFolder(devices.front()) + u'/' + SyncChangeSet::fileName(sequence));
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && out.write(QJsonDocument(file).toJson()) > 0;
}

// Another computer, whose business is older than this one's, wrote two change files, the
// second from a clock years ahead. The settings are open on the Sync pane while the run refuses
// that file and the clean-up after it merges this computer's business into the other's under
// every open pane: the window lives on, through later changes too, and the pane names the file.
TEST_F(AppEnvironmentTest, a_refused_file_and_the_clean_up_after_it_leave_the_open_settings_standing)
{
    const QString shared = sandbox.path(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    {
        // Settings are on disk before the environment is built, as the block's end destroys the
        // QSettings and writes them. The launch then finds sync already switched on with a folder.
        QSettings standard(sandbox.standardSettingsFile(), QSettings::IniFormat);
        standard.setValue(SyncModel::Keys::enabled.toString(), true);
        standard.setValue(SyncModel::Keys::folder.toString(), shared);
    }
    Store other(
        DataModel::model(), Store::Location::directory(sandbox.path(QStringLiteral("other"))));
    other.viewContext()->insertNew<Business>()->setCreatedAt(
        QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    other.save();
    // Each run exports what is new since the last. The business goes into the first file and the
    // client into the second, so spoiling only sequence 2 still lets the older business arrive.
    ASSERT_GT(ChangeExporter(other, SyncFolder(shared)).run().records, 0);
    other.viewContext()->insertNewObject(u"Client");
    other.save();
    ASSERT_GT(ChangeExporter(other, SyncFolder(shared)).run().records, 0);
    ASSERT_TRUE(stampYearsAhead(SyncFolder(shared), 2));

    AppEnvironment environment(sandbox.inputs({}));
    Business *const mine = environment.business();
    SyncModel *const model = environment.syncModel();
    SyncCoordinator *const coordinator = environment.syncCoordinator();
    SyncEngine *const engine = environment.syncEngine();
    ASSERT_TRUE(mine && model && coordinator && engine);
    const std::unique_ptr<SettingsWindow> window = SettingsScreens::make(environment);
    window->show();
    window->tabButton(SettingsTab::icloud)->click();
    ASSERT_TRUE(window->pane(SettingsTab::icloud)->isVisible());
    // Looked up once and read again after the merge. The pane that owns the row must therefore
    // live on, not be rebuilt with a new one.
    const auto *status = window->findChild<SymbolRow *>(QStringLiteral("syncStatus"));
    ASSERT_NE(status, nullptr);

    coordinator->start();
    engine->start();
    QDeadlineTimer patience(60'000);
    // Waits until a run has finished, none is in progress, the merge has taken this business out
    // of its context and no clean-up is pending. Leaving earlier would check a half-done state.
    // After 60 seconds the loop gives up and the assertion below reports it.
    while (!(engine->runs() > 0 && !engine->isRunning() && !mine->managedObjectContext()
               && !coordinator->isCleanupPending())
        && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(mine->managedObjectContext(), nullptr) << "the clean-up never merged the business";
    // No further run comes between what the pane shows now and the checks below.
    engine->stop();
    ASSERT_EQ(model->state().title(), QStringLiteral("Not syncing"));
    // Later changes reach the panes still open over the merged copy.
    environment.business()->setName(QStringLiteral("Survivor"));
    // Delivers the change notices at once, while the panes still refer to the merged copy. The
    // save and the event loop then give late reactions a chance to run.
    environment.store()->viewContext()->processPendingChanges();
    environment.store()->save();
    QCoreApplication::processEvents();
    for (const SettingsTab tab : allSettingsTabs) {
        window->tabButton(tab)->click();
        QCoreApplication::processEvents();
    }
    window->tabButton(SettingsTab::icloud)->click();
    QCoreApplication::processEvents();

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(status->title(), QStringLiteral("Not syncing"));
    // Sequence numbers are padded to twelve digits in file names, so sequence 2 reads
    // 000000000002. The pane has to name the refused file, not just say that something failed.
    EXPECT_TRUE(status->text().contains(QStringLiteral("/000000000002.json")))
        << status->text().toStdString();
    // The window stays open but knows that its panes stand over a record that was merged away.
    EXPECT_TRUE(window->hasLostItsBusiness());
}

// Notes which folder was asked about and answers that it can't be reached. The folder is taken by
// value, because a coroutine copies its parameters into its own frame and a reference could
// outlive what it refers to. It doesn't suspend, so the answer is there without running the event
// loop.
QCoro::Task<SyncAvailability> folderIsGone(std::vector<std::optional<QString>> *asked,
    std::optional<QString> folder)
{
    asked->push_back(std::move(folder));
    co_return SyncAvailability::temporarilyUnavailable;
}

TEST_F(AppEnvironmentTest, the_sync_model_reads_the_switch_and_looks_at_the_folder_at_once)
{
    std::vector<std::optional<QString>> asked;
    // The check is a static member shared by the whole process, so the real one is kept here to be
    // put back.
    const SyncModel::AvailabilityCheck saved = SyncModel::checkAvailability;
    SyncModel::checkAvailability
        = [&asked](std::optional<QString> folder) { return folderIsGone(&asked, std::move(folder)); };
    {
        QSettings standard(sandbox.standardSettingsFile(), QSettings::IniFormat);
        // The keys are spelled out instead of being taken from SyncModel::Keys, so the test also
        // notices a change to the names under which users' settings are already stored.
        standard.setValue("iCloudSyncEnabled", true);
        standard.setValue("syncFolderPath", sandbox.path("Shared"));
    }
    AppEnvironment environment(sandbox.inputs({}));
    SyncModel *const model = environment.syncModel();
    // Put back before the first assertion: a failing ASSERT leaves the test at once, and the
    // replacement would stay behind with a reference to a list that no longer exists.
    SyncModel::checkAvailability = saved;

    ASSERT_NE(model, nullptr);
    EXPECT_EQ(environment.syncModel(), model);
    EXPECT_TRUE(model->wantsSync());
    // This launch runs the engine when the build has sync.
    EXPECT_EQ(model->isActive(), CloudAccess::isEntitled());
    // Exactly one look at the folder, made while the model was created. Asking the environment for
    // the model again must not cause a second.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front(), sandbox.path("Shared"));
    EXPECT_EQ(model->availability(), SyncAvailability::temporarilyUnavailable);
}

// A notification that was clicked and where it should lead. With a document, the record decides;
// without one, only the notification's kind is left to go by.
struct NotificationRouteRow
{
    const char *name;
    std::optional<DocumentKind> document; // none: the record is gone
    std::optional<PlannedNotification::Kind> kind;
    SidebarSection section;
    DocumentFilter::Status invoiceStatus;
};

class NotificationRoute
    : public AppEnvironmentTest
    , public ::testing::WithParamInterface<NotificationRouteRow>
{ };

TEST_P(NotificationRoute, opens_the_record_or_the_kinds_section)
{
    const NotificationRouteRow &row = GetParam();
    AppEnvironment environment(sandbox.inputs({}));
    DocumentsModel *documents = environment.documentsModel();
    ASSERT_NE(documents, nullptr);
    auto *document = environment.store()->viewContext()->insertNew<Document>();
    document->setKind(row.document.value_or(DocumentKind::invoice));
    // Read before a possible deletion, since the route for a missing record needs the identifier
    // of something that once existed.
    const QUuid id = document->uuid();
    if (!row.document)
        environment.store()->viewContext()->deleteObject(document);
    environment.store()->viewContext()->save();
    // No row expects the clients section, so a route that did nothing would fail in each of them.
    environment.navigator()->setSection(SidebarSection::clients);

    environment.openFromNotification(id, documents, row.kind);

    EXPECT_EQ(environment.navigator()->section(), row.section);
    EXPECT_EQ(documents->invoiceFilter().status, row.invoiceStatus);
    // A session must open exactly when the record still exists. ASSERT stops the test before a
    // null session is used below.
    ASSERT_EQ(documents->session() != nullptr, row.document.has_value());
    if (row.document) {
        EXPECT_EQ(documents->session()->document()->uuid(), id);
    }
}

using NotificationKind = PlannedNotification::Kind;
// An existing document opens by its own kind, so a credit note goes to the invoices, and a
// template needs no notification kind. For a missing one, a timer leads to the time section and an
// overdue notice to the invoices filtered to overdue. The others, an expiring quote among them,
// end at the unfiltered invoices.
const NotificationRouteRow kRouteRows[] = {
    {"invoice", DocumentKind::invoice, NotificationKind::overdue, SidebarSection::invoices,
        DocumentFilter::Status::all},
    {"quote", DocumentKind::quote, NotificationKind::quoteExpiring, SidebarSection::quotes,
        DocumentFilter::Status::all},
    {"template", DocumentKind::recurring, std::nullopt, SidebarSection::recurring,
        DocumentFilter::Status::all},
    {"credit_note", DocumentKind::creditNote, NotificationKind::invoiceMade,
        SidebarSection::invoices, DocumentFilter::Status::all},
    {"gone_timer", std::nullopt, NotificationKind::timerRunning, SidebarSection::time,
        DocumentFilter::Status::all},
    {"gone_overdue", std::nullopt, NotificationKind::overdue, SidebarSection::invoices,
        DocumentFilter::Status::overdue},
    {"gone_quote", std::nullopt, NotificationKind::quoteExpiring, SidebarSection::invoices,
        DocumentFilter::Status::all},
    {"gone_made", std::nullopt, NotificationKind::invoiceMade, SidebarSection::invoices,
        DocumentFilter::Status::all},
    {"gone_no_kind", std::nullopt, std::nullopt, SidebarSection::invoices,
        DocumentFilter::Status::all},
};

INSTANTIATE_TEST_SUITE_P(Table, NotificationRoute, ::testing::ValuesIn(kRouteRows),
    [](const auto &info) { return std::string(info.param.name); });

// One combination of run and variables. Null and an empty string differ here as well: null leaves
// the variable unset, while "" sets it to nothing.
struct SocketRow
{
    const char *name;
    bool automated;
    const char *runtime; // XDG_RUNTIME_DIR; null: unset
    const char *variable; // null: unset
    const char *expected; // "{pid}" stands for this process's identifier, "{fallback}" for
                          // the folder of sessions without a runtime variable
};

class SocketPath : public AppEnvironmentTest, public ::testing::WithParamInterface<SocketRow>
{
protected:
    // The user's runtime folder when it is private, else /tmp/quillmoor-<uid>: what the relay
    // takes too.
    static QString withoutRuntimeVariable()
    {
        // Asked with an empty environment, so the answer is the folder for sessions without the
        // variable. The path ends in a slash, and the last character is cut off because the
        // expected strings bring their own.
        const std::string folder = AssistantChannel::userTemporaryDirectory({}).path;
        return QString::fromStdString(folder.substr(0, folder.size() - 1));
    }
};

TEST_P(SocketPath, keeps_automated_runs_off_the_users_socket)
{
    const SocketRow &row = GetParam();
    AppEnvironment::Inputs inputs = sandbox.inputs(
        row.automated ? QStringList {QStringLiteral("--show-sync")} : QStringList {});
    // Both variables are taken out first, so that values from the session running the tests can't
    // leak into a row that expects them unset.
    inputs.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    inputs.environment.remove(QStringLiteral("QUILLMOOR_ASSISTANT_SOCKET"));
    if (row.runtime)
        inputs.environment.insert(
            QStringLiteral("XDG_RUNTIME_DIR"), QString::fromUtf8(row.runtime));
    if (row.variable)
        inputs.environment.insert(
            QStringLiteral("QUILLMOOR_ASSISTANT_SOCKET"), QString::fromUtf8(row.variable));
    AppEnvironment environment(inputs);

    const AppEnvironment::SocketPath socket = environment.assistantSocketPath();

    // Placeholders are filled in at run time, as neither value is known when the table is written.
    // For process 4321 the expected "/run/user/7/qm-{pid}.sock" becomes
    // "/run/user/7/qm-4321.sock".
    EXPECT_EQ(socket.path,
        QString::fromUtf8(row.expected)
            .replace(QStringLiteral("{pid}"), QString::number(QCoreApplication::applicationPid()))
            .replace(QStringLiteral("{fallback}"), withoutRuntimeVariable()));
    EXPECT_EQ(socket.problem, QString());
}

// An empty socket variable is ignored in an ordinary run, which falls back to the shared path, but
// taken as it is in an automated run, giving an empty path. A runtime folder written with a
// trailing slash must not lead to a double one.
const SocketRow kSocketRows[] = {
    {"ordinary_shared_path", false, "/run/user/7", nullptr, "/run/user/7/com.brell.brindle.mcp"},
    {"ordinary_variable", false, "/run/user/7", "/x/s.sock", "/x/s.sock"},
    {"ordinary_empty_variable_ignored", false, "/run/user/7/", "",
        "/run/user/7/com.brell.brindle.mcp"},
    {"ordinary_without_runtime_folder", false, nullptr, nullptr,
        "{fallback}/com.brell.brindle.mcp"},
    {"automated_own_path", true, "/run/user/7", nullptr, "/run/user/7/qm-{pid}.sock"},
    {"automated_own_path_in_the_private_folder", true, nullptr, nullptr,
        "{fallback}/qm-{pid}.sock"},
    {"automated_variable", true, "/run/user/7", "/x/s.sock", "/x/s.sock"},
    {"automated_empty_variable_taken", true, "/run/user/7", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, SocketPath, ::testing::ValuesIn(kSocketRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
