#pragma once

#include "core/notify/PlannedNotification.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What to post now and what to remember as shown afterwards.
struct NotificationPlan
{
    // To post, in this order.
    QList<PlannedNotification> notifications;
    // The keys of every record this plan dealt with, those inside a summary too; never a
    // summary's own key, which only names the posted notification.
    QSet<QString> keys;
    // Parallel to `notifications`: the keys each one stands for (its own, or the keys of the
    // records a summary covers), so that a poster records only what it really posted.
    QList<QStringList> covered;

    friend bool operator==(const NotificationPlan &, const NotificationPlan &) = default;
};
