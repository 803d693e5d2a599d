/*
 * Tests the section that shows the app's version and controls its updates, with a fake updater
 * that records what it is asked. Most tests hand that updater straight to an UpdatesSection, press
 * its controls and compare the updater's fields with the widgets. The last one goes through the
 * shared updater of AppUpdates, which decides whether the general settings pane has the section at
 * all.
 */
#include "ui/views/settings/UpdatesSection.h"

#include "core/model/Business.h"
#include "tests/ui/models/update/FakeUpdater.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/GeneralSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UpdatesSectionTest : public ::testing::Test
{
protected:
    // Takes the shared pointer back before the member it points to is destroyed, as the body of a
    // destructor runs before its members go. Without this, later tests would find a dangling
    // updater.
    ~UpdatesSectionTest() override { AppUpdates::setShared(nullptr); }

    FakeUpdater updater;
};

TEST_F(UpdatesSectionTest, drives_the_updater_it_was_made_with)
{
    UpdatesSection section(&updater);
    EXPECT_TRUE(section.automaticSwitch()->isChecked());
    EXPECT_EQ(section.versionLabel()->text(), u"Quillmoor "_qs + AppUpdates::version());

    section.checkButton()->click();
    // The automatic checks start switched on, so one click turns them off, both in the updater and
    // on the switch.
    section.automaticSwitch()->click();

    EXPECT_EQ(updater.checks, 1);
    EXPECT_FALSE(updater.automatic);
    EXPECT_FALSE(section.automaticSwitch()->isChecked());
}

TEST_F(UpdatesSectionTest, check_now_is_dimmed_while_no_check_can_start)
{
    UpdatesSection section(&updater);

    // The button has to react at once: no events are processed between this call and the check.
    updater.setCanCheck(false);
    EXPECT_FALSE(section.checkButton()->isEnabled());

    updater.setCanCheck(true);
    EXPECT_TRUE(section.checkButton()->isEnabled());
}

TEST_F(UpdatesSectionTest, a_build_that_cannot_check_on_its_own_shows_the_switch_off_and_why)
{
    // Set before the section is made, so it covers the state in which the section first appears.
    updater.unavailable = u"This build has no key to verify updates with."_qs;
    UpdatesSection section(&updater);
    // isVisible() is true only for a widget whose window is shown, so the label's check needs the
    // section on screen.
    section.show();

    EXPECT_FALSE(section.automaticSwitch()->isChecked()) << "the stored choice is on";
    EXPECT_FALSE(section.automaticSwitch()->isEnabled());
    EXPECT_TRUE(section.unavailableLabel()->isVisible());
    EXPECT_EQ(section.unavailableLabel()->text(), updater.unavailable);
    EXPECT_TRUE(section.checkButton()->isEnabled()) << "asking still says why it fails";
    section.resize(520, section.sizeHint().height());
    SettingsTesting::grab(section, u"updates-unavailable"_qs);

    // Changing this string tells nobody. The call after it gives the section its occasion to look
    // at the updater again and to enable the switch.
    updater.unavailable.clear();
    updater.setChecksAutomatically(true);
    EXPECT_TRUE(section.automaticSwitch()->isChecked());
    EXPECT_TRUE(section.automaticSwitch()->isEnabled());
    EXPECT_FALSE(section.unavailableLabel()->isVisible());
}

TEST_F(UpdatesSectionTest, the_general_pane_shows_it_only_with_an_updater)
{
    SettingsStore store;
    QTemporaryDir dir;
    // An INI file in a temporary directory keeps the test away from the settings of whoever runs
    // it. The directory is declared first and so outlives the QSettings that writes into it.
    QSettings settings(dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    QWidget window;
    DialogPresenter presenter(&window);
    // Made while no updater is shared. The second pane is made after one is set, and only it gets
    // the section.
    GeneralSettings without(store.business(), &settings, &presenter);
    EXPECT_FALSE(without.showsSection(u"Updates"_qs));
    EXPECT_EQ(without.updatesSection(), nullptr);

    AppUpdates::setShared(&updater);
    GeneralSettings with(store.business(), &settings, &presenter);
    with.resize(840, 680);

    EXPECT_TRUE(with.showsSection(u"Updates"_qs));
    ASSERT_NE(with.updatesSection(), nullptr);
    with.updatesSection()->checkButton()->click();
    EXPECT_EQ(updater.checks, 1);
    SettingsTesting::grab(with, u"general-updates"_qs);
}

} // namespace
