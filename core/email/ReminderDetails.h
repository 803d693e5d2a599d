#pragma once

#include "core/model/ReminderLevel.h"

#include <QDateTime>

#include <cstdint>

// What a payment reminder asks for: the e-mail fills its placeholders from it, the letter's
// PDF prints all three fields (its file name only the level), and the documents model records
// it once the e-mail has gone.
struct ReminderDetails
{
    ReminderLevel level = ReminderLevel::first;
    // Late fee in minor units of the invoice's currency; 0 for none.
    int64_t fee = 0;
    QDateTime payBy;

    bool operator==(const ReminderDetails &) const = default;
};
