#pragma once

#include <QIcon>
#include <QString>

// The icons of the sync status's symbol names (SyncState::systemImage) and of the Sync pane's
// notes: the icon theme's where it has one, else the app's own drawing.
namespace SyncSymbols {

[[nodiscard]] QIcon icon(const QString &systemImage);

} // namespace SyncSymbols
