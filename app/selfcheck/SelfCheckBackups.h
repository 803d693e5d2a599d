#pragma once

#include "app/selfcheck/SelfCheck.h"
#include "core/backup/Backups.h"
#include "ui/models/backup/BackupsModel.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace SelfCheck {

// What a start of the app on a data folder found: what the staged restore did and said, the
// library's records and its business's details.
struct RestartedLibrary
{
    std::optional<Backups::Restored> restored;
    std::optional<BackupsModel::Message> message;
    QString failure; // the restore's or the store's, when either failed
    QMap<QString, qint64> counts;
    bool businessFound = false;
    QByteArray logo;
    QString businessName;
};
// Starts on `dataDirectory` with its settings in `settingsDirectory`.
using Restart = std::function<RestartedLibrary(
    const QString &dataDirectory, const QString &settingsDirectory)>;
// The app's own start path, its composition root for an ordinary run on that folder, which
// applies a restore staged there before it opens the store.
[[nodiscard]] RestartedLibrary restartOn(
    const QString &dataDirectory, const QString &settingsDirectory);
// The start the backups family's restores go through; restartOn unless a test puts another.
[[nodiscard]] Restart &restart();

// The app lock end to end: switching it on and off asks first, the Go menu locks, the lock
// screen hides the data, a refused unlock says so, the lock screen's button unlocks, and the
// time away decides. Every authentication goes through the run's recorder. Leaves the lock off
// and unlocked, "lockAfterMinutes" 5, the Invoices section and the recorder's answer a cancel.
QCoro::Task<> checkLock(Subjects subjects);

} // namespace SelfCheck
