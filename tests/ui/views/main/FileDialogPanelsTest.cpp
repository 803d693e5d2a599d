/*
 * Plays the person in front of the file panels. Calling save(), open() or chooseFolder() opens a
 * QFileDialog and returns a task; the test finds the dialog with shownDialog(), types, clicks or
 * cancels, and only then takes the answer with QCoro::waitFor. The answer is a path, or nullopt
 * when the panel was cancelled or the app lock blocks. One FileDialogPanels shows the same dialog
 * again for its next panel, so a further test compares each reused look with that of a fresh
 * dialog.
 */
#include "ui/views/main/FileDialogPanels.h"

#include "ui/models/lock/AppLock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The panel's dialog once it shows, among the children of `window`.
QFileDialog *shownDialog(QWidget &window)
{
    // Handles the events still queued, so that a dialog about to show is visible when the search
    // runs.
    QApplication::processEvents();
    // An earlier dialog may not be deleted yet.
    const auto dialogs = window.findChildren<QFileDialog *>();
    for (QFileDialog *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    // Null is an answer too: a test uses it to show that no panel opened over a window.
    return nullptr;
}

// Clicks the panel's accepting button as a person does, once the panel has looked at what
// is chosen and enabled it; a panel that never does is cancelled.
void clickAccept(QFileDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // Without a button box the loop runs over an empty list and ends in the failure below.
    for (QAbstractButton *button : buttons ? buttons->buttons() : QList<QAbstractButton *>()) {
        if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole)
            continue;
        // QFileDialog reads folders in the background, so the button may become enabled a little
        // later; the wait ends after five seconds.
        if (QTest::qWaitFor([&] { return button->isEnabled(); }, 5000)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no enabled accepting button";
    // Ends the panel, so that the caller's waitFor gets an answer and the test does not hang.
    dialog->reject();
}

class FileDialogPanelsTest : public ::testing::Test
{
protected:
    FileDialogPanelsTest() { window.show(); }

    QWidget window;
    // Declared after window, to which it holds a pointer, so it is destroyed first.
    FileDialogPanels panels {&window};
    QTemporaryDir folder;
};

TEST_F(FileDialogPanelsTest, a_name_typed_into_the_save_panel_is_saved_in_its_folder)
{
    // The task is kept and not awaited yet: waiting here would block before anybody could answer
    // the dialog.
    QCoro::Task<std::optional<QString>> saving
        = panels.save(QStringLiteral("VAT Report/Q1.csv"), QStringLiteral("CSV files (*.csv)"));
    QFileDialog *dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList({QStringLiteral("CSV files (*.csv)")}));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    // A slash in the suggestion would name another folder.
    EXPECT_EQ(name->text(), QStringLiteral("VAT Report-Q1.csv"));
    dialog->setDirectory(folder.path());

    // The person types a name without the suffix and clicks Save.
    name->selectAll();
    // The suggestion is selected, so the typed name replaces it and does not add to it.
    QTest::keyClicks(name, QStringLiteral("Clients"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);

    // The panel adds the suffix: Clients was typed and Clients.csv is answered.
    EXPECT_EQ(QCoro::waitFor(std::move(saving)), folder.filePath(QStringLiteral("Clients.csv")));
}

TEST_F(FileDialogPanelsTest, the_open_panel_asks_for_an_existing_file_with_its_message_and_prompt)
{
    const QString backup = folder.filePath(QStringLiteral("Backup.zip"));
    QFile file(backup);
    // The panel takes existing files only, so an empty one is made before its name is typed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QCoro::Task<std::optional<QString>> opening = panels.open(QStringLiteral("Backups (*.zip)"),
        QStringLiteral("Choose a backup to restore."), QStringLiteral("Restore"));
    QFileDialog *dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a backup to restore."));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Restore"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->setDirectory(folder.path());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);

    QTest::keyClicks(name, QStringLiteral("Backup.zip"));
    // Waits for the button, which is enabled only once the dialog has found the file.
    clickAccept(dialog);

    EXPECT_EQ(QCoro::waitFor(std::move(opening)), backup);
}

TEST_F(FileDialogPanelsTest, the_folder_panel_shows_folders_only_and_answers_the_chosen_one)
{
    QCoro::Task<std::optional<QString>> choosing = panels.chooseFolder(
        QStringLiteral("Choose where backups go."), QStringLiteral("Use Folder"));
    QFileDialog *dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use Folder"));
    // The person goes into the folder and takes it.
    dialog->setDirectory(folder.path());

    clickAccept(dialog);

    const std::optional<QString> chosen = QCoro::waitFor(std::move(choosing));
    ASSERT_TRUE(chosen);
    // The temporary folder may be reached through a symbolic link, so the two paths are resolved
    // before they are compared.
    EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
}

TEST_F(FileDialogPanelsTest, a_cancelled_panel_answers_nothing)
{
    // Functions and not tasks, so that each panel opens in its own turn and not all three at once.
    const std::function<QCoro::Task<std::optional<QString>>()> panelsToCancel[] = {
        [&] { return panels.save(QStringLiteral("Aging Report.csv"), QString()); },
        [&] { return panels.open(QString(), QString(), QString()); },
        [&] { return panels.chooseFolder(QString(), QString()); },
    };
    for (const auto &show : panelsToCancel) {
        QCoro::Task<std::optional<QString>> answer = show();
        QFileDialog *dialog = shownDialog(window);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder.path());

        dialog->reject();

        EXPECT_EQ(QCoro::waitFor(std::move(answer)), std::nullopt);
    }
}

