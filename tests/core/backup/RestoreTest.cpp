/*
 * Unpacks, stages and applies backups in real temporary folders and checks which library stands
 * afterwards. Libraries are told apart by their client count, mostly 3 for the old one and 5 for
 * the backup. Faults come from hand-made zips, from files changed on disk, from a step hook that
 * throws at a named move, and from folder syncs that fail by number. Several tests first run the
 * same work without a fault to learn its steps or syncs, then fail them one at a time. A further
 * apply often follows, to show whether the staging survived the fault or was used up.
 */
#include "core/backup/Backups.h"

#include "core/model/DataModel.h"
#include "tests/core/backup/BackupTesting.h"
#include "tests/core/backup/RestoreTesting.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/support/FailingFolders.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

using RestoreTesting::bytesOf;
using RestoreTesting::clientsIn;
using RestoreTesting::entriesOf;
using RestoreTesting::infoOf;
using RestoreTesting::makeLibrary;
using RestoreTesting::writeZip;
using RestoreTesting::ZipEntry;

// Gives each test its own temporary directory. The data folder below it is only named here, so a
// test has no library until it makes or restores one.
class RestoreTest : public ::testing::Test
{
protected:
    QString data() const { return temporary.filePath("data"); }
    QString inData(QStringView name) const { return QDir(data()).filePath(name.toString()); }
    // Lies inside the data folder: removing that folder between rounds clears the safety backups
    // too.
    QString backups() const { return Backups::defaultFolder(data()); }
    QString pending() const { return inData(Backups::pendingFolderName); }

    // A library of `clients` clients in its own folder, as zip entries below `folder`.
    QList<ZipEntry> backupEntries(int clients, const QString &folder = {},
        int version = DataModel::currentVersion, const char *sql = nullptr)
    {
        // The counter gives each call a fresh folder; in a shared one the new clients would join
        // those of an earlier call.
        const QString source = temporary.filePath(QStringLiteral("source-%1").arg(++m_sources));
        const QString library = makeLibrary(source, clients, "Backed", version);
        // Must run after the store is closed and before the file is read below, or the change
        // would not be in the entry's bytes.
        if (sql)
            StoreFiles::executeBeside(library, sql);
        // The order of the result matters: the library is entry 0 and the description entry 1, and
        // the tests below change them by index. An empty folder name adds no slash, so the entries
        // then sit at the root of the zip.
        const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
        return {{prefix + Store::fileName.toString(), bytesOf(library)},
            {prefix + Backups::infoFileName.toString(), infoOf(version).encoded()}};
    }

    QString zipOf(const QList<ZipEntry> &entries)
    {
        const QString path = temporary.filePath(QStringLiteral("chosen-%1.zip").arg(++m_zips));
        EXPECT_TRUE(writeZip(path, entries));
        return path;
    }

    std::optional<Backups::Restored> apply(const LibraryFiles::StepHook &step = {}) const
    {
        return Backups::applyPendingRestore(
            data(), backups(), QStringLiteral("2.0"), now, QTimeZone::utc(), step);
    }

    QTemporaryDir temporary;
    // Fixed and in UTC, so the tests can work out the names that carry its stamp, whatever the
    // time zone of the machine.
    const QDateTime now {QDate(2025, 6, 2), QTime(7, 5, 9), QTimeZone::utc()};
    int m_sources = 0;
    int m_zips = 0;
};

TEST_F(RestoreTest, unpacks_a_backup_at_the_root_or_one_folder_down)
{
    // The empty name stands for a backup at the root of the zip.
    for (const QString &folder : {QString(), QStringLiteral("Quillmoor Backup 2025")}) {
        SCOPED_TRACE(folder.toStdString());
        QList<ZipEntry> entries = backupEntries(2, folder);
        entries.append({QStringLiteral("notes.txt"), "kept out"});
        const Backups::Unpacked unpacked = Backups::unpack(zipOf(entries), data());
        EXPECT_TRUE(unpacked.scratch.startsWith(data() + u'/'));
        // The scratch folder is the one to delete, the other is the one that holds the library.
        // They are the same for a backup at the root; otherwise the second lies inside the first.
        EXPECT_EQ(unpacked.folder,
            folder.isEmpty() ? unpacked.scratch : QDir(unpacked.scratch).filePath(folder));
        EXPECT_EQ(unpacked.info, infoOf());
        // Only what belongs to a backup is unpacked: a stray entry doesn't make the zip invalid,
        // but it doesn't reach the disk either.
        EXPECT_FALSE(QFile::exists(QDir(unpacked.scratch).filePath("notes.txt")));
        // Read and write for the owner alone, whatever the zip says; the entries here carry no
        // mode of their own.
        EXPECT_EQ(StoreFiles::modeOf(QDir(unpacked.folder).filePath("Library.sqlite")), 0600);
        EXPECT_EQ(clientsIn(unpacked.folder), 2);
        // After a success the caller owns the scratch folder; unpack removes it by itself only
        // when it refuses the zip.
        QDir(unpacked.scratch).removeRecursively();
    }
}

