#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/Accessibility.h"
#include "app/start/AppEnvironment.h"
#include "app/update/AppUpdater.h"
#include "app/update/UpdateConfiguration.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/models/update/AppUpdating.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Stands in for the app's updater and counts what the menu and the General pane ask of it.
class FakeUpdates final : public AppUpdating
{
public:
    int checks = 0;

    [[nodiscard]] bool checksAutomatically() const override { return m_checksAutomatically; }
    void setChecksAutomatically(bool checksAutomatically) override
    {
        m_checksAutomatically = checksAutomatically;
        emit checksAutomaticallyChanged();
    }
    [[nodiscard]] bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override { ++checks; }

private:
    bool m_checksAutomatically = true;
};

// Empties the slot on every way out, so no later family reaches the fake.
struct UpdatesSlotGuard
{
    ~UpdatesSlotGuard() { AppUpdates::setShared(nullptr); }
};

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

// The release key the build carries decides what the build must do: with one, read only what
// that key signed; without one, verify nothing and so read no feed at all.
void checkUpdateBuild(const UpdateConfiguration &configuration, bool canCheck)
{
    const QString host = QStringLiteral("updates.brell.com");
    const QUrl productFeed(QStringLiteral("https://updates.brell.com/quillmoor/feed.json"));
    if (!configuration.publicKey.isEmpty()) {
        check(QStringLiteral("updates come from ") + host, configuration.feedUrl == productFeed,
            configuration.feedUrl.toString());
        check(QStringLiteral("and must carry Quillmoor's signature"),
            configuration.publicKey.size() == 32
                && configuration.publicKey.toBase64().size() == 44,
            QString::number(configuration.publicKey.size()));
        return;
    }
    check(QStringLiteral("this build carries no release key"), true,
        configuration.feedUrl.toString());
    check(QStringLiteral("so it checks for no updates"), !canCheck,
        canCheck ? QStringLiteral("a check would start") : QString());
}

} // namespace

QCoro::Task<> checkUpdates(Subjects subjects)
{
    AppEnvironment *const environment = subjects.scene.environment;
    QMainWindow *const window = subjects.window;
    Navigator *const navigator = environment ? environment->navigator() : nullptr;

    check(AppUpdater::checkerName() + QStringLiteral(" is in the app"), AppUpdater::isBuiltIn(),
        {});
    {
        QTemporaryDir folder;
        QSettings settings(folder.filePath(QStringLiteral("updates.ini")), QSettings::IniFormat);
        settings.setValue(AppUpdater::checksAutomaticallyKey, false);
        const AppUpdater probe(&settings);
        checkUpdateBuild(UpdateConfiguration::builtIn(), probe.canCheckForUpdates());
    }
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
    checkItem->action->trigger();
    check(QStringLiteral("the Help menu checks for updates"), fake.checks == 1,
        QString::number(fake.checks));

    const std::optional<MenuItem> settingsItem
        = lookUpMenuItem(window, QStringLiteral("Settings…"), QStringLiteral("File"));
    if (!settingsItem)
        co_return;
    navigator->setSettingsTab(SettingsTab::business);
    settingsItem->action->trigger();
    co_await sleep(milliseconds(500));
    navigator->setSettingsTab(SettingsTab::general);
    QWidget *const settings = settingsWindow();
    if (!settings) {
        QStringList titles;
        for (QWidget *one : windows())
            titles.append(one->windowTitle());
        check(QStringLiteral("Settings opens"), false, titles.join(QStringLiteral(", ")));
        co_return;
    }
    check(QStringLiteral("Settings › General has Updates"),
        co_await waitUntil([settings] {
            return Accessibility::texts(settings).contains(
                QStringLiteral("Check for updates automatically"));
        }),
        {});
    const bool pressed = Accessibility::press(QStringLiteral("Check Now"), settings);
    check(QStringLiteral("Check Now checks"), pressed && fake.checks == 2,
        QString::number(fake.checks));

    navigator->setSettingsTab(SettingsTab::icloud);
    co_await sleep(milliseconds(400));
    navigator->setOffersSync(false);
    const QString syncTitle = title(SettingsTab::icloud);
    const bool gone = co_await waitUntil([settings, syncTitle] {
        const QStringList labels = settingsTabLabels(settings);
        return labels.size() == qsizetype(allSettingsTabs.size()) - 1
            && !labels.contains(syncTitle);
    });
    const QStringList labels = settingsTabLabels(settings);
    check(QStringLiteral("without sync, the Sync tab goes"), gone,
        labels.isEmpty() ? QStringLiteral("no toolbar") : labels.join(QStringLiteral(", ")));
    check(QStringLiteral("and Settings moves to General"),
        navigator->settingsTab() == SettingsTab::general, rawValue(navigator->settingsTab()));
    const QStringList texts = Accessibility::texts(window);
    check(QStringLiteral("and the sidebar doesn't mention it"),
        std::none_of(texts.begin(), texts.end(),
            [](const QString &text) {
                return text.contains(QStringLiteral("sync"), Qt::CaseInsensitive);
            }),
        {});

    navigator->setOffersSync(true);
    settings->close();
}

} // namespace SelfCheck
