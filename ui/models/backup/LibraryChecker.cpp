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
}

LibraryChecker::~LibraryChecker()
{
    m_cancel->store(true);
    m_watcher.waitForFinished();
}

void LibraryChecker::start(const QDateTime &now, const QTimeZone &zone)
{
    if (m_started || !m_store || m_store->location().isInMemory())
        return;
    m_started = true;
    const QString file = m_store->filePath();
    m_watcher.setFuture(QtConcurrent::run(
        [file, folder = m_backupFolder, now, zone, cancel = m_cancel]() -> LibraryCheck::Result {
            try {
                return LibraryCheck::checkAndRepair(file, folder, now, zone, *cancel);
            } catch (const StoreError &error) {
                // A check or repair that fails leaves the library in doubt.
                LibraryCheck::Result failed;
                failed.outcome = cancel->load() ? LibraryCheck::Outcome::cancelled
                                                : LibraryCheck::Outcome::damaged;
                failed.faults = QStringList {error.message()};
                return failed;
            }
        }));
}

void LibraryChecker::conclude()
{
    m_result = m_watcher.result();
    switch (m_result->outcome) {
    case LibraryCheck::Outcome::sound:
    case LibraryCheck::Outcome::cancelled:
        break;
    case LibraryCheck::Outcome::repaired:
        qCInfo(libraryCheckLog).noquote() << "Rebuilt damaged indexes; the files before are in"
                                          << m_result->aside.value_or(QString());
        break;
    case LibraryCheck::Outcome::damaged:
        qCWarning(libraryCheckLog).noquote()
            << "The library is damaged:" << m_result->faults.join(u"; ");
        if (m_store) {
            m_store->refuseWrites();
            m_message = BackupsModel::Message {QStringLiteral("The Library Is Damaged"),
                StoreError::damaged(m_store->filePath()).message()
                    + QStringLiteral(" Changes are no longer saved into it. Restore a backup in "
                                     "Settings › Backups.")};
            emit messageChanged();
        }
        break;
    }
    emit finished();
}

void LibraryChecker::dismissMessage()
{
    if (!m_message)
        return;
    m_message.reset();
    emit messageChanged();
}

#include "moc_LibraryChecker.cpp"