// One zip that must be refused. The entries come from a function, so a row's libraries are built
// only when its turn comes.
struct RefusedRow
{
    const char *name;
    std::function<QList<ZipEntry>()> entries;
    // The expected answer; a row names its own only when it differs.
    Backups::Failure::Kind kind = Backups::Failure::Kind::notABackup;
};

// A deflated entry of 64 MiB of zeros whose headers claim 10 bytes.
QByteArray zipBomb(const QString &path)
{
    const QByteArray zeros(64 << 20, '\0');
    EXPECT_TRUE(
        writeZip(path, {{"Library.sqlite", zeros}, {"Backup Info.json", infoOf().encoded()}}));
    QByteArray bytes = bytesOf(path);
    // Rewrites the size field of each record that starts with the signature. Only a field holding
    // 67108864, the true size, is changed, so the small description entry keeps its own size, and
    // a chance match of the signature inside compressed data is very likely passed over. The field
    // may lie at any address, hence memcpy rather than a cast. The bytes are taken in the
    // machine's order, which has to be little-endian like that of the zip format.
    const auto patch = [&](const QByteArray &signature, int sizeOffset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4)) {
            quint32 size = 0;
            std::memcpy(&size, bytes.constData() + at + sizeOffset, 4);
            if (size == quint32(zeros.size())) {
                const quint32 small = 10;
                std::memcpy(bytes.data() + at + sizeOffset, &small, 4);
            }
        }
    };
    // The uncompressed size stands 22 bytes into a local file header and 24 bytes into a central
    // directory record. Both are changed, so the two headers agree on the false size and a
    // comparison between them would not reveal it.
    patch(QByteArray("PK\x03\x04", 4), 22);
    patch(QByteArray("PK\x01\x02", 4), 24);
    return bytes;
}

