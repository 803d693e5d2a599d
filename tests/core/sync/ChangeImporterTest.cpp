#include "core/sync/ChangeImporter.h"

#include "SyncComputers.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentTotals.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/TaxRate.h"
#include "core/search/SearchIndex.h"
#include "core/store/SyncTables.h"
#include "core/sync/SyncChangeSet.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncState.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/support/ChildProcess.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using DocumentTesting::at;
using SyncKeys::deviceText;

class ChangeImporterTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString path(const char *name) const
    {
        return m_root.filePath(QString::fromLatin1(name));
    }
    [[nodiscard]] QString shared() const { return path("shared"); }

    // Rounds of export, import and clean-up on both until nothing new comes.
    void settle()
    {
        for (int round = 0; round < 10; ++round) {
            bool moved = false;
            for (SyncComputer *computer : {&a, &b})
                moved |= computer->exportChanges();
            for (SyncComputer *computer : {&a, &b}) {
                const ChangeImporter::Result result = computer->importChanges();
                EXPECT_TRUE(result.problems.isEmpty());
                moved |= result.files > 0;
                computer->cleanUp();
            }
            if (!moved)
                return;
        }
        ADD_FAILURE() << "sync never settled";
    }
    void expectConverged() const
    {
        const QMap<QString, QStringList> mine = a.exported();
        const QMap<QString, QStringList> theirs = b.exported();
        EXPECT_EQ(mine.keys(), theirs.keys());
        for (auto entity = mine.cbegin(); entity != mine.cend(); ++entity)
            EXPECT_EQ(entity.value(), theirs.value(entity.key())) << entity.key().toStdString();
    }
    // Every file in the sync folder with its size and time.
    [[nodiscard]] QStringList folderListing() const
    {
        QStringList listing;
        QDirIterator files(shared(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            listing.append(files.filePath() + u' ' + QString::number(files.fileInfo().size())
                + u' ' + files.fileInfo().lastModified().toString(Qt::ISODateWithMs));
        }
        listing.sort();
        return listing;
    }

    // The copy on `computer` of a record made elsewhere.
    static Record *copyOf(const SyncComputer &computer, const Record *record)
    {
        return computer.one(record->entity().name, record->uuidValue(u"uuid"));
    }

    QTemporaryDir m_root;
    SyncComputer a {path("a"), shared()};
    SyncComputer b {path("b"), shared()};
};

TEST_F(ChangeImporterTest, inserts_updates_and_deletes_arrive_and_the_folder_is_only_read)
{
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    Record *invoice = insert(a, "Document", {{"number", "INV-1"}}, {{"client", client}});
    Record *group = insert(a, "LineItem", {{"title", "Work"}}, {{"document", invoice}});
    insert(a, "LineItem", {{"title", "Design"}, {"quantityThousandths", 2500}},
        {{"document", invoice}, {"parent", group}});
    insert(a, "Payment", {{"amountMinorUnits", 1200}}, {{"document", invoice}});
    // As the app keeps them: the import works them out again from the parts.
    Payments::refreshFigures(*static_cast<Document *>(invoice));
    a.exportChanges();
    const QStringList written = folderListing();

    const ChangeImporter::Result first = b.importChanges();

    EXPECT_EQ(folderListing(), written);
    EXPECT_EQ(first.files, 1);
    EXPECT_EQ(first.inserted, 5);
    Record *theirs = copyOf(b, invoice);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->toOne(u"client"), copyOf(b, client));
    EXPECT_EQ(theirs->toMany(u"items").size(), 2);
    EXPECT_EQ(theirs->toMany(u"payments").size(), 1);
    // Values are the other computer's, not refreshed here.
    EXPECT_EQ(theirs->value(u"createdAt"), invoice->value(u"createdAt"));
    EXPECT_EQ(theirs->value(u"uuid"), invoice->value(u"uuid"));
    const std::optional<SyncTables::Entry> entry = SyncTables(b.store()).entry(
        QStringLiteral("Document"), theirs->objectID().primaryKey());
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->imported);
    EXPECT_EQ(entry->recordName, a.store().recordName(invoice->objectID()));
    expectConverged();

    client->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    a.view()->deleteObject(group);
    settle();

    EXPECT_EQ(copyOf(b, client)->value(u"name"), QStringLiteral("Acme Ltd"));
    EXPECT_TRUE(copyOf(b, invoice)->toMany(u"items").isEmpty());
    expectConverged();
    // Nothing new: a further run applies nothing and writes nothing.
    EXPECT_EQ(b.importChanges().files, 0);
}

