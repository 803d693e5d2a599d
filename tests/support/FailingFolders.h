#pragma once

#include "core/values/Folders.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <mutex>

// While it lives, the process's folder syncs (Folders::sync() and Folders::make()'s) go through
// the test: each is noted in order, and the ones `fails` picks answer EIO without touching the
// disk; the others sync. The steps before it come back when it goes.
class FailingFolders
{
public:
    // `number` counts the syncs from 1.
    using Picker = std::function<bool(int number, const QString &folder)>;

    explicit FailingFolders(Picker fails = {})
        : m_fails(std::move(fails))
    {
        Folders::Steps steps;
        steps.sync = [this](const QString &folder) {
            Picker fails;
            int number = 0;
            {
                const std::lock_guard lock(m_mutex);
                m_synced.append(folder);
                number = int(m_synced.size());
                fails = m_fails;
            }
            if (fails && fails(number, folder))
                return EIO;
            return Folders::syncOnDisk(folder);
        };
        m_previous = Folders::replaceSteps(steps);
    }
    ~FailingFolders() { Folders::replaceSteps(m_previous); }
    FailingFolders(const FailingFolders &) = delete;
    FailingFolders &operator=(const FailingFolders &) = delete;

    void setFails(Picker fails)
    {
        const std::lock_guard lock(m_mutex);
        m_fails = std::move(fails);
    }
    // Every folder synced (or asked to be) so far, in order.
    [[nodiscard]] QStringList synced() const
    {
        const std::lock_guard lock(m_mutex);
        return m_synced;
    }

private:
    mutable std::mutex m_mutex;
    Picker m_fails;
    QStringList m_synced;
    Folders::Steps m_previous;
};
