/*
 * Runs an updater against a settings file in a temporary folder, a local feed server and a fixed
 * clock, and checks when it looks for updates and what it announces. Tests store settings and
 * serve a signed feed before they build the updater, because a due check starts without being
 * asked. waitForResult then runs the event loop until lastResult is filled, and the tests read the
 * resultReady spy, the stored settings and the next due time.
 */
#include "app/update/AppUpdater.h"

#include "tests/app/update/UpdateTesting.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using AppUpdaterOutcome = UpdateCheckResult::Outcome;

// Expected due times are computed from this value and compared for equality, so the updaters get
// it as their clock instead of the real time.
const QDateTime kNow(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);

class AppUpdaterTest : public ::testing::Test
{
protected:
    std::unique_ptr<QSettings> makeSettings() const
    {
        return std::make_unique<QSettings>(
            m_dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    }

    void serve(const QByteArray &version)
    {
        const QByteArray feed = feedJson(version);
        m_server.set("/feed.json", {200, feed});
        m_server.set("/feed.json.sig", {200, m_signer.sign(feed).toBase64()});
    }

    // By default the feed of the test server, signed with the test key.
    std::unique_ptr<AppUpdater> makeUpdater(
        std::optional<UpdateConfiguration> configuration = std::nullopt) const
    {
        auto checker = std::make_unique<UpdateChecker>(
            configuration.value_or(UpdateConfiguration {
                m_server.url(u"/feed.json"_qs), m_signer.publicKey(), u"1.4.0"_qs}),
            UpdateChecker::Transport::loopbackHttpAllowedForTests, UpdateChecker::Limits());
        // The updater gets a bare pointer to the fixture's settings, so it must not outlive the
        // fixture.
        return std::make_unique<AppUpdater>(
            m_settings.get(), std::move(checker), [] { return kNow; });
    }

    // Waits until a check, started now or by the schedule, has ended.
    static void waitForResult(AppUpdater &updater)
    {
        QSignalSpy checking(&updater, &AppUpdating::canCheckForUpdatesChanged);
        // The signal also fits a check that is just starting, so lastResult is read again after
        // each one. A failed ASSERT leaves this helper, not the calling test.
        while (!updater.lastResult())
            ASSERT_TRUE(checking.wait(20'000));
    }

    // Declared before m_settings, whose initializer asks it for a path; being destroyed later, it
    // also keeps the folder there while the settings write their last changes.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings = makeSettings();
    TestSigner m_signer;
    FeedServer m_server;
};

TEST_F(AppUpdaterTest, keeps_the_automatic_check_choice_in_settings)
{
    // A check stamped now puts the next one a day off, so none falls due during this test.
    m_settings->setValue(AppUpdater::lastCheckKey, kNow.toString(Qt::ISODateWithMs));
    const auto updater = makeUpdater();
    QSignalSpy changed(updater.get(), &AppUpdating::checksAutomaticallyChanged);
    EXPECT_TRUE(updater->checksAutomatically());

    updater->setChecksAutomatically(false);
    updater->setChecksAutomatically(false);
    m_settings->sync();

    EXPECT_FALSE(updater->checksAutomatically());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(makeSettings()->value(AppUpdater::checksAutomaticallyKey).toBool());
    EXPECT_FALSE(makeUpdater()->checksAutomatically());
}

struct ScheduleRow
{
    const char *name;
    QVariant lastCheck;
    bool automatic;
    std::optional<QDateTime> due;
};

class AppUpdaterSchedule : public AppUpdaterTest, public ::testing::WithParamInterface<ScheduleRow>
{
};

TEST_P(AppUpdaterSchedule, checks_once_a_day_while_automatic)
{
    m_settings->setValue(AppUpdater::checksAutomaticallyKey, GetParam().automatic);
    m_settings->setValue(AppUpdater::lastCheckKey, GetParam().lastCheck);

    const auto updater = makeUpdater();

    EXPECT_EQ(updater->nextAutomaticCheck(), GetParam().due);
}

// The due time is the last check plus a day, but not earlier than now: an hour ago gives 23 hours
// ahead, while two days ago would give yesterday and so gives kNow. A missing, unreadable or
// future time counts as due now; taken at its word, the stamp three days ahead would hold checks
// back for four days.
const ScheduleRow kScheduleRows[] = {
    {"an_hour_ago", kNow.addSecs(-3600).toString(Qt::ISODateWithMs), true, kNow.addSecs(23 * 3600)},
    {"two_days_ago", kNow.addDays(-2).toString(Qt::ISODateWithMs), true, kNow},
    {"never", QVariant(), true, kNow},
    {"in_the_future", kNow.addDays(3).toString(Qt::ISODateWithMs), true, kNow},
    {"unreadable", u"yesterday"_qs, true, kNow},
    {"switched_off", QVariant(), false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, AppUpdaterSchedule, ::testing::ValuesIn(kScheduleRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppUpdaterTest, a_due_automatic_check_announces_only_a_new_release)
{
    // The configured version is 1.4.0 too, so this feed holds nothing new, and without a stored
    // last check the updater is due at once.
    serve("1.4.0");
    {
        const auto upToDate = makeUpdater();
        QSignalSpy shown(upToDate.get(), &AppUpdater::resultReady);
        waitForResult(*upToDate);

        EXPECT_EQ(shown.count(), 0);
        EXPECT_EQ(upToDate->lastResult()->outcome, AppUpdaterOutcome::upToDate);
        EXPECT_EQ(upToDate->nextAutomaticCheck(), kNow.addDays(1));
    }
    // The first check moved the due time to tomorrow; with its stamp left in place the second
    // updater would have no check due and the wait would run out.
    m_settings->remove(AppUpdater::lastCheckKey);
    serve("1.5.0");

    const auto newer = makeUpdater();
    QSignalSpy shown(newer.get(), &AppUpdater::resultReady);
    waitForResult(*newer);

    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].value<UpdateCheckResult>().availableVersion, u"1.5.0");
}

TEST_F(AppUpdaterTest, a_check_the_user_asks_for_always_shows_its_outcome)
{
    m_settings->setValue(AppUpdater::checksAutomaticallyKey, false);
    const auto updater = makeUpdater();
    QSignalSpy shown(updater.get(), &AppUpdater::resultReady);

    // No feed was served, so the request ends in the 404 expected below.
    updater->checkForUpdates();
    EXPECT_FALSE(updater->canCheckForUpdates());
    updater->checkForUpdates(); // ignored while the first one runs
    waitForResult(*updater);

    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].value<UpdateCheckResult>().message,
        u"Couldn't check for updates. The update server answered with status 404."_qs);
    // A single request shows two things: the second call started nothing, and the signature isn't
    // fetched once the feed has failed.
    EXPECT_EQ(m_server.requests(), 1);
    // A failed check is stamped as well, so it counts for the schedule.
    EXPECT_TRUE(m_settings->contains(AppUpdater::lastCheckKey));
}

TEST_F(AppUpdaterTest, without_a_feed_or_key_checks_nothing_by_itself)
{
    const auto noFeed = makeUpdater(UpdateConfiguration {QUrl(), QByteArray(), u"1.4.0"_qs});
    const auto noKey = makeUpdater(
        UpdateConfiguration {m_server.url(u"/feed.json"_qs), QByteArray(), u"1.4.0"_qs});

    EXPECT_FALSE(noFeed->canCheckForUpdates());
    EXPECT_EQ(noFeed->nextAutomaticCheck(), std::nullopt);
    // The user may still ask, and learns why it fails.
    EXPECT_TRUE(noKey->canCheckForUpdates());
    EXPECT_EQ(noKey->nextAutomaticCheck(), std::nullopt);
    // The switch says why.
    EXPECT_FALSE(noFeed->automaticChecksUnavailableReason().isEmpty());
    EXPECT_EQ(noKey->automaticChecksUnavailableReason(),
        u"This build has no key to verify updates with, so it doesn't check on its own."_qs);
    EXPECT_EQ(makeUpdater()->automaticChecksUnavailableReason(), QString());
}

TEST(AppUpdaterBuildInfo, names_the_version_and_whether_checks_are_built_in)
{
    // Known from the build's feed option, not from the code under test.
    constexpr bool builtIn = QUILLMOOR_TEST_CHECKS_BUILT_IN;

    EXPECT_EQ(AppUpdater::isBuiltIn(), builtIn);
    EXPECT_EQ(AppUpdater::buildInfo(u"1.4 (27)"_qs),
        builtIn ? u"Quillmoor 1.4 (27), release\nUpdate checker: loaded\n"_qs
                : u"Quillmoor 1.4 (27), release\nUpdate checker: missing\n"_qs);
}

} // namespace
