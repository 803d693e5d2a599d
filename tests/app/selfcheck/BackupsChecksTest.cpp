/*
 * Runs the backup family of self-checks on a real library in a temporary folder, once whole, once
 * with a start that ignores the staged restore and once with a damaged backup. It then compares
 * the recorded checks with the expected ones and looks for leftovers in the library's data and the
 * runtime folder. The relaunch hook, the restart function and the list of checks are shared by the
 * process, so a test that replaces one keeps the old value and puts it back. Separate tests cover
 * the text forms and the settings tab.
 */
#include "app/selfcheck/SelfCheck.h"
#include "app/selfcheck/SelfCheckBackups.h"

#include "core/backup/Backups.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/models/backup/BackupsTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/backup/BackupSettings.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

TEST(BackupsChecks, counts_are_written_as_a_dictionary)
{
    struct Case
    {
        // A map sorted by key, so the text lists the entities alphabetically whatever order they
        // were added in.
        QMap<QString, qint64> counts;
        QString text;
    };
    // An empty map keeps a colon, "[:]", which sets it apart from an empty list. A count of zero
    // is written and not left out.
    const QList<Case> cases {
        {{}, QStringLiteral("[:]")},
        {{{QStringLiteral("Client"), 3}}, QStringLiteral("[\"Client\": 3]")},
        {{{QStringLiteral("Client"), 3}, {QStringLiteral("Document"), 12},
             {QStringLiteral("Payment"), 0}},
            QStringLiteral("[\"Client\": 3, \"Document\": 12, \"Payment\": 0]")},
    };
    for (const Case &entry : cases)
        EXPECT_EQ(SelfCheck::countsText(entry.counts), entry.text);
    EXPECT_EQ(SelfCheck::fileNamesText({QStringLiteral("a.zip"), QStringLiteral("b.zip")}),
        QStringLiteral("[\"a.zip\", \"b.zip\"]"));
}

// A library with a named business with a logo, and a runtime folder of its own, which takes
// the family's scratch folder and file.
class BackupsFamily : public ::testing::Test
{
protected:
    // The members are set up first, so the environment already points at the runtime folder when
    // it is made here. Only the owner may use it, as Qt expects of a runtime folder.
    BackupsFamily()
    {
        EXPECT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        business->setName(QStringLiteral("Sample GmbH"));
        // Plain bytes and no real picture: here the logo is only data that belongs to the
        // business.
        business->setLogoData(QByteArray("logo"));
    }

    // The order of these members matters: the path comes from the library, the environment from
    // the path, and the business from the library's store.
    BackupsTesting::Library library;
    QString runtime = library.directory.filePath(QStringLiteral("runtime"));
    ScopedEnvironment runtimeFolder {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)};
    // Inserted but not yet saved. Each test saves it together with its own records.
    Business *business = library.store->viewContext()->insertNew<Business>();
};

