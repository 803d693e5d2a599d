#include "app/start/AssistantWindow.h"

#include "app/start/DesktopInstallation.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"

#include <QPointer>

namespace AssistantWindow {

namespace {

// Shows `alert` over the window, which comes forward whenever a new one waits.
template<class Model, class Signal, class Alert>
void present(Model *model, Signal changed, Alert alert, RootView *window)
{
    DialogPresenter *const presenter = window->presenter();
    presenter->addAlert([model, alert] { return (model->*alert)(); });
    QObject::connect(model, changed, presenter, [model, alert, presenter, window] {
        if ((model->*alert)())
            DesktopInstallation::bringForward(window);
        presenter->refresh();
    });
}

} // namespace

void install(AssistantsModel *assistants, AppAssistantHost *host, RootView *window)
{
    present(assistants, &AssistantsModel::approvalAlertChanged, &AssistantsModel::approvalAlert,
        window);
    if (!host)
        return;
    present(host, &AppAssistantHost::folderAlertChanged, &AppAssistantHost::folderAlert, window);
    // The window lives for the whole run: closed while another window kept the app running, it
    // is only hidden, so showing it again is all it takes.
    AppAssistantHost::showMainWindow() = [window = QPointer<RootView>(window)] {
        if (window)
            DesktopInstallation::bringForward(window);
    };
}

} // namespace AssistantWindow
