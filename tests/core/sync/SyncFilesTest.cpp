/*
 * Checks three layers that build on one another: clock stamps that order changes made on several
 * computers, change sets that carry such stamps as text, and a folder where each device puts its
 * numbered files. The clock tests pass the wall time in as an argument, so none of them depends on
 * the real time. The change set tests all start from one fixed sample, encode it, damage or edit
 * the bytes and look at how decoding answers. The folder tests write plain strings such as "first"
 * into a temporary directory, because there only the claiming, listing, permissions and identity
 * matter.
 */
#include "core/sync/HybridClock.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kDevice = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// Sorts before kDevice as text, since "0" comes before "6". The order test relies on this when two
// stamps differ only in their device.
const QString kOther = QStringLiteral("0B9E0C4D-1111-4000-8000-000000000000");

// ---------------------------------------------------------------- clock

constexpr qint64 kNoon = 1741953600000; // 2025-03-14 12:00 UTC

TEST(HybridClockTest, stamps_only_ever_grow)
{
    // Traces one clock through the test, so the order of the calls matters: each expected counter
    // follows from the calls before it.
    HybridClock clock(kDevice);
    const HybridClock::Stamp first = clock.tick(kNoon);
    EXPECT_EQ(first, (HybridClock::Stamp {kNoon, 0, kDevice}));

    // The same millisecond, then the clock set back an hour.
    const HybridClock::Stamp second = clock.tick(kNoon);
    // The wall time handed in is lower than the last stamp, so the milliseconds stay at kNoon and
    // only the counter moves, from 1 to 2.
    const HybridClock::Stamp third = clock.tick(kNoon - 3600000);
    EXPECT_EQ(second, (HybridClock::Stamp {kNoon, 1, kDevice}));
    EXPECT_EQ(third, (HybridClock::Stamp {kNoon, 2, kDevice}));

    // Another computer an hour ahead: everything after comes later still.
    const HybridClock::Stamp ahead {kNoon + 3600000, 7, kOther};
    EXPECT_TRUE(clock.receive(ahead, kNoon + 1));
    EXPECT_GT(clock.tick(kNoon + 2), ahead);
    // Receiving counter 7 puts the clock at 8 in the same millisecond, and the tick after it makes
    // 9. The device stays this clock's own, as a received stamp passes on its time but not its
    // origin.
    EXPECT_EQ(clock.last(), (HybridClock::Stamp {kNoon + 3600000, 9, kDevice}));

    // A stamp from the past changes nothing but the counter.
    EXPECT_TRUE(clock.receive({kNoon, 0, kOther}, kNoon + 3));
    EXPECT_EQ(clock.last().milliseconds, kNoon + 3600000);
    // A later wall clock starts over at 0.
    EXPECT_EQ(clock.tick(kNoon + 7200000), (HybridClock::Stamp {kNoon + 7200000, 0, kDevice}));
}

TEST(HybridClockTest, a_full_counter_moves_on_a_millisecond)
{
    HybridClock clock(kDevice, kNoon, HybridClock::maxCounter);
    EXPECT_EQ(clock.tick(kNoon), (HybridClock::Stamp {kNoon + 1, 0, kDevice}));
    // The received stamp has a full counter too, so the clock can't go one above it within kNoon +
    // 5 and moves to kNoon + 6 with counter 0.
    EXPECT_TRUE(clock.receive({kNoon + 5, HybridClock::maxCounter, kOther}, kNoon));
    EXPECT_EQ(clock.last(), (HybridClock::Stamp {kNoon + 6, 0, kDevice}));
}

