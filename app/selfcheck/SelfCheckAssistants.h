#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QStringList>

class AssistantServer;
class AssistantsModel;
class Navigator;
class QWidget;

namespace SelfCheck {

// The names the approval question was asked for since the family last emptied the list.
[[nodiscard]] QStringList &approvalsAsked();

// The assistant connection end to end, as a person sets it up and an assistant uses it: the
// switch and level as a run starts, "Add to" for the chat app and the editor in a temporary
// home, the command for the command-line assistant, the relay beside the app, and through
// the real relay and socket the handshake and the tool list. Answers every approval question
// yes from now on. Puts the home back, turns assistants off and removes the temporary home;
// records nothing without the assistants model, the server or the business's context.
QCoro::Task<> checkAssistants(const Subjects &subjects);
QCoro::Task<> checkAssistants(const Subjects &subjects, AssistantsModel *assistants,
    AssistantServer *server, Navigator *navigator);

// The AI tab of the shown settings window: its switch, "Add to Claude", the command and the
// access levels. Changes nothing.
QCoro::Task<> checkAssistantsTab(QWidget *settingsWindow);

} // namespace SelfCheck
