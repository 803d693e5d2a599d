#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <optional>

// The full check of a library that the open's quick check leaves out: every index compared
// entry by entry with its table. Damage confined to indexes loses no record, so it is
// repaired, after a copy of the files is put aside; any other damage is only reported.
// Works through connections of its own, on any thread.
namespace LibraryCheck {

enum class Outcome { sound, repaired, damaged, cancelled };

struct Result
{
    Outcome outcome = Outcome::sound;
    // What the first check found, one fault a line; empty when sound.
    QStringList faults;
    // The copy of the files made before a repair.
    std::optional<QString> aside;
};

// The name of the copy a repair puts aside, before its time stamp.
inline constexpr QStringView beforeRepairPrefix = u"Quillmoor Before Repair ";

// What PRAGMA integrity_check finds, through a read-only connection; empty when the file
// is sound, nothing when `cancel` was set meanwhile. Where the check can't go on past a
// damaged page, the structural faults of quick_check. Throws StoreError when the file
// can't be read at all.
[[nodiscard]] std::optional<QStringList> faults(
    const QString &libraryFile, const std::atomic<bool> &cancel);

// Checks the library; when only indexes are damaged, copies its files into `backupFolder`
// as "Quillmoor Before Repair <stamp>", rebuilds the damaged indexes (reclaiming the pages
// of a broken one) and checks again. Nothing is repaired once `cancel` is set. Throws
// StoreError when the file can't be read, or when the copy or the repair fails.
[[nodiscard]] Result checkAndRepair(const QString &libraryFile, const QString &backupFolder,
    const QDateTime &now, const QTimeZone &zone, const std::atomic<bool> &cancel);

} // namespace LibraryCheck