TEST_F(FileDialogPanelsTest, the_next_panel_shows_the_last_dialog_again_as_if_new)
{
    // What a panel set, and what the person typed, as the panel shows it.
    const auto look = [](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // One list of strings lets a single comparison cover the whole look and print what
        // differs.
        return QStringList {QString::number(dialog->acceptMode()),
            QString::number(dialog->fileMode()), QString::number(int(dialog->options())),
            dialog->nameFilters().join(u'|'), dialog->defaultSuffix(),
            dialog->labelText(QFileDialog::Accept), dialog->windowTitle(),
            name ? name->text() : QStringLiteral("(no name field)")};
    };
    // Each kind of panel with all it can set, and without.
    const std::function<QCoro::Task<std::optional<QString>>(FileDialogPanels &)> kinds[] = {
        [](FileDialogPanels &p) { return p.save(QStringLiteral("Report.csv"), QStringLiteral("CSV files (*.csv)")); },
        [](FileDialogPanels &p) { return p.save(QStringLiteral("Report"), QString()); },
        [](FileDialogPanels &p) { return p.chooseFolder(QStringLiteral("Choose a folder."), QStringLiteral("Use Folder")); },
        [](FileDialogPanels &p) { return p.open(QStringLiteral("Backups (*.zip)"), QString(), QStringLiteral("Restore")); },
        [](FileDialogPanels &p) { return p.open(QString(), QStringLiteral("Choose a file."), QString()); },
    };
    // Shows one kind of panel, notes its look if seen is given, types and cancels. It returns a
    // QPointer, which turns null if the dialog is deleted, so the caller can tell a kept dialog
    // from a lost one.
    const auto shown = [&](FileDialogPanels &from, qsizetype kind, QStringList *seen) {
        QCoro::Task<std::optional<QString>> answer = kinds[kind](from);
        const QPointer<QFileDialog> dialog = shownDialog(window);
        if (!dialog)
            return dialog;
        if (seen)
            *seen = look(dialog);
        // The person types, which opens the name's completions, and cancels.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            QTest::keyClicks(name, QStringLiteral("typed"));
        dialog->reject();
        (void)QCoro::waitFor(std::move(answer));
        // Ordinary event processing can leave deleteLater() requests pending. Running them here
        // makes a dialog that was to be deleted show up as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog;
    };
    QList<QStringList> fresh(std::size(kinds));
    for (qsizetype kind = 0; kind < qsizetype(std::size(kinds)); ++kind) {
        // A new object for each kind, so these looks carry nothing over from an earlier panel.
        FileDialogPanels own(&window);
        ASSERT_NE(shown(own, kind, &fresh[kind]), nullptr);
    }

    const QPointer<QFileDialog> dialog = shown(panels, 0, nullptr);
    ASSERT_TRUE(dialog) << "the answered dialog was deleted";
    // Every kind is shown after every kind, itself included, because what could be left over
    // depends on the panel before. Five kinds give 25 pairs.
    for (qsizetype before = 0; before < qsizetype(std::size(kinds)); ++before) {
        for (qsizetype kind = 0; kind < qsizetype(std::size(kinds)); ++kind) {
            SCOPED_TRACE(QStringLiteral("panel %1 after %2").arg(kind).arg(before).toStdString());
            // The same pointer proves that the dialog was reused; otherwise the comparison of
            // looks would pass trivially.
            ASSERT_EQ(shown(panels, before, nullptr), dialog);
            QStringList seen;
            ASSERT_EQ(shown(panels, kind, &seen), dialog);
            EXPECT_EQ(seen, fresh[kind]);
        }
    }
}

TEST_F(FileDialogPanelsTest, a_panel_opens_over_the_active_window_and_answers_nothing_once_locked)
{
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Written before the AppLock is built on these settings.
    settings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&settings, false);
    AppLock::setShared(&lock);
    // The lock is a local variable. The guard clears the shared pointer before the lock is
    // destroyed, also when an ASSERT leaves the test early.
    const auto unshare = qScopeGuard([] { AppLock::setShared(nullptr); });

    QCoro::Task<std::optional<QString>> saving
        = panels.save(QStringLiteral("Clients Report.csv"), QString());
    QFileDialog *dialog = shownDialog(active);
    ASSERT_NE(dialog, nullptr);
    // The panel went to the active window and not to the one given to its constructor.
    EXPECT_EQ(shownDialog(window), nullptr);
    dialog->setDirectory(folder.path());
    // With a file chosen, accepting would normally answer its path. The cast below is needed
    // because accept() is protected in QFileDialog but public in QDialog.
    dialog->selectFile(folder.filePath(QStringLiteral("Clients Report.csv")));

    // The person answers in the same moment the lock engages.
    static_cast<QDialog *>(dialog)->accept();

    EXPECT_TRUE(AppLock::blocks());
    EXPECT_EQ(QCoro::waitFor(std::move(saving)), std::nullopt);
}

} // namespace
