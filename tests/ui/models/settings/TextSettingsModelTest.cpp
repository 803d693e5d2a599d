/*
 * Tests how TextSettingsModel adds, lists and deletes text presets, above all how it gives out
 * sort indexes. The tests add or delete through the model, run the event loop with
 * settleTextSettingsModel(), and compare the short strings that listed() makes from the presets.
 * The last test uses a store with a broken table.
 */
#include "ui/models/settings/TextSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/TextPreset.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// The second pass runs what the first may have left queued, so the model's list is up to date
// afterwards.
void settleTextSettingsModel()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Kind and sort index of each listed preset, in list order: "outro 0", "intro 3".
QStringList listed(const TextSettingsModel &model)
{
    QStringList result;
    for (const TextPreset *preset : model.presets())
        result.append((preset->kind() == TextPresetKind::intro ? u"intro "_qs : u"outro "_qs)
            + QString::number(preset->sortIndex()));
    return result;
}

class TextSettingsModelTest : public ::testing::Test
{
protected:
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    TextSettingsModel model {business};
};

TEST_F(TextSettingsModelTest, closing_presets_count_up_from_zero_and_start_empty)
{
    EXPECT_TRUE(model.presets().isEmpty());

    TextPreset *first = model.add(TextPresetKind::outro);
    model.add(TextPresetKind::outro);
    settleTextSettingsModel();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind(), TextPresetKind::outro);
    EXPECT_EQ(first->title(), u"");
    EXPECT_EQ(first->text(), u"");
    EXPECT_EQ(listed(model), (QStringList {u"outro 0"_qs, u"outro 1"_qs}));
}

TEST_F(TextSettingsModelTest, intro_presets_list_before_closing_ones)
{
    // The closing presets are added first, so the expected order can come only from sorting by
    // kind. Each kind also counts from its own zero.
    model.add(TextPresetKind::outro);
    model.add(TextPresetKind::outro);
    model.add(TextPresetKind::intro);
    settleTextSettingsModel();

    EXPECT_EQ(listed(model), (QStringList {u"intro 0"_qs, u"outro 0"_qs, u"outro 1"_qs}));
}

TEST_F(TextSettingsModelTest, deleting_leaves_a_gap_and_the_next_goes_after_the_highest)
{
    for (int i = 0; i < 3; ++i)
        model.add(TextPresetKind::intro);
    settleTextSettingsModel();

    model.deletePreset(model.presets().at(1));
    settleTextSettingsModel();
    EXPECT_EQ(listed(model), (QStringList {u"intro 0"_qs, u"intro 2"_qs}));

    // The next index is the highest one plus one: 2 + 1 = 3. Using the number of presets would
    // give 2, which is already taken.
    model.add(TextPresetKind::intro);
    settleTextSettingsModel();
    EXPECT_EQ(listed(model), (QStringList {u"intro 0"_qs, u"intro 2"_qs, u"intro 3"_qs}));
}

TEST(TextSettingsModelFailure, an_unreadable_list_adds_nothing_and_says_why)
{
    FailingStore failing;
    Business *business = failing.context()->insertNew<Business>();
    // The model is built while the table still works; only the later add() meets the failure.
    TextSettingsModel model(business);
    failing.breakTable("TextPreset");

    EXPECT_EQ(model.add(TextPresetKind::intro), nullptr);

    EXPECT_FALSE(model.failure().isEmpty());
    EXPECT_TRUE(model.failureAlert().has_value());
    // The business was never saved and is still waiting to be inserted. It must be the only such
    // object: the failed add() leaves no half-made preset and does not discard other pending work.
    EXPECT_TRUE(failing.context()->insertedObjects().contains(business));
    EXPECT_EQ(failing.context()->insertedObjects().size(), 1);
}

} // namespace
