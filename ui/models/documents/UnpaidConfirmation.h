#pragma once

#include <QSet>
#include <QUuid>

#include <cstdint>

// A mark-unpaid waiting for the user's confirmation because it removes recorded payments:
// the documents it concerns, whether it is about the open document (changed through its
// session) or listed ones, and how many payments it removes in all. Plain value.
struct UnpaidConfirmation
{
    QSet<QUuid> ids;
    bool openDocument = false;
    int64_t payments = 0;

    bool operator==(const UnpaidConfirmation &) const = default;
};
