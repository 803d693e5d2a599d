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
    m_observer = connect(m_store, &Store::remoteChange, this, &RemoteChanges::follow);
    (void)process();
}

void RemoteChanges::stop()
{
    disconnect(m_observer);
    m_observer = {};
    // The position stays where it was: the next start reads the history again.
    m_pass.reset();
    m_noticedMeanwhile = false;
}

RemoteChanges::Batch RemoteChanges::process()
{
    try {
        if (m_pass) {
            while (!readPart(*m_pass, m_changesPerTurn)) { }
            (void)finish(*std::exchange(m_pass, std::nullopt));
        }
        m_noticedMeanwhile = false;
        std::optional<Pass> pass = begin();
        if (!pass)
            return {};
        while (!readPart(*pass, m_changesPerTurn)) { }
        return finish(*std::move(pass));
    } catch (const StoreError &) {
        // Reported later rather than never: the position stays until the changes are read.
        m_pass.reset();
        return {};
    }
}

void RemoteChanges::follow()
{
    if (m_pass) {
        m_noticedMeanwhile = true;
        return;
    }
    m_pass = begin();
    if (m_pass)
        readOnePart();
}

void RemoteChanges::readOnePart()
{
    if (!m_pass)
        return;
    try {
        if (!readPart(*m_pass, m_changesPerTurn)) {
            QMetaObject::invokeMethod(this, &RemoteChanges::readOnePart, Qt::QueuedConnection);
            return;
        }
        (void)finish(*std::exchange(m_pass, std::nullopt));
    } catch (const StoreError &) {
        // The position stays: the next notice reads these changes again.
        m_pass.reset();
    }
    // What was saved while the pass read lies after the position it reached.
    if (std::exchange(m_noticedMeanwhile, false))
        follow();
}

std::optional<RemoteChanges::Pass> RemoteChanges::begin()
{
    if (!m_store)
        return std::nullopt;
    // Without a position (the history couldn't be read when this was made), everything
    // written so far counts as seen, as at a first start.
    if (!m_token) {
        m_token = currentToken();
        if (m_token)
            writeToken();
        return std::nullopt;
    }
    const std::optional<QList<HistoryTransaction>> transactions = history(*m_store, *m_token);
    if (!transactions || transactions->isEmpty())
        return std::nullopt;
    const HistoryToken last = transactions->constLast().token;
    const bool onlyOwn = std::all_of(
        transactions->cbegin(), transactions->cend(), [](const HistoryTransaction &transaction) {
            return transaction.author == Store::appAuthor;
        });
    if (onlyOwn) {
        m_token = last;
        writeToken();
        return std::nullopt;
    }
    Pass pass;
    pass.from = *m_token;
    pass.last = last;
    return pass;
}

bool RemoteChanges::readPart(Pass &pass, qsizetype changes) const
{
    if (!m_store)
        throw StoreError(QStringLiteral("The library is closed."));
    HistoryFetchOptions options {true, Store::appAuthor.toString()};
    options.afterChange = pass.afterChange;
    options.changeLimit = changes;
    const QList<HistoryTransaction> part = m_store->fetchHistory(pass.from, options);
    qsizetype read = 0;
    for (const HistoryTransaction &transaction : part)
        read += transaction.changes.size();
    for (const HistoryTransaction &transaction : part) {
        if (transaction.changes.isEmpty())
            continue;
        // Saved since the pass began: its changes come after all the pass takes in, and the
        // next pass takes them.
        if (transaction.transactionNumber > pass.last.transactionNumber)
            return true;
        if (pass.merges.isEmpty() || pass.merges.constLast().first != transaction.transactionNumber)
            pass.merges.append({transaction.transactionNumber, ChangeSet()});
        ChangeSet &merged = pass.merges.last().second;
        for (const HistoryChange &change : transaction.changes) {
            const ObjectID &id = change.changedObjectID;
            switch (change.changeType) {
            case HistoryChangeType::insert:
                merged.inserted.append(id);
                pass.batch.inserted[id.entity() ? id.entity()->name : QString()].insert(id);
                break;
            case HistoryChangeType::remove:
                merged.deleted.append(id);
                pass.batch.deleted.insert(id);
                break;
            case HistoryChangeType::update:
                merged.updated.append(id);
                pass.batch.updated.insert(id);
                break;
            }
            pass.afterChange = std::max(pass.afterChange, change.changeNumber);
        }
    }
    return read < changes;
}

RemoteChanges::Batch RemoteChanges::finish(Pass pass)
{
    Context *const context = m_store->viewContext();
    // Each transaction as it was saved, in order; a merge that couldn't read the file throws,
    // and the next notice merges these again.
    for (const auto &[transaction, merged] : std::as_const(pass.merges))
        context->mergeChanges(merged);
    Batch &batch = pass.batch;
    for (auto entry = batch.inserted.begin(); entry != batch.inserted.end();) {
        entry->subtract(batch.deleted);
        entry = entry->isEmpty() ? batch.inserted.erase(entry) : std::next(entry);
    }
    batch.updated.subtract(batch.deleted);
    m_token = pass.last;
    writeToken();
    if (!batch.isEmpty() && onChanges)
        onChanges(batch);
    return std::move(batch);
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
