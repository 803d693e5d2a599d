/*
 * Checks the request that supplies the sheet for adding time, here for a document without a
 * client, and the wording of the sheet's confirming button.
 */
#include "ui/views/editor/TimeBilling.h"

#include "tests/ui/views/editor/LinesTesting.h"

#include "core/model/Client.h"
#include "core/model/TimeEntry.h"

#include <gtest/gtest.h>

namespace {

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
    // Only a count of one drops the number; zero is worded like a plural.
    EXPECT_EQ(TimeSheet::actionTitle(0), "Add 0 Entries");
    EXPECT_EQ(TimeSheet::actionTitle(1), "Add Time");
    EXPECT_EQ(TimeSheet::actionTitle(3), "Add 3 Entries");
}

} // namespace
