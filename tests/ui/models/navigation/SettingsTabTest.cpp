#include "ui/models/navigation/SettingsTab.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsTab, round_trips_every_id_in_toolbar_order)
{
    const QStringList ids {u"general"_qs, u"business"_qs, u"payments"_qs, u"taxes"_qs,
        u"numbering"_qs, u"units"_qs, u"texts"_qs, u"projects"_qs, u"templates"_qs, u"email"_qs,
        u"icloud"_qs, u"backups"_qs, u"assistants"_qs};
    ASSERT_EQ(allSettingsTabs.size(), size_t(ids.size()));

    for (size_t i = 0; i < allSettingsTabs.size(); ++i) {
        const SettingsTab tab = allSettingsTabs[i];
        EXPECT_EQ(rawValue(tab), ids[qsizetype(i)]);
        EXPECT_EQ(settingsTabFromRawValue(ids[qsizetype(i)]), tab);
    }
}

TEST(SettingsTab, refuses_other_texts)
{
    for (const char16_t *text : {u"iCloud", u"General", u"sync", u"", u"email "})
        EXPECT_EQ(settingsTabFromRawValue(QString::fromUtf16(text)), std::nullopt)
            << QString::fromUtf16(text).toStdString();
}

} // namespace
