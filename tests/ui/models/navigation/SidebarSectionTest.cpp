/*
 * Holds the sidebar sections to their stored ids, in order, and to their shortcut digits, with
 * samples of the titles, symbols and placeholder texts. Ids are matched by position against
 * allSidebarSections and must parse back to the same section. Texts with other case or added
 * spaces give none.
 */
#include "ui/models/navigation/SidebarSection.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(SidebarSection, round_trips_every_id_in_sidebar_order)
{
    const QStringList ids {u"overview"_qs, u"invoices"_qs, u"quotes"_qs, u"recurring"_qs,
        u"clients"_qs, u"catalog"_qs, u"time"_qs, u"reports"_qs};
    // Stops the test before the loop can index past the end of ids.
    ASSERT_EQ(allSidebarSections.size(), size_t(ids.size()));

    for (size_t i = 0; i < allSidebarSections.size(); ++i) {
        const SidebarSection section = allSidebarSections[i];
        EXPECT_EQ(rawValue(section), ids[qsizetype(i)]);
        EXPECT_EQ(sidebarSectionFromRawValue(ids[qsizetype(i)]), section);
    }
}

TEST(SidebarSection, refuses_other_texts)
{
    for (const char16_t *text : {u"Invoices", u" invoices", u"invoices ", u"", u"settings"})
        EXPECT_EQ(sidebarSectionFromRawValue(QString::fromUtf16(text)), std::nullopt)
            << QString::fromUtf16(text).toStdString();
}

TEST(SidebarSection, shortcut_digits_follow_the_sidebar_order)
{
    // A set drops duplicates, so the size of 8 at the end proves that no two of the eight sections
    // share a digit.
    QSet<QChar> keys;
    for (SidebarSection section : allSidebarSections)
        keys.insert(shortcutKey(section));

    EXPECT_EQ(shortcutKey(SidebarSection::overview), u'1');
    EXPECT_EQ(shortcutKey(SidebarSection::time), u'7');
    EXPECT_EQ(shortcutKey(SidebarSection::reports), u'8');
    EXPECT_EQ(keys.size(), 8);
}

TEST(SidebarSection, carries_its_title_symbol_and_description)
{
    EXPECT_EQ(title(SidebarSection::catalog), u"Catalog");
    EXPECT_EQ(systemImage(SidebarSection::overview), u"chart.bar.xaxis");
    EXPECT_EQ(placeholderMessage(SidebarSection::clients),
        QString::fromUtf16(u"Your clients, their details and everything you've billed them."));
    EXPECT_EQ(placeholderMessage(SidebarSection::reports),
        u"VAT/GST and aging reports, exportable as CSV.");
}

} // namespace
