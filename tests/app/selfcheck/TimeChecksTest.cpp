/*
 * Exercises three self-check entry points for time tracking: the menu bar title, the search for
 * the note field, and the asynchronous run over clients, rates and navigation. The title tests
 * share a fixture whose timer reads a live tracker and whose switch sits in a temporary settings
 * file. The asynchronous run works on subjects handed over as raw pointers and leaves its results
 * in a list shared by the whole process, so each case clears that list first.
 */
#include "app/selfcheck/SelfCheckTime.h"

#include "tests/ui/views/time/TimeTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/time/MenuBarTimer.h"
#include "ui/models/time/TimerSettings.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// The tray's clock as the tracker runs, with the timer switch as the General pane writes it.
class TrayTitle : public ::testing::Test
{
protected:
    TimeFixture time;
    // Holds a plain pointer to the tracker, so it is declared after the time fixture and destroyed
    // before it.
    MenuBarTimer timer {time.tracker.get()};
    QTemporaryDir dir;
    // Declared after the directory, so the settings are written out and gone before their folder
    // is removed.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

TEST_F(TrayTitle, is_the_running_clock_empty_when_idle_and_none_with_the_switch_off)
{
    // An idle clock is a present but empty string. std::nullopt would not compare equal to
    // QString(), so this also proves that there is a title.
    EXPECT_EQ(SelfCheck::menuBarTitle(&timer, &settings), QString()) << "a missing key is on";

    time.tracker->start(nullptr, nullptr, QStringLiteral("Kickoff call"));
    time.nextTurn();
    // 62 seconds are one minute and two seconds, hence 0:01:02.
    time.tick(62);
    EXPECT_EQ(SelfCheck::menuBarTitle(&timer, &settings), QStringLiteral("0:01:02"));

    settings.setValue(QLatin1String(TimerSettings::showsMenuBarTimerKey), false);
    EXPECT_EQ(SelfCheck::menuBarTitle(&timer, &settings), std::nullopt);
    settings.setValue(QLatin1String(TimerSettings::showsMenuBarTimerKey), true);
    EXPECT_EQ(SelfCheck::menuBarTitle(&timer, &settings), QStringLiteral("0:01:02"));
    // The switch is on again here, so the missing timer alone explains the absent title.
    EXPECT_EQ(SelfCheck::menuBarTitle(nullptr, &settings), std::nullopt);
}

TEST(TimerNoteField, is_the_first_editable_field_with_exactly_the_prompt_depth_first)
{
    const QString prompt = QStringLiteral("What are you working on?");
    QWidget root;
    auto *readOnly = new QLineEdit(&root);
    readOnly->setPlaceholderText(prompt);
    readOnly->setReadOnly(true);
    auto *other = new QLineEdit(&root);
    // One trailing space is enough to rule the field out, so neither a prefix nor a trimmed
    // comparison would pass.
    other->setPlaceholderText(prompt + u' ');
    EXPECT_EQ(SelfCheck::noteField(&root), nullptr);

    auto *inside = new QWidget(&root);
    // Sits two levels below the root's child, while the next match is a direct child of the root.
    // A walk level by level would return that later field instead.
    auto *nested = new QLineEdit(new QWidget(inside));
    nested->setPlaceholderText(prompt);
    auto *later = new QLineEdit(&root);
    later->setPlaceholderText(prompt);
    EXPECT_EQ(SelfCheck::noteField(&root), nested) << "the deeper field comes first in the walk";
    EXPECT_EQ(SelfCheck::noteField(nullptr), nullptr);
}

// Without "Müller GmbH" and another named client the family records one failure and changes
// nothing: not the rates, not the section.
TEST(TimeFamilyGuard, without_both_clients_only_the_clients_check_is_recorded)
{
    // The second case has two clients, but one has an empty name and so does not count as the
    // other named client.
    const struct
    {
        const char *name;
        QStringList clients;
    } cases[] {
        {"no Müller GmbH", {QStringLiteral("Northwind Traders")}},
        {"no other named client", {QStringLiteral("Müller GmbH"), QString()}},
        {"no clients", {}},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.name);
        // Without this the second case would find the first case's entry beside its own.
        SelfCheck::clearChecks();
        TimeFixture time;
        for (const QString &name : one.clients)
            time.client(name);
        // The rate and rounding are set to known values so that any change made by the run shows
        // up below.
        time.business->setHourlyRateMinorUnits(5000);
        time.business->setTimeRoundingMinutes(0);
        DocumentsModel documents(
            time.context(), time.business, nullptr, [&time] { return time.clock; },
            time.tracker->calendar(), std::make_unique<ManualTimer>());
        QTemporaryDir dir;
        QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
        Navigator navigator {&settings};
        navigator.setSection(SidebarSection::clients);
        QMainWindow window;
        SelfCheck::TimeSubjects subjects;
        subjects.tracker = time.tracker.get();
        subjects.navigator = &navigator;
        subjects.documents = &documents;
        subjects.business = time.business;
        subjects.window = &window;

        // Blocks until the coroutine ends, so the locals behind the raw pointers outlive it.
        QCoro::waitFor(SelfCheck::checkTime(subjects));

        EXPECT_EQ(SelfCheck::checks(),
            (QList<SelfCheck::Check> {
                {QStringLiteral("there are clients to track time for"), false, QString()}}));
        EXPECT_EQ(time.business->hourlyRateMinorUnits(), 5000);
        EXPECT_EQ(time.business->timeRoundingMinutes(), 0);
        EXPECT_EQ(navigator.section(), SidebarSection::clients);
    }
    // Leaves no recorded failure behind for later tests in the same process.
    SelfCheck::clearChecks();
}

} // namespace
