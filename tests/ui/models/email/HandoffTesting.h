#pragma once

#include "ui/models/documents/ActionFailure.h"
#include "ui/models/email/MailHandoff.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The failure's message a hand-off ends with, or empty for success. QCoro::waitFor would
// never return from a task that throws, so the failure is caught inside a coroutine.
inline QString failureOf(QCoro::Task<> task)
{
    const auto caught = [](QCoro::Task<> task) -> QCoro::Task<QString> {
        try {
            co_await std::move(task);
        } catch (const MailHandoff::Failure &failure) {
            co_return failure.message();
        } catch (const ActionFailure &failure) {
            co_return failure.message();
        }
        co_return QString();
    };
    return QCoro::waitFor(caught(std::move(task)));
}
