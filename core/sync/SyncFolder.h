#pragma once

#include "core/store/LibraryFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The layout of the shared sync folder: "<folder>/Quillmoor Sync/Folder.json" names the
// folder's identity (made by the first computer); each computer writes only into its own
// "<device id>/" files numbered from 1, which are never rewritten. A file is written under a
// hidden temporary name, synced and then claimed under its final name in one step, so a
// listing only ever sees complete files. Files keep the umask's mode: the other computers'
// file-sync tools must read them.
//
// Every failure throws SyncError. Any call may block as long as the folder's file system does
// (a network share that hangs): the engine makes them off the main thread.
class SyncFolder
{
public:
    static constexpr QStringView rootName = u"Quillmoor Sync";
    static constexpr QStringView identityFileName = u"Folder.json";

    // Told before each call to the file system, on the thread that makes it: "look" (whether
    // a path exists and what it is), "list", "read", "make" (a folder), "write", "rename" and
    // "remove", with the path. Tests make the folder slow with it, or see where calls run.
    using Access = std::function<void(QStringView call, const QString &path)>;

    // `folder`: the folder the user chose.
    explicit SyncFolder(QString folder, Access access = {});

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] QString root() const;
    [[nodiscard]] QString deviceFolder(const QUuid &device) const;

    // The folder's identity; nothing when it has none yet (never set up, or wiped).
    [[nodiscard]] std::optional<QUuid> identity() const;
    // The identity, made now when there is none. Of two computers setting up at once, one
    // makes it and both answer that one.
    [[nodiscard]] QUuid establishIdentity() const;

    // Writes change file `sequence` of `device`; false when that file exists already (it is
    // left as it is). `step` is told "written" (synced under the temporary name) and
    // "claimed" (under the final name).
    [[nodiscard]] bool write(const QUuid &device, qint64 sequence, const QByteArray &bytes,
        const LibraryFiles::StepHook &step = {}) const;
    [[nodiscard]] QByteArray read(const QUuid &device, qint64 sequence) const;
    [[nodiscard]] bool contains(const QUuid &device, qint64 sequence) const;

    // The devices with a folder here, and the change files of one, in order (final names
    // only).
    [[nodiscard]] QList<QUuid> devices() const;
    [[nodiscard]] QList<qint64> sequences(const QUuid &device) const;
    // Removes the hidden scratch files an interrupted write left in `device`'s folder.
    void removeScratchFiles(const QUuid &device) const;

private:
    void tell(QStringView call, const QString &path) const;

    QString m_folder;
    Access m_access;
};
