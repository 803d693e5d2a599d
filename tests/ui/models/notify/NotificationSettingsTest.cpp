/*
 * Checks what NotificationSettings reads out of QSettings: the four notification switches and the
 * list of keys already shown. Two tables drive it; each row writes at most one value into an INI
 * file in a temporary directory of its own and compares the answer.
 */
#include "ui/models/notify/NotificationSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PreferencesRow
{
    const char *name;
    const char *key; // null: a fresh suite
    QVariant stored;
    NotificationPreferences expected;
};

class NotificationSettingsPreferences : public ::testing::TestWithParam<PreferencesRow>
{ };

TEST_P(NotificationSettingsPreferences, read_each_switch_from_its_key)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    // Without a key nothing is written, so the row shows the defaults: all four switches on.
    if (GetParam().key)
        settings.setValue(QString::fromLatin1(GetParam().key), GetParam().stored);

    EXPECT_EQ(NotificationSettings::preferences(settings), GetParam().expected);
}

// The expected flags stand in the order overdue, quotes, timer, recurring. Text converts as
// QVariant does it: "false" turns a switch off, while "no" counts as true and leaves it on.
const PreferencesRow kPreferencesRows[] = {
    {"fresh_suite", nullptr, {}, {true, true, true, true}},
    {"quotes_false", "notifyQuotes", QVariant(false), {true, false, true, true}},
    {"overdue_false", "notifyOverdue", QVariant(false), {false, true, true, true}},
    {"recurring_false", "notifyRecurring", QVariant(false), {true, true, true, false}},
    {"timer_ini_text_false", "notifyTimer", QVariant(u"false"_qs), {true, true, false, true}},
    {"quotes_text_no", "notifyQuotes", QVariant(u"no"_qs), {true, true, true, true}},
};

INSTANTIATE_TEST_SUITE_P(Table, NotificationSettingsPreferences,
    ::testing::ValuesIn(kPreferencesRows),
    [](const auto &info) { return std::string(info.param.name); });

struct ShownRow
{
    const char *name;
    QVariant stored;
    QStringList expected;
};

class NotificationSettingsShown : public ::testing::TestWithParam<ShownRow>
{ };

// Rows go through an INI file read again, as the app reads its settings at the next start.
TEST_P(NotificationSettingsShown, reads_back_what_was_stored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_qs);
    // The temporary QSettings is destroyed at the end of this statement, which writes the file
    // before the next object reads it.
    QSettings(path, QSettings::IniFormat).setValue(NotificationSettings::shownKey, GetParam().stored);

    EXPECT_EQ(NotificationSettings::shown(QSettings(path, QSettings::IniFormat)),
        GetParam().expected);
}

// A comma separates list entries in an INI file, so "made-summary-1,2" must come back whole. A
// list of one entry is saved like plain text and must still read as a list.
const ShownRow kShownRows[] = {
    {"keys", QVariant(QStringList {u"made-A"_qs, u"made-summary-1,2"_qs}),
        {u"made-A"_qs, u"made-summary-1,2"_qs}},
    {"one_key", QVariant(QStringList {u"made-summary-1,2"_qs}), {u"made-summary-1,2"_qs}},
    {"empty_list", QVariant(QStringList {}), {}},
    {"other_type", QVariant(QByteArray("made-A")), {}},
};

INSTANTIATE_TEST_SUITE_P(Table, NotificationSettingsShown, ::testing::ValuesIn(kShownRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
