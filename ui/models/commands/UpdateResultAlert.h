#pragma once

#include "ui/models/commands/PendingAlert.h"
#include "ui/models/update/UpdateCheckResult.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class AppUpdating;

// Keeps the updater's latest result until the user has seen it, and words it as an alert for
// the main window's presenter: what is new with its notes and a button to the download page,
// that the app is up to date, or why the check failed. Nothing is downloaded. Main thread only.
class UpdateResultAlert : public QObject
{
    Q_OBJECT

public:
    // Opens the download page in the user's browser.
    using OpenPage = std::function<void(const QUrl &page)>;

    // `updates` may be null (automated runs); it is not owned.
    UpdateResultAlert(AppUpdating *updates, OpenPage openPage, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<UpdateCheckResult> &pending() const { return m_pending; }
    void setPending(std::optional<UpdateCheckResult> result);

    // The alert while a result waits; its buttons clear it.
    [[nodiscard]] std::optional<PendingAlert> alert();

signals:
    void changed();

private:
    const OpenPage m_openPage;
    std::optional<UpdateCheckResult> m_pending;
    // Tells one result from the next, so that a new one replaces the open alert.
    int m_count = 0;
};
