/*
 * Drives the running app through its backups and its lock and records each result by name. The
 * backup family counts the records once at the start and holds the archive, the restored library
 * and the export against those counts. The path of its first manual backup is carried on into the
 * pruning, restore and restart steps. The lock family scripts the shared authentication answer
 * before each step that may ask, then reads the lock's state, the window's texts and the recorded
 * reasons. Scratch files and the lock are put back by destructors, so early exits clean up too.
 */
#include "app/selfcheck/SelfCheckBackups.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/backup/Backups.h"
#include "core/backup/DataArchive.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/Identity.h"
#include "core/values/JSON.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/models/search/QuickOpen.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QProcessEnvironment>
#include <QUuid>

#include <memory>

namespace SelfCheck {

namespace {

using LockAnswerCode = AuthenticationResult::Error::Code;

// The resting answer between steps: a prompt that comes up unexpectedly is dismissed and unlocks
// nothing. It is a cancel, not the `failed` code that the wrong-password step uses.
AuthenticationResult lockCancelled()
{
    return AuthenticationResult::failure(LockAnswerCode::userCancel);
}

// The answer is shared by the whole run: later families start from a cancel, however this
// one ends.
struct LockAnswerReset
{
    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for.
    LockAnswerReset() = default;
    LockAnswerReset(const LockAnswerReset &) = delete;
    LockAnswerReset &operator=(const LockAnswerReset &) = delete;
    ~LockAnswerReset() { nextAuthentication() = lockCancelled(); }
};

// Unlocked, off and at 5 minutes, with the recorder answering yes; its answers are immediate,
// so this is done when it returns.
QCoro::Task<> releaseLock(QPointer<AppLock> lock)
{
    // Success has to be in place first, because unlocking and turning the lock off both take this
    // answer.
    nextAuthentication() = AuthenticationResult::success();
    if (lock && lock->isLocked())
        co_await lock->unlock();
    // The pointer is tested again at each step, since the lock may be destroyed while the
    // coroutine is suspended in the await before. Unlocking comes before disabling, so the lock
    // isn't turned off with its screen still up.
    if (lock && lock->enabled())
        (void)co_await lock->setEnabled(false);
    if (lock)
        lock->setLockAfter(5);
    nextAuthentication() = lockCancelled();
}

// One of the window's texts is exactly `text`.
bool lockWindowShows(QWidget *window, const QString &text)
{
    // The list's contains() compares whole entries, so a longer sentence that includes `text`
    // doesn't count. Without a window the answer is false, and a wait on it runs out instead of
    // reading a null pointer.
    return window && Accessibility::texts(window).contains(text);
}

// The text of the latest authentication prompt, or an empty string when none was recorded, which
// equals none of the reasons the checks expect.
QString lastLockReason()
{
    const QStringList &reasons = authenticationReasons();
    return reasons.isEmpty() ? QString() : reasons.last();
}

// An invoice number that must never show while locked; "INV-" itself when there is none, so
// that any invoice number on the lock screen still fails the check.
QString lockProbeNumber(const DocumentsModel *documents)
{
    const QString prefix = QStringLiteral("INV-");
    if (documents) {
        for (const Document *invoice : documents->documents({DocumentKind::invoice})) {
            // Numbers without the prefix are passed over, empty ones among them. An empty probe
            // would be found in any text, and the check for hidden data would then fail whatever
            // the lock screen shows.
            const QString number = invoice->number();
            if (number.startsWith(prefix))
                return number;
        }
    }
    return prefix;
}

// Two signs give the data away: the probe anywhere inside a text, or a text that is exactly the
// Overview title, which means the sidebar is still readable. An empty list counts as hidden, so a
// missing window is caught by "Lock locks" just before.
bool hidesLockedData(const QStringList &texts, const QString &probe)
{
    return std::none_of(texts.begin(), texts.end(), [&probe](const QString &text) {
        return text.contains(probe) || text == title(SidebarSection::overview);
    });
}

// The scratch file and folders go on every way out of the family, the file first.
struct BackupsScratch
{
    // Each path stays empty until the step that needs it sets it, and the destructor passes over
    // empty ones.
    QString file;
    QString folder;
    // The settings of the starts on the scratch folder.
    QString settings;