TEST_F(RestoreTest, refuses_what_is_no_sound_backup_and_leaves_nothing_behind)
{
    using Kind = Backups::Failure::Kind;
    const auto without = [](QList<ZipEntry> entries, QStringView name) {
        entries.removeIf([&](const ZipEntry &entry) { return entry.name == name; });
        return entries;
    };
    const auto plus = [](QList<ZipEntry> entries, const ZipEntry &entry) {
        entries.append(entry);
        return entries;
    };
    // Makes a library one version newer than the 10 it is built with: a column more, and 11 as its
    // recorded version.
    const char *newer = "ALTER TABLE Client ADD COLUMN extra TEXT; "
                        "UPDATE Meta SET value = '11' WHERE key = 'modelVersion'";
    const QList<RefusedRow> rows {
        {"no_description",
            [&] {
                return without(backupEntries(1), u"Backup Info.json");
            }},
        {"no_library",
            [&] {
                return without(backupEntries(1), u"Library.sqlite");
            }},
        {"library_too_deep",
            [&] {
                // Two folders down, one more than a backup may be nested.
                return backupEntries(1, QStringLiteral("a/b"));
            }},
        {"newer_library_described_newer",
            [&] {
                // The library is built as version 10 and lifted to 11 by the SQL. The description
                // is set to 11 as well, so the two agree and the refusal can name the newer
                // version as its reason.
                QList<ZipEntry> entries = backupEntries(1, {}, 10, newer);
                entries[1].bytes = infoOf(11).encoded();
                return entries;
            },
            Kind::newerVersion},
        {"newer_library_described_current",
            [&] {
                // The same library, but its description still says 10. A description that
                // contradicts its library makes the zip no backup at all, so the default kind is
                // expected.
                return backupEntries(1, {}, 10, newer);
            }},
        {"damaged_library",
            [&] {
                QList<ZipEntry> entries = backupEntries(30);
                // The helper that damages the library works on a file, so the bytes go out to disk
                // and come back changed. The description stays valid, which leaves the library as
                // the only reason to refuse.
                const QString file = temporary.filePath("damaged.sqlite");
                StoreFiles::writeAll(file, entries[0].bytes);
                entries[0].bytes = StoreFiles::withZeroedIndexRoot(file, "Client");
                return entries;
            }},
        {"parent_folder",
            [&] {
                return plus(backupEntries(1), {"../x", "outside"});
            }},
        {"absolute_path",
            [&] {
                return plus(backupEntries(1), {"/tmp/quillmoor-x", "outside"});
            }},
        {"link",
            [&] {
                // The type bits mark the entry as a symbolic link, whose content is its target.
                // Its name is that of the write-ahead log SQLite looks for beside the library, so
                // it can't be passed over as a stray file.
                return plus(
                    backupEntries(1), {"Library.sqlite-wal", "/etc/passwd", S_IFLNK | 0777});
            }},
        {"too_many_entries",
            [&] {
                QList<ZipEntry> entries = backupEntries(1);
                // With the library and its description this makes 101 entries.
                for (int i = 0; i < 99; ++i)
                    entries.append({QStringLiteral("extra %1").arg(i), "x"});
                return entries;
            }},
    };
    for (const RefusedRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString zip = zipOf(row.entries());
        try {
            (void)Backups::unpack(zip, data());
            ADD_FAILURE() << "unpacked";
        } catch (const Backups::Failure &failure) {
            EXPECT_EQ(failure.kind(), row.kind);
        }
        // Unpacked from a scratch folder directly in the data folder, "../x" would land in the
        // data folder; taken from the data folder itself, it would land beside it. Both places are
        // checked, here and on the next line.
        EXPECT_EQ(entriesOf(data()), QStringList());
        EXPECT_FALSE(QFile::exists(temporary.filePath("x")));
        EXPECT_FALSE(QFile::exists("/tmp/quillmoor-x"));
    }

    const QString bomb = temporary.filePath("bomb.zip");
    // The call first writes an honest zip to this very path and returns its patched bytes, which
    // then replace it.
    StoreFiles::writeAll(bomb, zipBomb(bomb));
    const QString notAZip = temporary.filePath("notes.zip");
    StoreFiles::writeAll(notAZip, "Invoices 2024\n");
    // For these three any Failure will do; its kind is left open.
    for (const QString &zip : {bomb, notAZip, temporary.filePath("missing.zip")}) {
        SCOPED_TRACE(zip.toStdString());
        EXPECT_THROW((void)Backups::unpack(zip, data()), Backups::Failure);
        EXPECT_EQ(entriesOf(data()), QStringList());
    }
}

TEST_F(RestoreTest, a_staged_backup_replaces_the_library_at_the_next_start)
{
    makeLibrary(data(), 3, "Old");
    // The sync token belongs to the library being replaced. It is still listed while the backup is
    // only staged, and must be gone from the listing after the swap.
    StoreFiles::writeAll(inData(Backups::syncTokenFileName), "token");
    // With nothing staged, apply returns no value and leaves the library alone.
    EXPECT_EQ(apply(), std::nullopt);
    EXPECT_EQ(clientsIn(data()), 3);

    // Staging again keeps only the later choice; its content sits one folder down.
    (void)Backups::stageRestore(zipOf(backupEntries(4)), data());
    EXPECT_EQ(Backups::stageRestore(zipOf(backupEntries(5, "Inner")), data()), infoOf());
    EXPECT_EQ(
        entriesOf(data()), QStringList({"Library.sqlite", "Pending Restore", "Sync History.json"}));
    // Staging doesn't touch the live library; the swap waits for apply.
    EXPECT_EQ(clientsIn(data()), 3);

    // A safety backup of that very moment is there already: the next name is taken.
    const QString taken = QDir(backups()).filePath(QStringLiteral("Quillmoor Before Restore ")
        + Backups::stamp(now, QTimeZone::utc()) + ".zip");
    QDir().mkpath(backups());
    StoreFiles::writeAll(taken, "earlier");
    const std::optional<Backups::Restored> restored = apply();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->info, infoOf());
    // Chopping 4 characters takes off ".zip", so the name expected is the taken one with " 2"
    // before its ending.
    ASSERT_EQ(restored->previous, taken.chopped(4) + " 2.zip");

    EXPECT_EQ(clientsIn(data()), 5);
    // Hidden entries are listed too, so this also rules out a leftover staging, holding or scratch
    // folder.
    EXPECT_EQ(entriesOf(data()), QStringList({"Backups", "Library.sqlite"}));
    const std::optional<QMap<QString, QByteArray>> saved
        = BackupTesting::unzipped(*restored->previous);
    ASSERT_TRUE(saved);
    const std::optional<BackupInfo> savedInfo
        = BackupInfo::decoded(saved->value("Backup Info.json"));
    ASSERT_TRUE(savedInfo);
    EXPECT_FALSE(savedInfo->isAutomatic);
    EXPECT_EQ(savedInfo->summary(), "Your data as it was before a restore");
    // The safety backup must hold the replaced library with its 3 clients, not the restored one
    // with 5.
    EXPECT_EQ(BackupTesting::recordsIn(saved->value("Library.sqlite"), "Client"), 3);
    EXPECT_EQ(StoreFiles::modeOf(inData(u"Library.sqlite")), 0600);
    // One apply uses the staging up; a later start must not restore again over newer work.
    EXPECT_EQ(apply(), std::nullopt);
}