TEST_F(ChangeImporterTest, the_later_edit_wins_and_a_delete_wins_over_an_edit)
{
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    Record *invoice = insert(a, "Document", {{"number", "INV-1"}}, {{"client", client}});
    insert(a, "Payment", {{"amountMinorUnits", 100}}, {{"document", invoice}});
    settle();

    client->setValue(QStringLiteral("name"), QStringLiteral("Acme by A"));
    a.store().save();
    QThread::msleep(5);
    copyOf(b, client)->setValue(QStringLiteral("name"), QStringLiteral("Acme by B"));
    a.view()->deleteObject(invoice);
    Record *edited = copyOf(b, invoice);
    edited->setValue(QStringLiteral("number"), QStringLiteral("INV-2"));
    insert(b, "Payment", {{"amountMinorUnits", 200}}, {{"document", edited}});
    settle();

    for (const SyncComputer *computer : {&a, &b}) {
        EXPECT_EQ(copyOf(*computer, client)->value(u"name"), QStringLiteral("Acme by B"));
        EXPECT_TRUE(computer->all(QStringLiteral("Document")).isEmpty());
        EXPECT_TRUE(computer->all(QStringLiteral("Payment")).isEmpty());
    }
    expectConverged();
}

TEST_F(ChangeImporterTest, two_fresh_computers_end_with_one_of_each_and_both_sides_work)
{
    for (SyncComputer *computer : {&a, &b}) {
        Business::current(computer->view(), QLocale(QLocale::German, QLocale::Germany));
        insert(*computer, "NumberSequence", {{"key", "invoice-2025"}, {"lastValue", 3}});
        TaxRate *rate = computer->view()->insertNew<TaxRate>();
        rate->setValue(QStringLiteral("name"), QStringLiteral("Standard"));
        rate->setValue(QStringLiteral("basisPoints"), 1900);
        TaxRate::makeDefault(rate, computer->view());
        computer->store().save();
    }
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    a.store().save();
    auto session = DocumentSession::newDocument(
        DocumentKind::recurring, static_cast<const Client *>(client), a.view(), at(2025, 3, 1));
    RecurringTemplate::setRecurrence(*session->document(), Recurrence(RecurrenceUnit::month, 1, 1));
    RecurringTemplate::setNextIssueDate(
        *session->document(), at(2025, 3, 1), DocumentTesting::berlinCalendar());
    a.store().save();
    session->save();
    session.reset();
    a.store().save();
    settle();

    // Both make the month's invoice; B bills A's client and counts further.
    for (SyncComputer *computer : {&a, &b}) {
        ASSERT_EQ(RecurringInvoices::makeDue(
                      computer->view(), at(2025, 3, 15), 5, DocumentTesting::berlinCalendar())
                      .size(),
            1);
    }
    Record *occurrence = a.all(QStringLiteral("Document"),
        Predicate::equal(QStringLiteral("kindRaw"), 0)).value(0);
    ASSERT_TRUE(occurrence);
    insert(a, "Payment", {{"amountMinorUnits", 1000}}, {{"document", occurrence}});
    insert(b, "Payment", {{"amountMinorUnits", 2000}}, {{"document", copyOf(b, occurrence)}});
    insert(b, "Document", {{"number", "B-1"}}, {{"client", copyOf(b, client)}});
    b.all(QStringLiteral("NumberSequence"),
         Predicate::equal(QStringLiteral("key"), QStringLiteral("invoice-2025")))
        .value(0)
        ->setValue(QStringLiteral("lastValue"), 9);
    settle();

    for (const SyncComputer *computer : {&a, &b}) {
        EXPECT_EQ(computer->all(QStringLiteral("Business")).size(), 1);
        QMap<QString, qint64> sequences;
        for (const Record *sequence : computer->all(QStringLiteral("NumberSequence"))) {
            EXPECT_FALSE(sequences.contains(sequence->stringValue(u"key")));
            sequences.insert(sequence->stringValue(u"key"), sequence->int64Value(u"lastValue"));
        }
        EXPECT_EQ(sequences.value(QStringLiteral("invoice-2025")), 9);
        EXPECT_EQ(computer->all(QStringLiteral("TaxRate"),
                               Predicate::equal(QStringLiteral("isDefault"), true))
                      .size(),
            1);
        const QList<Record *> invoices = computer->all(
            QStringLiteral("Document"), Predicate::equal(QStringLiteral("kindRaw"), 0));
        EXPECT_EQ(invoices.size(), 2);
        Record *merged = copyOf(*computer, occurrence);
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->toMany(u"payments").size(), 2);
        EXPECT_EQ(copyOf(*computer, client)->toMany(u"documents").size(), 3);
    }
    expectConverged();
}

