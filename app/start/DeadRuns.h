#pragma once

#include <QString>
#include <QStringList>

// What automated runs that were killed leave behind: their throw-away data folders, whose lock
// file no process holds any more, and their assistant sockets, named after a process that is
// gone. Only entries of the current user that are what they claim to be (a real folder, a
// socket) are touched; a folder still being made, without its lock file yet, is left alone.
namespace DeadRuns {

// "<bundle identifier>.selfcheck-": the start of every throw-away data folder's name.
[[nodiscard]] QString folderPrefix();
// "qm-<pid>.sock": an automated run's socket in the user's temporary folder.
[[nodiscard]] QString socketName(qint64 pid);

// Removes the dead runs' folders in `temporaryDirectory` and sockets in `socketFolder` (empty:
// none) and answers the paths removed.
QStringList sweep(const QString &temporaryDirectory, const QString &socketFolder);

} // namespace DeadRuns