TEST_F(RestoreTest, an_older_backup_into_an_empty_folder_is_upgraded_without_a_safety_backup)
{
    (void)Backups::stageRestore(zipOf(backupEntries(2, {}, 7)), data());
    const std::optional<Backups::Restored> restored = apply();
    ASSERT_TRUE(restored);
    // No library stood in the folder, so there is nothing to save and no path to report.
    EXPECT_EQ(restored->previous, std::nullopt);
    EXPECT_TRUE(Backups::list(backups()).isEmpty());
    EXPECT_EQ(clientsIn(data()), 2);
}

TEST_F(RestoreTest, an_unreadable_staged_description_fails_once_and_leaves_the_library)
{
    makeLibrary(data(), 3, "Old");
    (void)Backups::stageRestore(zipOf(backupEntries(5)), data());
    // Staging has already checked the zip, so the description is broken afterwards, in the staged
    // folder itself. A lone brace is incomplete JSON.
    StoreFiles::writeAll(QDir(pending()).filePath("Backup Info.json"), "{");
    try {
        (void)apply();
        ADD_FAILURE() << "applied";
    } catch (const Backups::Failure &failure) {
        EXPECT_EQ(failure.kind(), Backups::Failure::Kind::notABackup);
    }
    // The bad staging is dropped, so it can't fail every later start, and no backup folder is made
    // for a swap that never began.
    EXPECT_EQ(entriesOf(data()), QStringList({"Library.sqlite"}));
    EXPECT_EQ(apply(), std::nullopt);
    EXPECT_EQ(clientsIn(data()), 3);
}

// Every move of the swap fails once in turn (the step hook throws after the move
// before it); each time the old library must open whole and the staging be gone.
TEST_F(RestoreTest, a_failure_at_any_move_puts_the_old_library_back)
{
    // A first run without a fault collects the names of the steps, so a step added to the restore
    // is covered without a change here.
    QStringList steps;
    {
        makeLibrary(data(), 3, "Old");
        (void)Backups::stageRestore(zipOf(backupEntries(5)), data());
        (void)apply([&](QStringView step) { steps.append(step.toString()); });
        QDir(data()).removeRecursively();
    }
    // Makes sure the list holds both directions of the swap: the old library going out and the new
    // one coming in.
    EXPECT_TRUE(steps.contains("out Library.sqlite") && steps.contains("in Library.sqlite"))
        << steps.join(", ").toStdString();

    for (const QString &failing : steps) {
        // From "renamed" on the restore is final, so a throw there can't be expected to bring the
        // old library back.
        if (failing == "renamed" || failing == "committed" || failing == "cleaned")
            continue;
        SCOPED_TRACE(failing.toStdString());
        makeLibrary(data(), 3, "Old");
        // Kept as bytes, since a client count alone would not show that the very same file came
        // back.
        const QByteArray before = bytesOf(inData(u"Library.sqlite"));
        (void)Backups::stageRestore(zipOf(backupEntries(5)), data());
        EXPECT_THROW((void)apply([&](QStringView step) {
            if (step == failing)
                throw StoreError("injected");
        }),
            StoreError);
        // Compared before clientsIn opens the library, so that opening it can't affect the result.
        EXPECT_EQ(bytesOf(inData(u"Library.sqlite")), before);
        EXPECT_FALSE(QFile::exists(inData(Backups::holdingFolderName)));
        EXPECT_EQ(clientsIn(data()), 3);
        // The staged backup waits whole for the next start.
        EXPECT_TRUE(Backups::isRestoreStaged(data()));
        // Applies without staging again: the swap can only succeed if the failed attempt left the
        // staged files complete.
        ASSERT_TRUE(apply());
        EXPECT_EQ(clientsIn(data()), 5);
        EXPECT_FALSE(QFile::exists(pending()));
        QDir(data()).removeRecursively();
    }
}