// A library with a logo and a paid invoice with its reminder, line and client: every check
// passes and the family leaves what the later families expect.
TEST_F(BackupsFamily, a_whole_library_passes_and_is_left_as_it_was)
{
    Context *context = library.store->viewContext();
    Client *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Café Zürich AG"));
    Document *invoice = context->insertNew<Document>();
    invoice->setClient(client);
    // A line, a payment and a reminder all hang on the one invoice, so a restore or an export has
    // a link of each kind to carry.
    context->insertNew<LineItem>()->setDocument(invoice);
    Payment *payment = context->insertNew<Payment>();
    payment->setAmountMinorUnits(5000);
    payment->setDocument(invoice);
    context->insertNew<Reminder>()->setDocument(invoice);
    library.store->save();
    // Counted after saving, so the comparison at the end covers the same records the backup sees.
    const QMap<QString, qint64> before = Backups::counts(*context);
    const std::function<void()> previousRelaunch = BackupsModel::relaunch;
    // Restoring would otherwise ask for a real relaunch in the middle of the test. The replacement
    // only counts the requests.
    BackupsModel::relaunch = [] { ++SelfCheck::relaunches(); };
    SelfCheck::clearChecks();

    QCoro::waitFor(SelfCheck::checkBackups(library.store.get(), business, library.model.get(),
        library.data));

    // Put back before the expectations, so a failing one can't leave the counter installed.
    BackupsModel::relaunch = previousRelaunch;
    QStringList failed;
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        // Keeps the detail, so a failed comparison shows what the check found as well as its name.
        if (!check.passed)
            failed.append(check.name + QStringLiteral(": ") + check.detail);
    }
    EXPECT_EQ(failed, QStringList());
    EXPECT_EQ(SelfCheck::checks().size(), 17);
    EXPECT_EQ(Backups::counts(*context), before);
    QList<bool> automatic;
    for (const BackupFile &file : library.model->files())
        automatic.append(file.isAutomatic);
    // One automatic and one manual backup remain, the automatic one first in the list.
    EXPECT_EQ(automatic, QList<bool>({true, false}));
    // The number of backups to keep is back at its default after the family.
    EXPECT_EQ(library.model->keep(), BackupsModel::defaultKeep);
    // Of all the restores in the family, only one asks the app to relaunch.
    EXPECT_EQ(SelfCheck::relaunches(), 1);
    EXPECT_FALSE(library.model->message());
    // A staged restore waits in this folder, and one left here could be taken up by a later start.
    EXPECT_FALSE(QFileInfo::exists(
        QDir(library.data).filePath(Backups::pendingFolderName.toString())));
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    SelfCheck::clearChecks();
}

// A start that opens the library without applying the staged restore, as the app would with
// that step gone: the restores fail by name, however well the files were staged.
TEST_F(BackupsFamily, a_start_that_skips_the_staged_restore_fails_the_restore_checks)
{
    library.store->viewContext()->insertNew<Client>()->setName(QStringLiteral("Müller GmbH"));
    library.store->save();
    // A copy, because the next line assigns through the reference that the function returns.
    const SelfCheck::Restart realStart = SelfCheck::restart();
    // Opens the library just as it lies in the folder and ignores the second argument. Only the
    // counts are filled in, so the checks on the restart message, the logo and the details find
    // default values.
    SelfCheck::restart() = [](const QString &data, const QString &) {
        Store store(DataModel::model(), Store::Location::directory(data));
        SelfCheck::RestartedLibrary opened;
        opened.counts = Backups::counts(*store.viewContext());
        return opened;
    };
    const std::function<void()> previousRelaunch = BackupsModel::relaunch;
    BackupsModel::relaunch = [] {
        ++SelfCheck::relaunches();
    };
    SelfCheck::clearChecks();

    QCoro::waitFor(
        SelfCheck::checkBackups(library.store.get(), business, library.model.get(), library.data));

    // Both hooks go back before the results are read, so later tests use the real start again.
    SelfCheck::restart() = realStart;
    BackupsModel::relaunch = previousRelaunch;
    QStringList failed;
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        if (!check.passed)
            failed.append(check.name);
    }
    // The last is the export's: this library has no payments to carry.
    EXPECT_EQ(failed,
        QStringList({QStringLiteral("a restored backup has every record"),
            QStringLiteral("and says so after the restart"),
            QStringLiteral("and your logo and details"),
            QStringLiteral("restoring over data backs it up first"),
            QStringLiteral("with payments, reminders, lines and links")}));
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    SelfCheck::clearChecks();
}

