#pragma once

#include "core/model/ReminderLevel.h"

#include <QDateTime>

#include <cstdint>

// What a payment reminder asks for. The letter's PDF reads all three, its file name only the
// level.
struct ReminderDetails
{
    ReminderLevel level = ReminderLevel::first;
    // Late fee in minor units of the invoice's currency.
    int64_t fee = 0;
    QDateTime payBy;

    bool operator==(const ReminderDetails &) const = default;
};
