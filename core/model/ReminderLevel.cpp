/*
 * Turns stored numbers back into reminder levels and gives each level its translated long and
 * short wording.
 */
#include "core/model/ReminderLevel.h"

#include <QCoreApplication>

std::optional<ReminderLevel> reminderLevelFromRawValue(int rawValue)
{
    // Compared as int without narrowing first: 65537 matches nothing, while cut to 16 bits it
    // would pass for 1.
    for (ReminderLevel value : allReminderLevels) {
        // The parameter hides the function of the same name, hence the `::`.
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}

QString title(ReminderLevel value)
{
    switch (value) {
    case ReminderLevel::first:
        return QCoreApplication::translate("ReminderLevel", "Payment Reminder");
    case ReminderLevel::second:
        return QCoreApplication::translate("ReminderLevel", "Second Reminder");
    case ReminderLevel::final:
        return QCoreApplication::translate("ReminderLevel", "Final Notice");
    }
    // Reached only by a value cast from a number outside the enumerators; the caller then gets an
    // empty string.
    return {};
}

QString shortTitle(ReminderLevel level)
{
    switch (level) {
    case ReminderLevel::first:
        return QCoreApplication::translate("ReminderLevel", "1st reminder");
    case ReminderLevel::second:
        return QCoreApplication::translate("ReminderLevel", "2nd reminder");
    case ReminderLevel::final:
        return QCoreApplication::translate("ReminderLevel", "Final notice");
    }
    return {};
}
