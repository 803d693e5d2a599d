/*
 * Callers put a closure in a single slot under the mutex, and one thread, started on first use,
 * takes it out and runs it unlocked. New work or a stop wakes that thread. A finished write wakes
 * wait() through the same condition variable.
 */
#include "ui/models/assistant/LatestFileWriter.h"

#include <QSaveFile>

#include <utility>

LatestFileWriter::LatestFileWriter(QString path)
    : m_path(std::move(path))
{ }

LatestFileWriter::~LatestFileWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LatestFileWriter::write(Make make)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = std::move(make);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void LatestFileWriter::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
}

void LatestFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        // An empty slot here means stopping, so content still waiting is written before the thread
        // ends.
        if (!m_waiting)
            return;
        const Make make = std::move(*m_waiting);
        m_waiting.reset();
        // Set before unlocking, or wait() would see the empty slot and return mid-write.
        m_writing = true;
        lock.unlock();
        const QByteArray bytes = make();
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(bytes);
            (void)file.commit();
        }
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
