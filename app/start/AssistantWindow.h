#pragma once

class AppAssistantHost;
class AssistantsModel;
class RootView;

// What assistants need of the main window.
namespace AssistantWindow {

// The questions assistants raise (an assistant's first call, a PDF outside the home folder),
// over the main window through its presenter: the window comes forward (unminimised, shown,
// raised) for each, and they wait in turn and behind the lock. Also lets the host bring the
// window forward for the e-mail sheet. All must live for the whole run; `host` may be null.
void install(AssistantsModel *assistants, AppAssistantHost *host, RootView *window);

} // namespace AssistantWindow
