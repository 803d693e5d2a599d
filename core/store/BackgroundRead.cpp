#include "core/store/BackgroundRead.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFutureInterface>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

    // A read runs or waits.
    [[nodiscard]] bool isBusy()
    {
        const std::lock_guard lock(m_mutex);
        return m_running;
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

// The calling thread's heap, another than the main thread's, gives its free top back: that
// happens only when a free of 64 KB or more reaches it, merging the small free blocks first.
// This one is below the size that gets pages of its own. It touches no other heap, so the
// window's thread never waits on it.
void releaseOwnTop()
{
    void *volatile block = std::malloc(96 * 1024);
    std::free(block);
}

// The other heaps give their free top back too: a heap whose threads ended keeps the small
// blocks they made and someone else dropped, merged into its top only when a large block is
// freed there, and no trim gives that top back (8-15 MB after an import into a library). A
// thread starting takes a heap no thread uses, so threads started together each take one of
// them and free a large block there. One that gets the main heap leaves it be: its lock is the
// window's.
void releaseOtherTops()
{
    // As many as there are heaps beside the main one (shapeHeaps).
    constexpr int visitors = 7;
    std::mutex mutex;
    std::condition_variable all;
    int arrived = 0;
    int started = visitors;
    std::vector<std::thread> threads;
    threads.reserve(visitors);
    for (int i = 0; i < visitors; ++i) {
        try {
            threads.emplace_back([&] {
                // Its first block ties the thread to its heap; the main heap lies below the break.
                void *const probe = std::malloc(16);
                std::unique_lock lock(mutex);
                ++arrived;
                all.notify_all();
                all.wait(lock, [&] { return arrived >= started; });
                lock.unlock();
                if (probe && reinterpret_cast<std::uintptr_t>(probe)
                        >= reinterpret_cast<std::uintptr_t>(sbrk(0)))
                    releaseOwnTop();
                std::free(probe);
            });
        } catch (const std::system_error &) {
            // No more threads to be had: those started visit their heaps.
            const std::lock_guard lock(mutex);
            started = int(threads.size());
            all.notify_all();
            break;
        }
    }
    for (std::thread &thread : threads)
        thread.join();
}

std::atomic<std::chrono::milliseconds::rep> stillTime {1000};
std::atomic<int> releasesRun {0};
// A request is on its way to the application's thread.
std::atomic<bool> requestPosted {false};
// A release is queued on the reads' thread and hasn't run yet.
std::atomic<bool> releaseQueued {false};

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// The release that waits for the app to be still, on the application's thread: one for any
// number of requests, put off by each request, input and stirred() until stillTime passed
// without any, then queued on the reads' thread. It watches the input only while it waits.
class StillRelease : public QObject
{
public:
    explicit StillRelease(QCoreApplication *application)
        : QObject(application)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &StillRelease::stillNow);
    }

    [[nodiscard]] bool isWaiting() const { return m_waiting; }

    void want()
    {
        if (!m_waiting) {
            m_waiting = true;
            QCoreApplication::instance()->installEventFilter(this);
        }
        putOff();
    }

    void putOff()
    {
        if (m_waiting)
            m_timer.start(std::chrono::milliseconds(stillTime.load()));
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (isInput(event->type()))
            putOff();
        return false;
    }

private:
    void stillNow()
    {
        // A read at work is no still moment; it asks again as it ends anyway.
        if (readThread().isBusy()) {
            putOff();
            return;
        }
        m_waiting = false;
        QCoreApplication::instance()->removeEventFilter(this);
        releaseQueued = true;
        (void)readThread().run([] {
            releaseFreePages();
            releaseOtherTops();
            ++releasesRun;
            releaseQueued = false;
        });
    }

    bool m_waiting = false;
    QTimer m_timer;
};

// Made at the first request, on the application's thread, and gone with the application.
QPointer<StillRelease> theStillRelease;

StillRelease *stillRelease()
{
    if (!theStillRelease)
        theStillRelease = new StillRelease(QCoreApplication::instance());
    return theStillRelease;
}

bool onApplicationsThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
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
        releaseOwnTop();
        releaseFreePagesWhenStill();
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

void shapeHeaps()
{
    // Seven heaps beside the main one: releaseOtherTops visits as many.
    mallopt(M_ARENA_MAX, 8);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void releaseFreePages()
{
    malloc_trim(0);
    // The trim gives back the free pages inside each heap and the main heap's free top; the
    // calling thread's own heap gives back its top too.
    releaseOwnTop();
}

void releaseFreePagesWhenStill()
{
    QCoreApplication *const application = QCoreApplication::instance();
    if (!application) {
        releaseFreePages();
        return;
    }
    if (onApplicationsThread()) {
        stillRelease()->want();
        return;
    }
    // Requests of a burst share the one post.
    if (requestPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        application,
        [] {
            requestPosted = false;
            stillRelease()->want();
        },
        Qt::QueuedConnection);
}

void stirred()
{
    if (onApplicationsThread() && theStillRelease)
        theStillRelease->putOff();
}

void releaseFreePagesSoon(std::shared_ptr<void> dropFirst)
{
    (void)readThread().run([dropFirst = std::move(dropFirst)]() mutable {
        dropFirst.reset();
        releaseOwnTop();
        releaseFreePagesWhenStill();
    });
}

void setStillTime(std::chrono::milliseconds time)
{
    stillTime = time.count();
}

int stillReleases()
{
    return releasesRun;
}

bool stillReleaseWaiting()
{
    return requestPosted || releaseQueued
        || (onApplicationsThread() && theStillRelease && theStillRelease->isWaiting());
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
