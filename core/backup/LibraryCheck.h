#pragma once

#include "core/store/LibraryFiles.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <optional>

// The full check of a library that the open's quick check leaves out: every index compared
// entry by entry with its table. Damage confined to indexes loses no record, so it is
// repaired, after a copy of the files is put aside; any other damage is only reported.
// The repair is made on a working copy beside the library and goes into the library in one
// transaction once the copy checks whole, so a crash at any moment leaves the damaged file or
// the repaired one. Works through connections of its own, on any thread.
namespace LibraryCheck {

// `unfinished`: the library kept being saved into while it was repaired, or stayed locked;
// it is only busy, and is checked again at the next start.
enum class Outcome { sound, repaired, damaged, cancelled, unfinished };

struct Result
{
    Outcome outcome = Outcome::sound;
    // What the first check found, one fault a line (the first hundred); empty when sound.
    QStringList faults;
    // The copy of the files made before a repair.
    std::optional<QString> aside;
};

// The name of the copy a repair puts aside, before its time stamp.
inline constexpr QStringView beforeRepairPrefix = u"Quillmoor Before Repair ";
// The working copy a repair is made on, beside the library; a leftover is removed by the
// next repair and by the store's next opening.
inline constexpr QStringView repairingFileName = u"Library-repairing.sqlite";
// The fault that says the full check stopped at a page it could not read.
inline constexpr QStringView stoppedPrefix = u"The check stopped: ";

// What PRAGMA integrity_check finds (its first hundred faults, for the log), through a
// read-only connection; empty when the file is sound, nothing when `cancel` was set meanwhile. Where the check can't go on past a
// damaged page, the structural faults of quick_check followed by a fault starting with
// `stoppedPrefix`: a check that can't finish never reads as sound. Throws StoreError when
// the file can't be read at all.
[[nodiscard]] std::optional<QStringList> faults(
    const QString &libraryFile, const std::atomic<bool> &cancel);

// Checks the library; when only indexes are damaged (for a row reported missing from an
// index: no entry of that index points at it any more, or each one that does is out of place
// in the index's order or differs from the row only in columns another index holds as the
// row does; a row two indexes miss is damaged itself), copies its files into `backupFolder`
// as "Quillmoor Before Repair <stamp>", rebuilds the damaged indexes on a working copy
// (reclaiming the pages of a broken one), checks the copy and writes it into the library in
// one transaction. The library's write lock is held from the copy until the mended copy is
// ready, so saves wait meanwhile. Should another connection commit in the moment between that
// lock and the write, nothing is written, the copy put aside is removed, and the check and
// repair run again on the state that commit left (three attempts, then `unfinished`). Nothing
// is repaired once `cancel` is set. Throws StoreError when the file can't be read, or when
// the copy or the repair fails; the library is then as it was. `step` is told "started", then
// "copied <file>" for each file put aside, then "working", "schema changed", "vacuum" (once,
// while it runs), "unlocked" and "swapped".
[[nodiscard]] Result checkAndRepair(const QString &libraryFile, const QString &backupFolder,
    const QDateTime &now, const QTimeZone &zone, const std::atomic<bool> &cancel,
    const LibraryFiles::StepHook &step = {});

// What a store opening runs on a library that fails its check for damage
// (StoreOptions::repair): checkAndRepair() into `backupFolder`, true when the library came out
// whole, false for damage it can't mend. `repaired` is told where the files before went.
[[nodiscard]] std::function<bool(const QString &libraryFile)> repairAtOpening(
    const QString &backupFolder, std::function<void(const QString &aside)> repaired = {});

// Removes what a repair cut short left beside the library (the working copy and its
// journal files).
void removeLeftovers(const QString &libraryFile);

} // namespace LibraryCheck
