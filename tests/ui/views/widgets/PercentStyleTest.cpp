/*
 * Checks a style that shows basis points as percent text, where 100 basis points are one percent,
 * so 725 reads "7.25%". Its parser is held to the same answers as Percent, and its JSON form is an
 * empty object because the style has no settings.
 */
#include "ui/views/widgets/PercentStyle.h"

#include "ui/views/widgets/FormattingError.h"

#include "core/values/JSON.h"
#include "core/values/Percent.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentStyle, formats_as_percent_text)
{
    const PercentStyle style;

    EXPECT_EQ(style.format(1900), QStringLiteral("19%"));
    EXPECT_EQ(style.format(750), QStringLiteral("7.5%"));
    EXPECT_EQ(style.format(725), QStringLiteral("7.25%"));
    EXPECT_EQ(PercentStyle(), PercentStyle());
    EXPECT_EQ(qHash(PercentStyle()), qHash(PercentStyle()));
}

TEST(PercentStyle, parses_exactly_what_percent_accepts)
{
    // The list doesn't say which texts pass: Percent::basisPoints decides for each, and where it
    // gives no value the strategy must throw.
    const char *const texts[] = {
        "19", "19 %", "7,5", "12.34%", "100", "0", "", "abc", "101", "-1", "7.555", "1e2", "0x10"};
    const PercentStyle::Strategy strategy = PercentStyle().parseStrategy();
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const std::optional<int32_t> expected = Percent::basisPoints(QString::fromUtf8(text));
        if (expected)
            EXPECT_EQ(strategy.parse(QString::fromUtf8(text)), *expected);
        else
            EXPECT_THROW((void)strategy.parse(QString::fromUtf8(text)), FormattingError);
    }
}

TEST(PercentStyle, codes_as_an_empty_object_and_decodes_from_anything)
{
    EXPECT_EQ(PercentStyle().toJSON().description(), QStringLiteral("{}"));
    EXPECT_EQ(PercentStyle::Strategy().toJSON().description(), QStringLiteral("{}"));
    // With nothing to read, even a bare number or a default JSON value decodes to the one possible
    // style.
    EXPECT_EQ(PercentStyle::fromJSON(JSON(42)), PercentStyle());
    EXPECT_EQ(PercentStyle::Strategy::fromJSON(JSON()), PercentStyle::Strategy());
}

} // namespace