// Apart, A and B each record a payment and add a line to one invoice: the figures each side
// keeps are the ones its parts give, not the last writer's cache.
TEST_F(ChangeImporterTest, concurrent_payments_and_lines_leave_figures_that_match_the_parts)
{
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    auto *invoice = static_cast<Document *>(insert(a, "Document",
        {{"number", "INV-1"}, {"kindRaw", 0}, {"statusRaw", rawValue(DocumentStatus::sent)}},
        {{"client", client}}));
    insert(a, "LineItem", {{"unitPriceMinorUnits", 10000}}, {{"document", invoice}});
    Payments::refreshFigures(*invoice);
    settle();

    const auto expectFigures = [&](const char *when, qint64 total, qint64 paid,
                                   DocumentStatus status) {
        for (const SyncComputer *computer : {&a, &b}) {
            SCOPED_TRACE(std::string(when) + (computer == &a ? " on A" : " on B"));
            auto *copy = static_cast<Document *>(copyOf(*computer, invoice));
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->cachedTotalMinorUnits(), DocumentTotals::calculate(*copy).total);
            EXPECT_EQ(copy->cachedTotalMinorUnits(), total);
            EXPECT_EQ(copy->cachedPaidMinorUnits(), copy->paidMinorUnits());
            EXPECT_EQ(copy->cachedPaidMinorUnits(), paid);
            EXPECT_EQ(copy->statusRaw(), rawValue(status));
        }
        expectConverged();
    };
    (void)Payments::recordPayment(*invoice, 6000, at(2025, 3, 1), PaymentMethod::bankTransfer, {});
    (void)Payments::recordPayment(*static_cast<Document *>(copyOf(b, invoice)), 4000,
        at(2025, 3, 2), PaymentMethod::bankTransfer, {});
    settle();
    expectFigures("payments", 10000, 10000, DocumentStatus::paid);

    insert(a, "LineItem", {{"unitPriceMinorUnits", 1000}, {"sortIndex", 1}}, {{"document", invoice}});
    Payments::refreshFigures(*invoice);
    auto *theirs = static_cast<Document *>(copyOf(b, invoice));
    insert(b, "LineItem", {{"unitPriceMinorUnits", 2000}, {"sortIndex", 2}}, {{"document", theirs}});
    Payments::refreshFigures(*theirs);
    settle();
    expectFigures("lines", 13000, 10000, DocumentStatus::sent);

    // A payment taken back elsewhere counts out again.
    Record *first = copyOf(b, invoice)->toMany(u"payments").value(0);
    ASSERT_TRUE(first);
    Payments::deletePayment(*static_cast<Document *>(copyOf(b, invoice)), static_cast<Payment *>(first));
    settle();
    for (const SyncComputer *computer : {&a, &b}) {
        auto *copy = static_cast<Document *>(copyOf(*computer, invoice));
        EXPECT_EQ(copy->cachedPaidMinorUnits(), copy->paidMinorUnits());
        EXPECT_LT(copy->cachedPaidMinorUnits(), 10000);
    }
    expectConverged();
}

// A run exports, reads the folder off the main thread, then applies: a save in between is
// newer than anything the read found and must survive on both computers.
TEST_F(ChangeImporterTest, a_save_between_the_export_and_the_apply_survives_on_both)
{
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    settle();
    copyOf(b, client)->setValue(QStringLiteral("name"), QStringLiteral("Acme by B"));
    ASSERT_TRUE(b.exportChanges());
    (void)a.exportChanges();
    const ChangeImporter::Position at = a.importer().position();
    const ChangeImporter::Reading reading
        = ChangeImporter::read(a.importer().folder(), at.ownDevice, at.applied);
    QThread::msleep(5);
    client->setValue(QStringLiteral("name"), QStringLiteral("Acme by A, later"));
    a.store().save();

    EXPECT_EQ(a.importer().apply(reading).files, 1);
    settle();

    for (const SyncComputer *computer : {&a, &b})
        EXPECT_EQ(copyOf(*computer, client)->value(u"name"), QStringLiteral("Acme by A, later"));
    expectConverged();
}

