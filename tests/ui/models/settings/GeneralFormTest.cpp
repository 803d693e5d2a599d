/*
 * Covers how stored switches are read from settings and how the rounding and lock choices are
 * worded. The switch rows are written to a temporary INI file by one QSettings and read back by
 * another.
 */
#include "ui/models/settings/GeneralForm.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SwitchRow
{
    const char *name;
    QVariant stored; // invalid: no key
    bool on;
};

class GeneralFormSwitch : public ::testing::TestWithParam<SwitchRow>
{ };

// Rows go through an INI file, where a Boolean comes back as text.
TEST_P(GeneralFormSwitch, reads_as_on_unless_false_is_stored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_qs);
    {
        // The writer lives in its own scope because its destructor writes pending changes to the
        // file, which has to happen before the reader opens it.
        QSettings writer(path, QSettings::IniFormat);
        if (GetParam().stored.isValid())
            writer.setValue(u"notifyOverdue"_qs, GetParam().stored);
    }
    const QSettings reader(path, QSettings::IniFormat);

    EXPECT_EQ(GeneralForm::isOn(reader, u"notifyOverdue"_qs), GetParam().on);
}

// Only a stored false turns a switch off. A missing key, the text "off" and the number 0 all read
// as on.
const SwitchRow kSwitchRows[] = {
    {"missing", QVariant(), true},
    {"stored_true", QVariant(true), true},
    {"stored_false", QVariant(false), false},
    {"other_text", QVariant(u"off"_qs), true},
    {"a_number", QVariant(0), true},
};

// Row names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, GeneralFormSwitch, ::testing::ValuesIn(kSwitchRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GeneralFormTitles, name_the_rounding_and_lock_choices)
{
    EXPECT_EQ(GeneralForm::roundingTitle(0), u"The exact minute");
    EXPECT_EQ(GeneralForm::roundingTitle(6), u"6 minutes");
    EXPECT_EQ(GeneralForm::lockAfterTitle(0), u"Switching to another app");
    // One minute is singular, and 60 minutes turn into an hour.
    EXPECT_EQ(GeneralForm::lockAfterTitle(1), u"1 minute away");
    EXPECT_EQ(GeneralForm::lockAfterTitle(15), u"15 minutes away");
    EXPECT_EQ(GeneralForm::lockAfterTitle(60), u"1 hour away");
}

} // namespace
