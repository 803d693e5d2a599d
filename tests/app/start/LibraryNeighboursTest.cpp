// Another program opening the running app's library, as a database browser does: the app keeps
// SQLite's locks on the library's files through every whole-library operation, so the other
// program can never crash it or take a save from it. And a quit during a repair or a backup
// leaves nothing of either behind.

#include "StartTesting.h"
#include "core/backup/Backups.h"
#include "core/backup/LibraryCheck.h"
#include "core/documents/DocumentSession.h"
#include "core/model/LineItem.h"
#include "core/store/Store.h"
#include "tests/app/start/LibraryNeighbours.h"
#include "tests/core/backup/DamagedLibraries.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/ui/models/backup/BackupsTesting.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/backup/LibraryChecker.h"
#include "ui/models/documents/DocumentsModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kAppVariable = "QUILLMOOR_TEST_SAVING_APP";

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray outcomeName(LibraryCheck::Outcome outcome)
{
    switch (outcome) {
    case LibraryCheck::Outcome::sound:
        return "sound";
    case LibraryCheck::Outcome::repaired:
        return "repaired";
    case LibraryCheck::Outcome::damaged:
        return "damaged";
    case LibraryCheck::Outcome::cancelled:
        return "cancelled";
    case LibraryCheck::Outcome::unfinished:
        return "unfinished";
    }
    return "?";
}

// 150,000 clients: the check and a repair take a good part of a second.
void padWithManyClients(const QString &library)
{
    StoreFiles::executeBeside(library,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
        "INSERT INTO Client (pk, uuid, name) SELECT 1000 + i, randomblob(16), "
        "'Client padding ' || i FROM n; "
        "UPDATE PrimaryKey SET maximum = 151000 WHERE entity = 'Client'; "
        "PRAGMA wal_checkpoint(TRUNCATE)");
}

// 100 MB of old history, which no screen reads (a screen of many clients would keep a quit
// waiting for its reads): a repair or a backup takes seconds, longer than the app takes to quit.
void padWithHistory(const QString &library)
{
    StoreFiles::executeBeside(library,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
        "INSERT INTO HistoryChange (transactionPk, entity, entityPk, changeType, "
        "updatedProperties) SELECT 1, 'Client', 2, 1, hex(randomblob(300)) FROM n; "
        "PRAGMA wal_checkpoint(TRUNCATE)");
}

const DamagedLibraries::Flip kIndexedNumberBit {
    "an invoice number's first letter in its index", "Document_reads_3", 10, "number", 0, 0x20,
    true};

// The POSIX locks process `pid` holds on `file`, from /proc/locks, which names files by device
// and inode.
int locksOn(qint64 pid, const QString &file)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: POSIX ADVISORY READ 1234 08:01:5678 128 128"; a waiting lock adds "->".
        const qsizetype at = fields.indexOf("POSIX");
        if (at < 0 || fields.size() < at + 5 || fields.at(at + 3).toLongLong() != pid)
            continue;
        const QList<QByteArray> where = fields.at(at + 4).split(':');
        if (where.size() == 3 && where.at(2).toULongLong() == quint64(status.st_ino))
            ++count;
    }
    return count;
}

// What a database browser does to a library it is pointed at: open it, read, close it.
int browse(const QString &library, bool readOnly)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(library.toUtf8().constData(), &db,
        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        rc = sqlite3_exec(db, "SELECT COUNT(*) FROM LineItem; SELECT COUNT(*) FROM Client", nullptr,
            nullptr, nullptr);
    }
    sqlite3_close(db);
    return rc;
}

// The app's start (its composition root, checked as the window checks it) in a process of its
// own, saving the open invoice every quarter second: "saved <n>" once save <n> is answered.
class SavingApp
{
public:
    explicit SavingApp(const StartSandbox &sandbox)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kAppVariable), sandbox.root());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        m_process.waitForStarted();
    }
    ~SavingApp()
    {
        if (isRunning())
            kill();
    }

    [[nodiscard]] bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    [[nodiscard]] const QSet<int> &answered() const { return m_answered; }

    // Waits for a line starting with `prefix` and answers it; empty when the app ended first.
    QByteArray waitFor(const QByteArray &prefix, int timeoutMs = 120000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("saved "))
                    m_answered.insert(line.mid(6).toInt());
                if (line.startsWith(prefix))
                    return line;
            }
            if (!isRunning() || deadline.hasExpired())
                return {};
            m_process.waitForReadyRead(50);
        }
    }
    void tell(const QByteArray &command) { m_process.write(command + '\n'); }
    // Ends the app as a crash or power cut would.
    void kill()
    {
        ::kill(pid_t(pid()), SIGKILL);
        m_process.waitForFinished(30000);
        (void)waitFor("never");
    }
    [[nodiscard]] QString howItEnded() const
    {
        return m_process.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("crashed: ") + m_process.errorString()
            : QStringLiteral("exit code %1").arg(m_process.exitCode());
    }