// A stamp from a broken clock would carry this one along for good.
TEST(HybridClockTest, a_stamp_too_far_ahead_is_refused_and_no_stamp_outgrows_its_text)
{
    HybridClock clock(kDevice, kNoon, 3);
    // The limit itself is still accepted. It is measured from the wall time passed in, not from
    // the clock's last stamp: after this call the clock stands at the limit, yet a stamp one
    // millisecond further on is refused below.
    EXPECT_TRUE(clock.receive({kNoon + HybridClock::maxDriftMilliseconds, 0, kOther}, kNoon));
    const HybridClock::Stamp before = clock.last();
    for (const qint64 ahead : {HybridClock::maxDriftMilliseconds + 1, HybridClock::maxMilliseconds})
        EXPECT_FALSE(clock.receive({kNoon + ahead, 0, kOther}, kNoon));
    // A refused stamp must leave the clock exactly as it was, counter included.
    EXPECT_EQ(clock.last(), before);

    // With both parts at their maximum there is nothing left to carry into. The milliseconds must
    // stay at fifteen digits, because a sixteenth would break both the parsing and the text order
    // of stamps.
    HybridClock full(kDevice, HybridClock::maxMilliseconds, HybridClock::maxCounter);
    for (const qint64 physical : {HybridClock::maxMilliseconds, HybridClock::maxMilliseconds + 10})
        EXPECT_EQ(full.tick(physical).text().section(u'-', 0, 0), QStringLiteral("999999999999999"));
    EXPECT_TRUE(HybridClock::Stamp::parsed(full.last().text()));
    // A starting value above the range is brought down to the maximum when the clock is built.
    EXPECT_EQ(HybridClock(kDevice, HybridClock::maxMilliseconds * 10).last().milliseconds,
        HybridClock::maxMilliseconds);
}

TEST(HybridClockTest, a_reopened_clock_goes_on_from_its_last_stamp)
{
    HybridClock before(kDevice);
    before.tick(kNoon);
    before.tick(kNoon);
    // The saved milliseconds and counter, here kNoon and 1, are what keeps new stamps above old
    // ones when the computer's clock reads a minute earlier after the restart.
    HybridClock after(kDevice, before.last().milliseconds, before.last().counter);

    EXPECT_GT(after.tick(kNoon - 60000), before.last());
}