// One broken clock elsewhere must not make this computer write stamps nobody can read, nor
// enrol again on every run.
TEST_F(ChangeImporterTest, a_stamp_from_far_ahead_is_refused_and_this_computer_syncs_on)
{
    const QString device = deviceText(QUuid::createUuid());
    SyncChangeSet changes;
    changes.device = device;
    changes.sequence = 1;
    changes.store = QStringLiteral("elsewhere");
    changes.modelVersion = DataModel::currentVersion;
    changes.records = {{QStringLiteral("Client"), QStringLiteral("client-1"),
        QStringLiteral("999999999999999-99999-") + device, false,
        {{QStringLiteral("name"), JSON(QStringLiteral("From the future"))}}, {}}};
    const SyncFolder folder(shared());
    (void)folder.establishIdentity();
    ASSERT_TRUE(folder.write(QUuid(device), 1, changes.encoded()));

    const ChangeImporter::Result result = b.importChanges();
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_TRUE(result.problems[0].description().contains(SyncChangeSet::fileName(1)));
    EXPECT_TRUE(b.all(QStringLiteral("Client")).isEmpty());

    for (const char *name : {"Acme", "Globex"}) {
        insert(b, "Client", {{"name", name}});
        b.store().save();
        const ChangeExporter::Result exported = ChangeExporter(b.store(), folder).run();
        EXPECT_EQ(exported.enrolled, qstrcmp(name, "Acme") == 0) << name;
        EXPECT_EQ(folder.sequences(exported.device).size(), qstrcmp(name, "Acme") == 0 ? 1 : 2);
    }
    const ChangeImporter::Result taken = a.importChanges();
    EXPECT_EQ(taken.files, 2);
    EXPECT_EQ(taken.problems.size(), 1);
    EXPECT_EQ(a.all(QStringLiteral("Client")).size(), 2);
}

// A file held back for files that never come must not wait silently; one that saw a device
// whose folder is gone no longer waits for it.
TEST_F(ChangeImporterTest, a_file_waiting_for_long_is_reported_and_a_gone_device_is_not_waited_for)
{
    const SyncFolder folder(shared());
    (void)folder.establishIdentity();
    const QString gone = deviceText(QUuid::createUuid());
    const QString lagging = deviceText(QUuid::createUuid());
    const auto write = [&](const QString &device, qint64 sequence, const char *client,
                           const QMap<QString, qint64> &seen) {
        SyncChangeSet changes;
        changes.device = device;
        changes.sequence = sequence;
        changes.store = QStringLiteral("elsewhere");
        changes.modelVersion = DataModel::currentVersion;
        changes.seen = seen;
        changes.records = {{QStringLiteral("Client"), QString::fromLatin1(client),
            QStringLiteral("001741953600000-00000-") + device, false,
            {{QStringLiteral("name"), JSON(QString::fromLatin1(client))}}, {}}};
        ASSERT_TRUE(folder.write(QUuid(device), sequence, changes.encoded()));
    };
    // Saw a computer that left the folder (its device folder removed) after its first file
    // came here.
    write(gone, 1, "gone-1", {});
    ASSERT_EQ(b.importChanges().files, 1);
    ASSERT_TRUE(QDir(folder.deviceFolder(QUuid(gone))).removeRecursively());
    const QString first = deviceText(QUuid::createUuid());
    write(first, 1, "after-the-gone-one", {{gone, 4}});
    // Saw three files of a computer whose second and third never arrive.
    write(lagging, 1, "lagging-1", {});
    const QString second = deviceText(QUuid::createUuid());
    write(second, 1, "held-back", {{lagging, 3}});

    for (int run = 1; run <= ChangeImporter::reportWaitingAfterRuns; ++run) {
        SCOPED_TRACE(run);
        const ChangeImporter::Result result = b.importChanges();
        EXPECT_EQ(result.waiting, 1);
        const bool reported = run == ChangeImporter::reportWaitingAfterRuns;
        ASSERT_EQ(result.problems.size(), reported ? 1 : 0);
        if (reported) {
            const QString text = result.problems[0].description();
            EXPECT_TRUE(text.contains(lagging)) << text.toStdString();
            EXPECT_TRUE(text.contains(second + u'/' + SyncChangeSet::fileName(1)))
                << text.toStdString();
            EXPECT_EQ(SyncState::describing(*result.error()).kind(), SyncState::Kind::failed);
        }
    }
    QStringList names;
    for (const Record *client : b.all(QStringLiteral("Client")))
        names.append(client->stringValue(u"name"));
    names.sort();
    EXPECT_EQ(names, QStringList({"after-the-gone-one", "gone-1", "lagging-1"}));
}

