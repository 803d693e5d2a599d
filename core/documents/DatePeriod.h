#pragma once

#include <QDateTime>

// A span of whole days: the start of its first day and the start of its last
// day (not the instant after it), as a service or billing period is printed.
struct DatePeriod
{
    QDateTime start;
    QDateTime end;

    bool operator==(const DatePeriod &) const = default;
};