private:
    QProcess m_process;
    QSet<int> m_answered;
};

class LibraryNeighbours : public SandboxLibraryTest
{
protected:
    // The locks of a running app: SQLite's shared lock on the library and its lock on the
    // log's index, the two every open connection holds.
    void expectLocksHeld(const SavingApp &app, const char *after) const
    {
        SCOPED_TRACE(after);
        EXPECT_GE(locksOn(app.pid(), library()), 1) << "on the library";
        EXPECT_GE(locksOn(app.pid(), library() + QStringLiteral("-shm")), 1)
            << "on the log's index";
    }
};

TEST_F(LibraryNeighbours, a_browser_opening_the_library_never_crashes_the_app_nor_takes_a_save)
{
    DamagedLibraries::makeInvoiceLibrary(data());
    padWithManyClients(library());
    DamagedLibraries::flip(library(), kIndexedNumberBit);
    {
        SavingApp app(sandbox);
        ASSERT_FALSE(app.waitFor("opened").isEmpty()) << app.howItEnded().toStdString();
        ASSERT_EQ(app.waitFor("checked"), "checked repaired") << app.howItEnded().toStdString();
        expectLocksHeld(app, "the repair");

        // Read-only and read-write, as a browser opens it, while the saves go on.
        const int answeredBefore = int(app.answered().size());
        for (int round = 0; round < 6; ++round) {
            EXPECT_EQ(browse(library(), round % 2 == 0), SQLITE_OK) << "round " << round;
            (void)app.waitFor("saved");
            ASSERT_TRUE(app.isRunning()) << app.howItEnded().toStdString();
        }
        EXPECT_GT(int(app.answered().size()), answeredBefore);

        app.tell("backup");
        ASSERT_TRUE(app.waitFor("backed up").startsWith("backed up")) << app.howItEnded().toStdString();
        expectLocksHeld(app, "a backup");
        app.tell("export");
        ASSERT_EQ(app.waitFor("exported"), "exported") << app.howItEnded().toStdString();
        expectLocksHeld(app, "an export");
        app.tell("check");
        ASSERT_EQ(app.waitFor("checked"), "checked sound") << app.howItEnded().toStdString();
        expectLocksHeld(app, "a check");
        EXPECT_EQ(browse(library(), false), SQLITE_OK);
        (void)app.waitFor("saved");
        ASSERT_TRUE(app.isRunning()) << app.howItEnded().toStdString();

        app.kill();
        ASSERT_FALSE(app.answered().isEmpty());
        for (const int save : app.answered()) {
            const QByteArray kept = "SELECT COUNT(*) FROM LineItem NOT INDEXED WHERE title = 'Save "
                + QByteArray::number(save) + "'";
            EXPECT_EQ(StoreFiles::integerBeside(library(), kept.constData()), 1)
                << "save " << save << " was answered";
        }
    }

    // The backup made above, restored as the next start applies it.
    const QList<BackupFile> made = Backups::list(backups());
    ASSERT_FALSE(made.isEmpty());
    (void)Backups::stageRestore(made.first().path, data());
    SavingApp restored(sandbox);
    ASSERT_FALSE(restored.waitFor("saved").isEmpty()) << restored.howItEnded().toStdString();
    expectLocksHeld(restored, "a restore");
}

