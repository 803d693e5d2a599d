#pragma once

#include <QThread>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Work over a long range cut into a few consecutive parts: the calling thread does the first
// part and each other part runs on a thread of its own, all joined before returning. The work
// must touch nothing another part touches (no shared caches, no Qt objects of a thread).
namespace Parallel {

// How many parts `count` items make with at least `perPart` in each: at least one, at most
// `most` or the machine's threads.
[[nodiscard]] inline int parts(qsizetype count, qsizetype perPart, int most = 4)
{
    const qsizetype wanted = std::min<qsizetype>(count / std::max<qsizetype>(perPart, 1), most);
    return int(std::clamp<qsizetype>(
        std::min<qsizetype>(wanted, QThread::idealThreadCount()), 1, std::max(most, 1)));
}

// Calls `work(part, begin, end)` for `parts` consecutive ranges covering [0, count). The first
// failure is rethrown once every part has ended.
template<class Work>
void forParts(qsizetype count, int parts, Work &&work)
{
    parts = std::max(parts, 1);
    const qsizetype step = (count + parts - 1) / parts;
    if (parts == 1 || step == 0) {
        work(0, qsizetype(0), count);
        return;
    }
    std::vector<std::exception_ptr> failures;
    failures.resize(size_t(parts));
    std::vector<std::thread> workers;
    workers.reserve(size_t(parts - 1));
    const auto run = [&](int part) {
        const qsizetype begin = std::min(count, part * step);
        const qsizetype end = std::min(count, begin + step);
        try {
            work(part, begin, end);
        } catch (...) {
            failures[size_t(part)] = std::current_exception();
        }
    };
    int started = 1;
    try {
        for (; started < parts; ++started)
            workers.emplace_back(run, started);
    } catch (const std::system_error &) {
        // No thread to be had: the parts left run here.
    }
    run(0);
    for (int part = started; part < parts; ++part)
        run(part);
    for (std::thread &worker : workers)
        worker.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace Parallel
