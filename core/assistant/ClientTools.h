#pragma once

#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"

#include <QList>
#include <QString>

#include <optional>

class AssistantActions;
class Client;

// How the tools find, show, add and change clients, over the runner's context and business.
// A store that can't be read fails with its error rather than answer "no such client".
class ClientTools
{
public:
    explicit ClientTools(AssistantActions &runner);

    // The clients whose folded "name number e-mail city" holds every folded word of `text`
    // (in any order, inside longer words too), by display name in the user's locale's
    // standard order, stably; every client when the text has no words.
    [[nodiscard]] QList<Client *> matching(const QString &text) const;
    // The client object of the tools' JSON; "last_invoice" only when there is one.
    [[nodiscard]] JSON json(const Client &client) const;
    // The client a tool's "client" argument names, by id, else by name (one exact match, else
    // the only candidate). None when nothing is named and it isn't `required`; otherwise
    // throws AssistantError saying what to ask.
    [[nodiscard]] Client *lookup(const std::optional<JSON> &argument, bool required) const;

    // find_clients: by query, else the recent clients.
    [[nodiscard]] ToolResult find(const JSON &arguments) const;
    // create_client (no `existing`) and update_client: the arguments in a fixed order, the
    // first refusal ending the call, then saved.
    [[nodiscard]] ToolResult save(const JSON &arguments, Client *existing) const;

private:
    AssistantActions &m_runner;
};