// A manual backup damaged after it was checked: the restore block records one failure, the
// Restore command and the refusal still run, and no scratch place stays behind.
TEST_F(BackupsFamily, a_damaged_backup_fails_the_restore_block_alone)
{
    library.store->viewContext()->insertNew<Client>()->setName(QStringLiteral("Müller GmbH"));
    library.store->save();
    // The daily backup comes after the manual one's checks; by then the manual one breaks.
    int changes = 0;
    QObject::connect(library.model.get(), &BackupsModel::filesChanged, [this, &changes] {
        // Acting on the first change would break the manual backup before its own checks had run,
        // and those would fail too.
        if (++changes != 2)
            return;
        for (const BackupFile &file : library.model->files()) {
            if (!file.isAutomatic) {
                QFile zip(file.path);
                // The size is read before opening, as opening for writing empties the file. Six
                // bytes then stand where the zip was, so the file is still listed but can't be
                // restored.
                if (zip.size() > 5 && zip.open(QIODevice::WriteOnly))
                    zip.write("broken");
            }
        }
    });
    SelfCheck::clearChecks();

    QCoro::waitFor(SelfCheck::checkBackups(library.store.get(), business, library.model.get(),
        library.data));

    QStringList names;
    for (const SelfCheck::Check &check : SelfCheck::checks())
        names.append(check.name);
    // These must be missing, not failed: after the restore fails, the checks that depend on it are
    // not recorded.
    for (const char *name : {"a restored backup has every record", "and says so after the restart",
             "and your logo and details", "restoring over data backs it up first"})
        EXPECT_FALSE(names.contains(QLatin1String(name))) << name;
    const qsizetype restores = names.indexOf(QStringLiteral("a backup restores"));
    // A missing name gives -1, which would be out of range for the lookups below.
    ASSERT_GE(restores, 0);
    EXPECT_FALSE(SelfCheck::checks().at(restores).passed);
    // The two records right after the failure show that the family went on and in which order.
    EXPECT_EQ(names.mid(restores + 1, 2),
        QStringList({QStringLiteral("Restore stages the backup and restarts the app"),
            QStringLiteral("a file that isn't a backup is refused")}));
    // The counting hook isn't installed in this test, so the record reports no relaunch.
    EXPECT_EQ(SelfCheck::checks().at(restores + 1).detail, QStringLiteral("0"));
    EXPECT_TRUE(SelfCheck::checks().at(restores + 2).passed);
    // The damaged file must not leave a restore waiting for the next start.
    EXPECT_FALSE(Backups::isRestoreStaged(library.data));
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    SelfCheck::clearChecks();
}

// The real settings window on the Backups tab: the default folder is described in words, a
// chosen one by its path, which the check must notice.
TEST(BackupsChecks, the_backups_tab_says_where_backups_go_and_has_its_commands)
{
    // The second round shows that the first check can fail, and that it fails alone.
    for (const bool chosenFolder : {false, true}) {
        // A new library each round, with settings of its own, so the chosen folder can't carry
        // over.
        BackupsTesting::Library library;
        if (chosenFolder) {
            // Set before the pane is built, so the tab shows this folder from the start.
            library.settings.setValue(BackupsModel::Keys::folder.toString(),
                library.directory.filePath(QStringLiteral("elsewhere")));
        }
        Business *business = library.store->viewContext()->insertNew<Business>();
        Navigator navigator {&library.settings};
        SettingsWindow window(&navigator, business);
        // The pane goes in before its tab is selected, as the checks look for the commands on the
        // visible tab.
        window.setModelPane(
            SettingsTab::backups, new BackupSettings(library.model.get(), window.presenter()));
        navigator.setSettingsTab(SettingsTab::backups);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SelfCheck::clearChecks();

        QCoro::waitFor(SelfCheck::checkBackupsTab(&window));

        QStringList names;
        QStringList failed;
        for (const SelfCheck::Check &check : SelfCheck::checks()) {
            names.append(check.name);
            if (!check.passed)
                failed.append(check.name);
        }
        EXPECT_EQ(names,
            QStringList({QStringLiteral("Backups says where backups go"),
                QStringLiteral("Backups has Back up automatically every day"),
                QStringLiteral("Backups has Back Up Now"),
                QStringLiteral("Backups has Restore from a File…"),
                QStringLiteral("Backups has Export All Data…"),
                QStringLiteral("Backups has Import from an Export…")}));
        // Both rounds record the same six names. Only the chosen folder, shown as a path, turns
        // the first into a failure.
        EXPECT_EQ(failed,
            chosenFolder ? QStringList {QStringLiteral("Backups says where backups go")}
                         : QStringList());
        SelfCheck::clearChecks();
    }
}

} // namespace
