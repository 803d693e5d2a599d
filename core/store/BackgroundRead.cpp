#include "core/store/BackgroundRead.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

namespace BackgroundRead {

QFuture<void> run(Opener open, std::function<void(Context *)> read)
{
    return QtConcurrent::run([open = std::move(open), read = std::move(read)] {
        try {
            const std::unique_ptr<Store> reader = open();
            read(reader->viewContext());
        } catch (const StoreError &) {
        }
        // What the read made and dropped (the reader's pages, records, rows it copied) sits in
        // this thread's arena, which would otherwise stay with the app as resident memory.
        malloc_trim(0);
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

} // namespace BackgroundRead
