#include "ui/views/backup/BackupAlerts.h"

#include "tests/support/FailingFolders.h"
#include "tests/ui/models/backup/BackupsTesting.h"
#include "ui/views/main/DialogPresenter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimeZone>
#include <QWidget>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

void letTheWindowSettle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The main window's presenter with the backups model's alerts, a backup folder whose sync fails.
struct MainWindow
{
    MainWindow()
    {
        BackupAlerts::installForMainWindow(
            &presenter, library.model.get(), &window, [this] { ++backupsShown; });
        window.show();
        letTheWindowSettle();
    }

    // Null both when nothing is presented and when what is presented isn't a message box.
    [[nodiscard]] QMessageBox *alert() const
    {
        return qobject_cast<QMessageBox *>(presenter.current());
    }
    std::optional<QString> backUp(bool automatic)
    {
        const std::optional<QString> made = QCoro::waitFor(library.model->backUpNow(
            automatic, QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc())));
        letTheWindowSettle();
        return made;
    }

    BackupsTesting::Library library;
    // Comes after library because the folder is read from its model here, once; a sync of exactly
    // that path is the one that fails.
    FailingFolders folders {[folder = library.model->folder()](int, const QString &synced) {
        return synced == folder;
    }};
    QWidget window;
    DialogPresenter presenter {&window};
    int backupsShown = 0;
};

TEST(BackupAlerts, an_automatic_backup_that_failed_is_told_in_the_main_window)
{
    MainWindow main;

    EXPECT_EQ(main.backUp(false), std::nullopt);
    EXPECT_EQ(main.alert(), nullptr) << "the Backups pane tells of a backup asked for there";
    ASSERT_TRUE(main.library.model->message());
    // Cleared so that the next alert can only come from the automatic attempt.
    main.library.model->setMessage(std::nullopt);

    EXPECT_EQ(main.backUp(true), std::nullopt);
    QMessageBox *const alert = main.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Couldn't back up");
    EXPECT_TRUE(alert->informativeText().startsWith("The automatic backup wasn't made. The folder"))
        << alert->informativeText().toStdString();
    QAbstractButton *show = nullptr;
    for (QAbstractButton *button : alert->buttons()) {
        if (button->text() == "Show Backups")
            show = button;
    }
    ASSERT_TRUE(show);
    show->click();
    letTheWindowSettle();
    EXPECT_EQ(main.backupsShown, 1);
    EXPECT_EQ(main.library.model->message(), std::nullopt);
    EXPECT_EQ(main.alert(), nullptr);
    // Neither failed attempt may leave behind a file that is listed as a backup.
    EXPECT_TRUE(Backups::list(main.library.model->folder()).isEmpty());
}

} // namespace
