#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// File steps behind a library that is never seen half-made: files private to
// their owner, made under a temporary name and claimed under the final one in a
// single rename.
namespace LibraryFiles {

// Called with the name of each step boundary while a library is made or upgraded;
// tests end the process there to see what a crash at that point leaves behind.
using StepHook = std::function<void(QStringView step)>;

// Throws StoreError when `path` names something other than a regular file (or a
// link to one): SQLite would block on a pipe for ever, and fail later on a folder
// or device. Nothing at `path` is fine.
void requireRegularFile(const QString &path);

// Makes a new empty file that only its owner may read and write. Throws StoreError
// when the name is taken or the file cannot be made.
void createPrivateFile(const QString &path);

// Gives `from` the name `to` in one step without ever replacing a file there;
// false when `to` exists. Throws StoreError on any other failure.
[[nodiscard]] bool renameWithoutReplacing(const QString &from, const QString &to);

// Makes the folder's entries (a rename in it, a file made in it) durable. Throws StoreError
// when the disk refused: until a later sync succeeds, a power cut may take those entries.
void syncFolder(const QString &folder);

// Folders::make() with its failure as a StoreError (SQLITE_IOERR when a sync failed): makes the
// folder and every missing one above it (0700), each synced into the folder holding it.
// Answers whether it made any.
bool makeFolder(const QString &path);

// The folder steps that give a made library its final name: the rename (without replacing,
// or with `replacing` over the empty file older releases began with; false when it didn't go
// through) and the sync of the folder that makes the name durable (which throws StoreError
// like syncFolder()).
struct FolderSteps
{
    std::function<bool(const QString &from, const QString &to, bool replacing)> rename;
    std::function<void(const QString &folder)> syncFolder;
};

// The real steps, each one set in `chosen` in its place (tests model a power cut there).
[[nodiscard]] FolderSteps folderSteps(FolderSteps chosen = {});

} // namespace LibraryFiles