TEST(HybridClockTest, text_order_is_stamp_order)
{
    // Each neighbouring pair tests one rule: milliseconds count first, then the counter, then the
    // device. So {5, 0, kDevice} comes after {5, 0, kOther} but before {5, 12, kOther}. The jump
    // from 99 to kNoon would sort wrongly as text without leading zeros.
    const QList<HybridClock::Stamp> ordered {{0, 0, kOther}, {5, 0, kOther}, {5, 0, kDevice},
        {5, 12, kOther}, {99, 3, kOther}, {kNoon, 0, kOther}, {kNoon, 99999, kOther}};
    for (qsizetype i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(ordered[i - 1], ordered[i]);
        EXPECT_LT(ordered[i - 1].text(), ordered[i].text());
    }
    EXPECT_EQ(HybridClock::Stamp({kNoon, 42, kDevice}).text(),
        QStringLiteral("001741953600000-00042-6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    for (const HybridClock::Stamp &stamp : ordered)
        EXPECT_EQ(HybridClock::Stamp::parsed(stamp.text()), stamp);
    // Parsing accepts only the exact written form. These are an empty text, milliseconds without
    // the two leading zeros, a device in lower case and a counter of four digits.
    for (const char *bad : {"",
             "1741953600000-00042-"
             "6F9619FF-8B86-D011-B42D-00C04FC964FF",
             "001741953600000-00042-6f9619ff-8b86-d011-b42d-00c04fc964ff",
             "001741953600000-0042-6F9619FF-8B86-D011-B42D-00C04FC964FF"})
        EXPECT_FALSE(HybridClock::Stamp::parsed(QString::fromLatin1(bad))) << bad;
}

// ---------------------------------------------------------------- change sets

SyncChangeSet sample()
{
    // The three records cover the different shapes: one with values only, one with links only, of
    // which one is empty, and one deleted with neither. Tests below edit the encoded text by
    // pattern, so changing the sequence, the model version, a counter or the number of records
    // here means changing those patterns too.
    SyncChangeSet changes;
    changes.device = kDevice;
    changes.sequence = 3;
    changes.store = QStringLiteral("A1B2");
    changes.history = 41;
    changes.modelVersion = 10;
    changes.seen = {{kOther, 7}};
    SyncChangeSet::Record client {QStringLiteral("Client"), QStringLiteral("N-1"),
        HybridClock::Stamp {kNoon, 0, kDevice}.text(), false,
        {{QStringLiteral("name"), JSON(QStringLiteral("Ærø ApS"))},
            {QStringLiteral("hourlyRateMinorUnits"), JSON(qint64(9000))}},
        {}};
    SyncChangeSet::Record line {QStringLiteral("LineItem"), QStringLiteral("N-2"),
        HybridClock::Stamp {kNoon, 1, kDevice}.text(), false, {},
        {{QStringLiteral("document"), QStringLiteral("N-3")},
            {QStringLiteral("parent"), std::nullopt}}};
    SyncChangeSet::Record gone {QStringLiteral("Project"), QStringLiteral("N-4"),
        HybridClock::Stamp {kNoon, 2, kDevice}.text(), true, {}, {}};
    changes.records = {client, line, gone};
    return changes;
}

SyncChangeSet decodedSample(
    const QByteArray &bytes, const QString &fileName = QStringLiteral("000000000003.json"))
{
    return SyncChangeSet::decoded(bytes, kDevice, fileName);
}

// Gives the kind of error that decoding threw, or nullopt when the bytes were accepted. Exceptions
// of other types pass through and fail the test.
std::optional<SyncError::Kind> refusal(const QByteArray &bytes)
{
    try {
        (void)decodedSample(bytes);
        return std::nullopt;
    } catch (const SyncError &error) {
        return error.kind();
    }
}

QByteArray edited(const char *from, const char *to)
{
    // The pattern must match the encoded text exactly, with no space after the colon. One that
    // isn't found leaves the bytes unchanged, and every match is replaced, not just the first.
    return sample().encoded().replace(from, to);
}

TEST(SyncChangeSetTest, reads_back_what_it_wrote)
{
    EXPECT_EQ(decodedSample(sample().encoded()), sample());
    EXPECT_EQ(SyncChangeSet::fileName(3), QStringLiteral("000000000003.json"));
    // Only a finished name yields a number: twelve digits, at least 1, and nothing before or
    // after. That keeps temporary and backup files out of the sequence.
    EXPECT_EQ(SyncChangeSet::sequenceOf(u"000000000003.json"), 3);
    for (const char16_t *other :
        {u"000000000000.json", u".000000000003.json.tmp", u"3.json", u"000000000003.json~"})
        EXPECT_FALSE(SyncChangeSet::sequenceOf(other));
}

TEST(SyncChangeSetTest, a_cut_file_is_refused_and_known_as_cut_short_at_every_byte)
{
    const QByteArray whole = sample().encoded();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        ASSERT_EQ(refusal(whole.left(length)), SyncError::Kind::other) << length;
        ASSERT_TRUE(SyncChangeSet::isCutShort(whole.left(length))) << length;
        // Made at full size first, filled in up to here, or with a block not filled in yet.
        const QByteArray zeros(whole.size() - length, '\0');
        ASSERT_TRUE(SyncChangeSet::isCutShort(whole.left(length) + zeros)) << length;
        // Within the last 16 bytes the replacement runs past the end and makes the array longer
        // than the original, up to 15 bytes more when only the last byte is left. That is why the
        // check for a cut file below trims it back to full size.
        const QByteArray block = QByteArray(whole).replace(length, 16, QByteArray(16, '\0'));
        ASSERT_EQ(refusal(block), SyncError::Kind::other) << length;
        ASSERT_TRUE(SyncChangeSet::isCutShort(block.left(whole.size()))) << length;
    }
    EXPECT_FALSE(SyncChangeSet::isCutShort(whole));
    // Bytes that are complete but wrong must not pass for a file still arriving.
    for (const char *damaged :
        {"Not a change file.", "[]", "{\"format\":1}", "{\"format\": #, \"version\": 1}"})
        EXPECT_FALSE(SyncChangeSet::isCutShort(damaged)) << damaged;
}

TEST(SyncChangeSetTest, refuses_what_disagrees_with_itself_or_its_name)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString fileName;
        // What decoding should throw, or nullopt where the file has to be accepted, as with keys
        // it doesn't know.
        std::optional<SyncError::Kind> expected;
    } rows[] = {
        {"wrong count", edited("\"count\":3", "\"count\":2"), {}, SyncError::Kind::other},
        {"name not the sequence", sample().encoded(), QStringLiteral("000000000004.json"),
            SyncError::Kind::other},
        {"another device", sample().encoded().replace(kDevice.toLatin1(), kOther.toLatin1()), {},
            SyncError::Kind::other},
        {"another format", edited("Quillmoor Changes", "Quillmoor Export"), {},
            SyncError::Kind::other},
        {"a bad stamp", edited("-00001-", "-1-"), {}, SyncError::Kind::other},
        {"version 2", edited("\"version\":1", "\"version\":2"), {}, SyncError::Kind::newerFormat},
        {"a newer model", edited("\"modelVersion\":10", "\"modelVersion\":11"), {},
            SyncError::Kind::newerFormat},
        {"unknown keys", edited("\"count\":3", "\"count\":3,\"later\":{\"x\":[1]}"), {},
            std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<SyncError::Kind> got;
        try {
            (void)SyncChangeSet::decoded(row.bytes, kDevice,
                row.fileName.isEmpty() ? QStringLiteral("000000000003.json") : row.fileName);
        } catch (const SyncError &error) {
            // Stays nullopt when nothing is thrown, so one comparison serves both accepted and
            // refused rows.
            got = error.kind();
        }
        EXPECT_EQ(got, row.expected);
    }
}