    BackupsScratch() = default;
    BackupsScratch(const BackupsScratch &) = delete;
    BackupsScratch &operator=(const BackupsScratch &) = delete;
    ~BackupsScratch()
    {
        if (!file.isEmpty())
            QFile::remove(file);
        // The test for empty matters: a QDir made from an empty path means the current directory,
        // and removing that recursively would delete the folder the app was started in.
        for (const QString &each : {folder, settings}) {
            if (!each.isEmpty())
                QDir(each).removeRecursively();
        }
    }
};

Store::Options quietBackupsStore()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// Works on its own copy, so the caller's map keeps its entry. {"Business": 1, "Client": 4} becomes
// {"Client": 4}, which lets two libraries be compared when their number of Business records
// differs.
QMap<QString, qint64> withoutBusiness(QMap<QString, qint64> counts)
{
    counts.remove(QStringLiteral("Business"));
    return counts;
}

// A document without a client gives the null id, so two such documents compare as equal and no
// null pointer is followed.
QUuid clientID(const Document &document)
{
    return document.client() ? document.client()->id() : QUuid();
}

// Steps 8 to 11: the manual backup restored into a scratch folder, then again over it, each
// time by starting the app on the folder, as the restart after Restore does.
void checkScratchRestore(const QString &manual, const QMap<QString, qint64> &starting,
    const Business *business, BackupsScratch &scratch)
{
    // An error from either staging lands in the one handler below, which records a failure under a
    // name of its own. The checks not yet reached are then not recorded.
    try {
        // Both paths go into `scratch` before anything is staged, so whatever a failed restore
        // leaves behind is still removed.
        scratch.folder = privateScratchPath(QStringLiteral("restore-check-"));
        scratch.settings = privateScratchPath(QStringLiteral("restore-settings-"));
        (void)Backups::stageRestore(manual, scratch.folder);
        // Staging only prepares the restore; this start on the folder carries it out. The settings
        // go to a second scratch folder, apart from the data.
        const RestartedLibrary restarted = restart()(scratch.folder, scratch.settings);
        const std::optional<Backups::Restored> &restored = restarted.restored;
        // Three things must agree: the counts the archive states, the counts read from the
        // reopened store, and that nothing is staged any more, or the next start would restore
        // again.
        check(QStringLiteral("a restored backup has every record"),
            restored && restored->info.counts == starting && restarted.counts == starting
                && !Backups::isRestoreStaged(scratch.folder),
            restarted.failure.isEmpty() ? countsText(restarted.counts) : restarted.failure);
        const QString said = restarted.message ? restarted.message->text : QString();
        // This first restore has no earlier data to save, so the message must not speak of a
        // "Before Restore" backup.
        check(QStringLiteral("and says so after the restart"),
            restarted.message && restarted.message->title == u"Backup Restored"
                && said.startsWith(u"Your data is as it was on ")
                && !said.contains(u"Before Restore"),
            restarted.message ? said : QStringLiteral("nothing said"));
        // The logo must also be non-empty, since two missing logos would be equal and prove
        // nothing.
        check(QStringLiteral("and your logo and details"),
            restarted.businessFound && business && restarted.logo == business->logoData()
                && restarted.businessName == business->name() && !business->logoData().isEmpty(),
            QString());
        (void)Backups::stageRestore(manual, scratch.folder);
        (void)restart()(scratch.folder, scratch.settings);
        // The second start's own result is dropped. What counts is the file it leaves in the
        // folder's backups, known by the start of its name.
        bool savedFirst = false;
        for (const BackupFile &file : Backups::list(Backups::defaultFolder(scratch.folder))) {
            if (QFileInfo(file.path).fileName().startsWith(Backups::beforeRestorePrefix.trimmed()))
                savedFirst = true;
        }
        check(QStringLiteral("restoring over data backs it up first"), savedFirst, QString());
    } catch (const StoreError &error) {
        check(QStringLiteral("a backup restores"), false, error.message());
    }
}

// Step 12: the Restore command stages the backup and asks for a restart.
void checkRestoreCommand(
    BackupsModel &backups, const QString &manual, const QString &dataDirectory)
{
    // Set to zero so that the count below belongs to this one command.
    relaunches() = 0;
    // The command takes an entry of the model's list, not a path, so the entry is looked up. If
    // the backup isn't listed, nothing is restored, the count stays 0 and the check fails.
    for (const BackupFile &file : backups.files()) {
        if (file.path == manual) {
            backups.restore(file);
            break;
        }
    }
    // This is the pending folder of the live data directory, not of the scratch one, which is why
    // it has to be removed before returning.
    const QString pending = QDir(dataDirectory).filePath(Backups::pendingFolderName.toString());
    const bool staged = QFileInfo(QDir(pending).filePath(Store::fileName.toString())).isFile();
    check(QStringLiteral("Restore stages the backup and restarts the app"),
        relaunches() == 1 && staged, QString::number(relaunches()));
    // Nothing may be restored when the app starts next.
    QDir(pending).removeRecursively();
}

// Step 13.
void checkNotABackup(const QString &dataDirectory, BackupsScratch &scratch)
{
    scratch.file = privateScratchPath(QStringLiteral("not-a-backup-"), QStringLiteral(".zip"));
    QFile file(scratch.file);
    // Five bytes of plain text under a .zip name: the refusal has to come from the content,
    // because the extension is right.
    if (file.open(QIODevice::WriteOnly))
        file.write("hello");
    file.close();
    bool refused = false;
    try {
        const Backups::Unpacked unpacked = Backups::unpack(scratch.file, dataDirectory);
        // If the file is accepted after all, the unpacked folder is removed here, since
        // BackupsScratch doesn't know its path.
        QDir(unpacked.scratch).removeRecursively();
    } catch (const StoreError &) {
        refused = true;
    }
    check(QStringLiteral("a file that isn't a backup is refused"), refused, QString());
}

// The records of an export by entity, or nothing when it isn't JSON of that shape.
std::optional<QMap<QString, qint64>> exportedCounts(const QByteArray &data, QString &format)
{
    // `format` is written just before the successful return, so rejected data leaves the caller's
    // string as it was.
    const std::optional<JSON> json = JSON::tryParsing(data);
    const std::optional<JSON::Object> object = json ? json->object() : std::nullopt;
    if (!object)
        return std::nullopt;
    const std::optional<JSON::Object> records
        = object->contains(QStringLiteral("records"))
        ? object->value(QStringLiteral("records")).object()
        : std::nullopt;
    if (!records)
        return std::nullopt;
    QMap<QString, qint64> counts;
    for (auto entry = records->cbegin(); entry != records->cend(); ++entry) {
        // One entry that isn't an array rejects the whole export. With "records" as {"Client":
        // [{}, {}], "Document": []} the result is Client 2 and Document 0: an empty array stays in
        // the map as a zero.
        const std::optional<JSON::Array> array = entry->array();
        if (!array)
            return std::nullopt;
        counts.insert(entry.key(), array->size());
    }
    // A missing format becomes an empty string and doesn't reject the records; the caller compares
    // the format separately.
    format = object->value(QStringLiteral("format")).string().value_or(QString());
    return counts;
}

// Steps 17 and 18: the export into an empty database.
void checkImportIntoEmpty(Store &source, const QByteArray &data, const QMap<QString, qint64> &starting)
{
    // Declared outside the try block, because the store must outlive it: the documents compared
    // further down belong to its context.
    std::unique_ptr<Store> empty;
    DataArchive::Summary summary;
    try {
        empty = std::make_unique<Store>(
            DataModel::model(), Store::Location::inMemory(), quietBackupsStore());
        summary = DataArchive::importArchive(data, *empty->viewContext());
    } catch (const StoreError &) {
        check(QStringLiteral("an export imports"), false, QString());
        return;
    }
    // A failed save isn't recorded by itself; the counts read next decide the check.
    try {
        empty->save();
    } catch (const StoreError &) {
    }
    const QMap<QString, qint64> counts = Backups::counts(*empty->viewContext());
    // The import is judged from two sides: by what the new database holds, Business left out, and
    // by how many documents the import itself says it added.
    check(QStringLiteral("an export imports into an empty database whole"),
        withoutBusiness(counts) == withoutBusiness(starting)
            && summary.added.value(QStringLiteral("Document"))
                == starting.value(QStringLiteral("Document")),
        countsText(counts));

    // A failed fetch becomes an empty list, which fails the check below either way: without copies
    // `paid` stays 0, and without sources no original is found.
    const auto documents = [](Context *context) {
        try {
            return context->fetchAs<Document>(FetchRequest {});
        } catch (const StoreError &) {
            return QList<Document *>();
        }
    };
    const QList<Document *> sources = documents(source.viewContext());
    // `same` starts true and would stay so if no document had a payment, so the check also asks
    // for at least one paid document.
    int paid = 0;
    bool same = true;
    for (const Document *copy : documents(empty->viewContext())) {
        if (copy->sortedPayments().isEmpty())
            continue;
        ++paid;
        // The two lists come from different stores, so a copy is matched to its original by uuid
        // and not by pointer.
        const Document *original = nullptr;
        for (const Document *candidate : sources) {
            if (candidate->uuid() == copy->uuid()) {
                original = candidate;
                break;
            }
        }
        // The order of the terms matters: a missing original makes this false before it is
        // dereferenced, and once false it stays false for the remaining documents.
        same = same && original && original->cachedPaidMinorUnits() == copy->cachedPaidMinorUnits()
            && original->sortedPayments().size() == copy->sortedPayments().size()
            && original->sortedReminders().size() == copy->sortedReminders().size()
            && original->linesInOrder().size() == copy->linesInOrder().size()
            && clientID(*original) == clientID(*copy);
    }
    check(QStringLiteral("with payments, reminders, lines and links"), paid > 0 && same,
        QStringLiteral("%1 paid").arg(paid));
}

} // namespace

// For a check's detail text. {"Client": 2, "Document": 5} reads ["Client": 2, "Document": 5], in
// key order because QMap is sorted, and an empty map reads [:].
QString countsText(const QMap<QString, qint64> &counts)
{
    if (counts.isEmpty())
        return QStringLiteral("[:]");
    QStringList pairs;
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry)
        pairs.append(QStringLiteral("\"%1\": %2").arg(entry.key()).arg(entry.value()));
    return u'[' + pairs.join(QStringLiteral(", ")) + u']';
}

