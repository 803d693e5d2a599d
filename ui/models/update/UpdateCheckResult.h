#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// What one update check found, ready to be shown: `message` is the sentence for the user; on
// success the newest release's version, notes and download page come along.
struct UpdateCheckResult
{
    enum class Outcome { updateAvailable, upToDate, failed };

    Outcome outcome = Outcome::failed;
    QString message;
    QString currentVersion;
    QString availableVersion; // empty when the check failed
    QString notes;
    QUrl downloadPage;

    bool operator==(const UpdateCheckResult &) const = default;
};

Q_DECLARE_METATYPE(UpdateCheckResult)
