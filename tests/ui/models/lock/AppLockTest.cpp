/*
 * Drives the app lock through stored settings, explicit timestamps and replaced authentication
 * callbacks, then checks the locked state, the failure text and the stored values. The fixture and
 * the lock share one temporary INI file, so a value the test writes is what the lock reads next.
 * Most tests swap the prompt for a canned answer and record the reason given with each request.
 * The tests near the end leave the default authentication in place and run real PAM modules
 * through a service file written to the temporary folder.
 */
#include "ui/models/lock/AppLock.h"

#include "ui/models/lock/PasswordPrompt.h"

#include <QFile>
#include <QPromise>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

using AppLockCode = AuthenticationResult::Error::Code;

class AppLockTest : public ::testing::Test
{
protected:
    // Writes the setting before building the lock, because the constructor reads it to decide
    // whether to start locked. Both callbacks capture the fixture rather than copies of its
    // values, so a test can change answer or canAuthenticate afterwards and the next call uses the
    // new value.
    std::unique_ptr<AppLock> makeLock(bool enabled)
    {
        settings.setValue(AppLock::Keys::enabled(), enabled);
        auto lock = std::make_unique<AppLock>(&settings, false);
        lock->authenticate = [this](QString reason) -> QCoro::Task<AuthenticationResult> {
            reasons << reason;
            co_return answer;
        };
        lock->canAuthenticate = [this] {
            return canAuthenticate;
        };
        return lock;
    }

    // Declared before settings, whose path comes from it. Members are destroyed in reverse order,
    // so the settings can still write their file before the folder is removed.
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    AuthenticationResult answer = AuthenticationResult::success();
    bool canAuthenticate = true;
    // Gains one entry per request to authenticate, so an empty list proves that nothing was asked.
    QStringList reasons;
};

// Activation timing: the lock starts unlocked with the setting already on.
struct TimingRow
{
    const char *name;
    bool enabled;
    QVariant lockAfter; // invalid: absent
    // When false, the lock hears only of the return and has no departure to measure from.
    bool resigns;
    int64_t awaySeconds;
    bool locked;
};

// Five minutes are 300 seconds and the limit itself counts: 299 stays unlocked, 300 locks. The
// huge row stores the largest 64-bit number of minutes, which no longer fits once turned into
// seconds. An absence of 2147483647 seconds is still far below it, so a product that wrapped to a
// negative limit would show up as a wrong lock.
const TimingRow kTimingRows[] = {
    {"under_the_minutes_stays_unlocked", true, 5, true, 240, false},
    {"exactly_the_minutes_locks", true, 5, true, 300, true},
    {"beyond_the_minutes_locks", true, 5, true, 360, true},
    {"absent_setting_means_five_minutes", true, QVariant(), true, 299, false},
    {"zero_minutes_locks_on_leaving", true, 0, true, 0, true},
    {"negative_minutes_always_lock", true, -3, true, 0, true},
    {"huge_minutes_never_overflow", true, std::numeric_limits<qint64>::max(), true,
        std::numeric_limits<int32_t>::max(), false},
    {"becoming_active_without_leaving_never_locks", true, 0, false, 0, false},
    {"lock_off_ignores_leaving", false, 0, true, 3600, false},
};

class AppLockTiming : public AppLockTest, public ::testing::WithParamInterface<TimingRow>
{
};

TEST_P(AppLockTiming, locks_after_the_chosen_minutes)
{
    const TimingRow &row = GetParam();
    // Built with the setting off and switched on afterwards, so the lock starts unlocked;
    // otherwise it would be locked before any time had passed.
    auto lock = makeLock(false);
    settings.setValue(AppLock::Keys::enabled(), row.enabled);
    if (row.lockAfter.isValid())
        settings.setValue(AppLock::Keys::after(), row.lockAfter);
    // Two minutes before 01:00 UTC on the last Sunday of March, when summer time starts in the
    // European Union. The 240 second row returns at 01:02 UTC; local wall clocks there would show
    // 64 minutes gone and lock it wrongly, so elapsed time has to be counted independently of the
    // time zone.
    const QDateTime left(QDate(2026, 3, 29), QTime(0, 58), Qt::UTC);

    if (row.resigns)
        lock->appDidResignActive(left);
    lock->appDidBecomeActive(left.addSecs(row.awaySeconds));

    EXPECT_EQ(lock->isLocked(), row.locked);
}

