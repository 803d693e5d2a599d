/*
 * Sets up an update check that runs for real but stays on loopback. The constructor publishes a
 * feed and its signature on the local server, then builds an UpdateChecker around that URL and the
 * signer's public key and gives it to the AppUpdater. checkForUpdates counts a request before
 * passing it on, and checkFeedRead waits until the updater has a result to judge.
 */
#include "app/selfcheck/FakeUpdates.h"

#include "app/selfcheck/SelfCheck.h"

#include "app/update/AppUpdater.h"
#include "app/update/UpdateChecker.h"
#include "app/update/UpdateConfiguration.h"

#include <QDateTime>
#include <QSettings>

namespace SelfCheck {

FakeUpdates::FakeUpdates(bool tamperedSignature)
    : m_settings(std::make_unique<QSettings>(
        m_folder.filePath(QStringLiteral("updates.ini")), QSettings::IniFormat))
{
    m_settings->setValue(AppUpdater::checksAutomaticallyKey, false);
    // The feed offers the same version the checker is told is current, so a good check has nothing
    // newer to announce.
    const QString version = UpdateConfiguration::builtIn().currentVersion;
    const QByteArray feed = R"({"version": ")" + version.toUtf8()
        + R"(", "notes": "", "downloadPage": "https://brell.com/quillmoor"})";
    m_server.set("/feed.json", {200, feed});
    // The extra space goes into the signed text only, so the signature is well formed but belongs
    // to a text one byte longer than the feed served.
    const QByteArray signedText = tamperedSignature ? feed + ' ' : feed;
    m_server.set("/feed.json.sig", {200, m_signer.sign(signedText).toBase64()});
    auto checker = std::make_unique<UpdateChecker>(
        UpdateConfiguration {
            m_server.url(QStringLiteral("/feed.json")), m_signer.publicKey(), version},
        UpdateChecker::Transport::loopbackHttpAllowedForTests, UpdateChecker::Limits());
    m_updater = std::make_unique<AppUpdater>(
        m_settings.get(), std::move(checker), [] { return QDateTime::currentDateTimeUtc(); });
}

FakeUpdates::~FakeUpdates() = default;

void FakeUpdates::setChecksAutomatically(bool checksAutomatically)
{
    m_checksAutomatically = checksAutomatically;
    emit checksAutomaticallyChanged();
}

void FakeUpdates::checkForUpdates()
{
    ++m_checks;
    m_updater->checkForUpdates();
}

QCoro::Task<> checkFeedRead(const FakeUpdates &updates)
{
    const AppUpdater &updater = updates.updater();
    // The coroutine holds references, so `updates` must outlive the wait.
    co_await waitUntil([&updater] { return updater.lastResult().has_value(); }, feedReadTimeout);
    const std::optional<UpdateCheckResult> result = updater.lastResult();
    check(QStringLiteral("and the signed feed is read"),
        result && result->outcome != UpdateCheckResult::Outcome::failed,
        result ? result->message : QStringLiteral("no answer"));
}

} // namespace SelfCheck