// Whether a "Quillmoor Before Restore" backup in `folder` holds a library of `clients` clients.
bool keptBeforeRestore(const QString &folder, qint64 clients)
{
    const QList<QByteArray> libraries = RestoreTesting::librariesBeforeRestore(folder);
    return std::any_of(libraries.cbegin(), libraries.cend(), [&](const QByteArray &library) {
        return BackupTesting::recordsIn(library, "Client") == clients;
    });
}

struct SyncRow
{
    const char *name;
    // How many folder syncs fail in a row, from each one in turn.
    int failingInARow;
};

// Joins the fixture with a row, so the test below runs once for each entry of the table.
class FailedFolderSync : public RestoreTest, public ::testing::WithParamInterface<SyncRow>
{
};

// Each folder sync of a restore fails in turn, alone or with the next one too (the roll-back's,
// when the first failed the swap). One before the rename that makes the restore final fails it
// with the old library back in place, never held out of reach, and says whether the disk kept
// that; one after it leaves the restore done, with the disk's warning, and the replaced files kept
// until a later start's sync goes through. What the restore answers is what the library is, and
// a start deletes nothing before the disk took it.
TEST_P(FailedFolderSync, before_or_after_the_commit_is_told_as_it_happened)
{
    const auto restoreOldByNew = [this] {
        makeLibrary(data(), 3, "Old");
        (void)Backups::stageRestore(zipOf(backupEntries(5)), data());
    };
    qsizetype syncs = 0;
    {
        restoreOldByNew();
        // Given no rule, it lets the syncs through and only records them. Their number sets how
        // many rounds the loop below makes.
        const FailingFolders counted;
        ASSERT_TRUE(apply());
        syncs = counted.synced().size();
        QDir(data()).removeRecursively();
    }
    // Keeps the test from passing on a loop with next to no rounds, should the restore stop
    // syncing through these folders.
    ASSERT_GE(syncs, 4);
    // Where the replaced files wait once the restore is final, until a start may delete them.
    const QString done = inData(Backups::holdingFolderName.toString() + ".done");

    int failedBefore = 0;
    int failedAfter = 0;
    int putBackUnsynced = 0;
    for (int failing = 1; failing <= syncs; ++failing) {
        SCOPED_TRACE(failing);
        restoreOldByNew();
        // Both flags are set by the step hook as the restore passes those steps. The sync rule
        // reads them at the moment it fails a sync, which places each failure before or after the
        // rename and the roll-back.
        bool renamed = false;
        bool putBack = false;
        // Empty until a sync fails, then set by the first failure alone. A second one in the same
        // round can't change which outcome is expected below.
        std::optional<bool> failedAfterRename;
        bool failedAfterPutBack = false;
        std::optional<Backups::Restored> restored;
        std::optional<Backups::PutBackUnconfirmed> unconfirmed;
        {
            const FailingFolders folders([&](int number, const QString &) {
                // Syncs are numbered from 1. With failing at 3 and two in a row, syncs 3 and 4
                // fail and 5 goes through again.
                if (number < failing || number >= failing + GetParam().failingInARow)
                    return false;
                if (!failedAfterRename)
                    failedAfterRename = renamed;
                // Unlike the flag above, this one looks at every failure: it is the second of two
                // that tends to hit the roll-back's sync.
                failedAfterPutBack = failedAfterPutBack || putBack;
                return true;
            });
            try {
                restored = apply([&](QStringView step) {
                    renamed = renamed || step == u"renamed";
                    putBack = putBack || step == u"put back";
                });
            } catch (const Backups::PutBackUnconfirmed &error) {
                // Copied out of the handler, because its message and cause are checked only after
                // the failing folders are gone.
                unconfirmed = error;
            } catch (const StoreError &error) {
                EXPECT_FALSE(error.message().isEmpty());
            }
        }
        // Without a failed sync the round would prove nothing, and the optional could not be read
        // below.
        ASSERT_TRUE(failedAfterRename);

        // Three outcomes follow: a failure past the rename leaves the restore done with a warning;
        // an earlier one that hit only the safety backup still lets the restore through; any other
        // earlier one fails the restore and puts the old library back.
        if (*failedAfterRename) {
            ++failedAfter;
            ASSERT_TRUE(restored) << "a restore past its commit said to have failed";
            ASSERT_TRUE(restored->diskWarning);
            EXPECT_TRUE(restored->diskWarning->contains("could not be written to the disk"));
            EXPECT_EQ(clientsIn(data()), 5);
            EXPECT_TRUE(QFileInfo::exists(done));
            ASSERT_TRUE(restored->previous);
            const std::optional<QMap<QString, QByteArray>> saved
                = BackupTesting::unzipped(*restored->previous);
            ASSERT_TRUE(saved);
            EXPECT_EQ(BackupTesting::recordsIn(saved->value("Library.sqlite"), "Client"), 3);

            // A start whose sync fails too keeps the replaced files.
            {
                // Lets no sync through, so this start has no proof that the disk holds the swap
                // and must leave the replaced files alone.
                const FailingFolders failing([](int, const QString &) { return true; });
                EXPECT_EQ(apply(), std::nullopt);
            }
            EXPECT_TRUE(QFileInfo::exists(done));
            // Nothing is staged, so no restore is reported, but the syncs now go through and the
            // replaced files may go. The listing at the end of the round shows that they did.
            EXPECT_EQ(apply(), std::nullopt);
        } else if (restored) {
            // A failed sync of the safety backup: the old files are kept aside instead, named
            // and told as what they are, a sound library the disk failed to back up.
            EXPECT_EQ(restored->diskWarning, std::nullopt);
            ASSERT_TRUE(restored->previous);
            EXPECT_FALSE(restored->previousIsDamaged);
            EXPECT_FALSE(restored->previous->endsWith("(damaged)"))
                << restored->previous->toStdString();
            ASSERT_TRUE(restored->backupFailure);
            EXPECT_TRUE(restored->backupFailure->contains("could not be written to the disk"));
            EXPECT_EQ(clientsIn(data()), 5);
            EXPECT_EQ(apply(), std::nullopt);
        } else {
            ++failedBefore;
            // Back where the app opens it: nothing new may be made in its place.
            ASSERT_EQ(Backups::heldLibrary(data()), std::nullopt);
            EXPECT_EQ(clientsIn(data()), 3);
            EXPECT_FALSE(QFileInfo::exists(inData(Backups::holdingFolderName)));
            EXPECT_TRUE(Backups::isRestoreStaged(data()));
            // "As it was" only when the disk took the roll-back.
            EXPECT_EQ(unconfirmed.has_value(), failedAfterPutBack);
            if (unconfirmed) {
                ++putBackUnsynced;
                EXPECT_TRUE(unconfirmed->message().contains("could not be written to the disk"));
                EXPECT_FALSE(unconfirmed->failure().isEmpty());
            }
            // The folders no longer fail and the staging is still there, so this start completes
            // the restore and brings the round to the same end as the others.
            const std::optional<Backups::Restored> again = apply();
            ASSERT_TRUE(again);
            EXPECT_EQ(again->diskWarning, std::nullopt);
        }
        // Whichever way the round went, it must end with the 5 restored clients live and nothing
        // but the backups beside them.
        EXPECT_EQ(clientsIn(data()), 5);
        EXPECT_EQ(entriesOf(data()), QStringList({"Backups", "Library.sqlite"}));
        // Searches zips and kept folders alike, since the old library is saved as one or the other
        // depending on which sync failed.
        EXPECT_TRUE(keptBeforeRestore(backups(), 3)) << "the replaced library is lost";
        QDir(data()).removeRecursively();
    }
    // These bounds guard the loop itself: failures must have fallen on both sides of the rename,
    // and with two in a row at least two rounds must have hit the sync of a roll-back. Otherwise a
    // branch above could go untested unnoticed.
    EXPECT_GE(failedBefore, 2);
    EXPECT_GE(failedAfter, 1);
    if (GetParam().failingInARow > 1) {
        EXPECT_GE(putBackUnsynced, 2);
    }
}

