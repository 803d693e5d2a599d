#pragma once

#include "core/store/LibraryFiles.h"
#include "core/store/ObjectModel.h"
#include "core/store/StoreError.h"
#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// Recognises which schema version a library file was written with and brings a
// file of an older version up to the current one, after copying it, still in
// its old schema, into the "Backups" folder beside it. Runs before the file is
// opened (at start-up or during a restore); keeps no state.
//
// A file is read only once its schema is exactly one of the known versions
// (tables, columns and indexes as the models make them, nothing else), through
// a read-only connection that does not trust its schema. Only a hot journal or
// log left by a crash is recovered, through a connection that writes nothing else.
class DataMigration
{
public:
    DataMigration() = delete;

    class Failure : public StoreError
    {
    public:
        enum class Kind { failed, unknownVersion };

        // Copying, converting or replacing failed; `underlying` is why.
        static Failure failed(const QString &underlying);
        static Failure unknownVersion();

        [[nodiscard]] Kind kind() const { return m_kind; }
        // The message of the error behind a failed upgrade; empty otherwise.
        [[nodiscard]] const QString &underlying() const { return m_underlying; }

    private:
        Failure(Kind kind, QString message, QString underlying);
        Kind m_kind;
        QString m_underlying;
    };

    static constexpr QStringView backupFolderName = u"Backups";
    static constexpr QStringView upgradingFileName = u"Library-upgrading.sqlite";

    // The schema version of the file (the version of `current` or of one of
    // `older`), or nothing when no file (or an empty one) is there. Throws
    // StoreError when the file is not a library, is damaged (its layout fits no
    // model, yet it records a version this build knows) or cannot be read, and
    // Failure::unknownVersion for a library of a newer version.
    [[nodiscard]] static std::optional<int> version(
        const QString &storeFile, const ObjectModel &current, const QList<ObjectModel> &older);

    // Upgrades a file of an older version to `current` in one step and returns
    // the backup copy it made; nothing when there was nothing to do. The copy
    // is named "Library-v<old version>-<yyyy-MM-dd HHmmss in zone>.sqlite"
    // (" 2", " 3" … before the extension when that name is taken). A file that
    // fails PRAGMA quick_check is refused as damaged. On failure the file is as it
    // was and no upgrading file is left; a copy that was made stays. The
    // converted file, private to its owner and in WAL mode, replaces the library
    // with one rename; when the folder's sync after it fails, the StoreError of
    // the sync is thrown with the library already replaced. Leftovers of an
    // upgrade that a crash cut short (the upgrading file, unfinished copies in
    // "Backups") are removed first. `steps` are the real rename and folder sync
    // unless set (a test's power-cut model).
    static std::optional<QString> upgradeIfNeeded(const QString &storeFile, const QDateTime &now,
        const ObjectModel &current, const QList<ObjectModel> &older,
        const QTimeZone &zone = SystemZone::current(), const LibraryFiles::StepHook &step = {},
        const LibraryFiles::FolderSteps &steps = {});

    // Deletes a database file with its "-wal", "-shm" and "-journal" files and
    // its ".<name>_SUPPORT" folder; ignores every failure.
    static void removeStoreFiles(const QString &storeFile);
};
