#include "app/selfcheck/SelfCheckBackups.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/values/Identity.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/models/search/QuickOpen.h"

#include <QAction>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

namespace SelfCheck {

namespace {

using LockAnswerCode = AuthenticationResult::Error::Code;

AuthenticationResult lockCancelled()
{
    return AuthenticationResult::failure(LockAnswerCode::userCancel);
}

// The answer is shared by the whole run: later families start from a cancel, however this
// one ends.
struct LockAnswerReset
{
    LockAnswerReset() = default;
    LockAnswerReset(const LockAnswerReset &) = delete;
    LockAnswerReset &operator=(const LockAnswerReset &) = delete;
    ~LockAnswerReset() { nextAuthentication() = lockCancelled(); }
};

// One of the window's texts is exactly `text`.
bool lockWindowShows(QWidget *window, const QString &text)
{
    return window && Accessibility::texts(window).contains(text);
}

QString lastLockReason()
{
    const QStringList &reasons = authenticationReasons();
    return reasons.isEmpty() ? QString() : reasons.last();
}

// An invoice number that must never show while locked; "INV-" itself when there is none, so
// that any invoice number on the lock screen still fails the check.
QString lockProbeNumber(const DocumentsModel *documents)
{
    const QString prefix = QStringLiteral("INV-");
    if (documents) {
        for (const Document *invoice : documents->documents({DocumentKind::invoice})) {
            const QString number = invoice->number();
            if (number.startsWith(prefix))
                return number;
        }
    }
    return prefix;
}

bool hidesLockedData(const QStringList &texts, const QString &probe)
{
    return std::none_of(texts.begin(), texts.end(), [&probe](const QString &text) {
        return text.contains(probe) || text == title(SidebarSection::overview);
    });
}

} // namespace

QCoro::Task<> checkLock(Subjects subjects)
{
    AppEnvironment *const environment = subjects.scene.environment;
    if (!environment)
        co_return;
    AppLock *const lock = environment->lock();
    const QPointer<QMainWindow> window = subjects.window;
    const LockAnswerReset answerReset;

    // Switching the lock on must never stop at the question whether a password exists.
    lock->canAuthenticate = [] {
        return true;
    };
    environment->navigator()->setSection(SidebarSection::invoices);
    co_await sleep(std::chrono::milliseconds(300));
    const QString probe = lockProbeNumber(subjects.documents);

    nextAuthentication() = lockCancelled();
    bool answered = co_await lock->setEnabled(true);
    check(QStringLiteral("turning the lock on asks, and a cancel leaves it off"),
        !answered && !lock->enabled(), QString());

    nextAuthentication() = AuthenticationResult::success();
    answered = co_await lock->setEnabled(true);
    check(QStringLiteral("turning the lock on with your login password"),
        answered && lock->enabled() && lastLockReason() == QStringLiteral("turn on the lock"),
        listText(authenticationReasons()));

    // Opening the menu refreshes the item, which stays disabled while the lock is off.
    const std::optional<MenuItem> lockItem
        = menuItem(QStringLiteral("Lock %1").arg(Identity::productName()), QStringLiteral("Go"));
    if (!lockItem)
        co_return;
    shortcutCheck(QStringLiteral("Go › Lock is Ctrl+Meta+L"), lockItem->action,
        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_L));

    // Locking asks for nothing; the lock screen's own prompt is answered as dismissed.
    nextAuthentication() = lockCancelled();
    lockItem->action->trigger();
    const QString lockedTitle = QStringLiteral("%1 is Locked").arg(Identity::productName());
    bool shown = co_await waitUntil(
        [&] { return lock->isLocked() && lockWindowShows(window, lockedTitle); });
    check(QStringLiteral("Lock locks"), shown, QString());

    const QStringList lockedTexts = window ? Accessibility::texts(window) : QStringList();
    check(QStringLiteral("and hides your data"), hidesLockedData(lockedTexts, probe),
        listText(lockedTexts.mid(0, 12)));
    snapshot(window, QStringLiteral("locked"));

    if (QuickOpen *const quickOpen = environment->quickOpen()) {
        if (const std::optional<MenuItem> quickOpenItem
            = menuItem(QStringLiteral("Quick Open…"), QStringLiteral("Go"))) {
            quickOpenItem->action->trigger();
            check(QStringLiteral("Ctrl+K does nothing while locked"), !quickOpen->isPresented(),
                QString());
        }
    }

    nextAuthentication() = AuthenticationResult::failure(LockAnswerCode::failed);
    co_await lock->unlock();
    const QString refused = QStringLiteral("That didn't match. Try again.");
    shown = co_await waitUntil([&] { return lockWindowShows(window, refused); });
    check(QStringLiteral("a failed unlock keeps it locked, and says so"), lock->isLocked() && shown,
        lock->failure());

    nextAuthentication() = AuthenticationResult::success();
    (void)Accessibility::press(QStringLiteral("Unlock"), window);
    const bool unlocked = co_await waitUntil([lock] { return !lock->isLocked(); });
    check(QStringLiteral("Unlock unlocks"),
        unlocked && lastLockReason() == QStringLiteral("unlock your invoices"), QString());

    shown = co_await waitUntil(
        [&] { return lockWindowShows(window, title(SidebarSection::overview)); });
    check(QStringLiteral("and the window is back"), shown, QString());

    // The lock screen asks as soon as it shows in the active app; a granted answer there would
    // unlock before the lock could be read, so it is dismissed until the checks are made.
    lock->setLockAfter(5);
    const QDateTime reference = QDateTime::currentDateTimeUtc();
    nextAuthentication() = lockCancelled();
    lock->appDidResignActive(reference);
    lock->appDidBecomeActive(reference.addSecs(240));
    check(QStringLiteral("back within 5 minutes, it stays open"), !lock->isLocked(), QString());
    lock->appDidResignActive(reference);
    lock->appDidBecomeActive(reference.addSecs(360));
    check(QStringLiteral("away longer, it locks"), lock->isLocked(), QString());
    nextAuthentication() = AuthenticationResult::success();
    co_await lock->unlock();

    lock->setLockAfter(0);
    nextAuthentication() = lockCancelled();
    lock->appDidResignActive(reference);
    check(QStringLiteral("set to lock on switching away, it does"), lock->isLocked(), QString());
    nextAuthentication() = AuthenticationResult::success();
    co_await lock->unlock();

    lock->setLockAfter(5);
    nextAuthentication() = AuthenticationResult::success();
    answered = co_await lock->setEnabled(false);
    check(QStringLiteral("turning the lock off asks too"),
        answered && !lock->enabled() && lastLockReason() == QStringLiteral("turn off the lock"),
        QString());

    lock->lock();
    check(QStringLiteral("with the lock off, nothing locks"), !lock->isLocked(), QString());
}

} // namespace SelfCheck