// Two names a.zip and b.zip read ["a.zip", "b.zip"], and an empty list reads []. The names aren't
// escaped, as the text is for reading.
QString fileNamesText(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(u'"' + name + u'"');
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Builds a second AppEnvironment within this process, on the given folders, and copies what it
// finds into a plain result. Everything must be copied before returning, because the environment,
// its store and the Business object are gone after that.
RestartedLibrary restartOn(const QString &dataDirectory, const QString &settingsDirectory)
{
    AppEnvironment::Inputs inputs;
    inputs.environment = QProcessEnvironment::systemEnvironment();
    // Removed from this start's copy, so it doesn't see the value the running process was given;
    // the process's own environment is untouched.
    inputs.environment.remove(QStringLiteral("QUILLMOOR_SELF_CHECK_FAMILIES"));
    inputs.configDirectory = settingsDirectory;
    inputs.temporaryDirectory = settingsDirectory;
    // The path is captured by value, since the function moves into the environment with the other
    // inputs and may be called from there.
    inputs.defaultDataDirectory = [dataDirectory] {
        return dataDirectory;
    };
    // A fixed locale keeps the result independent of the machine's own settings.
    inputs.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    inputs.log = [](const QString &) {
    };
    AppEnvironment environment(std::move(inputs));
    RestartedLibrary library;
    library.message = environment.restoreMessage();
    if (const std::optional<AppEnvironment::RestoreOutcome> outcome
        = environment.restoreOutcome()) {
        library.restored = outcome->restored;
        library.failure = outcome->failure;
    }
    Store *const store = environment.store();
    // Without a store its error replaces any restore failure noted above. The counts stay empty
    // and no business is found, so the caller's comparisons fail with this text as the detail.
    if (!store) {
        library.failure = environment.storeError().value_or(QString());
        return library;
    }
    library.counts = Backups::counts(*store->viewContext());
    try {
        if (const Business *found = Business::current(store->viewContext(), QLocale())) {
            library.businessFound = true;
            library.logo = found->logoData();
            library.businessName = found->name();
        }
    } catch (const StoreError &) { }
    return library;
}

// Returns a reference to one shared function, so that assigning to it replaces the restart for
// later calls. It starts out as restartOn.
Restart &restart()
{
    static Restart start = &restartOn;
    return start;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList backupsChecks()
{
    // These strings repeat the names given to check() letter for letter, so a renamed check has to
    // change in both places. The names used when a step can't go on aren't here, as a passing run
    // doesn't record them.
    return {
        QStringLiteral("Back Up Now makes one .zip in Backups"),
        QStringLiteral("it holds every record"),
        QStringLiteral("the daily backup is made when due"),
        QStringLiteral("and not again the same day"),
        QStringLiteral("a day later it backs up again, keeping only the newest"),
        QStringLiteral("and keeps the ones you made"),
        QStringLiteral("a restored backup has every record"),
        QStringLiteral("and says so after the restart"),
        QStringLiteral("and your logo and details"),
        QStringLiteral("restoring over data backs it up first"),
        QStringLiteral("Restore stages the backup and restarts the app"),
        QStringLiteral("a file that isn't a backup is refused"),
        QStringLiteral("Export All Data writes every record as JSON"),
        QStringLiteral("its name says what it is"),
        QStringLiteral("an export imports into an empty database whole"),
        QStringLiteral("with payments, reminders, lines and links"),
        QStringLiteral("importing it here again adds nothing"),
    };
}

} // namespace

QCoro::Task<> checkBackups(Subjects subjects)
{
    // Declared before the early return, so the expected names are known even when the family can't
    // run.
    declare(backupsChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    BackupsModel *const backups = environment ? environment->backups() : nullptr;
    const std::optional<QString> dataDirectory
        = environment ? environment->dataDirectory() : std::nullopt;
    if (!backups || !dataDirectory || !subjects.store)
        co_return;
    co_await checkBackups(subjects.store, subjects.business, backups, *dataDirectory);
}

QCoro::Task<> checkBackups(
    Store *store, Business *business, BackupsModel *backups, QString dataDirectory)
{
    if (!store || !backups)
        co_return;
    // The baseline for the whole family. No step before the final import may add or remove records
    // in this store, or the later comparisons would fail for the wrong reason.
    const QMap<QString, qint64> starting = Backups::counts(*store->viewContext());
    // Lives in the coroutine's frame, so its destructor runs at whichever co_return ends the
    // family.
    BackupsScratch scratch;

    // Scenario A: Back Up Now.
    const std::optional<QString> manual
        = co_await backups->backUpNow(false, QDateTime::currentDateTime());
    // The later steps need this file, so the family ends here with a single failure.
    if (!manual) {
        check(QStringLiteral("Back Up Now makes a backup"), false,
            backups->message() ? backups->message()->text : QString());
        co_return;
    }
    const QFileInfo made(*manual);
    // The new backup must also be the first in the model's list; the info read next is taken from
    // that first entry.
    check(QStringLiteral("Back Up Now makes one .zip in Backups"),
        made.suffix() == u"zip" && made.absolutePath() == QDir(backups->folder()).absolutePath()
            && !backups->files().isEmpty() && backups->files().first().path == *manual,
        *manual);
    const std::optional<BackupInfo> info = backups->files().isEmpty()
        ? std::nullopt
        : backups->info(backups->files().first());
    // The model version is written out as 10, so a backup that reports another version fails here
    // even with the right counts.
    check(QStringLiteral("it holds every record"),
        info && info->counts == starting && info->modelVersion == 10,
        countsText(info ? info->counts : QMap<QString, qint64>()));

    // Scenario B: automatic backups and pruning.
    const QDateTime now = QDateTime::currentDateTime();
    // The time is passed in, which lets the next two calls play a later hour and a later day
    // without waiting.
    const std::optional<QString> daily = co_await backups->backUpIfDue(now);
    check(QStringLiteral("the daily backup is made when due"),
        daily && backups->lastAutomatic() == now, QString());
    // 3600 seconds is one hour after the daily backup, too soon for another, so no path may come
    // back.
    const std::optional<QString> again = co_await backups->backUpIfDue(now.addSecs(3600));
    check(QStringLiteral("and not again the same day"), !again, QString());
    backups->setKeep(1);
    // 90000 seconds is 25 hours, a full day and one hour more, so a backup is due again. With one
    // to keep, it must push out the automatic backup made at `now`.
    const std::optional<QString> nextDay = co_await backups->backUpIfDue(now.addSecs(90000));
    QStringList automaticPaths;
    QStringList names;
    bool keptManual = false;
    for (const BackupFile &file : backups->files()) {
        if (file.isAutomatic)
            automaticPaths.append(file.path);
        names.append(QFileInfo(file.path).fileName());
        keptManual = keptManual || file.path == *manual;
    }
    // The automatic backups left must be exactly the newest one. Manual ones aren't in that list;
    // they are covered by the next check, as pruning must not touch them.
    check(QStringLiteral("a day later it backs up again, keeping only the newest"),
        nextDay && automaticPaths == QStringList {*nextDay}, fileNamesText(names));
    check(QStringLiteral("and keeps the ones you made"), keptManual, QString());
    backups->setKeep(BackupsModel::defaultKeep);

    // Scenarios C to E: restores and a file that isn't a backup.
    checkScratchRestore(*manual, starting, business, scratch);
    // Needs the manual backup still listed by the model, so it comes after the pruning has been
    // shown to spare it.
    checkRestoreCommand(*backups, *manual, dataDirectory);
    checkNotABackup(dataDirectory, scratch);

    // Scenario F: the export.
    QByteArray data;
    QString format;
    std::optional<QMap<QString, qint64>> exported;
    // An error in saving or exporting leaves `exported` empty, as does data of the wrong shape,
    // and both end in the same failure below.
    try {
        store->save();
        data = DataArchive::exportArchive(
            *store->viewContext(), BackupsModel::appVersion(), QDateTime::currentDateTime());
        exported = exportedCounts(data, format);
    } catch (const StoreError &) {
    }
    if (!exported) {
        check(QStringLiteral("Export All Data writes JSON"), false, QString());
        co_return;
    }
    check(QStringLiteral("Export All Data writes every record as JSON"),
        format == DataArchive::format && *exported == starting, countsText(*exported));
    // The two calls may fall on different moments, so just the fixed start and end of the name are
    // compared, not what lies between.
    check(QStringLiteral("its name says what it is"),
        BackupsModel::exportName(QDateTime::currentDateTime()).startsWith(u"Quillmoor Export ")
            && BackupsModel::exportName(QDateTime::currentDateTime()).endsWith(u".json"),
        QString());

    // Scenarios G and H: the import, into an empty database and back into this one.
    checkImportIntoEmpty(*store, data, starting);
    // The data came from this same store, so the import has to recognise its records: a summary
    // must come back, with nothing added.
    const std::optional<DataArchive::Summary> summary = co_await backups->importData(data);
    const QString message = backups->message() ? backups->message()->text : QString();
    check(QStringLiteral("importing it here again adds nothing"),
        summary && summary->addedCount() == 0 && backups->message()
            && message.startsWith(u"Nothing new to add"),
        message);
    // No alert is left for the settings window.
    backups->setMessage(std::nullopt);
}

QCoro::Task<> checkBackupsTab(QWidget *settingsWindow)
{
    const QStringList texts = Accessibility::texts(settingsWindow);
    expectContains(texts, QStringLiteral("In ") + Identity::productName() + QStringLiteral("'s data folder"),
        QStringLiteral("Backups says where backups go"));
    for (const QString &label : {QStringLiteral("Back up automatically every day"),
             QStringLiteral("Back Up Now"), QStringLiteral("Restore from a File…"),
             QStringLiteral("Export All Data…"), QStringLiteral("Import from an Export…")})
        expectContains(texts, label, QStringLiteral("Backups has ") + label);
    // Nothing is awaited here; the co_return is what makes this a coroutine, as its return type
    // requires.
    co_return;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList lockChecks()
{
    return {
        QStringLiteral("turning the lock on asks, and a cancel leaves it off"),
        QStringLiteral("turning the lock on with your login password"),
        QStringLiteral("Go › Lock is Ctrl+Meta+L"),
        QStringLiteral("Lock locks"),
        QStringLiteral("and hides your data"),
        QStringLiteral("Ctrl+K does nothing while locked"),
        QStringLiteral("a failed unlock keeps it locked, and says so"),
        QStringLiteral("Unlock unlocks"),
        QStringLiteral("and the window is back"),
        QStringLiteral("back within 5 minutes, it stays open"),
        QStringLiteral("away longer, it locks"),
        QStringLiteral("set to lock on switching away, it does"),
        QStringLiteral("turning the lock off asks too"),
        QStringLiteral("with the lock off, nothing locks"),
    };
}

} // namespace

QCoro::Task<> checkLock(Subjects subjects)
{
    declare(lockChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    if (!environment)
        co_return;
    AppLock *const lock = environment->lock();
    const QPointer<QMainWindow> window = subjects.window;
    // Declared before `lockOff` and therefore destroyed after it: the lock is released first, and
    // the shared answer goes back to a cancel last.
    const LockAnswerReset answerReset;
    // A lock left on would lock the window in front of every family after this one.
    const PutBack lockOff([lock = QPointer<AppLock>(lock)] {
        if (lock)
            releaseLock(lock);
    });

    // Switching the lock on must never stop at the question whether a password exists.
    lock->canAuthenticate = [] {
        return true;
    };
    // The invoices are brought up before locking, so the window has invoice numbers to hide.
    environment->navigator()->setSection(SidebarSection::invoices);
    co_await sleep(std::chrono::milliseconds(300));
    const QString probe = lockProbeNumber(subjects.documents);

    // The answer has to be set before the call that asks, here and in each step below.
    nextAuthentication() = lockCancelled();
    bool answered = co_await lock->setEnabled(true);
    check(QStringLiteral("turning the lock on asks, and a cancel leaves it off"),
        !answered && !lock->enabled(), QString());

    nextAuthentication() = AuthenticationResult::success();
    answered = co_await lock->setEnabled(true);
    check(QStringLiteral("turning the lock on with your login password"),
        answered && lock->enabled() && lastLockReason() == QStringLiteral("turn on the lock"),
        listText(authenticationReasons()));

    // Opening the menu refreshes the item, which stays disabled while the lock is off.
    const std::optional<MenuItem> lockItem
        = menuItem(QStringLiteral("Lock %1").arg(Identity::productName()), QStringLiteral("Go"));
    // The guards above still turn the lock off on this way out.
    if (!lockItem)
        co_return;
    shortcutCheck(QStringLiteral("Go › Lock is Ctrl+Meta+L"), lockItem->action,
        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_L));

    // Locking asks for nothing; the lock screen's own prompt is answered as dismissed.
    nextAuthentication() = lockCancelled();
    // Goes through the menu's action and not lock() directly, so the menu's wiring is checked as
    // well.
    lockItem->action->trigger();
    const QString lockedTitle = QStringLiteral("%1 is Locked").arg(Identity::productName());
    // The lock's state and the window are both awaited, since the lock screen may show a moment
    // after the state changes.
    bool shown = co_await waitUntil(
        [&] { return lock->isLocked() && lockWindowShows(window, lockedTitle); });
    check(QStringLiteral("Lock locks"), shown, QString());

    const QStringList lockedTexts = window ? Accessibility::texts(window) : QStringList();
    check(QStringLiteral("and hides your data"), hidesLockedData(lockedTexts, probe),
        listText(lockedTexts.mid(0, 12)));
    snapshot(window, QStringLiteral("locked"));

    if (QuickOpen *const quickOpen = environment->quickOpen()) {
        if (const std::optional<MenuItem> quickOpenItem
            = menuItem(QStringLiteral("Quick Open…"), QStringLiteral("Go"))) {
            // Triggers the menu command itself; Quick Open must stay closed because the app is
            // locked.
            quickOpenItem->action->trigger();
            check(QStringLiteral("Ctrl+K does nothing while locked"), !quickOpen->isPresented(),
                QString());
        }
    }

    // A failure, unlike a cancel, has to be told to the user, so the step waits for its message
    // and checks that the lock still holds.
    nextAuthentication() = AuthenticationResult::failure(LockAnswerCode::failed);
    co_await lock->unlock();
    const QString refused = QStringLiteral("That didn't match. Try again.");
    shown = co_await waitUntil([&] { return lockWindowShows(window, refused); });
    check(QStringLiteral("a failed unlock keeps it locked, and says so"), lock->isLocked() && shown,
        lock->failure());

    nextAuthentication() = AuthenticationResult::success();
    (void)Accessibility::press(QStringLiteral("Unlock"), window);
    // Whether the button was found isn't looked at above; if the press did nothing, this wait runs
    // out and the check fails.
    const bool unlocked = co_await waitUntil([lock] { return !lock->isLocked(); });
    check(QStringLiteral("Unlock unlocks"),
        unlocked && lastLockReason() == QStringLiteral("unlock your invoices"), QString());

    shown = co_await waitUntil(
        [&] { return lockWindowShows(window, title(SidebarSection::overview)); });
    check(QStringLiteral("and the window is back"), shown, QString());

    // The lock screen asks as soon as it shows in the active app; a granted answer there would
    // unlock before the lock could be read, so it is dismissed until the checks are made.
    lock->setLockAfter(5);
    // Leaving and returning are given as times counted from here, so the minutes away pass without
    // waiting.
    const QDateTime reference = QDateTime::currentDateTimeUtc();
    nextAuthentication() = lockCancelled();
    lock->appDidResignActive(reference);
    // 240 seconds is 4 minutes, within the limit of 5.
    lock->appDidBecomeActive(reference.addSecs(240));
    check(QStringLiteral("back within 5 minutes, it stays open"), !lock->isLocked(), QString());
    lock->appDidResignActive(reference);
    // 360 seconds is 6 minutes, over the limit. The app is first sent away again, because the
    // return above ended the earlier absence.
    lock->appDidBecomeActive(reference.addSecs(360));
    check(QStringLiteral("away longer, it locks"), lock->isLocked(), QString());
    nextAuthentication() = AuthenticationResult::success();
    co_await lock->unlock();

    lock->setLockAfter(0);
    nextAuthentication() = lockCancelled();
    // With a limit of 0 the lock must come on at leaving, so the state is read without any return
    // to the app.
    lock->appDidResignActive(reference);
    check(QStringLiteral("set to lock on switching away, it does"), lock->isLocked(), QString());
    nextAuthentication() = AuthenticationResult::success();
    co_await lock->unlock();

    lock->setLockAfter(5);
    nextAuthentication() = AuthenticationResult::success();
    answered = co_await lock->setEnabled(false);
    check(QStringLiteral("turning the lock off asks too"),
        answered && !lock->enabled() && lastLockReason() == QStringLiteral("turn off the lock"),
        QString());

    // Locking directly while the lock is turned off must have no effect, whoever calls it.
    lock->lock();
    check(QStringLiteral("with the lock off, nothing locks"), !lock->isLocked(), QString());
}

} // namespace SelfCheck
