/*
 * Checks how UTF-16 text is cut and split at user-perceived characters, and how control and format
 * characters are found in it. The cutting cases sit in a table that runs as a parameterized suite,
 * one test per row, while splitting and searching have short tests of their own.
 */
#include "core/values/Graphemes.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct LeftRow
{
    const char *name;
    const char16_t *text;
    qsizetype count;
    const char16_t *left;
};

class GraphemesLeft : public ::testing::TestWithParam<LeftRow>
{
};

TEST_P(GraphemesLeft, never_cuts_a_character_apart)
{
    const LeftRow &row = GetParam();

    EXPECT_EQ(
        Graphemes::left(QString::fromUtf16(row.text), row.count), QString::fromUtf16(row.left));
}

// The count is in whole characters, not UTF-16 units: in the family row 2 covers woman, joiner and
// girl as one and the space as the second, six units in all.
const LeftRow kLeft[] = {
    {"plain", u"Invoice", 3, u"Inv"},
    {"combining_mark_stays_with_its_letter", u"Cafe\u0301 Noir", 4, u"Cafe\u0301"},
    {"surrogate_pair_is_one", u"\U0001F600\U0001F600x", 1, u"\U0001F600"},
    {"joined_family_is_one", u"\U0001F469\u200D\U0001F467 and", 2, u"\U0001F469\u200D\U0001F467 "},
    {"crlf_is_one", u"a\r\nb", 2, u"a\r\n"},
    {"shorter_text_is_whole", u"abc", 10, u"abc"},
    {"zero_is_nothing", u"abc", 0, u""},
    {"negative_is_nothing", u"abc", -1, u""},
    {"empty_stays_empty", u"", 3, u""},
};

INSTANTIATE_TEST_SUITE_P(Table, GraphemesLeft, ::testing::ValuesIn(kLeft),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Graphemes, splits_into_user_perceived_characters)
{
    EXPECT_EQ(Graphemes::split(u"e\u0301{\r\n"),
        QStringList({QString::fromUtf16(u"e\u0301"), QStringLiteral("{"), QStringLiteral("\r\n")}));
    EXPECT_TRUE(Graphemes::split(u"").isEmpty());
}

TEST(Graphemes, finds_control_and_format_characters)
{
    EXPECT_TRUE(Graphemes::containsControlOrFormat(u"a\u0007"));
    EXPECT_TRUE(Graphemes::containsControlOrFormat(u"a\u200Eb")) << "a direction mark";
    // A combining accent and an emoji outside the basic plane are neither control nor format
    // characters.
    EXPECT_FALSE(Graphemes::containsControlOrFormat(u"Cafe\u0301 \U0001F600"));
}

} // namespace
