/*
 * Checks the version text built from a number and a build, and that the shared updater slot
 * doesn't outlive the updater put in it.
 */
#include "ui/models/update/AppUpdates.h"

#include "tests/ui/models/update/FakeUpdater.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AppUpdates, version_marks_missing_parts)
{
    EXPECT_EQ(AppUpdates::version(u"1.4"_qs, u"27"_qs), u"1.4 (27)");
    EXPECT_EQ(AppUpdates::version(u"1.4"_qs, QString()), u"1.4 (?)");
    EXPECT_EQ(AppUpdates::version(QString(), QString()), u"? (?)");
    EXPECT_TRUE(AppUpdates::version().startsWith(QStringLiteral(QUILLMOOR_VERSION " (")));
}

TEST(AppUpdates, the_build_names_its_number)
{
    // The commit count, or the date where the tree has no history: never missing.
    EXPECT_FALSE(AppUpdates::version().contains(u'?')) << AppUpdates::version().toStdString();
    EXPECT_FALSE(AppUpdates::version().endsWith(u"()"));
}

TEST(AppUpdates, the_slot_empties_when_the_updater_goes)
{
    auto updater = std::make_unique<FakeUpdater>();
    AppUpdates::setShared(updater.get());
    EXPECT_EQ(AppUpdates::shared(), updater.get());

    // Nothing calls setShared(nullptr) here: destroying the updater has to clear the slot by
    // itself, or shared() would return a dangling pointer.
    updater.reset();

    EXPECT_EQ(AppUpdates::shared(), nullptr);
}

} // namespace
