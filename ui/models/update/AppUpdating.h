#pragma once

#include "ui/models/update/UpdateCheckResult.h"

#include <QObject>
#include <QString>

// What the update menu item and the update settings need of the app's updater, so that they
// work the same with the real one and with a fake.
class AppUpdating : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checksAutomatically READ checksAutomatically WRITE setChecksAutomatically NOTIFY
            checksAutomaticallyChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    using QObject::QObject;

    // Whether the updater looks for updates on its own schedule.
    [[nodiscard]] virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool checksAutomatically) = 0;
    // Why this build can't check on its own schedule ("This build has no key …"); empty when
    // it can. The switch is then shown off and dimmed, with the reason.
    [[nodiscard]] virtual QString automaticChecksUnavailableReason() const { return {}; }
    // Whether a check can be started now.
    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    // Starts a check the user asked for; the updater reports its outcome itself.
    virtual void checkForUpdates() = 0;

signals:
    void checksAutomaticallyChanged();
    void canCheckForUpdatesChanged();
    // A result the user should see; a presenter shows it.
    void resultReady(const UpdateCheckResult &result);
};