// The real program quits (as the desktop asks at logout) while its start's repair or its
// automatic backup runs: nothing either made is left, at once or once the next start swept.
TEST_F(LibraryNeighbours, a_quit_during_a_repair_or_a_backup_leaves_nothing_of_it)
{
    struct Row
    {
        const char *name;
        bool damaged;
        // What shows that the work is under way, in the backup folder.
        QStringList underWay;
    };
    const Row rows[] = {
        {"during the repair", true, {".restore-*"}},
        {"during the automatic backup", false, {".backup-*"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(data()).removeRecursively();
        DamagedLibraries::makeInvoiceLibrary(data());
        padWithHistory(library());
        if (row.damaged)
            DamagedLibraries::flip(library(), kIndexedNumberBit);
        const DamagedLibraries::Contents before = DamagedLibraries::contentsOf(library());
        {
            QSettings settings(sandbox.standardSettingsFile(), QSettings::IniFormat);
            settings.setValue(BackupsModel::Keys::automatic.toString(), !row.damaged);
        }
        QProcess program;
        program.setProcessEnvironment(sandbox.programEnvironment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUILLMOOR_BINARY), {});
        ASSERT_TRUE(program.waitForStarted());
        const QDeadlineTimer deadline(120000);
        while (program.state() == QProcess::Running && !deadline.hasExpired()
            && QDir(backups())
                   .entryList(row.underWay, QDir::AllEntries | QDir::Hidden | QDir::System)
                   .isEmpty()) {
            QThread::msleep(2);
        }
        ASSERT_EQ(program.state(), QProcess::Running) << "the work was never seen under way";
        ::kill(pid_t(program.processId()), SIGTERM);

        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);

        // The repair gives up at once; what a backup's thread left goes at the next start.
        EXPECT_EQ(QDir(backups()).entryList({"Quillmoor Before Repair*"}, QDir::Dirs),
            QStringList());
        {
            AppEnvironment next(sandbox.inputs({}));
            ASSERT_NE(next.store(), nullptr) << next.storeError()->toStdString();
        }
        EXPECT_EQ(BackupTesting::entriesStartingWith(backups(), "."), QStringList());
        EXPECT_EQ(QDir(backups()).entryList({"Quillmoor Before Repair*"}, QDir::Dirs),
            QStringList());
        const DamagedLibraries::Contents after = DamagedLibraries::contentsOf(library());
        for (const char *table : {"Client", "Document", "LineItem"})
            EXPECT_EQ(after.rows.value(table), before.rows.value(table)) << table;
    }
}

} // namespace

namespace LibraryNeighboursApp {

int runIfAsked()
{
    const QString root = qEnvironmentVariable(kAppVariable);
    if (root.isEmpty())
        return -1;
    StartSandbox sandbox(root);
    BackupsTesting::FakePanels panels;
    panels.answer = sandbox.path(QStringLiteral("export.json"));
    BackupsTesting::FakeFileManager fileManager;
    AppEnvironment environment(sandbox.inputs({}));
    environment.setFilePanels(&panels);
    environment.setFileManager(&fileManager);
    if (!environment.store()) {
        say("refused " + environment.storeError()->toUtf8());
        return 2;
    }
    DocumentsModel *const documents = environment.documentsModel();
    (void)environment.autosaver();
    DocumentSession *const session = documents->newDocument(DocumentKind::invoice);
    int saves = 0;
    QTimer saving;
    saving.setInterval(250);
    QObject::connect(&saving, &QTimer::timeout, [&] {
        const int number = ++saves;
        session->addLine(nullptr, nullptr)->setTitle(QStringLiteral("Save %1").arg(number));
        if (documents->save())
            say("saved " + QByteArray::number(number));
    });
    saving.start();
    LibraryChecker *const checker = environment.libraryChecker();
    QObject::connect(checker, &LibraryChecker::finished,
        [checker] { say("checked " + outcomeName(checker->result()->outcome)); });
    checker->start(QDateTime::currentDateTimeUtc());
    say("opened");

    // Commands, one a line.
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    const auto run = [&](const QByteArray &command) {
        BackupsModel *const backups = environment.backups();
        if (command == "check") {
            checker->start(QDateTime::currentDateTimeUtc());
        } else if (command == "backup") {
            const std::optional<QString> made
                = QCoro::waitFor(backups->backUpNow(false, QDateTime::currentDateTimeUtc()));
            say("backed up " + made.value_or(QStringLiteral("nothing")).toUtf8());
        } else if (command == "export") {
            QCoro::waitFor(backups->exportAll());
            say(QFile::exists(*panels.answer) ? "exported" : "not exported");
        }
    };
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n'));
            pending.remove(0, line.size() + 1);
            run(line);
        }
    });
    return QCoreApplication::exec();
}

} // namespace LibraryNeighboursApp
