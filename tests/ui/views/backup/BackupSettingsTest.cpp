/*
 * Checks the Backups pane inside a real settings window, from its texts and rows to restoring and
 * importing. Each test gets a fresh library, window and pane; it acts through the pane's widgets
 * or the model, lets the event loop run, then reads both sides to see that they agree. Alerts are
 * found through the window's presenter, while folder choices, file manager calls and the relaunch
 * go to replacements that the tests can set or read. Dates are passed in, so the expected texts
 * don't depend on the clock.
 */
#include "ui/views/backup/BackupSettings.h"

#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/models/backup/BackupsTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/backup/BackupRow.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/Icons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

void settle()
{
    // Handling one event can post another, so a few passes are run instead of one.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Fixed moments in March 2026, in UTC so that the machine's time zone doesn't shift them: at(3) is
// 3 March, 09:00.
QDateTime at(int day, int hour = 9)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}

class BackupSettingsTest : public ::testing::Test
{
protected:
    BackupSettingsTest()
    {
        business = library.store->viewContext()->insertNew<Business>();
        business->setName(QStringLiteral("Hollow Oak Studio"));
        library.store->save();
        window = std::make_unique<SettingsWindow>(&navigator, business);
        // The pane takes the window's own presenter, so the window has to exist first; alerts the
        // pane raises are then the ones alert() finds.
        pane = new BackupSettings(library.model.get(), window->presenter());
        window->setModelPane(SettingsTab::backups, pane);
        navigator.setSettingsTab(SettingsTab::backups);
        window->show();
        settle();
    }

    // Finds the first button with this exact title that would show if the window did, which passes
    // over buttons on hidden panes; null if there is none.
    QPushButton *button(const QString &title) const
    {
        for (QPushButton *each : window->findChildren<QPushButton *>()) {
            if (each->text() == title && each->isVisibleTo(window.get()))
                return each;
        }
        return nullptr;
    }

    QMessageBox *alert() const
    {
        return qobject_cast<QMessageBox *>(window->presenter()->current());
    }

    // Clicks the button with this exact text and lets the result play out. With no such button
    // nothing is clicked, and the checks after the call have to notice.
    static void press(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *each : box->buttons()) {
            if (each->text() == text) {
                each->click();
                // The click can close the box, so the loop ends here and touches no further
                // button.
                break;
            }
        }
        settle();
    }

    // What an accessibility client reads in the window: every shown widget's name.
    QStringList accessibleTexts() const
    {
        QStringList texts;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(window.get()))
                continue;
            if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget))
                texts << face->text(QAccessible::Name);
        }
        return texts;
    }

    // Runs the event loop until the backup is finished, then lets the pane catch up. A failed
    // assertion here leaves just this helper; the calling test carries on.
    void backUp(bool automatic, const QDateTime &now)
    {
        ASSERT_TRUE(QCoro::waitFor(library.model->backUpNow(automatic, now)));
        settle();
    }

    BackupsTesting::Library library;
    Business *business = nullptr;
    Navigator navigator {&library.settings};
    // Declared after library and navigator, so it is destroyed before them, while the objects it
    // was given still exist.
    std::unique_ptr<SettingsWindow> window;
    BackupSettings *pane = nullptr;
};

TEST_F(BackupSettingsTest, automatic_backups_and_how_many_are_kept)
{
    EXPECT_TRUE(pane->automaticToggle()->isChecked());
    EXPECT_TRUE(pane->showsKeepStepper());
    EXPECT_EQ(pane->keepStepper()->value(), 14);
    EXPECT_EQ(pane->keepLabel()->text(), "Keep the last 14 automatic backups");
    EXPECT_EQ(pane->keepStepper()->minimum(), 1);
    EXPECT_EQ(pane->keepStepper()->maximum(), 90);

    // The spin box clamps to its range before the model hears of it: 0 arrives as 1, and 200 below
    // as 90.
    pane->keepStepper()->setValue(0);
    EXPECT_EQ(library.model->keep(), 1);
    pane->keepStepper()->setValue(200);
    EXPECT_EQ(library.model->keep(), 90);
    EXPECT_EQ(pane->keepLabel()->text(), "Keep the last 90 automatic backups");

    pane->automaticToggle()->click();
    settle();
    EXPECT_FALSE(library.model->automatic());
    EXPECT_FALSE(pane->showsKeepStepper());
    pane->automaticToggle()->click();
    EXPECT_TRUE(pane->showsKeepStepper());
}