// What the other computer made or changed reaches Quick Open here through the import and the
// merge into the main context, though that context never loaded the records.
TEST_F(ChangeImporterTest, the_other_computers_records_reach_quick_open)
{
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    Record *invoice = insert(a, "Document", {{"number", "INV-1"}}, {{"client", client}});
    settle();
    SearchIndex index(b.view());
    const auto titles = [&] {
        QCoreApplication::processEvents();
        QStringList found;
        for (const SearchItem &item : index.snapshot().items())
            found.append(item.title());
        found.sort();
        return found;
    };
    ASSERT_EQ(titles().size(), 2);

    insert(a, "Client", {{"name", "Globex"}});
    invoice->setValue(QStringLiteral("number"), QStringLiteral("INV-1a"));
    settle();

    const QStringList found = titles();
    EXPECT_TRUE(found.contains(QStringLiteral("Globex"))) << found.join(u'|').toStdString();
    EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(),
        [](const QString &title) { return title.contains(QStringLiteral("INV-1a")); }))
        << found.join(u'|').toStdString();
}

// A third computer's folder listing lags: B's file, which saw A's, arrives first.
TEST_F(ChangeImporterTest, a_file_waits_for_the_files_it_saw_and_a_damaged_one_holds_its_device)
{
    Record *client = insert(a, "Client", {{"name", "Acme"}});
    a.exportChanges();
    (void)b.importChanges();
    insert(b, "Document", {{"number", "B-1"}}, {{"client", copyOf(b, client)}});
    b.exportChanges();
    client->setValue(QStringLiteral("name"), QStringLiteral("Acme Ltd"));
    a.exportChanges();

    const QString aFolder = SyncFolder(shared()).root() + u'/'
        + *SyncTables(a.store()).value(QStringLiteral("export.device"));
    const QString away = path("away");
    ASSERT_TRUE(QDir().rename(aFolder, away));
    SyncComputer c {path("c"), shared()};

    const ChangeImporter::Result held = c.importChanges();

    EXPECT_EQ(held.files, 0);
    EXPECT_EQ(held.waiting, 1);
    EXPECT_TRUE(c.all(QStringLiteral("Document")).isEmpty());

    // A's first file comes back damaged, its second whole.
    ASSERT_TRUE(QDir().rename(away, aFolder));
    const QString first = aFolder + u'/' + SyncChangeSet::fileName(1);
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Not a change file.");
    file.close();

    const ChangeImporter::Result damaged = c.importChanges();

    EXPECT_EQ(damaged.files, 0);
    ASSERT_EQ(damaged.problems.size(), 1);
    EXPECT_TRUE(damaged.problems[0].description().contains(SyncChangeSet::fileName(1)));
    EXPECT_TRUE(c.all(QStringLiteral("Client")).isEmpty());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole);
    file.close();

    const ChangeImporter::Result whole_ = c.importChanges();

    EXPECT_EQ(whole_.files, 3);
    EXPECT_TRUE(whole_.problems.isEmpty());
    const QList<Record *> documents = c.all(QStringLiteral("Document"));
    ASSERT_EQ(documents.size(), 1);
    ASSERT_TRUE(documents[0]->toOne(u"client"));
    EXPECT_EQ(documents[0]->toOne(u"client")->value(u"name"), QStringLiteral("Acme Ltd"));
}

struct DamageRow
{
    const char *name;
    // Changes a file of a good client (records[0]) and two lines (records[1] and [2], the
    // second a child of the first).
    std::function<void(SyncChangeSet &)> damage;
    SyncError::Kind kind = SyncError::Kind::other;
};

class ImportRefused : public ChangeImporterTest, public ::testing::WithParamInterface<DamageRow>
{
};

