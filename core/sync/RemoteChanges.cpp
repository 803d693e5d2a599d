#include "core/sync/RemoteChanges.h"

#include "core/backup/Backups.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/FileWrites.h"
#include "core/values/JSON.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// A token file is a few dozen bytes; anything far larger is not ours.
constexpr qint64 maxTokenFileSize = 4096;

// The history after `after`; nothing when it can't be read.
std::optional<QList<HistoryTransaction>> history(
    const Store &store, const HistoryToken &after, const HistoryFetchOptions &options = {})
{
    try {
        return store.fetchHistory(after, options);
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

} // namespace

RemoteChanges::RemoteChanges(
    Store *store, const std::optional<QString> &dataDirectory, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    if (dataDirectory)
        m_tokenPath = *dataDirectory + u'/' + Backups::syncTokenFileName.toString();
    // An upgraded library starts a new history position: what the file says belongs to the
    // library before the upgrade.
    if (m_store && !m_store->upgradeBackup())
        m_token = readToken();
    if (!m_token) {
        m_token = currentToken();
        writeToken();
    }
}

RemoteChanges::~RemoteChanges() = default;

void RemoteChanges::start()
{
    if (m_observer || !m_store)
        return;
    m_observer = connect(m_store, &Store::remoteChange, this, [this] { (void)process(); });
    (void)process();
}

void RemoteChanges::stop()
{
    disconnect(m_observer);
    m_observer = {};
}

RemoteChanges::Batch RemoteChanges::process()
{
    Batch batch;
    if (!m_store)
        return batch;
    // Without a position (the history couldn't be read when this was made), everything
    // written so far counts as seen, as at a first start.
    if (!m_token) {
        m_token = currentToken();
        if (m_token)
            writeToken();
        return batch;
    }
    const std::optional<QList<HistoryTransaction>> transactions = history(*m_store, *m_token);
    if (!transactions || transactions->isEmpty())
        return batch;
    HistoryToken last = transactions->constLast().token;
    const bool onlyOwn = std::all_of(
        transactions->cbegin(), transactions->cend(), [](const HistoryTransaction &transaction) {
            return transaction.author == Store::appAuthor;
        });
    if (onlyOwn) {
        m_token = last;
        writeToken();
        return batch;
    }

    const std::optional<QList<HistoryTransaction>> others
        = history(*m_store, *m_token, HistoryFetchOptions {true, Store::appAuthor.toString()});
    // Reported later rather than never: the position stays until the changes are read.
    if (!others)
        return batch;
    Context *const context = m_store->viewContext();
    try {
        for (const HistoryTransaction &transaction : *others) {
            ChangeSet merged;
            for (const HistoryChange &change : transaction.changes) {
                const ObjectID &id = change.changedObjectID;
                switch (change.changeType) {
                case HistoryChangeType::insert:
                    merged.inserted.append(id);
                    batch.inserted[id.entity() ? id.entity()->name : QString()].insert(id);
                    break;
                case HistoryChangeType::remove:
                    merged.deleted.append(id);
                    batch.deleted.insert(id);
                    break;
                case HistoryChangeType::update:
                    merged.updated.append(id);
                    batch.updated.insert(id);
                    break;
                }
            }
            context->mergeChanges(merged);
            if (transaction.token.transactionNumber > last.transactionNumber)
                last = transaction.token;
        }
    } catch (const StoreError &) {
        // A merge that couldn't read the file: the next notice merges these again.
        return {};
    }
    for (auto entry = batch.inserted.begin(); entry != batch.inserted.end();) {
        entry->subtract(batch.deleted);
        entry = entry->isEmpty() ? batch.inserted.erase(entry) : std::next(entry);
    }
    batch.updated.subtract(batch.deleted);
    m_token = last;
    writeToken();
    if (!batch.isEmpty() && onChanges)
        onChanges(batch);
    return batch;
}

std::optional<HistoryToken> RemoteChanges::currentToken() const
{
    try {
        return m_store ? std::optional(m_store->currentHistoryToken()) : std::nullopt;
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

std::optional<HistoryToken> RemoteChanges::readToken() const
{
    if (!m_tokenPath || !m_store)
        return std::nullopt;
    // Only a regular file: opening a pipe left here would wait for ever.
    const QFileInfo info(*m_tokenPath);
    if (!info.isFile() || info.size() > maxTokenFileSize)
        return std::nullopt;
    QFile file(*m_tokenPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JSON> json = JSON::tryParsing(file.read(maxTokenFileSize));
    if (!json || json->type() != JSON::Type::object)
        return std::nullopt;
    const std::optional<JSON> storeEntry = (*json)[QStringLiteral("store")];
    const std::optional<QString> identifier = storeEntry ? storeEntry->string() : std::nullopt;
    if (!identifier || *identifier != m_store->identifier())
        return std::nullopt;
    const std::optional<JSON> tokenEntry = (*json)[QStringLiteral("token")];
    const int64_t number = tokenEntry ? tokenEntry->intPayload().value_or(-1) : -1;
    // A position past the end of the history would hide what comes next.
    const std::optional<HistoryToken> end = currentToken();
    if (number < 0 || !end || number > end->transactionNumber)
        return std::nullopt;
    return HistoryToken {number};
}

void RemoteChanges::writeToken() const
{
    if (!m_tokenPath || !m_token || !m_store || m_store->identifier().isEmpty())
        return;
    const JSON contents = JSON::fromPairs({{QStringLiteral("store"), m_store->identifier()},
        {QStringLiteral("token"), m_token->transactionNumber}});
    try {
        FileWrites::replaceFile(contents.encoded(), *m_tokenPath, 0600);
    } catch (const std::exception &) {
        // Housekeeping: the position stays in memory, and the next run writes it again.
    }
}

#include "moc_RemoteChanges.cpp"
