#include "ui/views/editor/TimeBilling.h"

#include "tests/ui/views/editor/LinesTesting.h"

#include "core/model/Client.h"
#include "core/model/TimeEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeBilling, only_finished_billable_unbilled_entries_not_yet_added_are_offered)
{
    OpenLines open;
    Context *context = open.store.context();
    const auto entry = [context](bool finished, bool billable, bool billed) {
        TimeEntry *made = context->insertNew<TimeEntry>();
        made->setUuid(QUuid::createUuid());
        made->setStart(DocumentTesting::at(2025, 3, 3, 9));
        if (finished)
            made->setEnd(DocumentTesting::at(2025, 3, 3, 10));
        made->setIsBillable(billable);
        if (billed)
            made->setInvoiceID(QUuid::createUuid());
        return made;
    };
    TimeEntry *offered = entry(true, true, false);
    TimeEntry *pending = entry(true, true, false);
    const QList<TimeEntry *> entries {
        entry(false, true, false), entry(true, false, false), entry(true, true, true), pending,
        offered};

    EXPECT_EQ(TimeBilling::candidates(entries, {pending->id()}), QList<TimeEntry *>({offered}));
    EXPECT_EQ(TimeBilling::candidates(entries, {}), QList<TimeEntry *>({pending, offered}));
}

TEST(TimeBilling, a_document_without_client_offers_nothing_and_says_so)
{
    OpenLines open;

    const TimeSheetRequest request = TimeBilling::request(*open.session(), *open.model);

    EXPECT_EQ(request.title, "Add Time for No Client");
    EXPECT_TRUE(request.candidates.isEmpty());
    EXPECT_EQ(request.client, nullptr);
    EXPECT_EQ(request.currencyCode, "EUR");
}

TEST(TimeBilling, the_confirming_button_counts_the_chosen_entries)
{
    EXPECT_EQ(TimeSheet::actionTitle(0), "Add 0 Entries");
    EXPECT_EQ(TimeSheet::actionTitle(1), "Add Time");
    EXPECT_EQ(TimeSheet::actionTitle(3), "Add 3 Entries");
}

} // namespace
