/*
 * Runs two sync engines, each with its own store and sync folder, against each other over a real
 * file transport and checks that both end with the same records. The fixture owns the computers
 * `a` and `b`; a test has to set `transport` before it calls runScenario. settle alternates engine
 * runs with carries until a round changes nothing. The scenario goes through a first exchange,
 * conflicting edits while apart and a killed import, then compares records, exports and folder
 * listings. Syncthing carries the files in one test, rsync in the other.
 */
#include "SyncComputers.h"
#include "core/documents/Numbering.h"
#include "core/documents/Payments.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/TaxRate.h"
#include "core/sync/ChangeImporter.h"
#include "core/sync/SyncFolder.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SyncthingPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

using DocumentTesting::at;

// Runs the event loop until `done` or the deadline.
bool waitFor(const std::function<bool()> &done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // `done` is asked before the deadline, so it runs at least once even with a time of 0. The
    // deadline is looked at only between calls, so a slow `done` can overrun it.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents returns early when nothing is pending; the sleep is what keeps this from
        // becoming a busy loop.
        QThread::msleep(50);
    }
    return true;
}

void write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // A failed assertion leaves only this helper: the caller goes on, with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one both read as an empty array. Callers compare with non-empty
    // contents, so either shows as a mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The final names of a sync folder's files with their sizes (temporaries and the transport's
// own hidden files left out).
QStringList listing(const QString &folder)
{
    QStringList names;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        const QString relative = QDir(folder).relativeFilePath(files.filePath());
        // The first test catches hidden entries at the top of the folder, the second those further
        // down, such as "x/.y".
        if (relative.startsWith(u'.') || relative.contains(QStringLiteral("/.")))
            continue;
        // With the size in the entry, a file still being copied differs from its finished twin
        // although the names agree. Two files of equal size and different contents are not told
        // apart.
        names.append(relative + u' ' + QString::number(files.fileInfo().size()));
    }
    // The iterator promises no order, and the lists are compared as a whole.
    names.sort();
    return names;
}

// How change files travel between the two computers' sync folders.
class Transport
{
public:
    // The fixture deletes transports through this base class.
    virtual ~Transport() = default;
    // The scenario calls `start` a second time after `stop`, so an implementation has to be
    // restartable.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Brings the folders in step; false when they aren't after the transport's time.
    virtual bool carry() = 0;
    [[nodiscard]] virtual QString log() const = 0;
};

// Files move by themselves while the pair runs, so `carry` copies nothing and only watches the two
// folders until they agree.
class SyncthingTransport : public Transport
{
public:
    SyncthingTransport(QString a, QString b)
        : m_a(std::move(a))
        , m_b(std::move(b))
        , m_pair(m_a, m_b)
    { }

    void start() override
    {
        QString error;
        ASSERT_TRUE(m_pair.start(&error)) << error.toStdString();
    }
    void stop() override { m_pair.stop(); }
    bool carry() override
    {
        // Settled when both list the same files twice in a row, a second apart.
        QStringList last;
        return waitFor(
            [&] {
                const QStringList a = listing(m_a);
                if (a != listing(m_b)) {
                    // Any difference discards the earlier agreement, so the two equal listings
                    // have to follow each other directly.
                    last.clear();
                    return false;
                }
                // An empty `last` stands for no agreement yet. Two empty folders match it and
                // count as settled at the first look.
                if (a == last)
                    return true;
                last = a;
                // The pause separates the two looks; without it, a lull of a few milliseconds
                // between two files could pass for the end.
                QThread::msleep(1000);
                return false;
            },
            60000);
    }
    [[nodiscard]] QString log() const override { return m_pair.log(); }

private:
    QString m_a;
    QString m_b;
    // Declared after both paths because its constructor reads them, and members are initialised in
    // order of declaration.
    SyncthingPair m_pair;
};

// rsync both ways between rounds; `inPlace` writes into the final names, so that a file seen
// half copied carries its final name.
class RsyncTransport : public Transport
{
public:
    RsyncTransport(QString a, QString b)
        : m_a(std::move(a))
        , m_b(std::move(b))
    { }

