#pragma once

#include <QString>

#include <functional>

class BackupsModel;
class DialogPresenter;
class QLocale;
class QObject;

// The alerts every screen that restores backups shows over its window: the confirmation of the
// backups model's pending restore and its one-off messages. One rule for the Backups pane and
// for the window of a library that couldn't be opened. The main window tells of an automatic
// backup that failed.
namespace BackupAlerts {

// "Restore the backup of <date>?"; empty without a pending restore.
[[nodiscard]] QString restoreTitle(BackupsModel &model, const QLocale &locale);
// What the backup holds, what happens, and what becomes of sync; empty without one.
[[nodiscard]] QString restoreText(BackupsModel &model, const QLocale &locale);

// Adds both alerts to `presenter` for as long as `owner` lives and `shown()` answers true;
// the presenter refreshes when the model's pending restore or message changes.
void install(DialogPresenter *presenter, BackupsModel *model, QObject *owner,
    std::function<bool()> shown, std::function<QLocale()> locale);

// Adds the alert of an automatic backup that failed to the main window's `presenter`, for as
// long as `owner` lives: its message with "Show Backups" (which calls `showBackups`) and "OK".
// Answering it clears the model's message.
void installForMainWindow(DialogPresenter *presenter, BackupsModel *model, QObject *owner,
    std::function<void()> showBackups);

} // namespace BackupAlerts
