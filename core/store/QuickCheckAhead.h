#pragma once

#include <QString>

#include <mutex>
#include <optional>
#include <thread>

#include <sys/types.h>

struct sqlite3;

// The full check of a library file (PRAGMA quick_check) run on a thread of its own before the
// store opens the file, so that reading the whole file goes on beside the rest of the start.
// It reads through a read-only connection and leaves nothing new beside the file. Its verdict
// stands in for the store's own check only while the file is as it was when the check began:
// a file that was replaced or written meanwhile, or that the check didn't pass, is checked
// again at opening.
class QuickCheckAhead
{
public:
    // Starts checking `file`; starts nothing when it is not a regular file with content.
    explicit QuickCheckAhead(const QString &file);
    // Stops a check that is still running and waits for its thread.
    ~QuickCheckAhead();
    QuickCheckAhead(const QuickCheckAhead &) = delete;
    QuickCheckAhead &operator=(const QuickCheckAhead &) = delete;

    // Waits for the check; its connection is closed afterwards.
    void wait();
    // Whether the check passed `file` and the file is still as it was when the check began.
    // Waits for the check.
    [[nodiscard]] bool passed(const QString &file);

private:
    // What changes when SQLite writes the file or its log, or the file is replaced.
    struct FileState
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modifiedNs = 0;
        // The log when it holds anything; an empty log and none are the same content.
        ino_t logInode = 0;
        off_t logSize = 0;
        qint64 logModifiedNs = 0;

        bool operator==(const FileState &) const = default;
    };
    [[nodiscard]] static std::optional<FileState> stateOf(const QString &file);
    void run();

    const QString m_file;
    const std::optional<FileState> m_before;
    std::optional<FileState> m_after; // written by the thread, read once it has ended
    bool m_passed = false; // likewise
    std::mutex m_mutex; // guards m_connection and m_stopped
    sqlite3 *m_connection = nullptr;
    bool m_stopped = false;
    std::thread m_thread;
};
