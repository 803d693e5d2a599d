/*
 * Holds whether the app is locked and moves between locked and unlocked on the app's activation
 * changes, system lock requests and answers to a password prompt. Activation changes reach the two
 * appDid methods, which compare the time away with the stored minutes and end in lock(). Unlocking
 * and switching the setting both await the `authenticate` hook, which by default asks the prompt
 * for a password and hands it to PAM. Each of them then checks that the lock still exists before
 * touching its state. A static weak pointer lets other code ask whether the app is locked without
 * holding the object.
 */
#include "ui/models/lock/AppLock.h"

#include "ui/models/lock/PasswordPrompt.h"
#include "ui/models/lock/SystemLockWatcher.h"

#include <QGuiApplication>
#include <QSettings>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

QPointer<AppLock> &sharedLock()
{
    // A QPointer turns null when the lock is destroyed, so blocks() then answers false instead of
    // reading a dead object.
    static QPointer<AppLock> lock;
    return lock;
}

// Whole numbers only, whether the settings hold a number or (as INI files do) its text.
std::optional<int64_t> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return int64_t(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // 5.0 gives 5, while 5.5, NaN and infinity give nothing. The range test must come before
        // the cast, which is undefined for a value that doesn't fit.
        const double number = value.toDouble();
        // 2^63 is the first double beyond the signed 64-bit range.
        if (!std::isfinite(number) || number != std::trunc(number) || number < -0x1p63
            || number >= 0x1p63)
            return std::nullopt;
        return int64_t(number);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QByteArray text = value.toString().toLatin1();
        int64_t number = 0;
        // from_chars stops at the first character it can't use, so the end is compared as well:
        // "15" gives 15, but "15 min" and "5.0" give nothing. Numbers too large for 64 bits come
        // back as an error.
        const auto [end, error]
            = std::from_chars(text.constData(), text.constData() + text.size(), number);
        if (text.isEmpty() || error != std::errc() || end != text.constData() + text.size())
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

AppLock::AppLock(QSettings *settings, bool watchSystem, QObject *parent)
    : QObject(parent)
    , now([] { return QDateTime::currentDateTimeUtc(); })
    , m_settings(settings)
{
    authenticate = [this](QString reason) {
        return authenticateWithSystem(std::move(reason));
    };
    // False until setPasswordPrompt has been given a dialog, and again once that dialog is
    // destroyed, as m_prompt is a QPointer.
    canAuthenticate = [this] {
        return m_prompt && m_pam.canAuthenticate();
    };

    // An app whose lock is on starts locked, before any window shows.
    m_isLocked = enabled();

    if (watchSystem) {
        watchApplicationState();
        auto *watcher = new SystemLockWatcher(this);
        connect(watcher, &SystemLockWatcher::lockRequested, this, &AppLock::lock);
    }
}

AppLock::~AppLock() = default;

QList<int> AppLock::afterChoices()
{
    return {0, 1, 5, 15, 60};
}

QPointer<AppLock> AppLock::shared()
{
    return sharedLock();
}

void AppLock::setShared(AppLock *lock)
{
    sharedLock() = lock;
}

bool AppLock::blocks()
{
    const QPointer<AppLock> lock = sharedLock();
    return lock && lock->isLocked();
}

std::optional<QString> AppLock::message(const AuthenticationResult::Error &error)
{
    using Code = AuthenticationResult::Error::Code;
    switch (error.code) {
    case Code::failed:
        return tr("That didn't match. Try again.");
    case Code::userCancel:
    case Code::systemCancel:
    case Code::appCancel:
        return std::nullopt;
    case Code::other:
        break;
    }
    return error.description;
}

bool AppLock::enabled() const
{
    return m_settings->value(Keys::enabled(), false).toBool();
}

int64_t AppLock::lockAfter() const
{
    return wholeNumber(m_settings->value(Keys::after())).value_or(defaultLockAfter);
}

void AppLock::setLockAfter(int64_t minutes)
{
    // Compared through lockAfter(), before the write: storing 5 where no value exists writes the
    // key but emits nothing, because the default was 5 already.
    const bool changed = lockAfter() != minutes;
    m_settings->setValue(Keys::after(), qint64(minutes));
    if (changed)
        emit lockAfterChanged();
}

void AppLock::lock()
{
    if (!enabled())
        return;
    setLocked(true);
    // Drops the message of an earlier attempt, so the lock screen doesn't open with it.
    setFailure({});
}

QCoro::Task<> AppLock::unlock()
{
    if (!m_isLocked || m_isAuthenticating)
        co_return;
    // Set before the await, so a second call made while the prompt is open returns at the check
    // above.
    setAuthenticating(true);

    QString reason = tr("unlock your invoices");
    // The lock can be destroyed while the prompt is open; `this` may be used after the await only
    // if this pointer is still set.
    QPointer<AppLock> self(this);
    const AuthenticationResult result = co_await authenticate(std::move(reason));
    if (!self)
        co_return;

    if (result.succeeded()) {
        setLocked(false);
        setFailure({});
    } else {
        // A cancelled prompt has no message and becomes an empty string, which also clears an
        // earlier failure.
        setFailure(message(*result.error).value_or(QString()));
    }
    setAuthenticating(false);
}

QCoro::Task<bool> AppLock::setEnabled(bool on)
{
    // Nothing to change, so no password is asked for and the answer is true.
    if (on == enabled())
        co_return true;
    // Checked only when switching on, so nobody turns on a lock that they then have no way to
    // open.
    if (on && !canAuthenticate()) {
        setFailure(tr("This computer has no login password to unlock with. "
                      "Set one up in your system settings first."));
        co_return false;
    }

    // Kept out of the awaited expression: GCC 12 destroys temporaries of a conditional
    // inside co_await twice.
    QString reason = on ? tr("turn on the lock") : tr("turn off the lock");
    QPointer<AppLock> self(this);
    const AuthenticationResult result = co_await authenticate(std::move(reason));
    if (!self)
        co_return false;

    if (!result.succeeded()) {
        setFailure(message(*result.error).value_or(QString()));
        co_return false;
    }
    m_settings->setValue(Keys::enabled(), on);
    setFailure({});
    emit enabledChanged();
    co_return true;
}

void AppLock::appDidResignActive(const QDateTime &now)
{
    m_resignedAt = now;
    if (enabled() && lockAfter() == 0)
        lock();
}

void AppLock::appDidBecomeActive(const QDateTime &now)
{
    // Without a recorded departure, as on the first activation after the start, there is no time
    // away to measure.
    if (enabled() && m_resignedAt) {
        const int64_t away = m_resignedAt->secsTo(now);
        const int64_t minutes = lockAfter();
        int64_t limit = 0;
        // Minutes too large for seconds in 64 bits mean "never"; too negative, "always".
        if (__builtin_mul_overflow(minutes, int64_t(60), &limit))
            limit = minutes > 0 ? std::numeric_limits<int64_t>::max()
                                : std::numeric_limits<int64_t>::min();
        // With 5 minutes the limit is 300 seconds: 299 seconds away leaves the app open, 300 locks
        // it.
        if (away >= limit)
            lock();
    }
    m_resignedAt.reset();
}

QCoro::Task<AuthenticationResult> AppLock::authenticateWithSystem(QString reason)
{
    using Code = AuthenticationResult::Error::Code;
    if (!m_prompt)
        co_return AuthenticationResult::failure(
            Code::other, tr("There is no way to ask for your password."));

    // Copied before the await, so nothing after it reads a member of a lock that may be gone by
    // then.
    const PamAuthenticator pam = m_pam;
    std::optional<QByteArray> password = co_await m_prompt->askPassword(std::move(reason));
    if (!password)
        co_return AuthenticationResult::failure(Code::userCancel);
    co_return co_await pam.authenticate(std::move(*password));
}

void AppLock::setPasswordPrompt(PasswordPrompt *prompt)
{
    m_prompt = prompt;
}

void AppLock::watchApplicationState()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    // The starting state is recorded so that the first signal counts only if it is a real change.
    m_appWasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(application, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            // Inactive, hidden and suspended follow one another; only leaving counts.
            if (active == m_appWasActive)
                return;
            m_appWasActive = active;
            if (active)
                appDidBecomeActive(now());
            else
                appDidResignActive(now());
        });
}

void AppLock::setLocked(bool locked)
{
    if (m_isLocked == locked)
        return;
    // Stored before the signal, so a slot that reads isLocked() sees the new value.
    m_isLocked = locked;
    emit isLockedChanged();
}

void AppLock::setAuthenticating(bool authenticating)
{
    if (m_isAuthenticating == authenticating)
        return;
    m_isAuthenticating = authenticating;
    emit isAuthenticatingChanged();
}

void AppLock::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

#include "moc_AppLock.cpp"
