#pragma once

#include "core/backup/BackupFile.h"
#include "core/backup/BackupInfo.h"
#include "core/backup/Backups.h"
#include "core/backup/DataArchive.h"
#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class FileManager;
class FilePanels;
class QSettings;
class Store;

// The one object through which the screens make, list, prune, delete and restore backups
// and export and import all data. The settings live in the run's QSettings and are read
// afresh on every access. Every failure and result ends in `message`; nothing throws to the
// caller. Main thread only.
class BackupsModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY settingsChanged)
    Q_PROPERTY(int keep READ keep WRITE setKeep NOTIFY settingsChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importProgressChanged)
    Q_PROPERTY(double importProgress READ importProgress NOTIFY importProgressChanged)

public:
    // A one-off result or failure for an alert.
    struct Message
    {
        QString title;
        QString text;

        bool operator==(const Message &) const = default;
    };

    struct Keys
    {
        static constexpr QStringView automatic = u"automaticBackups";
        static constexpr QStringView keep = u"automaticBackupsKept";
        static constexpr QStringView folder = u"backupFolderPath";
        static constexpr QStringView last = u"lastAutomaticBackup";
    };

    // How long after the last automatic backup the next is due: a day less an hour, so that
    // a backup made a little later one day still leaves the next day's due.
    static constexpr qint64 dueAfterSeconds = 82800;
    static constexpr int defaultKeep = 14;

    // Restarts the app; set by the composition root (tests put a recorder there). Null does
    // nothing.
    static std::function<void()> relaunch;

    // `store`, `settings`, `panels` and `fileManager` must outlive the model. Without a store
    // (the library could not be opened) only listing, revealing and restoring work; the rest
    // fail with a message.
    BackupsModel(Store *store, QString dataDirectory, QSettings *settings, FilePanels *panels,
        FileManager *fileManager, QObject *parent = nullptr);
    ~BackupsModel() override;

    // The folder backups go to: a non-empty "backupFolderPath", else the data directory's
    // "Backups". Not created here.
    [[nodiscard]] static QString folder(const QString &dataDirectory, const QSettings &settings);
    // The application's version, "0" when it has none.
    [[nodiscard]] static QString appVersion();
    // "Quillmoor Export 2026-03-01.json", the day of `now` in `zone`.
    [[nodiscard]] static QString exportName(
        const QDateTime &now, const QTimeZone &zone = SystemZone::current());
    // The alerts about a restore applied at launch.
    [[nodiscard]] static Message message(
        const Backups::Restored &restored, bool syncTurnedOff, const QLocale &locale = QLocale());
    // `staysStaged`: the restore waits for the next start.
    [[nodiscard]] static Message messageForFailedRestore(
        const QString &error, bool staysStaged = false);
    // A restore failed and its roll-back put the files back, yet the disk failed the sync that
    // keeps them there: `failure` is why the restore failed (may be empty), `disk` the sync's.
    [[nodiscard]] static Message messageForUnconfirmedPutBack(
        const QString &failure, const QString &disk, bool staysStaged = false);
    // A restore's roll-back couldn't put the library back: it waits in `holding`, and no other
    // library is opened or made meanwhile.
    [[nodiscard]] static Message messageForHeldLibrary(
        const QString &holding, const QString &error);
    // "Mar 14, 2025, 9:26 AM" (abbreviated) or "March 14, 2025, 9:26 AM", in local time.
    [[nodiscard]] static QString dateText(
        const QDateTime &date, const QLocale &locale, bool abbreviated = true);

    [[nodiscard]] const QList<BackupFile> &files() const { return m_files; }
    [[nodiscard]] const std::optional<BackupFile> &pendingRestore() const
    {
        return m_pendingRestore;
    }
    void setPendingRestore(const std::optional<BackupFile> &file);
    [[nodiscard]] const std::optional<Message> &message() const { return m_message; }
    // Whether `message` tells of an automatic backup that failed: nobody asked for that one in
    // the Backups pane, so the main window shows it too.
    [[nodiscard]] bool automaticBackupFailed() const { return m_message && m_automaticFailed; }
    void setMessage(const std::optional<Message> &message);

    // Settings.
    [[nodiscard]] bool automatic() const;
    void setAutomatic(bool on);
    [[nodiscard]] int keep() const;
    // Stores at least 1.
    void setKeep(int count);
    [[nodiscard]] std::optional<QDateTime> lastAutomatic() const;
    [[nodiscard]] QString folder() const;
    [[nodiscard]] bool usesDefaultFolder() const;
    // "In Quillmoor's data folder", or the chosen folder with the home folder as "~".
    [[nodiscard]] QString folderDescription() const;
    void useDefaultFolder();

    // Whether sync is on; asked before a restore. Answers false until set.
    std::function<bool()> syncIsOn;
    // Turns sync off before a restore's relaunch.
    std::function<void()> turnOffSyncForRestore;

    // Lists the folder's backups again, newest first.
    void refresh();
    // Saves, then makes a backup off the main thread; an automatic one is stamped and the
    // old automatic ones pruned. Answers the new file, or nothing (then `message` says why).
    QCoro::Task<std::optional<QString>> backUpNow(bool automatic, QDateTime now);
    // An automatic backup when they are on and none was made in the last 23 hours; a last
    // one dated after `now` counts as none.
    QCoro::Task<std::optional<QString>> backUpIfDue(QDateTime now);
    // With a file, shows it in the file manager; without, makes and opens the folder.
    void reveal(const std::optional<BackupFile> &file = std::nullopt);
    // Shows the data folder in the file manager, the library selected when there is one.
    void revealDataFolder();
    // Moves the backup to the trash; a failure goes unreported (the file stays listed).
    void deleteBackup(const BackupFile &file);
    // What the backup says about itself, read once per file; nothing when unreadable.
    [[nodiscard]] std::optional<BackupInfo> info(const BackupFile &file);
    // Saves (unless there is no library to save, or it refuses saves for damage), stages the
    // backup for the next launch, turns sync off when on, relaunches.
    void restore(const BackupFile &file);
    // Adds what an export holds and saves it in one transaction; nothing on failure. Pending
    // edits are saved first. The file is read, compared with the library and its records
    // added and saved on other threads, through a store of their own, so that the window
    // stays live and its context keeps none of the records: it hears of them as of another
    // writer's. One import at a time: another answers nothing.
    QCoro::Task<std::optional<DataArchive::Summary>> importData(QByteArray bytes);
    // Whether an import is under way, and how far it got, from 0 to 1.
    [[nodiscard]] bool importing() const { return m_importProgress.has_value(); }
    [[nodiscard]] double importProgress() const { return m_importProgress.value_or(0); }

    // The panels, each awaited.
    QCoro::Task<> chooseFolder();
    QCoro::Task<> chooseFileToRestore();
    QCoro::Task<> exportAll();
    QCoro::Task<> importFile();