const SyncRow kSyncRows[] = {
    {"one_fails", 1},
    {"two_fail_in_a_row", 2},
};
// GoogleTest makes the row's name part of the test's name, so it may hold only letters, digits and
// underscores and must differ from the other rows.
INSTANTIATE_TEST_SUITE_P(Table, FailedFolderSync, ::testing::ValuesIn(kSyncRows),
    [](const auto &info) { return std::string(info.param.name); });

struct FoundRow
{
    const char *name;
    // The folder the live library was held in: all of it out, or on its way out.
    const char *holding;
};

class FoundLibrary : public RestoreTest, public ::testing::WithParamInterface<FoundRow>
{
};

// What an earlier release left after a roll-back that failed: the live library held, a new one
// made in its place and worked in, the backup still staged. The next start puts the live one
// back and restores the backup over it; the one made meanwhile is kept, not deleted.
TEST_P(FoundLibrary, is_kept_aside_when_the_held_one_goes_back)
{
    makeLibrary(data(), 3, "Old");
    (void)Backups::stageRestore(zipOf(backupEntries(5)), data());
    const QString holding = inData(QString::fromUtf8(GetParam().holding));
    ASSERT_TRUE(QDir().mkdir(holding));
    for (const QString &name : entriesOf(data())) {
        // Moves the library with the files that share the start of its name, such as SQLite's
        // logs, and its hidden support folder. The staged backup doesn't match and stays in place,
        // as does the holding folder.
        if (name.startsWith("Library") || name == ".Library_SUPPORT") {
            ASSERT_TRUE(QFile::rename(inData(name), QDir(holding).filePath(name)));
        }
    }
    // Made only after the move, when the library's place is empty. Its bytes are kept to show
    // later that it was set aside unchanged.
    const QByteArray meanwhile = bytesOf(makeLibrary(data(), 1, "Meanwhile"));

    const std::optional<Backups::Restored> restored = apply();

    ASSERT_TRUE(restored);
    // Three libraries end in three places: the 5 clients of the backup are live, the 3 of the held
    // library are in the safety backup, and the 1 made meanwhile is in the found folder.
    EXPECT_EQ(clientsIn(data()), 5);
    EXPECT_TRUE(keptBeforeRestore(backups(), 3));
    ASSERT_TRUE(restored->found);
    EXPECT_EQ(*restored->found,
        inData(QStringLiteral("Library Found During Restore ")
            + Backups::stamp(now, QTimeZone::utc())));
    // Read before the next line opens that library, so the opening can't affect the comparison.
    EXPECT_EQ(bytesOf(QDir(*restored->found).filePath("Library.sqlite")), meanwhile);
    EXPECT_EQ(clientsIn(*restored->found), 1);
    EXPECT_FALSE(QFileInfo::exists(holding));
}

