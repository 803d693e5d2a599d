#pragma once

#include "ui/models/lock/AuthenticationResult.h"
#include "ui/models/lock/PamAuthenticator.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

class PasswordPrompt;
class QSettings;

// The app lock: hides the user's data behind the lock screen until they give their login
// password. It holds the lock state, reads and writes the two lock settings, locks at the
// moments the system reports (leaving the app for long enough, sleep, session switch, screen
// lock) and runs the authentication through two replaceable hooks. Main thread only.
class AppLock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY isLockedChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(qint64 lockAfter READ lockAfter WRITE setLockAfter NOTIFY lockAfterChanged)

public:
    // The settings keys.
    struct Keys
    {
        [[nodiscard]] static QString enabled() { return QStringLiteral("lockEnabled"); }
        [[nodiscard]] static QString after() { return QStringLiteral("lockAfterMinutes"); }
    };

    // Answers success or a failure for a reason such as "unlock your invoices".
    using AuthenticateHook = std::function<QCoro::Task<AuthenticationResult>(QString reason)>;
    // Whether authenticating is possible at all.
    using CanAuthenticateHook = std::function<bool()>;
    using Clock = std::function<QDateTime()>;

    static constexpr int64_t defaultLockAfter = 5;

    // `settings` is not owned and must outlive the lock. With `watchSystem` the lock follows
    // the application's activation and the system's sleep and screen-lock signals.
    AppLock(QSettings *settings, bool watchSystem, QObject *parent = nullptr);
    ~AppLock() override;

    // The minutes offered for lockAfter: 0, 1, 5, 15, 60.
    [[nodiscard]] static QList<int> afterChoices();

    // The process's lock, set by the composition root; not owned.
    [[nodiscard]] static QPointer<AppLock> shared();
    static void setShared(AppLock *lock);
    // True while the shared lock exists and is locked: commands and assistant calls refuse.
    [[nodiscard]] static bool blocks();

    // The sentence shown for a failed authentication; absent for a cancelled prompt.
    [[nodiscard]] static std::optional<QString> message(const AuthenticationResult::Error &error);

    [[nodiscard]] bool isLocked() const { return m_isLocked; }
    [[nodiscard]] bool isAuthenticating() const { return m_isAuthenticating; }
    // Empty when there is nothing to show.
    [[nodiscard]] QString failure() const { return m_failure; }
    // Read afresh from the settings on every call.
    [[nodiscard]] bool enabled() const;
    // Minutes; 5 when the stored value is absent or not a whole number.
    [[nodiscard]] int64_t lockAfter() const;
    void setLockAfter(int64_t minutes);

    // Locks now, when the lock is enabled.
    void lock();
    // Asks for authentication and unlocks on success. Does nothing while unlocked or while a
    // prompt is already open.
    QCoro::Task<> unlock();
    // Switches the lock on or off after a successful authentication; true when the setting
    // now has the requested value. Does not lock or unlock the app.
    QCoro::Task<bool> setEnabled(bool on);

    void appDidResignActive(const QDateTime &now);
    void appDidBecomeActive(const QDateTime &now);

    // The default of `authenticate`: the password prompt, then PAM.
    QCoro::Task<AuthenticationResult> authenticateWithSystem(QString reason);

    // The dialog that asks for the password; not owned. Without one, authenticating fails.
    void setPasswordPrompt(PasswordPrompt *prompt);
    void setPamAuthenticator(const PamAuthenticator &pam) { m_pam = pam; }

    // Replaceable hooks; the self-check and tests answer without a prompt.
    AuthenticateHook authenticate;
    CanAuthenticateHook canAuthenticate;
    // The time the application-state observer passes on.
    Clock now;

signals:
    void isLockedChanged();
    void isAuthenticatingChanged();
    void failureChanged();
    void enabledChanged();
    void lockAfterChanged();

private:
    void watchApplicationState();
    void setLocked(bool locked);
    void setAuthenticating(bool authenticating);
    void setFailure(const QString &failure);

    QSettings *const m_settings;
    QPointer<PasswordPrompt> m_prompt;
    PamAuthenticator m_pam;
    bool m_isLocked = false;
    bool m_isAuthenticating = false;
    QString m_failure;
    std::optional<QDateTime> m_resignedAt;
    bool m_appWasActive = false;
};
