/*
 * Builds the settings window and hands it pane makers, closures that create a pane when called,
 * chosen by what the environment holds at that moment. The makers capture raw pointers, so the
 * models must stay alive for as long as the window may call them.
 */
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
    // Returning the unique_ptr doesn't move the window object itself, so the makers can keep this
    // pointer.
    DialogPresenter *const presenter = window->presenter();
    // Without a business these three tabs get no maker; the window was given the business error
    // above.
    if (Business *business = environment.business()) {
        window->setPaneMaker(
            SettingsTab::general, [business, settings = environment.settings(), presenter] {
                return new GeneralSettings(business, settings, presenter);
            });
        window->setPaneMaker(
            SettingsTab::templates, [business] { return new TemplateSettingsView(business); });
        window->setPaneMaker(SettingsTab::email, [business] { return new EmailSettings(business); });
    }
    BackupsModel *const backups = environment.backups();
    const bool opened = environment.store() != nullptr;
    // The backups model alone is not enough: the store must have opened too. The explicit
    // PaneMaker gives both branches of the conditional a common type, which a bare lambda and
    // nullptr don't have.
    window->setModelPaneMaker(SettingsTab::backups,
        backups && opened ? SettingsWindow::PaneMaker([backups, presenter] {
            return new BackupSettings(backups, presenter);
        })
                          : nullptr);
    // A library that couldn't be opened is restored from its notice, here too.
    LibraryRefusal::offerWayOut(window->storeErrorView(), environment, window->presenter());
    AssistantsModel *const assistants = environment.assistants();
    window->setModelPaneMaker(SettingsTab::assistants,
        assistants ? SettingsWindow::PaneMaker([assistants, presenter] {
            return new AssistantSettings(assistants, presenter);
        })
                   : nullptr);
    SyncModel *const sync = environment.syncModel();
    window->setModelPaneMaker(SettingsTab::icloud,
        sync ? SettingsWindow::PaneMaker(
                   [sync, presenter] { return new SyncSettings(sync, presenter); })
             : nullptr);
    return window;
}

} // namespace SettingsScreens
