#pragma once

#include "ui/models/update/AppUpdating.h"
#include "ui/models/update/UpdateCheckResult.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QTimer;
class UpdateChecker;

// The app's updater: checks the maker's signed feed when the user asks and, while automatic
// checks are on, once a day. It only tells what is new and where to get it; a presenter shows
// resultReady() to the user. The automatic-check choice and the time of the last check live in
// settings. Main thread only.
class AppUpdater final : public AppUpdating
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static inline const QString checksAutomaticallyKey
        = QStringLiteral("checksForUpdatesAutomatically");
    static inline const QString lastCheckKey = QStringLiteral("lastUpdateCheck");
    static constexpr std::chrono::hours checkInterval {24};

    // Checks the feed this build names. `settings` must outlive the updater. When automatic
    // checks are on and one is due, it starts at once.
    explicit AppUpdater(QSettings *settings, QObject *parent = nullptr);
    // For tests: a checker of their own and a clock.
    AppUpdater(QSettings *settings, std::unique_ptr<UpdateChecker> checker, Clock clock,
        QObject *parent = nullptr);
    ~AppUpdater() override;

    // Whether this build has update checks at all (a feed address was configured).
    [[nodiscard]] static bool isBuiltIn();
    // How the update checker names itself in build information.
    [[nodiscard]] static QString checkerName();
    // The two lines of build information, each ending in a line break: the app and its version
    // text, then the checker's name with "loaded" or "missing".
    [[nodiscard]] static QString buildInfo(const QString &versionText);

    [[nodiscard]] bool checksAutomatically() const override;
    void setChecksAutomatically(bool checksAutomatically) override;
    [[nodiscard]] QString automaticChecksUnavailableReason() const override;
    [[nodiscard]] bool canCheckForUpdates() const override;
    void checkForUpdates() override;

    // When the next automatic check is due; nothing while automatic checks are off.
    [[nodiscard]] std::optional<QDateTime> nextAutomaticCheck() const;
    [[nodiscard]] std::optional<UpdateCheckResult> lastResult() const { return m_lastResult; }

    // resultReady() carries every outcome of a check the user asked for, and a new release
    // found by an automatic check.

private:
    [[nodiscard]] bool canCheckAutomatically() const;
    void start(bool userInitiated);
    void finished(const UpdateCheckResult &result);
    void scheduleAutomaticCheck();

    QSettings *const m_settings;
    const std::unique_ptr<UpdateChecker> m_checker;
    const Clock m_clock;
    QTimer *const m_timer;
    bool m_userInitiated = false;
    std::optional<UpdateCheckResult> m_lastResult;
};
