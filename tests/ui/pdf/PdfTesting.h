#pragma once

#include "tests/support/ManualTimer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

// Awaits a task from a test's plain function. QCoro::waitFor never returns when the awaited
// task throws, so the failure comes back as its message.
namespace PdfTesting {

template<typename T>
struct Outcome
{
    std::optional<T> value;
    QString failure;
};

template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        co_return Outcome<T> {std::move(value), QString()};
    } catch (const std::exception &error) {
        co_return Outcome<T> {std::nullopt, QString::fromUtf8(error.what())};
    }
}

template<typename T>
Outcome<T> await(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

inline QCoro::Task<bool> completion(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

inline Outcome<bool> await(QCoro::Task<> task)
{
    return await(completion(std::move(task)));
}

using ::ManualTimer;

// The executables of the processes this process started that still run, by process id.
inline std::vector<std::pair<pid_t, QString>> childProcesses()
{
    std::vector<std::pair<pid_t, QString>> children;
    const QDir processes(QStringLiteral("/proc"));
    for (const QString &entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const pid_t process = entry.toInt(&isProcess);
        QFile stat(processes.filePath(entry + QStringLiteral("/stat")));
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent …": the name may hold anything but ends at the last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toInt() != ::getpid())
            continue;
        const QString executable
            = QFileInfo(processes.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (!executable.isEmpty())
            children.emplace_back(process, executable);
    }
    return children;
}

// The PDF hosts (quillmoor-pdf-host) this process started that still run.
inline std::vector<pid_t> hostProcesses()
{
    std::vector<pid_t> hosts;
    for (const auto &[process, executable] : childProcesses()) {
        if (executable.endsWith(QStringLiteral("/quillmoor-pdf-host")))
            hosts.push_back(process);
    }
    return hosts;
}

// The PDF hosts that run now and didn't in `before`: those of the renderers a test made, beside
// warm ones of earlier tests.
inline std::vector<pid_t> hostProcessesSince(const std::vector<pid_t> &before)
{
    std::vector<pid_t> started = hostProcesses();
    std::erase_if(started, [&before](pid_t host) {
        return std::find(before.begin(), before.end(), host) != before.end();
    });
    return started;
}

// Whether the host process `host` still runs.
inline bool hostRuns(pid_t host)
{
    const std::vector<pid_t> hosts = hostProcesses();
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

} // namespace PdfTesting
