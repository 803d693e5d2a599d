/*
 * Exercises the general settings pane against what it reads and writes: an ini file in a temporary
 * directory, the Business record, and the shared hooks for the lock, the badge and the timer.
 * makePane() builds and shows a pane on the fixture's objects, so whatever decides its first
 * state, such as a stored key, a shared lock or sample data, has to be in place before that call.
 * Hooks are process-wide, which is why the fixture's destructor clears them. Two derived fixtures
 * add a table of password answers and an onboarding that starts with sample data.
 */
#include "ui/views/settings/GeneralSettings.h"

#include "core/model/Business.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/notify/NotificationRefresh.h"
#include "ui/models/time/TimerSettings.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SampleDataSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/PaymentTermsPicker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Code = AuthenticationResult::Error::Code;

// Each string is both the key in the settings file and the handle that switchBox() takes to find
// the check box.
const QStringList kSwitchKeys {u"showsMenuBarTimer"_qs, u"notifyOverdue"_qs, u"notifyQuotes"_qs,
    u"notifyRecurring"_qs, u"notifyTimer"_qs, u"showsOverdueBadge"_qs};

class GeneralSettingsTest : public ::testing::Test
{
protected:
    static constexpr QSize paneSize {840, 680};

    // The hooks may hold references to a test's locals or to this fixture, so they are emptied
    // before another test can call them. The body runs before the members are destroyed, so the
    // shared lock is withdrawn while it still exists.
    ~GeneralSettingsTest() override
    {
        AppLock::setShared(nullptr);
        NotificationRefresh::badge() = {};
        TimerSettings::changed() = {};
        TimerSettings::trayShown() = {};
    }

    // The pane works on raw pointers to the fixture's members, so the caller must let it go before
    // the fixture ends; a local in the test body does.
    std::unique_ptr<GeneralSettings> makePane()
    {
        auto pane = std::make_unique<GeneralSettings>(business, settings.get(), &presenter);
        pane->resize(GeneralSettingsTest::paneSize);
        pane->show();
        return pane;
    }

    // A shared lock whose password prompt answers `answer`.
    void installLock()
    {
        lock = std::make_unique<AppLock>(settings.get(), false);
        // Forced to true so that the outcome rests on `answer`, not on what the machine running
        // the test can do.
        lock->canAuthenticate = [] { return true; };
        // Reads `answer` through `this` when the prompt runs, so a test may still change it after
        // installLock().
        lock->authenticate = [this](QString) -> QCoro::Task<AuthenticationResult> {
            co_return answer;
        };
        AppLock::setShared(lock.get());
    }

