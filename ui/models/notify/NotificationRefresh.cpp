/*
 * Keeps one badge hook for the whole process and calls it only when set.
 */
#include "ui/models/notify/NotificationRefresh.h"

std::function<void()> &NotificationRefresh::badge()
{
    static std::function<void()> hook;
    return hook;
}

void NotificationRefresh::refreshBadge()
{
    if (const std::function<void()> &hook = badge())
        hook();
}
