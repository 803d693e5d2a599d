/*
 * Stores the answer, then queues one resumption for each suspended coroutine.
 */
#include "ui/models/assistant/PendingAnswer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

void PendingAnswer::settle(bool allowed)
{
    if (m_value)
        return;
    // Set first, so that await_ready lets later awaiters through without joining the list.
    m_value = allowed;
    for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {})) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}
