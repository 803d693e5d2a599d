#pragma once

#include "ui/models/commands/PendingAlert.h"

#include <optional>

class CatalogModel;

// The question before catalog items are deleted, for the window's presenter: shown while the
// model's pendingDeletion is not empty. "Delete" confirms; every other way out (Cancel,
// Escape, closing) empties the list, so nothing is deleted.
namespace CatalogDeleteConfirmation {

[[nodiscard]] std::optional<PendingAlert> alert(CatalogModel *model);

} // namespace CatalogDeleteConfirmation
