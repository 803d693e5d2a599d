#pragma once

#include "tests/support/ManualTimer.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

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

} // namespace PdfTesting
