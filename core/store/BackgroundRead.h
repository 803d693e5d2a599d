#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class Context;
class Store;

// Reads (or writes) on a thread of its own, through a store made there for that work alone (a
// read-only connection over the app's library, say) and destroyed there once the work returns,
// with every record it made. What a reader sees is the saved library: the caller decides
// whether its main context's unsaved changes matter.
namespace BackgroundRead {

// Opens the reader; called on the read's thread.
using Opener = std::function<std::unique_ptr<Store>()>;

// Runs `read` with the reader's main context on the reads' thread, after the reads asked for
// before it; starting one never waits for a thread to end. A StoreError
// thrown while opening or reading ends the read quietly: `read` keeps its results to itself,
// so the caller finds none.
[[nodiscard]] QFuture<void> run(Opener open, std::function<void(Context *)> read);

// A reader over the file `store` opened, with its model (which must outlive the read):
// read-only, never looking for other writers.
[[nodiscard]] Opener readerOf(const Store &store);

// A writer over the file `store` opened, with its model (which must outlive the work): a
// connection of its own that never looks for other writers; its saves reach the other stores
// over the file as another writer's do.
[[nodiscard]] Opener writerOf(const Store &store);

// Copies, made on the calling thread, of the texts a read made. What a reader keeps lies in
// its thread's heap among all it made and dropped, and every page still holding one of its
// texts stays resident; copied where they are kept, the reader's pages can all be given back.
// Texts shared in what was read stay shared in the copies. Texts that own no heap block
// (literals) are kept as they are.
class Copies
{
public:
    [[nodiscard]] QString text(const QString &source);
    [[nodiscard]] QByteArray bytes(const QByteArray &source);
    // Room for this many of each at once: a copy made over many turns would otherwise, now and
    // then, move all the ones made before in one of them.
    void reserve(qsizetype texts, qsizetype bytes);

private:
    // By the source's characters, with the source kept so that its block isn't reused while
    // copies are made of what shares it.
    QHash<std::pair<const void *, qsizetype>, std::pair<QString, QString>> m_texts;
    QHash<std::pair<const void *, qsizetype>, std::pair<QByteArray, QByteArray>> m_bytes;
};

// Sets malloc up as the app runs: before any thread starts. Heaps enough for the threads that
// run at once (the reader, the index's builders, the window system's), so that none of them is
// handed the main thread's heap: with two, a reading or building thread worked there in some
// starts and not in others, and what it dropped lay among what the window keeps, leaving
// 10-15 MB of pages half used. Large blocks (a list's rows, an index's arrays) each get pages
// of their own, given back when freed; otherwise the threshold climbs after the first and later
// ones are cut from the heaps, whose holes then fill with small texts that keep the pages
// resident.
void shapeHeaps();

// Gives the whole free pages of every thread's heap back to the system, once what a read made
// was dropped. It goes through every heap, the main thread's too, holding each one's lock
// meanwhile: after a large import that took a few hundred milliseconds, and the window's
// thread, at its next allocation, waited that long. The app asks through
// releaseFreePagesWhenStill instead.
void releaseFreePages();
// The same on the reads' thread, each other heap's free top given back too (heaps whose
// threads ended keep it otherwise), once the app has been still for stillTime (no request, no
// input, no stirred() and no read running meanwhile): requests come in bursts (each landing of
// an index, each read), and one release for them all runs when no click waits on a heap.
// Without an application, at once.
void releaseFreePagesWhenStill();
// Work on the window's thread that allocates as it goes (an import's steps, an index landing):
// a release waiting for the app to be still waits on.
void stirred();
// On the reads' thread, after the reads asked for before it: `dropFirst`, the last hold on what
// a read made, is let go there (freeing a large library's worth of texts took the main thread a
// tenth of a second), that thread's own heap gives its free top back, and the rest waits for
// releaseFreePagesWhenStill.
void releaseFreePagesSoon(std::shared_ptr<void> dropFirst = {});

// How long the app must be still before its free pages go back; a second unless a test
// shortens it.
void setStillTime(std::chrono::milliseconds time);
// How many releases that waited for the app to be still have run, and whether one waits: for
// tests.
[[nodiscard]] int stillReleases();
[[nodiscard]] bool stillReleaseWaiting();

} // namespace BackgroundRead