signals:
    void filesChanged();
    void pendingRestoreChanged();
    void messageChanged();
    void settingsChanged();
    void importProgressChanged();

private:
    struct ImportRun;

    void settingChanged();
    void setImportProgress(std::optional<double> progress);
    // Tells the model on the main thread how far its import got; called on the import's thread.
    static void postImportProgress(const QPointer<BackupsModel> &model, double progress);
    void fail(const QString &title, const QString &text);
    // "Couldn't back up", the automatic backup's failure marked as such.
    void failBackup(bool automatic, const QString &error);
    void showMessage(const std::optional<Message> &message, bool automaticFailed);
    // Throws StoreError without a store.
    void requireStore() const;
    [[nodiscard]] static QString noLibraryText();

    Store *const m_store;
    const QString m_dataDirectory;
    QSettings *const m_settings;
    FilePanels *const m_panels;
    FileManager *const m_fileManager;
    QList<BackupFile> m_files;
    std::optional<BackupFile> m_pendingRestore;
    std::optional<Message> m_message;
    bool m_automaticFailed = false;
    // By path, with the size and date the description was read at.
    struct CachedInfo
    {
        qint64 size = 0;
        QDateTime modified;
        std::optional<BackupInfo> info;
    };
    QHash<QString, CachedInfo> m_infos;
    std::optional<double> m_importProgress;
    std::shared_ptr<ImportRun> m_importRun;
};
