/*
 * Tests what the build's updater is made of, then walks the update controls in the menus and
 * Settings. It first probes the built-in configuration against a loopback feed. Then it puts a
 * fake in the shared updates slot, so that the Help menu item and the Check Now button both count
 * on the same object. The steps depend on each other: the fake's count runs from one to two, and
 * sync is switched off only while the Sync tab is showing. A missing window, menu item or Settings
 * window ends the run early.
 */
#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/FakeUpdates.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "app/update/AppUpdater.h"
#include "app/update/UpdateChecker.h"
#include "app/update/UpdateConfiguration.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/models/update/AppUpdating.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Empties the slot on every way out, so no later family reaches the fake.
struct UpdatesSlotGuard
{
    ~UpdatesSlotGuard() { AppUpdates::setShared(nullptr); }
};

// Gives the labels of the tabs a user can see: tabs without a button, not shown or without text
// are left out. The ampersand marking a shortcut is removed, so "&General" reads "General". The
// list is empty when `window` isn't a SettingsWindow.
QStringList settingsTabLabels(QWidget *window)
{
    QStringList labels;
    const auto *settings = qobject_cast<SettingsWindow *>(window);
    if (!settings)
        return labels;
    for (const SettingsTab tab : allSettingsTabs) {
        const QToolButton *button = settings->tabButton(tab);
        if (button && settings->isTabShown(tab) && !button->text().isEmpty())
            labels.append(button->text().remove(u'&'));
    }
    return labels;
}

} // namespace

namespace {

// An empty `result` means the checker gave no answer before the timeout, which is not the same as
// an answer whose outcome is `failed`.
struct FeedProbe
{
    int requests = 0;
    std::optional<UpdateCheckResult> result;
};

// A checker with the build's key reads a loopback feed signed with a key made for the probe:
// what it asks of the server and what it concludes tell whether it verifies before reading.
QCoro::Task<FeedProbe> probeFeedReading(const UpdateConfiguration &configuration)
{
    // This signer's key is not the one in `configuration`, so a checker that verifies against its
    // own key has to reject the signature served below.
    TestSigner stranger;
    FeedServer server;
    const QByteArray feed
        = R"({"version": "999.0", "notes": "", "downloadPage": "https://brell.com"})";
    server.set("/feed.json", {200, feed});
    server.set("/feed.json.sig", {200, stranger.sign(feed).toBase64()});
    // Only the feed's address is replaced; the key and the current version stay the build's own,
    // so the result speaks for the real configuration.
    UpdateChecker checker(UpdateConfiguration {server.url(QStringLiteral("/feed.json")),
                              configuration.publicKey, configuration.currentVersion},
        UpdateChecker::Transport::loopbackHttpAllowedForTests, UpdateChecker::Limits());
    FeedProbe probe;
    // Connected before `check()`, so that an answer given during the call itself would be caught
    // too.
    QObject::connect(&checker, &UpdateChecker::finished,
        [&probe](const UpdateCheckResult &result) { probe.result = result; });
    checker.check();
    co_await waitUntil([&probe] { return probe.result.has_value(); }, feedReadTimeout);
    probe.requests = server.requests();
    co_return probe;
}

} // namespace

// Records two checks in either branch. The branch depends on whether the public key is empty, just
// as in `updatesChecks`, so the two must change together. The configuration is held by reference
// across the wait, so the caller has to keep it alive until this finishes.
QCoro::Task<> checkUpdateBuild(const UpdateConfiguration &configuration)
{
    const FeedProbe probe = co_await probeFeedReading(configuration);
    // Needs an actual answer: after a timeout `refused` is false, `seen` reads "no answer", and
    // the check that uses it fails.
    const bool refused
        = probe.result && probe.result->outcome == UpdateCheckResult::Outcome::failed;
    const QString seen = probe.result ? probe.result->message : QStringLiteral("no answer");
    if (!configuration.publicKey.isEmpty()) {
        const QUrl productFeed(QStringLiteral("https://updates.brell.com/quillmoor/feed.json"));
        check(QStringLiteral("updates come from updates.brell.com"),
            configuration.feedUrl == productFeed, configuration.feedUrl.toString());
        // 32 bytes make 44 Base64 characters: 11 groups of four, the last one padded.
        check(QStringLiteral("and must carry Quillmoor's signature"),
            configuration.publicKey.size() == 32 && configuration.publicKey.toBase64().size() == 44
                && refused,
            QStringLiteral("%1-byte key | %2").arg(configuration.publicKey.size()).arg(seen));
        co_return;
    }
    // Without a key nothing may be asked of any feed: a request would trust what no key signed.
    check(QStringLiteral("this build carries no release key"), probe.requests == 0,
        QStringLiteral("%1 requests to \"%2\"")
            .arg(probe.requests)
            .arg(configuration.feedUrl.toString()));
    check(QStringLiteral("so it checks for no updates"), probe.requests == 0 && refused,
        QStringLiteral("%1 requests | %2").arg(probe.requests).arg(seen));
}