INSTANTIATE_TEST_SUITE_P(Table, AppLockTiming, ::testing::ValuesIn(kTimingRows),
    [](const auto &info) { return std::string(info.param.name); });

// Locked while away, not only once back: the window behind other apps shows nothing.
TEST_F(AppLockTest, zero_minutes_locks_as_the_app_is_left)
{
    auto lock = makeLock(false);
    settings.setValue(AppLock::Keys::enabled(), true);
    lock->setLockAfter(0);

    lock->appDidResignActive(QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC));

    EXPECT_TRUE(lock->isLocked());
    // Leaving only locks. A prompt opened at the same moment would have recorded a reason.
    EXPECT_TRUE(reasons.isEmpty());
}

// The first return, after 10 seconds, is within the default five minutes and must use up the
// departure time. If that time were kept, the second return would count as 3600 seconds away and
// lock, although the app was never left again.
TEST_F(AppLockTest, forgets_the_departure_once_back)
{
    auto lock = makeLock(false);
    settings.setValue(AppLock::Keys::enabled(), true);
    const QDateTime left = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);

    lock->appDidResignActive(left);
    lock->appDidBecomeActive(left.addSecs(10));
    lock->appDidBecomeActive(left.addSecs(3600));

    EXPECT_FALSE(lock->isLocked());
}

struct AfterRow
{
    const char *name;
    QVariant stored;
    int64_t minutes;
};

// An INI file gives numbers back as text once it is read from disk, so 15 and "60" must both work.
// A double counts only when it is whole: 1.0 gives 1, while 2.5 is not rounded but falls back to
// 5. Text must be digits alone, so even the leading space in " 15" leads to the fallback.
const AfterRow kAfterRows[] = {
    {"absent", QVariant(), 5},
    {"integer", 15, 15},
    {"integer_text_as_ini_keeps_it", QStringLiteral("60"), 60},
    {"whole_double", 1.0, 1},
    {"fraction", 2.5, 5},
    {"fraction_text", QStringLiteral("2.5"), 5},
    {"words", QStringLiteral("soon"), 5},
    {"padded_text", QStringLiteral(" 15"), 5},
};

class AppLockAfter : public AppLockTest, public ::testing::WithParamInterface<AfterRow>
{
};

