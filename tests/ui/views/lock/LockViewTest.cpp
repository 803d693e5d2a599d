/*
 * Checks the lock screen together with a real AppLock, whose password prompt is replaced by a
 * hook. A click, a key or showing the view in the active app makes the lock call the hook, which
 * logs the reason and then answers at once or waits for a promise the test controls. The view must
 * follow the lock through this: button text, failure message and focus. The length of the reasons
 * list is the number of prompts opened.
 */
#include "ui/views/lock/LockView.h"

#include "ui/models/lock/AppLock.h"

#include <QApplication>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

using Code = AuthenticationResult::Error::Code;

// The view gets a plain pointer to the lock, and the lock one to the settings, so the order of the
// members matters: the view is destroyed first and the temporary folder last.
class LockViewTest : public ::testing::Test
{
protected:
    LockViewTest()
    {
        // Written before the lock is made, so that the lock finds itself enabled when it starts.
        settings.setValue(AppLock::Keys::enabled(), true);
        lock = std::make_unique<AppLock>(&settings, false);
        lock->authenticate = [this](QString reason) -> QCoro::Task<AuthenticationResult> {
            reasons << reason;
            if (pending)
                co_return co_await pending->future();
            co_return answer;
        };
        view = std::make_unique<LockView>(lock.get());
        // Replaces the real question, whose answer would depend on the desktop the tests run on.
        view->appIsActive = [this] {
            return appActive;
        };
    }

    QTemporaryDir dir;
    // A file in the temporary folder keeps the user's own settings out of the tests.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppLock> lock;
    std::unique_ptr<LockView> view;
    AuthenticationResult answer = AuthenticationResult::success();
    // Null means the prompt answers at once with "answer". When set, the prompt stays open until
    // the test finishes the promise.
    std::unique_ptr<QPromise<AuthenticationResult>> pending;
    bool appActive = false;
    QStringList reasons;
};

TEST_F(LockViewTest, shows_the_lock_screen_texts)
{
    view->show();

    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Quillmoor is Locked"));
    EXPECT_EQ(view->messageLabel()->text(), QStringLiteral("Unlock with your login password."));
    EXPECT_EQ(view->unlockButton()->text(), QStringLiteral("Unlock"));
    EXPECT_EQ(view->unlockButton()->accessibleName(), QStringLiteral("Unlock"));
    EXPECT_TRUE(view->unlockButton()->isEnabled());
    EXPECT_FALSE(view->failureLabel()->isVisible());
    EXPECT_TRUE(reasons.isEmpty()) << "no prompt over another app";
}

TEST_F(LockViewTest, asks_at_once_when_shown_in_the_active_app)
{
    appActive = true;

    view->show();

    // Exactly one prompt, with no click; the fixture's default answer is success, so it also
    // unlocks.
    EXPECT_EQ(reasons, QStringList {QStringLiteral("unlock your invoices")});
    EXPECT_FALSE(lock->isLocked());
}

struct ClickRow
{
    const char *name;
    AuthenticationResult answer;
    bool locked;
    const char *failure; // "" when hidden
};

// A mismatch is explained, while a cancel stays silent because the user chose it. Markup in a
// system message has to appear letter by letter.
const ClickRow kClickRows[] = {
    {"success_unlocks", AuthenticationResult::success(), false, ""},
    {"mismatch_shows_why", AuthenticationResult::failure(Code::failed), true,
        "That didn't match. Try again."},
    {"cancel_shows_nothing", AuthenticationResult::failure(Code::userCancel), true, ""},
    {"other_error_shows_its_text_plainly",
        AuthenticationResult::failure(Code::other, QStringLiteral("<b>PAM</b> is down")), true,
        "<b>PAM</b> is down"},
};

class LockViewClick : public LockViewTest, public ::testing::WithParamInterface<ClickRow>
{
};

TEST_P(LockViewClick, unlock_button_calls_the_hook)
{
    const ClickRow &row = GetParam();
    answer = row.answer;
    view->show();

    QTest::mouseClick(view->unlockButton(), Qt::LeftButton);

    // The app counts as inactive here, so showing the view asked nothing and the one reason comes
    // from the click.
    EXPECT_EQ(reasons, QStringList {QStringLiteral("unlock your invoices")});
    EXPECT_EQ(lock->isLocked(), row.locked);
    EXPECT_EQ(view->failureLabel()->text(), QString::fromUtf8(row.failure));
    EXPECT_EQ(view->failureLabel()->isVisible(), *row.failure != '\0');
    EXPECT_EQ(view->failureLabel()->textFormat(), Qt::PlainText);
}

INSTANTIATE_TEST_SUITE_P(Table, LockViewClick, ::testing::ValuesIn(kClickRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LockViewTest, waits_while_the_prompt_is_open)
{
    pending = std::make_unique<QPromise<AuthenticationResult>>();
    // A promise has to be started before it can take a result and be finished.
    pending->start();
    view->show();

    QTest::mouseClick(view->unlockButton(), Qt::LeftButton);
    // A second request while the prompt is open must not open another, so the count below stays at
    // 1.
    QTest::keyClick(view.get(), Qt::Key_Return);

    EXPECT_EQ(view->unlockButton()->text(), QStringLiteral("Waiting…"));
    EXPECT_FALSE(view->unlockButton()->isEnabled());
    EXPECT_EQ(reasons.size(), 1);

    pending->addResult(AuthenticationResult::failure(Code::failed));
    pending->finish();
    // The waiting coroutine resumes from the event loop, so the result arrives some turns later.
    // Waiting for events keeps the loop from spinning.
    while (lock->isAuthenticating())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    EXPECT_EQ(view->unlockButton()->text(), QStringLiteral("Unlock"));
    EXPECT_TRUE(view->unlockButton()->isEnabled());
    EXPECT_EQ(view->failureLabel()->text(), QStringLiteral("That didn't match. Try again."));
}

TEST_F(LockViewTest, return_unlocks_like_the_button)
{
    view->show();
    QApplication::setActiveWindow(view.get());

    // Sent to the focused widget, as a real key press would be, so it also needs the focus to
    // start in the right place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(reasons.size(), 1);
    EXPECT_FALSE(lock->isLocked());
}

// However the prompt ends without unlocking, the focus is back on Unlock, so Space asks again.
TEST_F(LockViewTest, the_focus_is_back_on_unlock_when_the_prompt_ends_locked)
{
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_EQ(QApplication::focusWidget(), view->unlockButton());

    for (const Code code : {Code::userCancel, Code::failed}) {
        // A finished promise can't be used again, so each round makes its own.
        pending = std::make_unique<QPromise<AuthenticationResult>>();
        pending->start();
        const qsizetype asked = reasons.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Stops here if no prompt opened, since the rest of the round would then prove nothing.
        ASSERT_EQ(reasons.size(), asked + 1) << int(code);
        pending->addResult(AuthenticationResult::failure(code));
        pending->finish();
        while (lock->isAuthenticating())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();

        EXPECT_EQ(QApplication::focusWidget(), view->unlockButton()) << int(code);
    }
    // The last round's finished promise is still set, so this prompt gets the same failure. Two
    // rounds and this press make 3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(reasons.size(), 3) << "Space asks again";
}

} // namespace
