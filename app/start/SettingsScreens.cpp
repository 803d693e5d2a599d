#include "app/start/SettingsScreens.h"

#include "app/start/AppEnvironment.h"
#include "app/start/LibraryRefusal.h"
#include "core/model/Business.h"
#include "ui/views/assistant/AssistantSettings.h"
#include "ui/views/backup/BackupSettings.h"
#include "ui/views/email/EmailSettings.h"
#include "ui/views/settings/GeneralSettings.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/TemplateSettingsView.h"
#include "ui/views/sync/SyncSettings.h"

namespace SettingsScreens {

std::unique_ptr<SettingsWindow> make(AppEnvironment &environment)
{
    auto window = std::make_unique<SettingsWindow>(
        environment.navigator(), environment.business(), environment.businessError());
    if (Business *business = environment.business()) {
        window->setPane(SettingsTab::general,
            new GeneralSettings(business, environment.settings(), window->presenter()));
        window->setPane(SettingsTab::templates, new TemplateSettingsView(business));
        window->setPane(SettingsTab::email, new EmailSettings(business));
    }
    BackupsModel *const backups = environment.backups();
    const bool opened = environment.store() != nullptr;
    window->setModelPane(SettingsTab::backups,
        backups && opened ? new BackupSettings(backups, window->presenter()) : nullptr);
    // A library that couldn't be opened is restored from its notice, here too.
    LibraryRefusal::offerWayOut(window->storeErrorView(), environment, window->presenter());
    AssistantsModel *const assistants = environment.assistants();
    window->setModelPane(SettingsTab::assistants,
        assistants ? new AssistantSettings(assistants, window->presenter()) : nullptr);
    SyncModel *const sync = environment.syncModel();
    window->setModelPane(
        SettingsTab::icloud, sync ? new SyncSettings(sync, window->presenter()) : nullptr);
    return window;
}

} // namespace SettingsScreens