// ---------------------------------------------------------------- folder

TEST(SyncFolderTest, change_files_are_claimed_whole_and_never_replaced)
{
    QTemporaryDir chosen;
    SyncFolder folder(chosen.path());
    const QUuid device(kDevice);
    QStringList steps;
    // Under this mask, files made with default permissions could be read by others, so the modes
    // checked at the end have to come from the folder code itself.
    const mode_t mask = ::umask(022);

    ASSERT_TRUE(folder.write(device, 1, "first", [&steps, &folder, &device](QStringView step) {
        steps.append(step.toString());
        // Until claimed, no listing sees the file.
        if (step == u"written") {
            EXPECT_TRUE(folder.sequences(device).isEmpty());
        }
    }));
    // False means the sequence number is already taken. The first content must survive, which the
    // read of "first" below confirms.
    EXPECT_FALSE(folder.write(device, 1, "second"));
    ASSERT_TRUE(folder.write(device, 2, "third"));
    ::umask(mask);

    EXPECT_EQ(steps, QStringList({"written", "claimed"}));
    EXPECT_EQ(folder.read(device, 1), "first");
    EXPECT_EQ(folder.sequences(device), QList<qint64>({1, 2}));
    EXPECT_EQ(folder.devices(), QList<QUuid>({device}));
    EXPECT_TRUE(folder.contains(device, 2));
    // Hidden files are counted as well, so a temporary file left behind by any of the three writes
    // would show up here.
    EXPECT_EQ(QDir(folder.deviceFolder(device)).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // They hold every client and document in clear text: this user's alone, whatever the umask.
    (void)folder.establishIdentity();
    const QList<std::pair<QString, unsigned>> modes {{folder.root(), 0700u},
        {folder.deviceFolder(device), 0700u},
        {folder.deviceFolder(device) + "/000000000001.json", 0600u},
        {folder.root() + "/Folder.json", 0600u}};
    for (const auto &[path, mode] : modes) {
        struct stat status
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path), &status), 0) << path.toStdString();
        // The mask drops the file type bits and keeps only the permissions.
        EXPECT_EQ(status.st_mode & 0777, mode) << path.toStdString();
    }
}

TEST(SyncFolderTest, the_first_computer_gives_the_folder_its_identity)
{
    QTemporaryDir chosen;
    // Two objects on the same directory play two computers. The second must take over the identity
    // it finds instead of making its own.
    SyncFolder first(chosen.path());
    SyncFolder second(chosen.path());

    EXPECT_FALSE(first.identity());
    const QUuid made = first.establishIdentity();
    EXPECT_EQ(second.establishIdentity(), made);
    EXPECT_EQ(second.identity(), made);

    QFile file(first.root() + QStringLiteral("/Folder.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The folder value "x" is no valid identity either, yet the expected error is the newer
    // format, so the version has to be judged first. The same object has already returned an
    // identity, which means it must read the file again and not answer from memory.
    file.write(R"({"format":"Quillmoor Sync","version":2,"folder":"x"})");
    file.close();
    try {
        (void)first.identity();
        ADD_FAILURE() << "a newer folder was read";
    } catch (const SyncError &error) {
        EXPECT_EQ(error.kind(), SyncError::Kind::newerFormat);
    }
}

TEST(SyncFolderTest, a_missing_folder_waits)
{
    // Unlike an empty folder that exists, where identity() simply finds none, a path that isn't
    // there throws. Writing throws as well, since returning false would mean the number was taken.
    SyncFolder gone(QStringLiteral("/nonexistent/Sync"));
    try {
        (void)gone.identity();
        ADD_FAILURE() << "a missing folder had an identity";
    } catch (const SyncError &error) {
        EXPECT_EQ(error.kind(), SyncError::Kind::folderUnavailable);
    }
    EXPECT_THROW((void)gone.write(QUuid(kDevice), 1, "x"), SyncError);
}

} // namespace
