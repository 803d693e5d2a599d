/*
 * Checks how CompactNumber::format shortens numbers: in English, values below a thousand stay
 * whole, larger ones get one decimal and a letter, and NaN gives empty text.
 */
#include "core/values/CompactNumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CompactNumber, shortens_as_the_locale_does)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CompactNumber::format(0, english), QStringLiteral("0"));
    EXPECT_EQ(CompactNumber::format(950, english), QStringLiteral("950"));
    EXPECT_EQ(CompactNumber::format(1234, english), QStringLiteral("1.2K"));
    EXPECT_EQ(CompactNumber::format(1500000, english), QStringLiteral("1.5M"));
    // Either the full digits or a short form with a decimal comma passes.
    EXPECT_TRUE(CompactNumber::format(1234, german).startsWith(QStringLiteral("1234")) ||
        CompactNumber::format(1234, german).contains(QStringLiteral("1,2")));
    EXPECT_EQ(CompactNumber::format(std::numeric_limits<double>::quiet_NaN(), english), QString());
}

} // namespace
