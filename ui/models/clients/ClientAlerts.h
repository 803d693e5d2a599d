#pragma once

#include "ui/models/commands/PendingAlert.h"

#include <optional>

class ClientsModel;

// The clients screen's questions and failures, for the window's presenter. Each is shown while
// its value in the clients model is set; every way out clears that value, after the chosen
// button's action.
namespace ClientAlerts {

// The question before clients are deleted, while pendingDeletion is not empty. Clients with
// documents are kept; when every pending client has them, only "Cancel" is offered.
[[nodiscard]] std::optional<PendingAlert> deleteConfirmation(ClientsModel *model);
// "Couldn't read that file", while importFailure is set.
[[nodiscard]] std::optional<PendingAlert> importFailure(ClientsModel *model);
// What an import that finished left to do, while importNotice is set.
[[nodiscard]] std::optional<PendingAlert> importNotice(ClientsModel *model);
// What an import that the last run left unfinished kept, while cutShortImport is set.
[[nodiscard]] std::optional<PendingAlert> cutShortImport(ClientsModel *model);
// "Couldn't add the client", while failure is set.
[[nodiscard]] std::optional<PendingAlert> failure(ClientsModel *model);

} // namespace ClientAlerts
