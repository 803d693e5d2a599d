#pragma once

// Writes the newest of the contents handed to it to one file, on a thread of its own, so that
// a slow disk never holds up the caller: a sync of the file, and the old file's blocks given
// back at the rename, took the main thread 100 ms and more while other programs wrote.
// Contents handed in while a write runs replace one another; only the newest is made and
// written after it. The file is written as `QSaveFile` does (a complete file or none), mode
// 0600; failures are left for the next content to try again.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class LatestFileWriter
{
public:
    // Makes the file's bytes; runs on the writer's thread, so it captures copies only.
    using Make = std::function<QByteArray()>;

    explicit LatestFileWriter(QString path);
    // Writes what was handed in before it returns.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter &) = delete;
    LatestFileWriter &operator=(const LatestFileWriter &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }

    // Hands in the file's next content, replacing one not yet begun.
    void write(Make make);
    // Returns once every content handed in is written (or failed).
    void wait();

private:
    void run();

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Make> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread; // started with the first content
};