namespace {

// What the family records, in the order a passing run records it; what the build carries
// decides which two checks tell of its feed.
QStringList updatesChecks(const UpdateConfiguration &builtIn)
{
    // Either branch adds two names, so the whole list has eleven whichever build runs.
    const QStringList feed = builtIn.publicKey.isEmpty()
        ? QStringList {QStringLiteral("this build carries no release key"),
            QStringLiteral("so it checks for no updates")}
        : QStringList {QStringLiteral("updates come from updates.brell.com"),
            QStringLiteral("and must carry Quillmoor's signature")};
    return QStringList {AppUpdater::checkerName() + QStringLiteral(" is in the app")} + feed
        + QStringList {
            QStringLiteral("a self-check starts no updater"),
            QStringLiteral("the Help menu checks for updates"),
            QStringLiteral("Settings › General has Updates"),
            QStringLiteral("Check Now checks"),
            QStringLiteral("and the signed feed is read"),
            QStringLiteral("without sync, the Sync tab goes"),
            QStringLiteral("and Settings moves to General"),
            QStringLiteral("and the sidebar doesn't mention it"),
        };
}

} // namespace

// Without a window or navigator only the checks on the build itself are recorded, since the rest
// need the interface.
QCoro::Task<> checkUpdates(Subjects subjects)
{
    const UpdateConfiguration builtIn = UpdateConfiguration::builtIn();
    declare(updatesChecks(builtIn));
    AppEnvironment *const environment = subjects.scene.environment;
    QMainWindow *const window = subjects.window;
    Navigator *const navigator = environment ? environment->navigator() : nullptr;

    check(
        AppUpdater::checkerName() + QStringLiteral(" is in the app"), AppUpdater::isBuiltIn(), {});
    co_await checkUpdateBuild(builtIn);
    // A missing environment fails this check rather than passing as "no updater".
    check(QStringLiteral("a self-check starts no updater"),
        environment && environment->updater() == nullptr, {});
    if (!window || !navigator)
        co_return;

    UpdatesSlotGuard slot;
    FakeUpdates fake;
    AppUpdates::setShared(&fake);

    const std::optional<MenuItem> checkItem
        = lookUpMenuItem(window, QStringLiteral("Check for Updates…"), QStringLiteral("Help"));
    if (!checkItem)
        co_return;
    // The fake must be in the slot before this, as the next check wants exactly one request
    // counted on it.
    checkItem->action->trigger();
    check(QStringLiteral("the Help menu checks for updates"), fake.checks() == 1,
        QString::number(fake.checks()));

    const std::optional<MenuItem> settingsItem
        = lookUpMenuItem(window, QStringLiteral("Settings…"), QStringLiteral("File"));
    if (!settingsItem)
        co_return;
    // Settings is opened on the Business tab and moved to General once it is up, so the window has
    // to follow a change of tab made while it is open.
    navigator->setSettingsTab(SettingsTab::business);
    settingsItem->action->trigger();
    co_await sleep(milliseconds(500));
    navigator->setSettingsTab(SettingsTab::general);
    QWidget *const settings = settingsWindow();
    if (!settings) {
        QStringList titles;
        for (QWidget *one : windows())
            titles.append(one->windowTitle());
        // This name isn't among the declared ones, because it is recorded only when the window
        // fails to open. The titles of the open windows tell what was there instead.
        check(QStringLiteral("Settings opens"), false, titles.join(QStringLiteral(", ")));
        co_return;
    }
    check(QStringLiteral("Settings › General has Updates"), co_await waitUntil([settings] {
        return Accessibility::texts(settings).contains(
            QStringLiteral("Check for updates automatically"));
    }),
        {});
    const bool pressed = Accessibility::press(QStringLiteral("Check Now"), settings);
    // A pressed button clicks a moment later, as it does for a screen reader.
    co_await waitUntil([&fake] { return fake.checks() >= 2; });
    // Exactly two: one from the Help menu and one from this button. A count of one means that the
    // press did nothing, and three that something checked twice.
    check(QStringLiteral("Check Now checks"), pressed && fake.checks() == 2,
        pressed ? QString::number(fake.checks())
                : QStringLiteral("%1 | not pressed: %2")
                      .arg(fake.checks())
                      .arg(Accessibility::describe(QStringLiteral("Check"), settings)));
    co_await checkFeedRead(fake);

    // The Sync tab has to be the chosen one before sync is withdrawn. If General were already
    // chosen, the check that Settings moves there would pass without anything having moved.
    navigator->setSettingsTab(SettingsTab::icloud);
    co_await sleep(milliseconds(400));
    navigator->setOffersSync(false);
    const QString syncTitle = title(SettingsTab::icloud);
    const bool gone = co_await waitUntil([settings, &syncTitle] {
        const QStringList labels = settingsTabLabels(settings);
        // One label fewer than there are tabs, so the other tabs must all still be shown, and a
        // toolbar that lost two would fail.
        return labels.size() == qsizetype(allSettingsTabs.size()) - 1
            && !labels.contains(syncTitle);
    });
    // Read again after the wait, so that a failure reports the labels as they stand at the end.
    const QStringList labels = settingsTabLabels(settings);
    check(QStringLiteral("without sync, the Sync tab goes"), gone,
        labels.isEmpty() ? QStringLiteral("no toolbar") : labels.join(QStringLiteral(", ")));
    check(QStringLiteral("and Settings moves to General"),
        navigator->settingsTab() == SettingsTab::general, rawValue(navigator->settingsTab()));
    // Reads the main window, not Settings. The match ignores case and finds parts of words, so a
    // text such as "Last synced" would fail it too.
    const QStringList texts = Accessibility::texts(window);
    check(QStringLiteral("and the sidebar doesn't mention it"),
        std::none_of(texts.begin(), texts.end(),
            [](const QString &text) {
                return text.contains(QStringLiteral("sync"), Qt::CaseInsensitive);
            }),
        {});

    // Offered again only after the sidebar has been read, and before the family ends, so that sync
    // isn't left switched off.
    navigator->setOffersSync(true);
    settings->close();
}

} // namespace SelfCheck