const FoundRow kFoundRows[] = {
    {"held", "Restore Holding"},
    {"on_its_way_out", "Restore Holding.partial"},
};
INSTANTIATE_TEST_SUITE_P(Table, FoundLibrary, ::testing::ValuesIn(kFoundRows),
    [](const auto &info) { return std::string(info.param.name); });

// The copy set aside is named only once the disk holds it whole: when the sync after the naming
// fails, the name goes again and nothing of the copy stays.
TEST_F(RestoreTest, a_copy_aside_whose_naming_the_disk_fails_keeps_no_name)
{
    makeLibrary(data(), 3, "Old");
    ASSERT_TRUE(QDir().mkpath(backups()));
    const QString name = QStringLiteral("Quillmoor Before Restore 2025-06-02 07.05.09 (damaged)");
    QStringList synced;
    {
        // A run without a fault records which folders are synced, and in what order.
        const FailingFolders counted;
        const QString copy = Backups::copyLibraryAside(data(), backups(), name);
        synced = counted.synced();
        EXPECT_EQ(clientsIn(copy), 3);
        // Frees the name and empties the backup folder, so the failing run below starts from the
        // same state and makes the same syncs.
        QDir(copy).removeRecursively();
    }
    // Needed before last() is called, which must not be used on an empty list.
    ASSERT_FALSE(synced.isEmpty());
    EXPECT_EQ(synced.last(), backups()) << "named last";
    EXPECT_TRUE(synced.mid(0, synced.size() - 1).contains(synced.last()))
        << "the copy's folder made through Folders";
    // The copy is built under a hidden working name that starts with ".restore-". That folder has
    // to be synced under this name, so its content is on the disk before the final name appears.
    EXPECT_TRUE(std::any_of(synced.cbegin(), synced.cend(), [&](const QString &folder) {
        return QFileInfo(folder).fileName().startsWith(".restore-");
    })) << "the copy's folder synced before it is named";

    {
        // Fails only the last sync, the one that follows the naming. If the run made 6 syncs, the
        // first 5 go through and number 6 fails.
        const FailingFolders folders(
            [&](int number, const QString &) { return number == synced.size(); });
        EXPECT_THROW((void)Backups::copyLibraryAside(data(), backups(), name), StoreError);
    }

    // Hidden entries count here, so a working folder left behind would show as well as a finished
    // copy.
    EXPECT_EQ(entriesOf(backups()), QStringList());
    EXPECT_EQ(clientsIn(data()), 3);
}

