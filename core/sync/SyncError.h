#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <memory>

// What the sync-folder engine reports when a run goes wrong, in words the status can turn into
// a state (SyncState::describing). A partial failure carries the failures of its items; any
// error may carry the one that caused it.
class SyncError : public std::exception
{
public:
    enum class Kind {
        // The folder is gone for now (unmounted, offline share).
        folderUnavailable,
        // Another program holds the folder or a file in it.
        folderBusy,
        // No sync folder is chosen.
        noFolder,
        // The folder or a file in it may not be read or written.
        permissionDenied,
        // Another computer writes change sets of a newer format.
        newerFormat,
        // The disk with the folder is full.
        diskFull,
        // Quillmoor's data in the folder was removed.
        folderWiped,
        // Some items failed; items() says how.
        partialFailure,
        // Anything else; description() says what.
        other,
    };

    explicit SyncError(Kind kind, QString description = {});
    // A partial failure of these items.
    [[nodiscard]] static SyncError partial(QList<SyncError> items, QString description = {});
    // A failed system call on `path`, by its errno.
    [[nodiscard]] static SyncError fromSystem(int error, const QString &path);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The failure in plain words (the system's text for other errors).
    [[nodiscard]] const QString &description() const { return m_description; }
    [[nodiscard]] const QList<SyncError> &items() const { return m_items; }
    // The error that caused this one, if known.
    [[nodiscard]] const SyncError *underlying() const { return m_underlying.get(); }
    SyncError &causedBy(const SyncError &cause);

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_description;
    QList<SyncError> m_items;
    std::shared_ptr<const SyncError> m_underlying;
    QByteArray m_what;
};