    // rsync leaves nothing running between carries, so keeping the computers apart takes no more
    // than not calling `carry`.
    void start() override { }
    void stop() override { }
    // The order matters: rsync replaces a file that differs, whichever side is right. A's files go
    // first, so a damaged copy in B's folder is made whole before B's files travel back. A failed
    // first copy skips the second.
    bool carry() override { return copy(m_a, m_b) && copy(m_b, m_a); }
    [[nodiscard]] QString log() const override { return m_log; }

    bool inPlace = false;

private:
    bool copy(const QString &from, const QString &to)
    {
        QStringList arguments {QStringLiteral("-a")};
        if (inPlace)
            arguments.append(QStringLiteral("--inplace"));
        // The trailing slash makes rsync copy the folder's contents; without it, a folder named
        // after the source would appear inside the target.
        arguments << from + u'/' << to + u'/';
        QProcess rsync;
        // Error output goes into the same stream, so the log explains a failed copy.
        rsync.setProcessChannelMode(QProcess::MergedChannels);
        rsync.start(QStringLiteral("rsync"), arguments);
        // waitForFinished is also false when rsync can't be started or takes over a minute. The
        // exit code means something only after a normal exit, hence the order.
        const bool done = rsync.waitForFinished(60000) && rsync.exitStatus() == QProcess::NormalExit
            && rsync.exitCode() == 0;
        m_log += QStringLiteral("rsync %1: %2\n")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(rsync.readAll()));
        return done;
    }

    QString m_a;
    QString m_b;
    QString m_log;
};

class TwoComputersTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString path(const char *name) const
    {
        return m_root.filePath(QString::fromLatin1(name));
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char *folder : {"sync-a", "sync-b"})
            QDir().mkpath(path(folder));
        // Each computer keeps its own data in one directory and its change files in another. The
        // transports are given only the second, so a store never travels.
        a = std::make_unique<SyncComputer>(path("a"), path("sync-a"));
        b = std::make_unique<SyncComputer>(path("b"), path("sync-b"));
    }

    // A probe file written on either side appears on the other.
    void expectProbesCross()
    {
        // The two probes have different names, so they can't conflict. They stay in the folders
        // afterwards and appear in later listings, but expectCleanFolder doesn't count them as
        // change files.
        const QByteArray fromA = "written on A\n";
        write(QDir(path("sync-a")).filePath(QStringLiteral("probe-a.txt")), fromA);
        const QByteArray fromB = "written on B\n";
        write(QDir(path("sync-b")).filePath(QStringLiteral("probe-b.txt")), fromB);
        ASSERT_TRUE(transport->carry()) << transport->log().toStdString();
        EXPECT_EQ(read(QDir(path("sync-b")).filePath(QStringLiteral("probe-a.txt"))), fromA);
        EXPECT_EQ(read(QDir(path("sync-a")).filePath(QStringLiteral("probe-b.txt"))), fromB);
    }

    // What both computers hold and both folders list.
    using Snapshot = std::tuple<QMap<QString, QStringList>, QMap<QString, QStringList>,
        QStringList, QStringList>;
    [[nodiscard]] Snapshot snapshot() const
    {
        return {a->exported(), b->exported(), listing(path("sync-a")), listing(path("sync-b"))};
    }

    // Each computer's engine runs in turn, the transport between them, until a round changes
    // nothing on either side.
    void settle()
    {
        // Checked between rounds only, so a round that has begun is finished even past the two
        // minutes.
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            const Snapshot before = snapshot();
            // Carrying after each engine lets B read A's changes in the same round, while A sees
            // B's in the next. The last round is always one that changed nothing.
            for (SyncComputer *computer : {a.get(), b.get()}) {
                ASSERT_TRUE(computer->runEngine()) << transport->log().toStdString();
                ASSERT_TRUE(transport->carry()) << transport->log().toStdString();
            }
            // This compares each side with its own earlier self, not A with B; whether the two
            // agree is checked at the end of the scenario.
            if (snapshot() == before)
                return;
        }
        FAIL() << "the two computers never settled\n" << transport->log().toStdString();
    }

    // B's import killed while its save is under way, as a power cut would; B then starts again.
    // A transport can look settled before A's changes have all reached B; an import that
    // finds nothing to apply ends normally, and is tried again once the transport has carried.
    void crashImportOnB()
    {
        // Closes B's store before the child process opens the same directory.
        b.reset();
        int status = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            status = ChildProcess::runInChild(
                [this] {
                    ChangeImporter(DataModel::model(), path("b"), SyncFolder(path("sync-b")), {},
                        [](QStringView reached) {
                            // The importer reports the stages it reaches by name. Dying at this
                            // one leaves the parent to find whatever a half-finished import has
                            // put on disk.
                            if (reached == u"applied")
                                ChildProcess::crash();
                        })
                        .runNow();
                },
                60000);
            if (!ChildProcess::exitedNormally(status))
                break;
            // Records the failure without returning, so that B is still rebuilt below; the callers
            // go on using it.
            if (!transport->carry()) {
                ADD_FAILURE() << transport->log().toStdString();
                break;
            }
        }
        // Also fails when all three attempts ended normally, since the crash was then never
        // reached.
        EXPECT_TRUE(ChildProcess::killedByCrash(status)) << status;
        b = std::make_unique<SyncComputer>(path("b"), path("sync-b"));
    }

    // The whole scenario over `transport`: fresh starts, conflicting edits while apart, and a
    // crash in the middle of an import.
    void runScenario()
    {
        transport->start();
        expectProbesCross();

        // 1. Both start fresh, each with its business; A first makes the folder its own.
        QList<QUuid> made;
        // Each side creates its own Business before hearing of the other, so the first exchange
        // has to merge two into one.
        for (SyncComputer *computer : {a.get(), b.get()}) {
            Business::current(computer->view(), QLocale(QLocale::German, QLocale::Germany));
            computer->store().save();
        }
        Record *acme = insert(*a, "Client", {{"name", "Acme"}});
        Record *acmeInvoice = insert(*a, "Document", {{"number", "A-1"}}, {{"client", acme}});
        // One line of 10000 gives this invoice its total, which the payments recorded later on
        // both sides add up to.
        Record *kept = insert(*a, "Document",
            {{"number", "A-2"}, {"kindRaw", 0}, {"statusRaw", rawValue(DocumentStatus::sent)}},
            {{"client", acme}});
        insert(*a, "LineItem", {{"unitPriceMinorUnits", 10000}}, {{"document", kept}});
        Payments::refreshFigures(*static_cast<Document *>(kept));
        Record *globex = insert(*b, "Client", {{"name", "Globex"}});
        insert(*b, "Document", {{"number", "B-1"}}, {{"client", globex}});
        // These ids must survive everything that follows. The invoice A-1 is left out because A
        // deletes it.
        for (const Record *record : {acme, kept, globex})
            made.append(record->uuidValue(u"uuid"));
        ASSERT_NO_FATAL_FAILURE(settle());

        // 2. Apart: conflicting edits on both.
        transport->stop();
        // `acme` and `acmeInvoice` belong to A's store, so B has to find its own copies by id. The
        // ids are read now, while the invoice still exists.
        const QUuid acmeId = acme->uuidValue(u"uuid");
        const QUuid deletedId = acmeInvoice->uuidValue(u"uuid");
        a->one(QStringLiteral("Client"), acmeId)->setValue(QStringLiteral("name"), QStringLiteral("Acme by A"));
        a->view()->deleteObject(a->one(QStringLiteral("Document"), deletedId));
        a->store().save();
        // Makes B's edit the later one beyond doubt; the check at the end expects B's name on both
        // computers.
        QThread::msleep(5);
        b->one(QStringLiteral("Client"), acmeId)->setValue(QStringLiteral("name"), QStringLiteral("Acme by B"));
        // B doesn't know yet that A deleted this invoice. The deletion has to win and take the
        // payment with it.
        insert(*b, "Payment", {{"amountMinorUnits", 500}},
            {{"document", b->one(QStringLiteral("Document"), deletedId)}});
        // Both record part of what the kept invoice's client paid.
        const QUuid keptId = kept->uuidValue(u"uuid");
        for (SyncComputer *computer : {a.get(), b.get()}) {
            (void)Payments::recordPayment(
                *static_cast<Document *>(computer->one(QStringLiteral("Document"), keptId)),
                computer == a.get() ? 6000 : 4000, at(2026, 3, 2), PaymentMethod::bankTransfer, {});
        }
        QStringList numbers;
        for (SyncComputer *computer : {a.get(), b.get()}) {
            const Business *business = Business::current(computer->view(), QLocale(QLocale::German, QLocale::Germany));
            // A numbers one invoice and B two, each without knowing of the other. The shared
            // sequence must end at the larger count, 2, not at the sum of 3.
            for (int n = 0; n < (computer == a.get() ? 1 : 2); ++n) {
                Record *invoice = insert(*computer, "Document");
                invoice->setValue(QStringLiteral("number"),
                    Numbering::assign(NumberedKind::invoice, at(2026, 3, 2), nullptr, *business,
                        DocumentTesting::berlinCalendar()));
                numbers.append(invoice->stringValue(u"number"));
                made.append(invoice->uuidValue(u"uuid"));
            }
            // Both sides create the same rate under different ids; one must be left after the
            // merge.
            TaxRate *rate = computer->view()->insertNew<TaxRate>();
            rate->setValue(QStringLiteral("name"), QStringLiteral("Reduced"));
            rate->setValue(QStringLiteral("basisPoints"), 700);
            // With the transport stopped, each engine run leaves its changes in its own folder
            // only, so the conflicts meet when the folders do.
            ASSERT_TRUE(computer->runEngine());
        }

        // 3. Together again; B's first import dies half way, then B runs again.
        transport->start();
        // A's changes have to be in B's folder first, or the child would find nothing to apply and
        // end without crashing.
        ASSERT_TRUE(transport->carry()) << transport->log().toStdString();
        crashImportOnB();
        ASSERT_NO_FATAL_FAILURE(settle());

        for (SyncComputer *computer : {a.get(), b.get()}) {
            SCOPED_TRACE(computer == a.get() ? "A" : "B");
            for (const QUuid &id : std::as_const(made)) {
                // `made` mixes clients and documents, so an id counts as present when either
                // lookup finds it.
                EXPECT_TRUE(computer->one(QStringLiteral("Client"), id)
                    || computer->one(QStringLiteral("Document"), id))
                    << id.toString().toStdString();
            }
            EXPECT_EQ(computer->one(QStringLiteral("Client"), acmeId)->value(u"name"),
                QStringLiteral("Acme by B"));
            EXPECT_EQ(computer->one(QStringLiteral("Document"), deletedId), nullptr);
            // The deleted invoice's payment went with it; the kept one is paid from both.
            const auto *paid
                = static_cast<Document *>(computer->one(QStringLiteral("Document"), keptId));
            ASSERT_TRUE(paid);
            // The 6000 and the 4000; the 500 on the deleted invoice is gone.
            EXPECT_EQ(computer->all(QStringLiteral("Payment")).size(), 2);
            EXPECT_EQ(paid->cachedPaidMinorUnits(), 10000);
            EXPECT_EQ(paid->cachedTotalMinorUnits(), 10000);
            EXPECT_EQ(paid->statusRaw(), rawValue(DocumentStatus::paid));
            EXPECT_EQ(computer->all(QStringLiteral("Business")).size(), 1);
            EXPECT_EQ(computer->all(QStringLiteral("TaxRate"),
                                  Predicate::equal(QStringLiteral("name"), QStringLiteral("Reduced")))
                          .size(),
                1);
            // Both computers counted from one sequence: its value is the larger count.
            qint64 largest = 0;
            // Takes the maximum because the store may hold more than one sequence record.
            for (const Record *sequence : computer->all(QStringLiteral("NumberSequence")))
                largest = std::max(largest, sequence->int64Value(u"lastValue"));
            EXPECT_EQ(largest, 2);
        }
        EXPECT_EQ(numbers.size(), 3);
        EXPECT_EQ(a->exported(), b->exported());
        for (const char *folder : {"sync-a", "sync-b"})
            expectCleanFolder(path(folder));
        EXPECT_EQ(listing(path("sync-a")), listing(path("sync-b")));
    }

    // No temporary or conflict copy, and each device's files numbered without gaps.
    static void expectCleanFolder(const QString &folder)
    {
        // Hidden files are included here, unlike in `listing`, so that leftover temporaries are
        // found too.
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QMap<QString, QList<qint64>> sequences;
        static const QRegularExpression changeFile(QStringLiteral("^(\\d{12})\\.json$"));
        while (files.hasNext()) {
            files.next();
            const QString name = files.fileName();
            const QString relative = QDir(folder).relativeFilePath(files.filePath());
            // Syncthing keeps its own marker and settings under names such as .stfolder and
            // .stignore.
            if (relative.startsWith(QStringLiteral(".st")))
                continue;
            EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << relative.toStdString();
            EXPECT_FALSE(name.contains(QStringLiteral(".sync-conflict-"))) << relative.toStdString();
            // Files are grouped by the directory they lie in, one per device; "000000000003.json"
            // counts as 3.
            if (const QRegularExpressionMatch match = changeFile.match(name); match.hasMatch())
                sequences[files.fileInfo().dir().dirName()].append(match.captured(1).toLongLong());
        }
        // One directory for each computer. If B took a new identity after its crash, there would
        // be three.
        EXPECT_EQ(sequences.size(), 2) << folder.toStdString();
        for (auto device = sequences.begin(); device != sequences.end(); ++device) {
            std::sort(device->begin(), device->end());
            // After sorting, position i has to hold i + 1: with 1, 2, 4 the third place expects 3
            // and fails.
            for (qsizetype i = 0; i < device->size(); ++i)
                EXPECT_EQ(device->at(i), i + 1) << device.key().toStdString();
        }
    }

    // Declared first and so destroyed last: the transport and both computers are gone before the
    // directory is removed.
    QTemporaryDir m_root;
    std::unique_ptr<SyncComputer> a;
    std::unique_ptr<SyncComputer> b;
    std::unique_ptr<Transport> transport;
};

