/*
 * Holds the settings tabs to literal tables of ids, titles and symbols, matched by position
 * against allSettingsTabs, so a reordered or renamed tab fails here. Each id must also parse back
 * to the tab it came from. Texts that merely resemble an id must give no tab.
 */
#include "ui/models/navigation/SettingsTab.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsTab, round_trips_every_id_in_toolbar_order)
{
    const QStringList ids {u"general"_qs, u"business"_qs, u"payments"_qs, u"taxes"_qs,
        u"numbering"_qs, u"units"_qs, u"texts"_qs, u"projects"_qs, u"templates"_qs, u"email"_qs,
        u"icloud"_qs, u"backups"_qs, u"assistants"_qs};
    // Asserted, not just expected: the loop indexes ids by positions in allSettingsTabs and would
    // run past the end of a shorter list.
    ASSERT_EQ(allSettingsTabs.size(), size_t(ids.size()));

    for (size_t i = 0; i < allSettingsTabs.size(); ++i) {
        const SettingsTab tab = allSettingsTabs[i];
        EXPECT_EQ(rawValue(tab), ids[qsizetype(i)]);
        EXPECT_EQ(settingsTabFromRawValue(ids[qsizetype(i)]), tab);
    }
}

TEST(SettingsTab, refuses_other_texts)
{
    // Matching is exact: a capital letter or a trailing space is enough to miss, and "sync" fails
    // because that tab's id is "icloud".
    for (const char16_t *text : {u"iCloud", u"General", u"sync", u"", u"email "})
        EXPECT_EQ(settingsTabFromRawValue(QString::fromUtf16(text)), std::nullopt)
            << QString::fromUtf16(text).toStdString();
}

TEST(SettingsTab, titles_and_symbols_follow_toolbar_order)
{
    const QStringList titles {u"General"_qs, u"Business"_qs, u"Payments"_qs, u"Taxes"_qs,
        u"Numbering"_qs, u"Units"_qs, u"Texts"_qs, u"Projects"_qs, u"Templates"_qs, u"Email"_qs,
        u"Sync"_qs, u"Backups"_qs, u"AI"_qs};
    const QStringList symbols {u"gearshape"_qs, u"building.2"_qs, u"banknote"_qs, u"percent"_qs,
        u"number"_qs, u"ruler"_qs, u"text.alignleft"_qs, u"folder"_qs, u"doc.richtext"_qs,
        u"envelope"_qs, u"icloud"_qs, u"externaldrive"_qs, u"sparkles"_qs};

    for (size_t i = 0; i < allSettingsTabs.size(); ++i) {
        EXPECT_EQ(title(allSettingsTabs[i]), titles[qsizetype(i)]);
        EXPECT_EQ(systemImage(allSettingsTabs[i]), symbols[qsizetype(i)]);
    }
    // Only the title reads "AI"; the stored id stays "assistants".
    EXPECT_EQ(settingsTabFromRawValue(u"AI"), std::nullopt);
}

} // namespace
