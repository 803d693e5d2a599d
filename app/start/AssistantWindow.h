#pragma once

class AssistantsModel;
class RootView;

// What assistants need of the main window.
namespace AssistantWindow {

// The approval question of an assistant's first call, over the main window through its
// presenter: the window comes forward (unminimised, raised) for it, questions wait in turn and
// behind the lock. Both must live for the whole run.
void install(AssistantsModel *assistants, RootView *window);

} // namespace AssistantWindow
