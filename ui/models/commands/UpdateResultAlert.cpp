/*
 * Holds one update check result and words it as an alert on request. Each result from the updater
 * passes through setPending(), which stores it and emits changed(); alert() builds the text and
 * buttons from what is stored, and its dismiss callback clears the result through setPending()
 * again.
 */
#include "ui/models/commands/UpdateResultAlert.h"

#include "ui/models/update/AppUpdating.h"

UpdateResultAlert::UpdateResultAlert(AppUpdating *updates, OpenPage openPage, QObject *parent)
    : QObject(parent)
    , m_openPage(std::move(openPage))
{
    if (updates) {
        connect(updates, &AppUpdating::resultReady, this,
            [this](const UpdateCheckResult &result) { setPending(result); });
    }
}

void UpdateResultAlert::setPending(std::optional<UpdateCheckResult> result)
{
    // Even a result worded like the last raises the count, so ids run "update-result:1",
    // "update-result:2". Clearing when nothing waits emits nothing.
    if (result)
        ++m_count;
    else if (!m_pending)
        return;
    m_pending = std::move(result);
    emit changed();
}

std::optional<PendingAlert> UpdateResultAlert::alert()
{
    if (!m_pending)
        return std::nullopt;
    const UpdateCheckResult &result = *m_pending;
    PendingAlert alert;
    alert.id = QStringLiteral("update-result:%1").arg(m_count);
    alert.title = result.message;
    // The callbacks can outlive this object; the guarded pointer turns them into no-ops then.
    const QPointer<UpdateResultAlert> self(this);
    alert.dismiss = [self] {
        if (self)
            self->setPending(std::nullopt);
    };
    if (result.outcome != UpdateCheckResult::Outcome::updateAvailable) {
        alert.buttons = {{tr("OK"), PendingAlert::Button::Role::cancel, {}}};
        return alert;
    }
    alert.message = result.notes;
    const QUrl page = result.downloadPage;
    alert.buttons = {
        {tr("Open Download Page"), PendingAlert::Button::Role::normal,
            [self, page] {
                if (self && self->m_openPage)
                    self->m_openPage(page);
            }},
        {tr("Later"), PendingAlert::Button::Role::cancel, {}},
    };
    return alert;
}

#include "moc_UpdateResultAlert.cpp"