TEST_F(RestoreTest, a_damaged_or_newer_library_is_kept_aside_intact_and_the_backup_restored)
{
    struct Spoiled
    {
        const char *name;
        // Called once the library is closed; it changes the file in place so that the app can no
        // longer open it.
        std::function<void(const QString &library)> spoil;
        // What the name of the folder it is kept in says of it.
        const char *named;
    };
    const Spoiled cases[] = {
        {"a damaged table page",
            [](const QString &library) {
                StoreFiles::writeAll(library, StoreFiles::withSpoiledTableRoot(library, "Client"));
            },
            " (damaged)"},
        {"a newer library",
            [](const QString &library) {
                StoreFiles::executeBeside(library,
                    "ALTER TABLE Client ADD COLUMN extra TEXT; "
                    "UPDATE Meta SET value = '999' WHERE key = 'modelVersion'");
            },
            " (newer version)"},
    };
    for (const Spoiled &each : cases) {
        SCOPED_TRACE(each.name);
        const QString library = makeLibrary(data(), 40, "Old");
        each.spoil(library);
        // Taken after the spoiling: the copy kept aside must match the file in this state, neither
        // repaired nor upgraded.
        const QByteArray spoiled = bytesOf(library);
        ASSERT_EQ(clientsIn(data()), -1) << "the app can't open it";
        (void)Backups::stageRestore(zipOf(backupEntries(5)), data());

        const std::optional<Backups::Restored> restored = apply();

        ASSERT_TRUE(restored);
        // Set for the newer library too, not just for the damaged one. Only the folder's name
        // tells the two apart.
        EXPECT_TRUE(restored->previousIsDamaged);
        ASSERT_TRUE(restored->previous);
        // The same name a zip would get, with the reason where ".zip" would stand: what is kept is
        // a folder holding the files as they were.
        EXPECT_EQ(*restored->previous,
            QDir(backups()).filePath(QStringLiteral("Quillmoor Before Restore ")
                + Backups::stamp(now, QTimeZone::utc()) + each.named));
        EXPECT_TRUE(entriesOf(*restored->previous).contains("Library.sqlite"));
        EXPECT_EQ(bytesOf(QDir(*restored->previous).filePath("Library.sqlite")), spoiled);
        EXPECT_EQ(clientsIn(data()), 5);
        EXPECT_FALSE(Backups::isRestoreStaged(data()));
        EXPECT_TRUE(Backups::list(backups()).isEmpty()) << "no zip of the damaged library";
        QDir(data()).removeRecursively();
    }
}

TEST_F(RestoreTest, a_library_that_can_be_neither_backed_up_nor_kept_aside_stays_with_the_staging)
{
    const QString library = makeLibrary(data(), 3, "Old");
    // A version the app doesn't know rules out a normal safety backup, so the restore has to fall
    // back on keeping the files aside.
    StoreFiles::executeBeside(library, "UPDATE Meta SET value = '999' WHERE key = 'modelVersion'");
    const QByteArray before = bytesOf(library);
    (void)Backups::stageRestore(zipOf(backupEntries(5)), data());
    // A file where the backup folder should be: nothing can be put there.
    StoreFiles::writeAll(backups(), "in the way");

    EXPECT_THROW((void)apply(), StoreError);

    // With no copy of the old library anywhere, the swap must not happen: the file has to stay in
    // place byte for byte.
    EXPECT_EQ(bytesOf(library), before);
    EXPECT_TRUE(Backups::isRestoreStaged(data()));
    QFile::remove(backups());
    // Once the obstacle is gone the same staging goes through, without the backup being chosen
    // again.
    ASSERT_TRUE(apply());
    EXPECT_EQ(clientsIn(data()), 5);
}

} // namespace