    // Stands in for a user's pick. setCurrentIndex() doesn't emit activated(), which Qt keeps for
    // user interaction, so it is emitted by hand. Unknown data gives index -1 and fails the
    // assertion, which leaves this helper but not the test that called it.
    static void choose(QComboBox *picker, const QVariant &data)
    {
        const int index = picker->findData(data);
        ASSERT_GE(index, 0) << data.toString().toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    SettingsStore store;
    Business *business = store.business();
    // Declared before settings because it supplies the path, and because members are destroyed in
    // reverse: QSettings writes its pending changes while the directory still exists.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings
        = std::make_unique<QSettings>(dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    QWidget window;
    DialogPresenter presenter {&window};
    // Declared after settings, which it points to, so it is destroyed first.
    std::unique_ptr<AppLock> lock;
    AuthenticationResult answer = AuthenticationResult::success();
};

TEST_F(GeneralSettingsTest, switches_read_on_without_keys_and_write_their_own_key)
{
    // Neither a missing key nor text that isn't a Boolean may turn a switch off. Of the six keys
    // only notifyQuotes, stored as false, starts unchecked.
    settings->setValue(u"notifyTimer"_qs, u"not a Boolean"_qs);
    settings->setValue(u"notifyQuotes"_qs, false);
    const auto pane = makePane();

    for (const QString &key : kSwitchKeys) {
        ASSERT_NE(pane->switchBox(key), nullptr) << key.toStdString();
        EXPECT_EQ(pane->switchBox(key)->isChecked(), key != u"notifyQuotes")
            << key.toStdString();
    }
    EXPECT_EQ(pane->switchBox(u"showsMenuBarTimer"_qs)->text(),
        u"Show the timer in the system tray");
    EXPECT_EQ(pane->switchBox(u"showsOverdueBadge"_qs)->text(),
        u"Show the number of overdue invoices on the taskbar icon");

    // One click in each direction: notifyOverdue goes from on to off, notifyQuotes from off to on.
    pane->switchBox(u"notifyOverdue"_qs)->click();
    pane->switchBox(u"notifyQuotes"_qs)->click();

    EXPECT_EQ(settings->value(u"notifyOverdue"_qs).toBool(), false);
    EXPECT_EQ(settings->value(u"notifyQuotes"_qs).toBool(), true);
}

TEST_F(GeneralSettingsTest, the_badge_hook_runs_only_when_its_switch_changes)
{
    int refreshes = 0;
    NotificationRefresh::badge() = [&refreshes] { ++refreshes; };
    const auto pane = makePane();
    // Reopening the pane and clicking a neighbouring switch both leave the badge setting alone, so
    // neither may run the hook.
    pane->hide();
    pane->show();
    pane->switchBox(u"notifyOverdue"_qs)->click();
    EXPECT_EQ(refreshes, 0);

    pane->switchBox(u"showsOverdueBadge"_qs)->click();

    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(settings->value(u"showsOverdueBadge"_qs).toBool());
}

TEST_F(GeneralSettingsTest, the_tray_switch_tells_the_app_and_says_where_the_timer_goes_without_a_tray)
{
    int changes = 0;
    // The check sits inside the hook to prove the order: the new value is already in the settings
    // when the app is told, so a listener that reads them back sees false.
    TimerSettings::changed() = [&changes, this] {
        ++changes;
        EXPECT_FALSE(settings->value(u"showsMenuBarTimer"_qs).toBool()) << "told after writing";
    };
    for (const bool tray : {true, false}) {
        // Captured by value because the hook outlives this pass of the loop; the pane made after
        // the loop still gets the last answer, false.
        TimerSettings::trayShown() = [tray] { return tray; };
        const auto pane = makePane();
        // findChild() returns null when there is no such label, so the note's existence alone
        // tells the two cases apart.
        const auto *note = pane->findChild<QLabel *>(u"noTrayNote"_qs);
        EXPECT_EQ(note != nullptr, !tray);
        if (note) {
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->text(), u"Your desktop has no system tray, so the running timer "
                                    u"shows in the sidebar until a tray starts.");
            ScreenGrab::grab(*pane, u"general-no-tray.png"_qs);
        }
    }
    const auto pane = makePane();
    // Another timer-related switch goes first, to show that changed() belongs to the tray switch
    // only.
    pane->switchBox(u"notifyTimer"_qs)->click();
    EXPECT_EQ(changes, 0);
    pane->switchBox(u"showsMenuBarTimer"_qs)->click();
    EXPECT_EQ(changes, 1);
}

TEST_F(GeneralSettingsTest, business_defaults_are_written_at_once)
{
    const auto pane = makePane();

    choose(pane->languagePicker(), u"de"_qs);
    // The argument is the item's data, not its position: 15 selects the entry reading "15
    // minutes", while position 0 is "The exact minute".
    choose(pane->roundingPicker(), 15);
    pane->termsPicker()->setDays(14);

    EXPECT_EQ(business->languageCode(), u"de");
    EXPECT_EQ(pane->languagePicker()->currentText(), u"Deutsch");
    EXPECT_EQ(business->timeRoundingMinutes(), 15);
    EXPECT_EQ(business->paymentTermsDays(), 14);
    EXPECT_EQ(pane->roundingPicker()->itemText(0), u"The exact minute");
    EXPECT_EQ(pane->roundingPicker()->currentText(), u"15 minutes");
}

TEST_F(GeneralSettingsTest, a_new_business_currency_restyles_the_hourly_rate)
{
    // The stored number is in minor units and isn't converted when the currency changes. 5000
    // reads as 50.00 with the euro's two minor digits and as 5,000 with the yen's none.
    business->setHourlyRateMinorUnits(5000);
    const auto pane = makePane();
    EXPECT_EQ(pane->rateField()->text(), u"50.00");
    EXPECT_EQ(pane->currencyPicker()->currentData().toString(), u"EUR");

    choose(pane->currencyPicker(), u"JPY"_qs);

    EXPECT_EQ(business->currencyCode(), u"JPY");
    EXPECT_EQ(pane->rateField()->text(), u"5,000") << "yen have no minor digits";
    pane->rateField()->selectAll();
    // The comma is read as grouping, giving 1200.5. One yen is one minor unit, so the half has
    // nowhere to go and rounds up to 1201. Return commits the text.
    QTest::keyClicks(pane->rateField(), u"1,200.5"_qs);
    QTest::keyClick(pane->rateField(), Qt::Key_Return);
    EXPECT_EQ(business->hourlyRateMinorUnits(), 1201) << "rounded to whole yen";
}

TEST_F(GeneralSettingsTest, sections_need_their_objects)
{
    // With no shared lock and no onboarding, the sections that depend on them stay out while the
    // others remain.
    const auto without = makePane();
    EXPECT_TRUE(without->showsSection(u"New documents"_qs));
    EXPECT_TRUE(without->showsSection(u"Notify me when"_qs));
    EXPECT_FALSE(without->showsSection(u"Sample data"_qs));
    EXPECT_FALSE(without->showsSection(u"Privacy"_qs));

    installLock();
    const auto with = makePane();
    EXPECT_TRUE(with->showsSection(u"Privacy"_qs));
    // The lock exists but isn't switched on, so there is no delay to choose yet.
    EXPECT_FALSE(with->showsLockAfter());
}

// One answer from the password prompt and the state expected after it. `on` is checked against the
// switch, the lock, the stored key and the delay row, which must agree.
struct LockRow
{
    const char *name;
    AuthenticationResult answer;
    bool on;
    // Empty for a cancelled prompt as well as an accepted one: backing out isn't reported as an
    // error.
    const char *failure;
};

class GeneralSettingsLock : public GeneralSettingsTest, public ::testing::WithParamInterface<LockRow>
{ };

TEST_P(GeneralSettingsLock, the_switch_moves_only_when_the_lock_stored_it)
{
    installLock();
    answer = GetParam().answer;
    const auto pane = makePane();

    pane->lockSwitch()->click();
    // The answer arrives through a coroutine, so events have to run before the switch and the lock
    // are compared.
    SettingsTesting::settle();

    EXPECT_EQ(pane->lockSwitch()->isChecked(), GetParam().on);
    EXPECT_EQ(lock->enabled(), GetParam().on);
    // Asks whether the key exists rather than for its value: a cancelled or refused prompt must
    // leave no entry behind, not a stored false.
    EXPECT_EQ(settings->contains(AppLock::Keys::enabled()), GetParam().on);
    EXPECT_EQ(pane->showsLockAfter(), GetParam().on);
    EXPECT_EQ(pane->lockFailure()->text(), QString::fromUtf8(GetParam().failure));
    // Holds for each answer, so that a user who was refused can try again.
    EXPECT_TRUE(pane->lockSwitch()->isEnabled());
    SettingsTesting::grab(*pane, u"general-lock-"_qs + QLatin1String(GetParam().name));
}

const LockRow kLockRows[] = {
    {"cancelled", AuthenticationResult::failure(Code::userCancel), false, ""},
    {"refused", AuthenticationResult::failure(Code::failed), false, "That didn't match. Try again."},
    {"accepted", AuthenticationResult::success(), true, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, GeneralSettingsLock, ::testing::ValuesIn(kLockRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GeneralSettingsTest, lock_after_writes_at_once_and_switching_off_hides_it)
{
    installLock();
    // Written after the lock was made, so the pane's state relies on the key being read later and
    // not copied when the lock was built. No delay is stored, which is why the picker shows its
    // default of 5 minutes.
    settings->setValue(AppLock::Keys::enabled(), true);
    const auto pane = makePane();
    ASSERT_TRUE(pane->showsLockAfter());
    EXPECT_EQ(pane->lockAfterPicker()->currentText(), u"5 minutes away");
    EXPECT_EQ(pane->lockAfterPicker()->itemText(0), u"Switching to another app");
    EXPECT_EQ(pane->lockAfterPicker()->itemText(1), u"1 minute away");
    EXPECT_EQ(pane->lockAfterPicker()->itemText(4), u"1 hour away");

    SettingsTesting::grab(*pane, u"general-settings"_qs);

    choose(pane->lockAfterPicker(), 0);
    EXPECT_EQ(settings->value(AppLock::Keys::after()).toInt(), 0);

    pane->lockSwitch()->click();
    SettingsTesting::settle();
    EXPECT_FALSE(pane->lockSwitch()->isChecked());
    EXPECT_FALSE(pane->showsLockAfter());
}

// Begins with sample data in place. The constructor body runs after the navigator and onboarding
// members exist, and before a test can build its pane.
class GeneralSettingsSample : public GeneralSettingsTest
{
protected:
    GeneralSettingsSample() { onboarding->finish(true); }

    // Clicks the section's remove button and returns the question now on screen, or null if the
    // presenter's current dialog isn't a message box.
    QMessageBox *confirmation(GeneralSettings &pane)
    {
        pane.sampleDataSection()->removeButton()->click();
        return qobject_cast<QMessageBox *>(presenter.current());
    }

    // Matches the whole label, so a button whose text held an "&" shortcut mark wouldn't be found.
    // Without a match nothing is clicked, and the checks after the call reveal it.
    static void press(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text)
                button->click();
        }
    }

    Navigator navigator {settings.get()};
    // Takes the navigator's address, so it is declared after it and destroyed before it.
    std::unique_ptr<Onboarding> onboarding = std::make_unique<Onboarding>(
        business, nullptr, &navigator, settings.get(), false, [](const QString &) {});
};

TEST_F(GeneralSettingsSample, cancel_changes_nothing)
{
    const auto pane = makePane();
    ASSERT_TRUE(pane->showsSection(u"Sample data"_qs));
    QMessageBox *box = confirmation(*pane);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Remove the sample data?");

    press(box, u"Cancel"_qs);

    EXPECT_FALSE(pane->sampleDataSection()->confirms());
    EXPECT_EQ(presenter.current(), nullptr);
    EXPECT_TRUE(onboarding->hasSampleData());
    EXPECT_TRUE(pane->showsSection(u"Sample data"_qs));
}

TEST_F(GeneralSettingsSample, removing_takes_the_section_and_an_old_failure_away)
{
    // Set before the pane is built, so the message has to be picked up as existing state.
    onboarding->setFailure(u"The store is busy."_qs);
    const auto pane = makePane();
    EXPECT_EQ(pane->sampleDataSection()->failureLabel()->text(), u"The store is busy.");
    EXPECT_FALSE(pane->sampleDataSection()->failureLabel()->isHidden());
    SettingsTesting::grab(*pane, u"general-settings-sample"_qs);

    press(confirmation(*pane), u"Remove"_qs);

    EXPECT_FALSE(onboarding->hasSampleData());
    EXPECT_FALSE(pane->showsSection(u"Sample data"_qs));
    // isHidden() tells whether the label itself was hidden. isVisible() would be false anyway once
    // the section around it is gone, and would prove nothing about the old message.
    EXPECT_TRUE(pane->sampleDataSection()->failureLabel()->isHidden());
}

} // namespace
