/*
 * Saves a Reminder and reads its attributes and Document link back in a second context, then
 * checks how the stored level number maps to ReminderLevel and back.
 */
#include "core/model/Reminder.h"

#include "core/model/Document.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Reminder, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<Reminder>({
        ACCESSOR(Reminder, uuid, setUuid, uuid(0)),
        ACCESSOR(Reminder, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Reminder, date, setDate, instant(2)),
        ACCESSOR(Reminder, level, setLevel, qint16(103)),
        ACCESSOR(Reminder, feeMinorUnits, setFeeMinorUnits, qint64(5000000004LL)),
        ACCESSOR(Reminder, payBy, setPayBy, instant(5)),
    });
}

TEST(Reminder, relationships_round_trip_with_their_inverses)
{
    expectToOne(&Reminder::setDocument, &Reminder::document, &Document::reminders);
}

TEST(Reminder, reads_levels_outside_two_and_three_as_first)
{
    InMemoryStore store;
    Reminder *reminder = store.insert<Reminder>();
    // Only 2 and 3 have levels of their own. Numbers below and above them, such as 0 and 7, read
    // as first, so an unexpected stored value still gives a usable level.
    const QList<std::pair<qint16, ReminderLevel>> table
        = {{0, ReminderLevel::first}, {1, ReminderLevel::first}, {2, ReminderLevel::second},
            {3, ReminderLevel::final}, {7, ReminderLevel::first}};

    for (const auto &[stored, level] : table) {
        reminder->setLevel(stored);
        EXPECT_EQ(reminder->reminderLevel(), level) << stored;
    }
    // Writing through the enum stores the number that reads back as the same level.
    reminder->setReminderLevel(ReminderLevel::final);
    EXPECT_EQ(reminder->level(), 3);
}