TEST_P(ImportRefused, a_file_breaking_the_model_applies_nothing_and_stops_its_device)
{
    const QString device = deviceText(QUuid::createUuid());
    const auto record = [](const char *entity, const char *name) {
        return SyncChangeSet::Record {QString::fromLatin1(entity), QString::fromLatin1(name),
            QStringLiteral("001741953600000-00000-") + deviceText(QUuid::createUuid()), false, {}, {}};
    };
    SyncChangeSet changes;
    changes.device = device;
    changes.sequence = 1;
    changes.store = QStringLiteral("elsewhere");
    changes.modelVersion = DataModel::currentVersion;
    changes.records = {record("Client", "client-1"), record("LineItem", "line-1"),
        record("LineItem", "line-2")};
    changes.records[0].values.insert(QStringLiteral("name"), JSON(QStringLiteral("Acme")));
    changes.records[2].links.insert(QStringLiteral("parent"), QStringLiteral("line-1"));
    if (GetParam().damage)
        GetParam().damage(changes);
    const SyncFolder folder(shared());
    (void)folder.establishIdentity();
    ASSERT_TRUE(folder.write(QUuid(device), 1, changes.encoded()));
    SyncChangeSet later = changes;
    later.sequence = 2;
    later.records = {record("Client", "client-2")};
    ASSERT_TRUE(folder.write(QUuid(device), 2, later.encoded()));

    const ChangeImporter::Result result = b.importChanges();

    if (!GetParam().damage) {
        EXPECT_EQ(result.files, 2);
        EXPECT_TRUE(result.problems.isEmpty());
        // The lines have no document to belong to: they are left out.
        EXPECT_EQ(b.all(QStringLiteral("Client")).size(), 2);
        EXPECT_TRUE(b.all(QStringLiteral("LineItem")).isEmpty());
        return;
    }
    EXPECT_EQ(result.files, 0);
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_EQ(result.problems[0].kind(), GetParam().kind);
    EXPECT_TRUE(result.problems[0].description().contains(SyncChangeSet::fileName(1)))
        << result.problems[0].description().toStdString();
    EXPECT_TRUE(b.all(QStringLiteral("Client")).isEmpty());
    EXPECT_EQ(SyncTables(b.store()).lastSequence(device), std::nullopt);
}

const DamageRow kDamageRows[] = {
    {"whole_file_applies", {}},
    {"integer_out_of_range",
        [](SyncChangeSet &changes) {
            SyncChangeSet::Record &line = changes.records[1];
            line.values.insert(QStringLiteral("sortIndex"), JSON(qint64(1) << 40));
        }},
    {"text_for_a_number",
        [](SyncChangeSet &changes) {
            SyncChangeSet::Record &line = changes.records[1];
            line.values.insert(QStringLiteral("quantityThousandths"), JSON(QStringLiteral("2")));
        }},
    {"stamp_beyond_the_clocks_drift",
        [](SyncChangeSet &changes) {
            changes.records[2].stamp
                = QStringLiteral("999999999999999-99999-") + deviceText(QUuid::createUuid());
        }},
    {"braced_uuid",
        [](SyncChangeSet &changes) {
            SyncChangeSet::Record &line = changes.records[1];
            line.values.insert(QStringLiteral("uuid"),
                JSON(QStringLiteral("{8F2C33B0-5D3A-4C59-9B8C-2F8D7E6A1B34}")));
        }},
    {"link_to_another_entity",
        [](SyncChangeSet &changes) {
            SyncChangeSet::Record &line = changes.records[1];
            line.links.insert(QStringLiteral("document"), QStringLiteral("client-1"));
        }},
    {"unknown_entity",
        [](SyncChangeSet &changes) { changes.records[1].entity = QStringLiteral("Ghost"); }},
    {"newer_model",
        [](SyncChangeSet &changes) { changes.modelVersion = DataModel::currentVersion + 1; },
        SyncError::Kind::newerFormat},
    {"cycle_of_parents",
        [](SyncChangeSet &changes) {
            SyncChangeSet::Record &line = changes.records[1];
            line.links.insert(QStringLiteral("parent"), QStringLiteral("line-2"));
            line.values.insert(QStringLiteral("title"), JSON(QStringLiteral("loop")));
        }},
};
INSTANTIATE_TEST_SUITE_P(Table, ImportRefused, ::testing::ValuesIn(kDamageRows),
    [](const auto &info) { return std::string(info.param.name); });

