#pragma once

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Stands in for the sync of a store's log (StoreOptions::syncLog): it notes the log's size as
// it begins, waits while the gate is held (until released, or until a further sync begins
// beside a held one, as the store's closing one does: that opens the gate), then fails with
// the set error or succeeds.
// Tests wait for syncs to arrive, never for a time; the bound only ends a test whose fault
// stalled it.
class SyncGate
{
public:
    [[nodiscard]] std::function<void(const QString &)> seam()
    {
        return [this](const QString &logFile) {
            sync(logFile);
        };
    }

    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    void failWith(std::optional<QString> message)
    {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(message);
    }

    // Saves the store's main context once a failed sync's log is whole on the disk again: saves
    // are refused until then, and each refused one has the log rewritten. Whether one went
    // through within the bound.
    [[nodiscard]] static bool saveOnceWhole(Store &store)
    {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::chrono::steady_clock::now() < end;) {
            try {
                store.save();
                return true;
            } catch (const StoreError &) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return false;
    }

    // Whether the store's log reached `state` within the bound.
    [[nodiscard]] static bool waitForState(const Store &store, LogSync::State state)
    {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            if (store.logState() == state)
                return true;
        }
        return false;
    }

    // Whether `count` syncs had begun within the bound.
    [[nodiscard]] bool waitForSyncs(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_begun >= count; });
    }
    // Whether `count` syncs had ended, well or not, within the bound.
    [[nodiscard]] bool waitForEnded(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_ended >= count; });
    }
    [[nodiscard]] int begun() const
    {
        std::lock_guard lock(m_mutex);
        return m_begun;
    }
    // The log's size as each sync began.
    [[nodiscard]] QList<qint64> sizesSynced() const
    {
        std::lock_guard lock(m_mutex);
        return m_sizes;
    }

    // A log sync whose first call fails as a disk does that lost the failed write-back's pages
    // from the system's cache as well: the log then reads as the disk holds it, its first frame
    // spoilt, so that no rewrite can make it whole.
    [[nodiscard]] static std::function<void(const QString &)> forgettingOnce()
    {
        return [failed = std::make_shared<std::atomic<bool>>()](const QString &logFile) {
            if (failed->exchange(true))
                return;
            QFile log(logFile);
            constexpr qint64 firstPage = 32 + 24;
            if (log.open(QIODevice::ReadWrite) && log.seek(firstPage))
                log.write(QByteArray(512, '\0'));
            throw StoreError(QStringLiteral("The disk is gone."));
        };
    }

private:
    void sync(const QString &logFile)
    {
        std::unique_lock lock(m_mutex);
        ++m_begun;
        m_sizes.append(QFileInfo(logFile).size());
        if (m_waiting > 0)
            m_held = false;
        m_changed.notify_all();
        ++m_waiting;
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_held; });
        --m_waiting;
        ++m_ended;
        m_changed.notify_all();
        if (m_failure)
            throw StoreError(*m_failure);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    std::optional<QString> m_failure;
    int m_begun = 0;
    int m_ended = 0;
    int m_waiting = 0;
    QList<qint64> m_sizes;
};
