#include "core/store/QuickCheckAhead.h"

#include "core/store/CompanionGuard.h"
#include "core/store/Database.h"

#include <QFile>

#include <exception>

#include <sqlite3.h>
#include <sys/stat.h>

QuickCheckAhead::QuickCheckAhead(const QString &file)
    : m_file(file)
    , m_before(stateOf(file))
{
    if (m_before && m_before->size > 0)
        m_thread = std::thread([this] { run(); });
}

QuickCheckAhead::~QuickCheckAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        if (m_connection)
            sqlite3_interrupt(m_connection);
    }
    wait();
}

void QuickCheckAhead::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool QuickCheckAhead::passed(const QString &file)
{
    wait();
    return m_passed && file == m_file && m_after == m_before && stateOf(file) == m_before;
}

std::optional<QuickCheckAhead::FileState> QuickCheckAhead::stateOf(const QString &file)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto nanoseconds = [](const timespec &time) {
        return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    FileState state;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modifiedNs = nanoseconds(info.st_mtim);
    struct stat log = {};
    if (::stat(QFile::encodeName(file + QStringLiteral("-wal")).constData(), &log) == 0
        && log.st_size > 0) {
        state.logInode = log.st_ino;
        state.logSize = log.st_size;
        state.logModifiedNs = nanoseconds(log.st_mtim);
    }
    return state;
}

void QuickCheckAhead::run()
{
    bool passed = false;
    {
        // Made before the connection and gone after it: an empty log and index that opening
        // made are removed again.
        const CompanionGuard guard(m_file);
        try {
            Database database(m_file, Database::OpenMode::readOnly);
            database.execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
            // Pages read straight from the file's mapping, not copied from the page cache one
            // read at a time: a fifth less time, and the store waits for it. SQLite keeps the
            // file from shrinking under a reader; the mapping goes with the connection.
            database.execute(QStringLiteral("PRAGMA mmap_size = 1073741824"));
            {
                const std::lock_guard lock(m_mutex);
                if (m_stopped)
                    return;
                m_connection = database.handle();
            }
            try {
                passed = database.passesQuickCheck();
            } catch (const std::exception &) {
                passed = false; // interrupted, busy or unreadable: the store checks at opening
            }
            const std::lock_guard lock(m_mutex);
            m_connection = nullptr;
        } catch (const std::exception &) {
            passed = false;
        }
    }
    m_after = stateOf(m_file);
    m_passed = passed;
}
