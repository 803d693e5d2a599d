/*
 * Runs update checks on request and by timer over a single checker. Both ways meet in start, which
 * notes who asked; finished then stores the time, keeps the result and arms the single-shot timer
 * again. The last check's time lives in the settings, so the interval carries over restarts.
 */
#include "app/update/AppUpdater.h"

#include "app/update/UpdateChecker.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>

AppUpdater::AppUpdater(QSettings *settings, QObject *parent)
    : AppUpdater(settings, std::make_unique<UpdateChecker>(UpdateConfiguration::builtIn()),
        &QDateTime::currentDateTimeUtc, parent)
{ }

AppUpdater::AppUpdater(
    QSettings *settings, std::unique_ptr<UpdateChecker> checker, Clock clock, QObject *parent)
    : AppUpdating(parent)
    , m_settings(settings)
    , m_checker(std::move(checker))
    , m_clock(std::move(clock))
    , m_timer(new QTimer(this))
{
    Q_ASSERT(m_settings && m_checker);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { start(false); });
    connect(m_checker.get(), &UpdateChecker::finished, this, &AppUpdater::finished);
    connect(m_checker.get(), &UpdateChecker::checkingChanged, this,
        &AppUpdating::canCheckForUpdatesChanged);
    // Comes last because it needs the settings, checker, clock and timer. Even an overdue check
    // starts only from the event loop, not inside this constructor.
    scheduleAutomaticCheck();
}

// Defined here, where UpdateChecker is a complete type, as the unique_ptr needs in order to delete
// it.
AppUpdater::~AppUpdater() = default;

bool AppUpdater::isBuiltIn()
{
    return !UpdateConfiguration::builtIn().feedUrl.isEmpty();
}

QString AppUpdater::checkerName()
{
    return QStringLiteral("Update checker");
}

QString AppUpdater::buildInfo(const QString &versionText)
{
    return QStringLiteral("Quillmoor %1, release\n%2: %3\n")
        .arg(versionText, checkerName(),
            isBuiltIn() ? QStringLiteral("loaded") : QStringLiteral("missing"));
}

bool AppUpdater::checksAutomatically() const
{
    return m_settings->value(checksAutomaticallyKey, true).toBool();
}

void AppUpdater::setChecksAutomatically(bool checksAutomatically)
{
    // Compared before the write, since the getter reads the same key. An unchanged value is still
    // stored, which turns the default of true into an explicit setting.
    const bool changed = this->checksAutomatically() != checksAutomatically;
    m_settings->setValue(checksAutomaticallyKey, checksAutomatically);
    if (!changed)
        return;
    scheduleAutomaticCheck();
    emit checksAutomaticallyChanged();
}

QString AppUpdater::automaticChecksUnavailableReason() const
{
    const UpdateConfiguration &configuration = m_checker->configuration();
    // The address is tested first, so a build lacking both reports the address. An empty text
    // means automatic checks are available.
    if (configuration.feedUrl.isEmpty())
        return tr("This build has no address to check for updates at.");
    if (configuration.publicKey.isEmpty())
        return tr("This build has no key to verify updates with, so it doesn't check on its own.");
    return QString();
}

bool AppUpdater::canCheckForUpdates() const
{
    return !m_checker->configuration().feedUrl.isEmpty() && !m_checker->isChecking();
}

void AppUpdater::checkForUpdates()
{
    if (canCheckForUpdates())
        start(true);
}

bool AppUpdater::canCheckAutomatically() const
{
    // Without a key every check would fail, and failures of automatic checks are not shown.
    return checksAutomatically() && automaticChecksUnavailableReason().isEmpty();
}

std::optional<QDateTime> AppUpdater::nextAutomaticCheck() const
{
    if (!canCheckAutomatically())
        return std::nullopt;
    const QDateTime now = m_clock();
    const QDateTime last
        = QDateTime::fromString(m_settings->value(lastCheckKey).toString(), Qt::ISODateWithMs);
    // A last check in the future means the clock was set back: check now rather than wait.
    if (!last.isValid() || last > now)
        return now;
    // With an interval of 24 hours, say, a check 10 hours ago gives a time 14 hours ahead, and one
    // 30 hours ago gives now.
    return std::max(now, last.addDuration(checkInterval));
}

void AppUpdater::start(bool userInitiated)
{
    // Returns before the flag below changes, so a running check keeps the origin it started with.
    if (m_checker->isChecking())
        return;
    m_timer->stop();
    m_userInitiated = userInitiated;
    m_checker->check();
}

void AppUpdater::finished(const UpdateCheckResult &result)
{
    // Stored whatever the outcome, so a failed check also waits a full interval. It must precede
    // the rescheduling below, which reads this key and would otherwise find the old time, perhaps
    // already due.
    m_settings->setValue(lastCheckKey, m_clock().toUTC().toString(Qt::ISODateWithMs));
    m_lastResult = result;
    if (m_userInitiated || result.outcome == UpdateCheckResult::Outcome::updateAvailable)
        emit resultReady(result);
    scheduleAutomaticCheck();
}

void AppUpdater::scheduleAutomaticCheck()
{
    const std::optional<QDateTime> due = nextAutomaticCheck();
    // No timer runs during a check; finished schedules the next one, which requires the checker to
    // report by then that it is no longer checking.
    if (!due || m_checker->isChecking()) {
        m_timer->stop();
        return;
    }
    // The clock is read a second time here, so a check due now can come out slightly negative: -5
    // ms becomes 0.
    const qint64 delay = std::clamp<qint64>(
        m_clock().msecsTo(*due), 0, std::chrono::milliseconds(checkInterval).count());
    m_timer->start(std::chrono::milliseconds(delay));
}

#include "moc_AppUpdater.cpp"
