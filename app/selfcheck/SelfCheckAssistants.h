#pragma once

#include "app/selfcheck/SelfCheck.h"

#include "core/values/JSON.h"

#include <QString>
#include <QStringList>

#include <optional>

class AppLock;
class AssistantServer;
class AssistantsModel;
class Navigator;
class QWidget;

namespace SelfCheck {

// The names the approval question was asked for since the family last emptied the list.
[[nodiscard]] QStringList &approvalsAsked();

// One tool call as the family reads its "tools/call" reply.
struct ToolCall
{
    // The first content item's text; else "no reply", or the whole reply as compact JSON (a
    // protocol error).
    QString text;
    // "isError" when it is a Boolean; true when it is anything else or missing, or no reply came.
    bool error = true;
    // "structuredContent"; null when missing.
    JSON data;
    // The Base64 data of the first image item.
    std::optional<QString> image;

    bool operator==(const ToolCall &) const = default;
};
[[nodiscard]] ToolCall readToolCall(const std::optional<JSON> &reply);

// The assistant connection end to end, as a person sets it up and an assistant uses it: the
// switch and level as a run starts, "Add to" for the chat app and the editor in a temporary
// home, the command for the command-line assistant, the relay beside the app, and through
// the real relay and socket the handshake, the tool list, then as the chat app "Claude": a
// draft invoice for "Müller GmbH" (an earlier family's client), its preview and e-mail, the
// refusals of each access level, the switch and the lock, the activity, undo, a foreign
// program refused by the socket, and the relay ending with its assistant. Answers every
// approval question yes from now on. On every way out it puts the home back, turns
// assistants off, ends the relay and removes the temporary home; records nothing without
// the assistants model, the server or the business's context. Leaves the navigator on
// Invoices and, when the activity held the draft, no draft of its own.
QCoro::Task<> checkAssistants(const Subjects &subjects);
// `lock` may be null: the locked call is then left out, as when the lock can't come on.
QCoro::Task<> checkAssistants(const Subjects &subjects, AssistantsModel *assistants,
    AssistantServer *server, Navigator *navigator, AppLock *lock);

// The AI tab of the shown settings window: its switch, "Add to Claude", the command and the
// access levels. Changes nothing.
QCoro::Task<> checkAssistantsTab(QWidget *settingsWindow);

} // namespace SelfCheck