TEST_F(TwoComputersTest, kept_in_step_by_a_file_sync_tool)
{
    // A missing tool fails the test instead of skipping it, so the gap can't go unnoticed.
    ASSERT_TRUE(SyncthingPair::installed()) << "syncthing isn't installed: run scripts/deps";
    transport = std::make_unique<SyncthingTransport>(path("sync-a"), path("sync-b"));
    runScenario();
    if (HasFailure())
        std::fputs(transport->log().toLocal8Bit().constData(), stderr);
}

TEST_F(TwoComputersTest, kept_in_step_by_rsync_with_a_half_copied_file_on_the_way)
{
    // The plain pointer is kept to reach `inPlace`, which Transport doesn't have. `transport` owns
    // the object, so the pointer is good until that is reset.
    auto *rsync = new RsyncTransport(path("sync-a"), path("sync-b"));
    transport.reset(rsync);
    // A file copied in place and caught half way carries its final name: B holds it back
    // without a problem, and takes it once the copy is whole.
    Record *client = insert(*a, "Client", {{"name", "Initech"}});
    a->store().save();
    ASSERT_TRUE(a->exportChanges());
    rsync->inPlace = true;
    ASSERT_TRUE(rsync->carry()) << rsync->log().toStdString();
    QString copied;
    QDirIterator files(path("sync-b"), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        // Folder.json lies in the folder as well but carries no changes; cutting it would test
        // something else.
        if (files.fileName() != QStringLiteral("Folder.json"))
            copied = files.filePath();
    }
    ASSERT_FALSE(copied.isEmpty());
    const QByteArray whole = read(copied);
    {
        // The block closes the file, so the shortened contents are on disk before B looks.
        QFile half(copied);
        ASSERT_TRUE(half.open(QIODevice::WriteOnly | QIODevice::Truncate));
        half.write(whole.left(whole.size() / 2));
    }
    const ChangeImporter::Result held = b->importChanges();
    // Nothing taken and nothing reported: an unfinished file is expected to become whole, so it
    // isn't shown as a problem.
    EXPECT_EQ(held.files, 0);
    EXPECT_TRUE(held.problems.isEmpty());
    EXPECT_EQ(b->one(QStringLiteral("Client"), client->uuidValue(u"uuid")), nullptr);
    // The sizes differ, so rsync copies A's file over the half one before anything goes back to A.
    ASSERT_TRUE(rsync->carry()) << rsync->log().toStdString();
    EXPECT_EQ(read(copied), whole);
    EXPECT_EQ(b->importChanges().files, 1);
    EXPECT_NE(b->one(QStringLiteral("Client"), client->uuidValue(u"uuid")), nullptr);
    // From here on rsync writes under a temporary name and renames, so the scenario doesn't meet
    // partial files.
    rsync->inPlace = false;

    runScenario();
}

} // namespace
