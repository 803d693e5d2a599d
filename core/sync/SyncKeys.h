#pragma once

#include <QString>
#include <QUuid>

// The names under which the exporter, the importer and the engine keep their state in the
// library's sync tables (`SyncTables::value`), and the device's text in file and folder names.
namespace SyncKeys {

// The folder identity and the device this computer enrolled under.
inline const QString folder = QStringLiteral("export.folder");
inline const QString device = QStringLiteral("export.device");
inline const QString sequence = QStringLiteral("export.sequence");
inline const QString history = QStringLiteral("export.history");
inline const QString pending = QStringLiteral("export.pending");
// While a snapshot is written: the history position it stands for.
inline const QString snapshot = QStringLiteral("export.snapshot");
// Rows the import kept ahead of what another computer sent (a number sequence's count): they
// go out again with the next file.
inline const QString resend = QStringLiteral("export.resend");
inline const QString clock = QStringLiteral("clock");
// The file system the folder was on when this computer enrolled.
inline const QString folderDevice = QStringLiteral("sync.folderDevice");
// The folder chosen when this computer enrolled: another one means enrolling anew.
inline const QString folderPath = QStringLiteral("sync.folderPath");

// A device as it is named in the folder and in change files: upper-case, without braces.
[[nodiscard]] inline QString deviceText(const QUuid &device)
{
    return device.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace SyncKeys
