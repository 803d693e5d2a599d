/*
 * Runs the library check on a worker thread and turns its outcome into the store's state and at
 * most one message. `start` marks the store as being checked and hands the work over; the
 * watcher's finished signal brings the result back to `conclude` on the model's thread, where the
 * store is released and either resumes or refuses writes. The store's own `writesRefused` signal
 * leads back to `start`, so damage met between checks triggers another. `m_result` and `m_told`
 * keep that loop from running on after the damage is known.
 */
#include "ui/models/backup/LibraryChecker.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

namespace {

Q_LOGGING_CATEGORY(libraryCheckLog, "quillmoor.librarycheck")

} // namespace

LibraryChecker::LibraryChecker(Store *store, QString backupFolder, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_backupFolder(std::move(backupFolder))
{
    connect(&m_watcher, &QFutureWatcher<LibraryCheck::Result>::finished, this,
        &LibraryChecker::conclude);
    // The store may be null; `start` then does nothing.
    if (store)
        connect(store, &Store::writesRefused, this, &LibraryChecker::storeRefusedWrites);
}

LibraryChecker::~LibraryChecker()
{
    // The flag must be set before the wait, or quitting would last as long as a full check. It is
    // never cleared, and the worker holds its own share of it.
    m_cancel->store(true);
    m_watcher.waitForFinished();
    // The wait doesn't run `conclude`, so the store's checking mark is taken back here.
    if (m_store)
        m_store->setChecking(false);
}

void LibraryChecker::start(const QDateTime &now, const QTimeZone &zone)
{
    // A second run would replace the future being watched, and the first result would never reach
    // `conclude`.
    if (m_watcher.isRunning() || !m_store || m_store->location().isInMemory())
        return;
    // Kept for a check that `storeRefusedWrites` starts later, which is given no zone.
    m_zone = zone;
    // Saves that meet a repair's lock wait for the check's end.
    m_store->setChecking(true);
    // Read here so that the worker gets plain copies and never touches the store object.
    const QString file = m_store->filePath();
    m_watcher.setFuture(QtConcurrent::run(
        [file, folder = m_backupFolder, now, zone, cancel = m_cancel]() -> LibraryCheck::Result {
            try {
                return LibraryCheck::checkAndRepair(file, folder, now, zone, *cancel);
            } catch (const StoreError &error) {
                // A check or repair that fails leaves the library in doubt, unless it only
                // found the library locked.
                LibraryCheck::Result failed;
                // Cancelling is tested first, so that an error thrown while quitting isn't taken
                // for damage.
                if (cancel->load())
                    failed.outcome = LibraryCheck::Outcome::cancelled;
                else if (error.isBusy())
                    failed.outcome = LibraryCheck::Outcome::unfinished;
                else
                    failed.outcome = LibraryCheck::Outcome::damaged;
                failed.faults = QStringList {error.message()};
                return failed;
            }
        }));
}

void LibraryChecker::conclude()
{
    // Stored before the switch: should `refuseWrites` below signal at once, `storeRefusedWrites`
    // already finds the damaged outcome and starts no new check.
    m_result = m_watcher.result();
    if (m_store)
        m_store->setChecking(false);
    switch (m_result->outcome) {
    case LibraryCheck::Outcome::cancelled:
        break;
    case LibraryCheck::Outcome::unfinished:
        // Only busy: saves go on, and the next start checks again.
        qCWarning(libraryCheckLog).noquote()
            << "The library's check could not finish:" << m_result->faults.join(u"; ");
        break;
    case LibraryCheck::Outcome::sound:
        // Damage a statement met that the check can't find is damage all the same.
        if (m_store && m_store->refusesWrites())
            showDamage();
        break;
    case LibraryCheck::Outcome::repaired:
        qCInfo(libraryCheckLog).noquote() << "Rebuilt damaged indexes; the files before are in"
                                          << m_result->aside.value_or(QString());
        // Only a store that was refusing needs this. Clearing `m_told` lets later damage be told
        // anew, and lets a later refusal start a check again.
        if (m_store && m_store->refusesWrites()) {
            m_store->resumeWrites();
            m_told = false;
            emit writesResumed();
        }
        break;
    case LibraryCheck::Outcome::damaged:
        qCWarning(libraryCheckLog).noquote()
            << "The library is damaged:" << m_result->faults.join(u"; ");
        if (m_store) {
            m_store->refuseWrites();
            showDamage();
        }
        break;
    }
    // Sent for every outcome, cancelled and unfinished included, once the store and the message
    // are settled.
    emit finished();
}

void LibraryChecker::storeRefusedWrites()
{
    // The check under way, or the one that found the damage, has the last word.
    if (m_watcher.isRunning() || m_told
        || (m_result && m_result->outcome == LibraryCheck::Outcome::damaged))
        return;
    start(QDateTime::currentDateTimeUtc(), m_zone);
}

void LibraryChecker::showDamage()
{
    // `m_told` outlasts the message, so a dismissed alert doesn't return when damage is found
    // again without a repair in between.
    if (m_told || !m_store)
        return;
    m_told = true;
    m_message = BackupsModel::Message {QStringLiteral("The Library Is Damaged"),
        StoreError::damaged(m_store->filePath()).message()
            + QStringLiteral(" Changes are no longer saved into it. Restore a backup in "
                             "Settings › Backups.")};
    emit messageChanged();
}

void LibraryChecker::dismissMessage()
{
    if (!m_message)
        return;
    m_message.reset();
    emit messageChanged();
}

#include "moc_LibraryChecker.cpp"