TEST_P(AppLockAfter, reads_whole_minutes_or_five)
{
    auto lock = makeLock(false);
    // An invalid value leaves the key out altogether, so this row tests a missing key and not a
    // stored null.
    if (GetParam().stored.isValid())
        settings.setValue(AppLock::Keys::after(), GetParam().stored);

    EXPECT_EQ(lock->lockAfter(), GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(Table, AppLockAfter, ::testing::ValuesIn(kAfterRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppLockTest, writes_minutes_that_survive_a_reload)
{
    auto lock = makeLock(false);
    QSignalSpy changed(lock.get(), &AppLock::lockAfterChanged);

    // The first call changes the default 5 to 15 and signals; the second sets the same value and
    // must stay silent, hence a count of 1.
    lock->setLockAfter(15);
    lock->setLockAfter(15);
    settings.sync();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QSettings(settings.fileName(), QSettings::IniFormat)
                  .value(AppLock::Keys::after())
                  .toString(),
        QStringLiteral("15"));
    EXPECT_EQ(lock->lockAfter(), 15);
    EXPECT_EQ(AppLock::afterChoices(), (QList<int> {0, 1, 5, 15, 60}));
}

TEST_F(AppLockTest, starts_locked_only_when_enabled)
{
    EXPECT_TRUE(makeLock(true)->isLocked());
    EXPECT_FALSE(makeLock(false)->isLocked());
}

TEST_F(AppLockTest, lock_command_needs_the_lock_switched_on)
{
    auto off = makeLock(false);
    off->lock();
    EXPECT_FALSE(off->isLocked());

    // Starts unlocked because the setting is still off when the lock is built. The first lock() is
    // therefore a real change, and the second must add no further signal.
    auto on = makeLock(false);
    settings.setValue(AppLock::Keys::enabled(), true);
    QSignalSpy locked(on.get(), &AppLock::isLockedChanged);
    on->lock();
    on->lock();
    EXPECT_TRUE(on->isLocked());
    EXPECT_EQ(locked.count(), 1);
}

struct UnlockRow
{
    const char *name;
    AuthenticationResult answer;
    bool locked;
    QString failure;
};

// Only success unlocks. A cancel, whether by the user, the system or the app, is not a mismatch,
// so it leaves no message behind; other errors show their own text unchanged.
const UnlockRow kUnlockRows[] = {
    {"success_unlocks_and_clears", AuthenticationResult::success(), false, QString()},
    {"wrong_password_asks_again", AuthenticationResult::failure(AppLockCode::failed), true,
        QStringLiteral("That didn't match. Try again.")},
    {"cancel_clears_the_message", AuthenticationResult::failure(AppLockCode::userCancel), true, QString()},
    {"system_cancel_clears_the_message", AuthenticationResult::failure(AppLockCode::systemCancel), true,
        QString()},
    {"app_cancel_clears_the_message", AuthenticationResult::failure(AppLockCode::appCancel), true,
        QString()},
    {"other_errors_show_their_description",
        AuthenticationResult::failure(AppLockCode::other, QStringLiteral("Authentication service down")),
        true, QStringLiteral("Authentication service down")},
};

class AppLockUnlock : public AppLockTest, public ::testing::WithParamInterface<UnlockRow>
{
};

TEST_P(AppLockUnlock, follows_the_answer)
{
    auto lock = makeLock(true);
    // A first refused attempt puts a message in place. Without it, the rows that expect an empty
    // failure would pass even if unlock() never cleared anything.
    answer = AuthenticationResult::failure(AppLockCode::failed);
    QCoro::waitFor(lock->unlock());
    ASSERT_FALSE(lock->failure().isEmpty());
    answer = GetParam().answer;

    QCoro::waitFor(lock->unlock());

    EXPECT_EQ(lock->isLocked(), GetParam().locked);
    EXPECT_EQ(lock->failure(), GetParam().failure);
    EXPECT_FALSE(lock->isAuthenticating());
    EXPECT_EQ(reasons.last(), QStringLiteral("unlock your invoices"));
}

INSTANTIATE_TEST_SUITE_P(Table, AppLockUnlock, ::testing::ValuesIn(kUnlockRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppLockTest, unlock_while_unlocked_asks_nothing)
{
    auto lock = makeLock(false);

    QCoro::waitFor(lock->unlock());

    EXPECT_TRUE(reasons.isEmpty());
}

TEST_F(AppLockTest, unlock_while_prompting_opens_no_second_prompt)
{
    auto lock = makeLock(true);
    QPromise<AuthenticationResult> reply;
    // The future stays unfinished until finish() below, which keeps the first prompt open while
    // the second unlock() runs.
    reply.start();
    int prompts = 0;
    lock->authenticate = [&](QString) -> QCoro::Task<AuthenticationResult> {
        ++prompts;
        co_return co_await reply.future();
    };

    // A QCoro task runs up to its first suspension before the call returns, so isAuthenticating()
    // is already true here without a turn of the event loop.
    QCoro::Task<> first = lock->unlock();
    EXPECT_TRUE(lock->isAuthenticating());
    // This call has to return while the first prompt is still open. If it waited for that prompt,
    // the test would hang, since the reply is only finished further down.
    QCoro::waitFor(lock->unlock());
    EXPECT_EQ(prompts, 1);

    // The result goes in before finish(), because a finished future takes no more results and the
    // waiting coroutine would have none to read.
    reply.addResult(AuthenticationResult::success());
    reply.finish();
    QCoro::waitFor(first);

    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(lock->isAuthenticating());
}

struct EnableRow
{
    const char *name;
    bool storedOn;
    bool requested;
    bool canAuthenticate;
    AuthenticationResult answer;
    // Tells whether the requested state holds after the call, while storedAfter is what the
    // setting contains: a cancelled attempt to turn the lock off returns false and leaves true
    // stored.
    bool returns;
    bool storedAfter;
    const char *reason; // nullptr: no prompt
    QString failure;
};

// Must stay above the table that copies it. Such globals are initialised from top to bottom within
// a file, so in the other order the row would copy a string not yet constructed.
const QString kNoPassword = QStringLiteral("This computer has no login password to unlock with. "
                                           "Set one up in your system settings first.");

// A missing login password matters in one direction only: turning on is refused without a prompt,
// while turning off still asks and then succeeds. A refused or cancelled prompt leaves the stored
// value as it was, and only the refusal leaves a message.
const EnableRow kEnableRows[] = {
    {"same_value_needs_no_prompt", true, true, true, AuthenticationResult::success(), true, true,
        nullptr, QString()},
    {"turning_on_asks_first", false, true, true, AuthenticationResult::success(), true, true,
        "turn on the lock", QString()},
    {"turning_off_asks_first", true, false, true, AuthenticationResult::success(), true, false,
        "turn off the lock", QString()},
    {"no_password_cannot_turn_on", false, true, false, AuthenticationResult::success(), false,
        false, nullptr, kNoPassword},
    {"no_password_can_still_turn_off", true, false, false, AuthenticationResult::success(), true,
        false, "turn off the lock", QString()},
    {"failed_prompt_keeps_the_setting", false, true, true,
        AuthenticationResult::failure(AppLockCode::failed), false, false, "turn on the lock",
        QStringLiteral("That didn't match. Try again.")},
    {"cancelled_prompt_keeps_the_setting", true, false, true,
        AuthenticationResult::failure(AppLockCode::userCancel), false, true, "turn off the lock",
        QString()},
};

class AppLockEnable : public AppLockTest, public ::testing::WithParamInterface<EnableRow>
{
};

TEST_P(AppLockEnable, switches_only_after_authenticating)
{
    const EnableRow &row = GetParam();
    // Built unlocked even for rows that then store the setting as on, so the last checks show that
    // setEnabled() itself never locks.
    auto lock = makeLock(false);
    settings.setValue(AppLock::Keys::enabled(), row.storedOn);
    canAuthenticate = row.canAuthenticate;
    answer = row.answer;

    const bool result = QCoro::waitFor(lock->setEnabled(row.requested));

    EXPECT_EQ(result, row.returns);
    EXPECT_EQ(lock->enabled(), row.storedAfter);
    // Comparing the whole list checks the wording and also that there was at most one prompt.
    EXPECT_EQ(reasons, row.reason ? QStringList {QString::fromUtf8(row.reason)} : QStringList {});
    EXPECT_EQ(lock->failure(), row.failure);
    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(lock->isAuthenticating());
}

INSTANTIATE_TEST_SUITE_P(Table, AppLockEnable, ::testing::ValuesIn(kEnableRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppLockTest, blocks_only_while_the_shared_lock_is_locked)
{
    // Holds only while no earlier test in the same process has left a shared lock behind.
    EXPECT_FALSE(AppLock::blocks());

    auto lock = makeLock(true);
    AppLock::setShared(lock.get());
    EXPECT_TRUE(AppLock::blocks());

    QCoro::waitFor(lock->unlock());
    EXPECT_FALSE(AppLock::blocks());

    // Locks again before the lock is destroyed, so that blocks() turning false can only come from
    // the shared lock being gone, not from its being unlocked.
    lock->lock();
    lock.reset();
    EXPECT_FALSE(AppLock::blocks());
    EXPECT_TRUE(AppLock::shared().isNull());
}

TEST_F(AppLockTest, watching_a_system_without_buses_is_quiet)
{
    settings.setValue(AppLock::Keys::enabled(), false);

    AppLock lock(&settings, true);
    // Delivers whatever the constructor may have queued, so a late effect would show before the
    // check.
    QCoreApplication::processEvents();

    EXPECT_FALSE(lock.isLocked());
}

// The default authentication: our prompt, then PAM with a private service.
class ScriptedPrompt : public PasswordPrompt
{
public:
    // No value means the prompt was cancelled, which is different from an empty password.
    std::optional<QByteArray> typed;
    QString reason;

    QCoro::Task<std::optional<QByteArray>> askPassword(QString why) override
    {
        reason = why;
        co_return typed;
    }
};

struct SystemRow
{
    const char *name;
    const char *module; // nullptr: no prompt installed
    std::optional<QByteArray> typed;
    std::optional<AppLockCode> expected;
};

// pam_permit accepts and pam_deny refuses whatever was typed, so these rows test the path and not
// the password. The cancelled row uses pam_permit on purpose: if the cancel were passed on to PAM,
// the result would be a success. The row without a prompt also gets a permitting service, so its
// error cannot come from PAM.
const SystemRow kSystemRows[] = {
    {"accepted_password", "pam_permit.so", QByteArray("pw"), std::nullopt},
    {"refused_password", "pam_deny.so", QByteArray("pw"), AppLockCode::failed},
    {"cancelled_prompt", "pam_permit.so", std::nullopt, AppLockCode::userCancel},
    {"no_prompt", nullptr, QByteArray("pw"), AppLockCode::other},
};

class AppLockSystem : public AppLockTest, public ::testing::WithParamInterface<SystemRow>
{
};

TEST_P(AppLockSystem, asks_the_prompt_then_pam)
{
    const SystemRow &row = GetParam();
    // PAM finds a service by its file name inside the configuration folder, so this name must
    // equal the one given to PamAuthenticator below. The file is closed first, so that its line is
    // on disk when PAM reads it.
    QFile service(dir.filePath(QStringLiteral("quillmoor-test")));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write(QByteArray("auth required ") + (row.module ? row.module : "pam_permit.so"));
    service.close();
    AppLock lock(&settings, false);
    lock.setPamAuthenticator(PamAuthenticator(QStringLiteral("quillmoor-test"), dir.path()));
    ScriptedPrompt prompt;
    prompt.typed = row.typed;
    if (row.module)
        lock.setPasswordPrompt(&prompt);

    const AuthenticationResult result
        = QCoro::waitFor(lock.authenticate(QStringLiteral("unlock your invoices")));

    // Without a prompt the lock cannot authenticate, even though the PAM service is in place.
    EXPECT_EQ(lock.canAuthenticate(), row.module != nullptr);
    if (row.expected) {
        // Ends the test on an unexpected success, since the next line reads an error that would
        // not exist.
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(result.error->code, *row.expected);
    } else {
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(prompt.reason, QStringLiteral("unlock your invoices"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AppLockSystem, ::testing::ValuesIn(kSystemRows),
    [](const auto &info) { return std::string(info.param.name); });

// The tests' PAM service checks the password with a script; pam_exec reports its refusal as a
// system error, whose text PAM gives in the system's language.
TEST_F(AppLockTest, a_refused_password_shows_the_apps_sentence_not_pams)
{
    QFile checker(dir.filePath(QStringLiteral("check-password")));
    ASSERT_TRUE(checker.open(QIODevice::WriteOnly));
    // Reads up to the NUL byte, keeping backslashes and outer spaces. The comparison comes last,
    // so its status becomes the script's: "secret" exits with 0 and "Secret" with 1.
    checker.write("IFS= read -r -d '' password\n[ \"$password\" = secret ]\n");
    checker.close();
    QFile service(dir.filePath(QStringLiteral("quillmoor-test")));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    // Without expose_authtok the script would receive no password and refuse every one. Naming
    // /bin/bash as the command means the script file needs no execute permission.
    service.write("auth required pam_exec.so expose_authtok quiet /bin/bash "
        + QFile::encodeName(checker.fileName()) + '\n');
    service.close();
    settings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&settings, false);
    lock.setPamAuthenticator(PamAuthenticator(QStringLiteral("quillmoor-test"), dir.path()));
    ScriptedPrompt prompt;
    lock.setPasswordPrompt(&prompt);
    ASSERT_TRUE(lock.isLocked());

    prompt.typed = QByteArray("Secret");
    QCoro::waitFor(lock.unlock());

    EXPECT_TRUE(lock.isLocked());
    EXPECT_EQ(lock.failure(), QStringLiteral("That didn't match. Try again."));

    // A second attempt on the same lock shows that a refusal neither wears it out nor leaves its
    // message after success.
    prompt.typed = QByteArray("secret");
    QCoro::waitFor(lock.unlock());

    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.failure(), QString());
}

} // namespace