TEST_F(BackupSettingsTest, the_folder_its_default_and_the_footer)
{
    // The label describes the default folder in words; the full path is in the tooltip.
    EXPECT_EQ(pane->folderText()->text(), "In Quillmoor's data folder");
    EXPECT_EQ(pane->folderText()->toolTip(), library.model->folder());
    EXPECT_FALSE(pane->useDefaultButton()->isVisibleTo(window.get()));
    const QString explanation = "A backup is one file with all your data. Restoring one replaces "
                                "what's here (which is backed up first) and restarts Quillmoor.";
    EXPECT_EQ(pane->footer()->text(), explanation);
    EXPECT_TRUE(pane->showsEmptyText());
    EXPECT_EQ(pane->emptyText()->text(), "No backups yet.");

    // The answer the folder panel will give, set before the click that asks for it. It lies under
    // the home folder, so the label shortens that part to a tilde.
    library.panels.answer = QDir::homePath() + QStringLiteral("/Sync/Quillmoor Backups");
    button("Change…")->click();
    settle();
    EXPECT_EQ(pane->folderText()->text(), "~/Sync/Quillmoor Backups");
    EXPECT_TRUE(pane->useDefaultButton()->isVisibleTo(window.get()));
    EXPECT_TRUE(pane->showsEmptyText()) << "a missing folder has no backups";
    pane->useDefaultButton()->click();
    settle();
    EXPECT_EQ(pane->folderText()->text(), "In Quillmoor's data folder");
    EXPECT_FALSE(pane->useDefaultButton()->isVisibleTo(window.get()));

    // Made automatic because the footer's added sentence speaks of automatic backups; the
    // explanation must still follow it unchanged.
    backUp(true, at(3));
    EXPECT_EQ(pane->footer()->text(),
        "Last automatic backup: " + BackupsModel::dateText(at(3), pane->locale()) + ". "
            + explanation);
    EXPECT_FALSE(pane->showsEmptyText());
}

TEST_F(BackupSettingsTest, rows_name_their_kind_date_and_size_and_stay_in_place)
{
    struct Case
    {
        const char *name;
        bool automatic;
        const char *kind;
        const char *symbol;
    };
    // The two texts are chosen by different rules. A name with "Before Restore" decides the kind
    // whatever the flag says, while the symbol follows the flag alone: the last case reads "Before
    // a restore" yet has the automatic symbol.
    const Case cases[] = {
        {"Quillmoor Backup 2026-03-01 10.00.00.zip", false, "Made by you", "externaldrive"},
        {"Quillmoor Auto Backup 2026-03-01 10.00.00.zip", true, "Automatic",
            "clock-arrow-circlepath"},
        {"Quillmoor Before Restore 2026-03-01 10.00.00.zip", false, "Before a restore",
            "externaldrive"},
        {"Quillmoor Auto Backup Before Restore.zip", true, "Before a restore",
            "clock-arrow-circlepath"},
    };
    for (const Case &each : cases) {
        const BackupFile file {QStringLiteral("/b/") + each.name, at(1), each.automatic, 1234567};
        EXPECT_EQ(BackupRow::kind(file), each.kind) << each.name;
        EXPECT_EQ(BackupRow::symbolName(file), each.symbol) << each.name;
        EXPECT_FALSE(Icons::bundled(BackupRow::symbolName(file)).isNull());
    }
    // The C locale pins the decimal point, so 1234567 bytes read "1.2 MB" on any machine.
    EXPECT_EQ(BackupRow::detail({"/b/x.zip", at(1), true, 1234567}, QLocale::c()),
        "Automatic · 1.2 MB");

    backUp(false, at(1));
    ASSERT_EQ(pane->rows().size(), 1);
    BackupRow *first = pane->rows().first();
    EXPECT_EQ(first->dateLabel()->text(), BackupsModel::dateText(at(1), pane->locale()));
    EXPECT_TRUE(first->detailLabel()->text().startsWith("Made by you · "));
    // section() drops what follows the last comma, since the button's name gives the time to the
    // second and the label's ending needn't match it.
    EXPECT_TRUE(first->showButton()->accessibleName().startsWith(
        "Show the backup of " + first->dateLabel()->text().section(u',', 0, -2)))
        << first->showButton()->accessibleName().toStdString();
    EXPECT_EQ(first->trashButton()->toolTip(), "Move this backup to the Trash");
    // A day later than the first, so the new row goes on top and the old one moves to the end. It
    // must be the same widget as before, not a rebuilt one, and the pointer is used again at the
    // end of the test.
    backUp(true, at(2));
    ASSERT_EQ(pane->rows().size(), 2);
    EXPECT_EQ(pane->rows().last(), first) << "kept by file";
    // Two of one minute are told apart when read out: their rows' buttons name the second.
    backUp(false, at(2).addSecs(20));
    ASSERT_EQ(pane->rows().size(), 3);
    QSet<QString> names;
    for (const BackupRow *row : pane->rows())
        names << row->restoreButton()->accessibleName() << row->trashButton()->accessibleName();
    // Three rows with two buttons each give six names; the set would be smaller if any two were
    // equal.
    EXPECT_EQ(names.size(), 6) << QStringList(names.values()).join(u" | ").toStdString();

    first->showButton()->click();
    EXPECT_EQ(library.fileManager.calls.last(), "show " + first->file().path);
}

