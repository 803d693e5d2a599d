#include "core/store/BackgroundRead.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QFutureInterface>

#include <malloc.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace BackgroundRead {

namespace {

// One read at a time: reads running side by side would leave what each keeps among what the
// other dropped, in one heap. The thread ends as soon as no read waits: while it lived, its
// heap kept pages that trimming didn't give back (some 8 MB after the start-up reads).
//
// A thread of its own rather than a pool's: a pool restarting its expired thread waits for
// that thread to end, on the caller's thread, and the main thread waited so up to a fifth of a
// second when the machine was busy. Here the next thread joins the last one instead.
class ReadThread
{
public:
    ~ReadThread()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_running; });
        std::thread last = std::move(m_last);
        lock.unlock();
        if (last.joinable())
            last.join();
    }

    QFuture<void> run(std::function<void()> work)
    {
        QFutureInterface<void> promise;
        promise.reportStarted();
        QFuture<void> future = promise.future();
        std::function<void()> job = [promise, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                promise.reportException(std::current_exception());
            }
            promise.reportFinished();
        };
        std::unique_lock lock(m_mutex);
        m_work.push_back(std::move(job));
        if (m_running)
            return future;
        auto previous = std::make_shared<std::thread>(std::move(m_last));
        try {
            m_last = std::thread([this, previous] {
                if (previous->joinable())
                    previous->join();
                serve();
            });
            m_running = true;
        } catch (const std::system_error &) {
            // No thread to be had: the work runs here, late rather than never.
            m_last = std::move(*previous);
            std::function<void()> here = std::move(m_work.back());
            m_work.pop_back();
            lock.unlock();
            here();
        }
        return future;
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        while (!m_work.empty()) {
            std::function<void()> next = std::move(m_work.front());
            m_work.pop_front();
            lock.unlock();
            next();
            // What the work held goes here, not under the lock.
            next = nullptr;
            lock.lock();
        }
        m_running = false;
        m_idle.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_work;
    bool m_running = false;
    // The thread started last: the next one, or the end of the process, joins it.
    std::thread m_last;
};

ReadThread &readThread()
{
    static ReadThread one;
    return one;
}

} // namespace

QFuture<void> run(Opener open, std::function<void(Context *)> read)
{
    return readThread().run([open = std::move(open), read = std::move(read)] {
        try {
            const std::unique_ptr<Store> reader = open();
            read(reader->viewContext());
        } catch (const StoreError &) {
        }
        // What the read made and dropped (the reader's pages, records, rows it copied) sits in
        // this thread's arena, which would otherwise stay with the app as resident memory.
        releaseFreePages();
    });
}

namespace {

template<typename Text>
Text copyOf(const Text &source, QHash<std::pair<const void *, qsizetype>, std::pair<Text, Text>> &seen)
{
    if (source.capacity() == 0)
        return source;
    if (source.isDetached())
        return Text(source.constData(), source.size());
    auto &[kept, copy] = seen[{source.constData(), source.size()}];
    if (kept.isNull()) {
        kept = source;
        copy = Text(source.constData(), source.size());
    }
    return copy;
}

} // namespace

QString Copies::text(const QString &source)
{
    return copyOf(source, m_texts);
}

QByteArray Copies::bytes(const QByteArray &source)
{
    return copyOf(source, m_bytes);
}

void Copies::reserve(qsizetype texts, qsizetype bytes)
{
    m_texts.reserve(texts);
    m_bytes.reserve(bytes);
}

void releaseFreePages()
{
    malloc_trim(0);
    // Trimming gives back the free top of the main heap only. Another heap (a reading thread's)
    // gives back its top only when a free of 64 KB or more reaches it, and what the trim merged
    // there (the small blocks a read dropped) would stay resident until such a free: this one,
    // in the calling thread's heap, below the size that gets pages of its own.
    void *volatile block = std::malloc(96 * 1024);
    std::free(block);
}

void releaseFreePagesSoon(std::shared_ptr<void> dropFirst)
{
    (void)readThread().run([dropFirst = std::move(dropFirst)]() mutable {
        dropFirst.reset();
        releaseFreePages();
    });
}

Opener readerOf(const Store &store)
{
    return [model = &store.model(), location = store.location()]() -> std::unique_ptr<Store> {
        Store::Options options;
        options.readOnly = true;
        options.remoteChangePollIntervalMs = 0;
        return std::make_unique<Store>(*model, location, options);
    };
}

Opener writerOf(const Store &store)
{
    return [model = &store.model(), location = store.location()]() -> std::unique_ptr<Store> {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        return std::make_unique<Store>(*model, location, options);
    };
}

} // namespace BackgroundRead