// Another computer's 10,000 changes (two files) applied by a child that dies on the way.
class ImportKilled : public ::testing::TestWithParam<const char *>
{
protected:
    ImportKilled()
    {
        QDir().mkpath(shared());
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        {
            Store writer(DataModel::model(), Store::Location::directory(path("a")), options);
            Context *context = writer.viewContext();
            for (int n = 0; n < 2500; ++n) {
                Record *client = context->insertNewObject(u"Client");
                client->setValue(QStringLiteral("name"), QStringLiteral("Client %1").arg(n));
                Record *document = context->insertNewObject(u"Document");
                document->setToOne(u"client", client);
                for (int line = 0; line < 2; ++line)
                    context->insertNewObject(u"LineItem")->setToOne(u"document", document);
            }
            writer.save();
            EXPECT_EQ(ChangeExporter(writer, SyncFolder(shared())).run().lastSequence, 2);
        }
        for (const char *name : {"clean", "crashed"})
            Store(DataModel::model(), Store::Location::directory(path(name)), options);
        ChangeImporter(DataModel::model(), path("clean"), SyncFolder(shared())).runNow();
    }

    [[nodiscard]] QString path(const char *name) const
    {
        return m_root.filePath(QString::fromLatin1(name));
    }
    [[nodiscard]] QString shared() const { return path("shared"); }

    // The crashed library holds nothing of the files or all of them.
    void expectNothingOrAll() const
    {
        const QString file = path("crashed") + QStringLiteral("/Library.sqlite");
        const qint64 records = StoreFiles::integerBeside(file,
            "SELECT (SELECT COUNT(*) FROM Client) + (SELECT COUNT(*) FROM Document) + "
            "(SELECT COUNT(*) FROM LineItem)");
        const qint64 named = StoreFiles::integerBeside(file, "SELECT COUNT(*) FROM SyncRecord");
        const qint64 sequence
            = StoreFiles::integerBeside(file, "SELECT COALESCE(MAX(lastSequence), 0) FROM SyncPeer");
        EXPECT_TRUE((records == 0 && named == 0 && sequence == 0)
            || (records == 10000 && named == 10000 && sequence == 2))
            << records << ' ' << named << ' ' << sequence;
    }
    // A rerun ends where a run that was never stopped ends.
    void expectRerunEqualsCleanRun() const
    {
        ChangeImporter rerun(DataModel::model(), path("crashed"), SyncFolder(shared()));
        (void)rerun.runNow();
        ChangeImporter clean(DataModel::model(), path("clean"), SyncFolder(shared()));
        std::unique_ptr<Context> crashedContext = rerun.store().newContext();
        std::unique_ptr<Context> cleanContext = clean.store().newContext();
        EXPECT_TRUE(exportedRecords(*crashedContext) == exportedRecords(*cleanContext));
        const auto names = [](const QString &file) {
            return StoreFiles::integerBeside(file + QStringLiteral("/Library.sqlite"),
                "SELECT COUNT(*) FROM SyncRecord WHERE imported = 1 AND deleted = 0");
        };
        EXPECT_EQ(names(path("crashed")), names(path("clean")));
    }

    QTemporaryDir m_root;
};

TEST_P(ImportKilled, at_a_step_leaves_nothing_or_everything_and_a_rerun_ends_the_same)
{
    const QString step = QString::fromLatin1(GetParam());
    const int status = ChildProcess::runInChild(
        [&] {
            ChangeImporter(DataModel::model(), path("crashed"), SyncFolder(shared()), {},
                [&](QStringView reached) {
                    if (reached == step)
                        ChildProcess::crash();
                })
                .runNow();
        },
        60000);
    ASSERT_TRUE(ChildProcess::killedByCrash(status)) << status;

    expectNothingOrAll();
    expectRerunEqualsCleanRun();
}

INSTANTIATE_TEST_SUITE_P(Steps, ImportKilled, ::testing::Values("read", "applied", "saved"));

TEST_F(ImportKilled, at_random_moments_leaves_nothing_or_everything)
{
    std::mt19937 random(std::random_device {}());
    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t child = ChildProcess::startChild([&] {
            ChangeImporter(DataModel::model(), path("crashed"), SyncFolder(shared())).runNow();
        });
        ::usleep(std::uniform_int_distribution<useconds_t>(50000, 1500000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        expectNothingOrAll();
        if (HasFailure())
            return;
    }
    expectRerunEqualsCleanRun();
}

} // namespace
