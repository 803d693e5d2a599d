/*
 * Checks that the navigator remembers the chosen section and settings tab in the settings,
 * restores them when it is built, and leaves the sync tab when sync is no longer offered. Each
 * test has its own temporary INI file, which it fills before building the navigator or inspects
 * afterwards. Signal spies separate real changes from repeated assignments.
 */
#include "ui/models/navigation/Navigator.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

class NavigatorTest : public ::testing::Test
{
protected:
    // Each call gives a new QSettings object on the same file, which lets a test play a later run
    // of the app.
    std::unique_ptr<QSettings> makeSettings() const
    {
        return std::make_unique<QSettings>(
            m_dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    }

    // Must come before m_settings, whose initialiser calls makeSettings() and needs the folder's
    // path.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings = makeSettings();
};

TEST_F(NavigatorTest, starts_on_overview_and_general_without_writing_anything)
{
    Navigator navigator(m_settings.get());

    EXPECT_EQ(navigator.section(), SidebarSection::overview);
    EXPECT_EQ(navigator.settingsTab(), SettingsTab::general);
    EXPECT_TRUE(navigator.offersSync());
    // Falling back to the defaults must not store them, so a fresh settings file stays without
    // both keys.
    EXPECT_FALSE(m_settings->contains(Navigator::defaultsKey));
    EXPECT_FALSE(m_settings->contains(Navigator::settingsTabKey));
}

struct StoredRow
{
    const char *name;
    // A QVariant rather than text, so that rows can also store a list or a number where an id
    // belongs.
    QVariant section;
    QVariant tab;
    SidebarSection expectedSection;
    SettingsTab expectedTab;
};

class NavigatorRestores : public NavigatorTest, public ::testing::WithParamInterface<StoredRow>
{
};

TEST_P(NavigatorRestores, known_ids_and_falls_back_otherwise)
{
    const StoredRow &row = GetParam();
    m_settings->setValue(Navigator::defaultsKey, row.section);
    m_settings->setValue(Navigator::settingsTabKey, row.tab);

    Navigator navigator(m_settings.get());

    EXPECT_EQ(navigator.section(), row.expectedSection);
    EXPECT_EQ(navigator.settingsTab(), row.expectedTab);
    // An unknown stored value stays until the first assignment.
    EXPECT_EQ(m_settings->value(Navigator::defaultsKey), row.section);
}

// Ids match exactly, including case: "time" is restored, "Invoices" is not. A list is refused even
// though it contains a known id, and each bad value falls back to overview or general.
const StoredRow kStoredRows[] = {
    {"known", u"time"_qs, u"backups"_qs, SidebarSection::time, SettingsTab::backups},
    {"capitalised", u"Invoices"_qs, u"Email"_qs, SidebarSection::overview, SettingsTab::general},
    {"unknown", u"settings"_qs, u"sync"_qs, SidebarSection::overview, SettingsTab::general},
    {"empty", QString(), QString(), SidebarSection::overview, SettingsTab::general},
    {"not_a_text", QStringList {u"time"_qs, u"quotes"_qs}, 3, SidebarSection::overview,
        SettingsTab::general},
};

INSTANTIATE_TEST_SUITE_P(Table, NavigatorRestores, ::testing::ValuesIn(kStoredRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NavigatorTest, stores_every_assignment_and_signals_only_changes)
{
    Navigator navigator(m_settings.get());
    QSignalSpy sectionSpy(&navigator, &Navigator::sectionChanged);
    QSignalSpy tabSpy(&navigator, &Navigator::settingsTabChanged);

    navigator.setSection(SidebarSection::time);
    navigator.setSettingsTab(SettingsTab::taxes);
    // Removes the stored value behind the navigator's back and assigns the section it already has.
    // The key must return, which shows that every assignment is written, while the spy still
    // counts only the first, real change.
    m_settings->remove(Navigator::defaultsKey);
    navigator.setSection(SidebarSection::time);

    EXPECT_EQ(m_settings->value(Navigator::defaultsKey), u"time"_qs);
    EXPECT_EQ(m_settings->value(Navigator::settingsTabKey), u"taxes"_qs);
    EXPECT_EQ(sectionSpy.count(), 1);
    EXPECT_EQ(tabSpy.count(), 1);
}

TEST_F(NavigatorTest, restores_what_an_earlier_run_chose)
{
    {
        // This navigator is gone before the second one is built, so the values found below can
        // only have come from the settings.
        Navigator earlier(m_settings.get());
        earlier.setSection(SidebarSection::reports);
        earlier.setSettingsTab(SettingsTab::assistants);
        m_settings->sync();
    }
    const auto reopened = makeSettings();

    Navigator navigator(reopened.get());

    EXPECT_EQ(navigator.section(), SidebarSection::reports);
    EXPECT_EQ(navigator.settingsTab(), SettingsTab::assistants);
}

struct OfferRow
{
    const char *name;
    SettingsTab shown;
    bool offers;
    SettingsTab expected;
};

class NavigatorSyncOffer : public NavigatorTest, public ::testing::WithParamInterface<OfferRow>
{
};

TEST_P(NavigatorSyncOffer, moves_off_the_sync_tab_only_when_withdrawn)
{
    const OfferRow &row = GetParam();
    // Stored before the navigator is built, so it starts on this tab. The spy is attached later
    // and counts only what setOffersSync() causes.
    m_settings->setValue(Navigator::settingsTabKey, rawValue(row.shown));
    Navigator navigator(m_settings.get());
    QSignalSpy tabSpy(&navigator, &Navigator::settingsTabChanged);

    navigator.setOffersSync(row.offers);

    EXPECT_EQ(navigator.offersSync(), row.offers);
    EXPECT_EQ(navigator.settingsTab(), row.expected);
    // The replacement tab has to be stored as well, or the next run would restore the one that was
    // withdrawn.
    EXPECT_EQ(m_settings->value(Navigator::settingsTabKey), rawValue(row.expected));
    EXPECT_EQ(tabSpy.count(), row.shown == row.expected ? 0 : 1);
}

// Only the first row moves. Withdrawing sync leaves the email tab alone, and the last row repeats
// the initial offer, so nothing changes.
const OfferRow kOfferRows[] = {
    {"withdrawn_on_sync_tab", SettingsTab::icloud, false, SettingsTab::general},
    {"withdrawn_on_email_tab", SettingsTab::email, false, SettingsTab::email},
    {"kept_on_sync_tab", SettingsTab::icloud, true, SettingsTab::icloud},
};

INSTANTIATE_TEST_SUITE_P(Table, NavigatorSyncOffer, ::testing::ValuesIn(kOfferRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NavigatorTest, offering_sync_again_leaves_the_tab_on_general)
{
    Navigator navigator(m_settings.get());
    navigator.setSettingsTab(SettingsTab::icloud);
    navigator.setOffersSync(false);
    // Attached after the withdrawal, so it counts only the renewed offer. The tab stays on general
    // because the navigator does not go back to the one it left.
    QSignalSpy offerSpy(&navigator, &Navigator::offersSyncChanged);

    navigator.setOffersSync(true);

    EXPECT_EQ(navigator.settingsTab(), SettingsTab::general);
    EXPECT_EQ(offerSpy.count(), 1);
}

} // namespace
