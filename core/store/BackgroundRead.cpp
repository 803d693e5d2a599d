#include "core/store/BackgroundRead.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

#include <cstdlib>

namespace BackgroundRead {

namespace {

// One read at a time: reads running side by side would leave what each keeps among what the
// other dropped, in one heap.
QThreadPool *readThread()
{
    static QThreadPool *const pool = [] {
        static QThreadPool one;
        one.setMaxThreadCount(1);
        // The thread ends as soon as no read waits: while it lived, its heap kept pages that
        // trimming didn't give back (some 8 MB after the start-up reads).
        one.setExpiryTimeout(0);
        return &one;
    }();
    return pool;
}

} // namespace

QFuture<void> run(Opener open, std::function<void(Context *)> read)
{
    return QtConcurrent::run(readThread(), [open = std::move(open), read = std::move(read)] {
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
    (void)QtConcurrent::run(readThread(), [dropFirst = std::move(dropFirst)]() mutable {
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