TEST_F(BackupSettingsTest, restoring_asks_first_with_what_the_backup_holds)
{
    bool syncOn = false;
    // The lambda reads the local by reference, so switching syncOn later changes what the model
    // sees without installing it again.
    library.model->syncIsOn = [&syncOn] { return syncOn; };
    QStringList restarts;
    // Stands in for the real restart, which would end the test process; each call leaves one entry
    // to count.
    BackupsModel::relaunch = [&restarts] { restarts << "relaunch"; };
    backUp(false, at(1));
    const QString holds = library.model->info(library.model->files().first())->summary();

    pane->rows().first()->restoreButton()->click();
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->text(),
        "Restore the backup of " + BackupsModel::dateText(at(1), pane->locale()) + "?");
    EXPECT_EQ(alert()->informativeText(),
        "It holds " + holds
            + ". Your data now is backed up first, then Quillmoor restarts with the backup's "
              "data.");
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(
        ScreenGrab::grab(*alert(), QStringLiteral("backup-restore-confirmation.png"))));
    press(alert(), "Cancel");
    EXPECT_EQ(library.model->pendingRestore(), std::nullopt);
    EXPECT_FALSE(alert());
    EXPECT_TRUE(restarts.isEmpty());
    // Cancelling must leave nothing in the data folder for a next start to pick up.
    EXPECT_FALSE(QFileInfo::exists(library.data + "/Pending Restore"));

    // A file that is no backup tells nothing about itself; with sync on, the sync sentence.
    syncOn = true;
    // Setting the model's pending restore is enough to raise the question, so a file from outside
    // the list goes through the same confirmation as a row's button.
    library.model->setPendingRestore(BackupFile {library.directory.path() + "/other.zip", at(2)});
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->informativeText(),
        "Your data now is backed up first, then Quillmoor restarts with the backup's data. Sync "
        "turns off on this computer, so the backup isn't mixed with what's in the sync folder; "
        "your other computers keep syncing.");
    press(alert(), "Restore and Restart");
    // A refused restore ends in this order: the pending file is cleared, no relaunch happens, and
    // a second alert gives the reason. Dismissing that one clears the model's message.
    EXPECT_EQ(library.model->pendingRestore(), std::nullopt);
    EXPECT_TRUE(restarts.isEmpty()) << "not a backup";
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->text(), "Couldn't restore");
    press(alert(), "OK");
    EXPECT_EQ(library.model->message(), std::nullopt);

    pane->rows().first()->restoreButton()->click();
    settle();
    press(alert(), "Restore and Restart");
    // Exactly one entry: the refused attempt added none and this one asked for a single relaunch.
    EXPECT_EQ(restarts, QStringList {"relaunch"});
    // The hook is static and outlives this test, while the list its lambda writes to does not.
    BackupsModel::relaunch = nullptr;
}

TEST_F(BackupSettingsTest, the_window_reads_out_the_panes_texts_and_shows_three_backups)
{
    const QStringList texts = accessibleTexts();
    for (const char *text : {"In Quillmoor's data folder", "Back up automatically every day",
             "Back Up Now", "Restore from a File…", "Show in File Manager", "Export All Data…",
             "Import from an Export…"})
        EXPECT_TRUE(texts.contains(text)) << text;

    backUp(false, at(1));
    backUp(true, at(2));
    backUp(true, at(3));
    ASSERT_EQ(pane->rows().size(), 3);
    const QImage image = ScreenGrab::grab(*window, QStringLiteral("backup-settings.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));

    // A second window given no pane has to put a plain label in its place.
    SettingsWindow bare(&navigator, business);
    bare.setModelPane(SettingsTab::backups, nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(bare.pane(SettingsTab::backups))->text(),
        "Backups need the database.");
}

TEST_F(BackupSettingsTest, an_import_shows_how_far_it_got_and_takes_no_second_one_meanwhile)
{
    // Large enough for the import to be spread over several turns of the event loop; one that
    // finished in a single turn would never be seen midway.
    const QByteArray file = BackupsTesting::clientsExport(2000);
    QPushButton *import = button(QStringLiteral("Import from an Export…"));
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(pane->importProgress()->isVisible());
    // What the window shows midway, looked at from its own event loop.
    bool seenMidway = false;
    QTimer look;
    // A zero interval fires on each turn of the event loop, so the look falls between the import's
    // steps while waitFor() below is running.
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const int value = pane->importProgress()->value();
        // Counts as midway only with the bar visible and its value strictly between 0 and 1000:
        // 500 would do, either end would not. The flag makes the checks and the picture happen
        // once.
        if (seenMidway || !pane->importProgress()->isVisible() || value <= 0 || value >= 1000)
            return;
        seenMidway = true;
        EXPECT_FALSE(import->isEnabled());
        ScreenGrab::grab(*window, QStringLiteral("backup-importing.png"));
    });
    look.start();

    const std::optional<DataArchive::Summary> summary
        = QCoro::waitFor(library.model->importData(file));
    settle();

    ASSERT_TRUE(summary);
    // Without this the test would pass even if the timer had never caught the import under way and
    // the checks inside it had not run.
    EXPECT_TRUE(seenMidway);
    EXPECT_FALSE(pane->importProgress()->isVisible());
    EXPECT_TRUE(import->isEnabled());
}

} // namespace
