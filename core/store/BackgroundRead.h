#pragma once

#include <QFuture>

#include <functional>
#include <memory>

class Context;
class Store;

// Reads on a thread of its own, through a store made there for that read alone (a read-only
// connection over the app's library, say) and destroyed there once the read returns. What a
// reader sees is the saved library: the caller decides whether its main context's unsaved
// changes matter.
namespace BackgroundRead {

// Opens the reader; called on the read's thread.
using Opener = std::function<std::unique_ptr<Store>()>;

// Runs `read` with the reader's main context on a thread of the global pool. A StoreError
// thrown while opening or reading ends the read quietly: `read` keeps its results to itself,
// so the caller finds none.
[[nodiscard]] QFuture<void> run(Opener open, std::function<void(Context *)> read);

// A reader over the file `store` opened, with its model (which must outlive the read):
// read-only, never looking for other writers.
[[nodiscard]] Opener readerOf(const Store &store);

} // namespace BackgroundRead
