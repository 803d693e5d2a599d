#include "app/start/AssistantWindow.h"

#include "app/start/DesktopInstallation.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"

namespace AssistantWindow {

void install(AssistantsModel *assistants, RootView *window)
{
    DialogPresenter *const presenter = window->presenter();
    presenter->addAlert([assistants] { return assistants->approvalAlert(); });
    QObject::connect(assistants, &AssistantsModel::approvalAlertChanged, presenter,
        [assistants, presenter, window] {
            if (assistants->approvalAlert())
                DesktopInstallation::bringForward(window);
            presenter->refresh();
        });
}

} // namespace AssistantWindow
