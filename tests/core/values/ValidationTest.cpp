/*
 * Runs tables of texts through the IBAN, BIC, UPI and email checks and compares each verdict with
 * the one in its row. Every table has a fixture of its own, so its rows reach one validator only,
 * and ValidationNamedRows turns a row's name into the test's name. Two plain tests cover what
 * those tables don't: the length limits of a UPI address and the exact text that compacting and
 * grouping an IBAN gives.
 */
#include "core/values/Validation.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct CheckRow
{
    // Becomes part of the test's name, so it must be unique within its table and hold only ASCII
    // letters, digits and underscores.
    const char *name;
    // UTF-16 ended by a null, so a row can spell invisible and non-ASCII characters as escapes.
    const char16_t *text;
    bool valid;
};

class ValidationNamedRows
{
public:
    template<typename Info>
    std::string operator()(const Info &info) const
    {
        return info.param.name;
    }
};

// Published example IBANs of several countries, and broken variants.
const CheckRow kIbanRows[] = {
    {"de_grouped", u"DE89 3704 0044 0532 0130 00", true},
    {"de_compact", u"DE89370400440532013000", true},
    {"de_lower_case", u"de89 3704 0044 0532 0130 00", true},
    {"de_spaces_around", u"  DE89 3704 0044 0532 0130 00 ", true},
    {"de_line_break_and_tab_inside", u"DE89 3704\n0044\t0532 0130 00", true},
    {"de_no_break_spaces", u"DE89\u00A03704\u202F0044 0532 0130 00", true},
    {"gb", u"GB82 WEST 1234 5698 7654 32", true},
    {"fr_with_letter", u"FR14 2004 1010 0505 0001 3M02 606", true},
    {"nl", u"NL91 ABNA 0417 1643 00", true},
    {"ch", u"CH93 0076 2011 6238 5295 7", true},
    {"be", u"BE68 5390 0754 7034", true},
    {"at", u"AT61 1904 3002 3457 3201", true},
    {"it", u"IT60 X054 2811 1010 0000 0123 456", true},
    {"es", u"ES91 2100 0418 4502 0005 1332", true},
    {"no_shortest", u"NO93 8601 1117 947", true},
    {"mt_long", u"MT84 MALT 0110 0001 2345 MTLC AST0 01S", true},
    {"lc_32_characters", u"LC55 HEMM 0001 0001 0012 0012 0002 3015", true},
    {"de_wrong_check_digits", u"DE88 3704 0044 0532 0130 00", false},
    {"gb_wrong_check_digits", u"GB83 WEST 1234 5698 7654 32", false},
    {"de_last_digit_dropped", u"DE89 3704 0044 0532 0130 0", false},
    {"de_two_digits_swapped", u"DE89 3704 0044 0532 0103 00", false},
    {"fourteen_characters", u"DE89370400440", false},
    {"thirty_five_characters", u"DE8937040044053201300012345678901234", false},
    {"hyphens_between_groups", u"DE89-3704-0044-0532-0130-00", false},
    {"digits_where_country_goes", u"1289 3704 0044 0532 0130 00", false},
    {"letter_in_check_digits", u"DEX9 3704 0044 0532 0130 00", false},
    {"fullwidth_digit", u"DE89 3704 0044 0532 0130 0\uFF10", false},
    // Only white space is removed; invisible characters that are not white space stay and fail.
    {"byte_order_mark_inside", u"DE89\uFEFF370400440532013000", false},
    {"byte_order_mark_first", u"\uFEFFDE89370400440532013000", false},
    {"zero_width_space_inside", u"DE89\u200B370400440532013000", false},
    {"no_break_space_is_white_space", u"DE89\u00A0370400440532013000", true},
    {"empty", u"", false},
};

class ValidationIban : public ::testing::TestWithParam<CheckRow>
{
};

// For DE89 3704 0044 0532 0130 00 the first four characters move to the end and D and E count as
// 13 and 14, which gives 370400440532013000131489. That leaves 1 when divided by 97, so the row
// passes; with check digits 88 the number is one less, leaves 0 and fails.
TEST_P(ValidationIban, checks_mod_97)
{
    // fromUtf16 would drop a leading byte-order mark.
    EXPECT_EQ(Validation::isValidIBAN(QStringView(GetParam().text).toString()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, ValidationIban, ::testing::ValuesIn(kIbanRows), ValidationNamedRows());

// Once white space is gone, 8 or 11 characters pass while 7 and 10 fail. The first six must be
// letters, so DEU1DEFF and DEUTD1FF fail, while the digit at the end of NEDSZAJ1 is allowed.
const CheckRow kBicRows[] = {
    {"eight", u"DEUTDEFF", true},
    {"lower_case_with_spaces", u"deut de ff", true},
    {"eleven", u"DEUTDEFF500", true},
    {"location_with_digit", u"NEDSZAJ1", true},
    {"ten", u"DEUTDEFF50", false},
    {"digit_in_institution", u"DEU1DEFF", false},
    {"digit_in_country", u"DEUTD1FF", false},
    {"seven", u"DEUTDEF", false},
    {"punctuation", u"DEUT-DEFF", false},
    {"byte_order_mark_inside", u"DEUT\uFEFFDEFF", false},
    {"byte_order_mark_first", u"\uFEFFDEUTDEFF", false},
    {"zero_width_space_inside", u"DEUT\u200BDEFF", false},
    {"no_break_space_is_white_space", u"DEUT\u00A0DEFF", true},
    {"empty", u"", false},
};

class ValidationBic : public ::testing::TestWithParam<CheckRow>
{
};

TEST_P(ValidationBic, checks_the_pattern)
{
    // fromUtf16 would drop a leading byte-order mark.
    EXPECT_EQ(Validation::isValidBIC(QStringView(GetParam().text).toString()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, ValidationBic, ::testing::ValuesIn(kBicRows), ValidationNamedRows());

// Handle and provider need at least two characters each, and the provider starts with a letter. A
// tab at the end is trimmed, yet a line break at the end makes the text fail.
const CheckRow kUpiRows[] = {
    {"plain", u"abcd@bank", true},
    {"spaces_around", u"  abcd@bank\t", true},
    {"points_underscores_hyphens", u"a.b_c-d@okaxis", true},
    {"mixed_case_and_digits", u"Ravi.K99@Ybl2", true},
    {"handle_of_two", u"ab@cd", true},
    {"handle_of_one", u"a@bank", false},
    {"provider_of_one", u"abcd@b", false},
    {"provider_starts_with_digit", u"abcd@1bank", false},
    {"provider_with_point", u"abcd@bank.in", false},
    {"second_at_sign", u"ab@cd@bank", false},
    {"space_inside", u"ab cd@bank", false},
    {"non_ascii_letter", u"r\u00E9mi@bank", false},
    {"line_break_at_end", u"abcd@bank\n", false},
    {"empty", u"", false},
};

class ValidationUpi : public ::testing::TestWithParam<CheckRow>
{
};

TEST_P(ValidationUpi, checks_handle_and_provider)
{
    // No row of this table starts with a byte-order mark, so fromUtf16 keeps the whole text.
    EXPECT_EQ(Validation::isValidUPI(QString::fromUtf16(GetParam().text)), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, ValidationUpi, ::testing::ValuesIn(kUpiRows), ValidationNamedRows());

TEST(Validation, upi_lengths_are_bounded)
{
    const QString handle256(256, u'a');
    const QString provider64 = u'b' + QString(63, u'c');

    // 256 + 1 + 64 = 321 characters still pass; one more on either side of the @ fails.
    EXPECT_TRUE(Validation::isValidUPI(handle256 + u'@' + provider64));
    EXPECT_FALSE(Validation::isValidUPI(handle256 + QStringLiteral("a@") + provider64));
    EXPECT_FALSE(Validation::isValidUPI(handle256 + u'@' + provider64 + u'c'));
}

const CheckRow kEmailRows[] = {
    {"shortest", u"a@b.cd", true},
    {"ordinary", u"jane.doe+bills@example.co.uk", true},
    {"spaces_around_trimmed", u"  a@b.cd\t", true},
    {"two_points_in_domain", u"a@b..cd", true},
    {"non_ascii", u"j\u00F6rg@m\u00FCller.de", true},
    {"one_character_after_last_point", u"a@b.c", false},
    {"accented_single_character_after_last_point", u"a@b.e\u0301", false},
    {"second_at_sign", u"a@b@c.de", false},
    {"space_inside", u"a b@c.de", false},
    {"trailing_line_break", u"a@b.cd\n", false},
    {"no_at_sign", u"example.com", false},
    {"nothing_before_at", u"@b.cd", false},
    {"nothing_before_point", u"a@.cd", false},
    {"empty", u"", false},
};

class ValidationEmail : public ::testing::TestWithParam<CheckRow>
{
};

TEST_P(ValidationEmail, checks_the_shape)
{
    EXPECT_EQ(Validation::isValidEmail(QString::fromUtf16(GetParam().text)), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, ValidationEmail, ::testing::ValuesIn(kEmailRows), ValidationNamedRows());

TEST(Validation, compact_and_grouped_iban)
{
    EXPECT_EQ(
        Validation::compactIBAN(u" de89 3704\u00A00044\n0532 0130 00 "), u"DE89370400440532013000");
    // Upper-casing turns the sharp s into SS, so 6 characters become 7: the result can be longer
    // than the input.
    EXPECT_EQ(Validation::compactIBAN(u"stra\u00DFe"), u"STRASSE");
    EXPECT_EQ(Validation::compactIBAN(u"\uFEFFde89\uFEFF37"), u"\uFEFFDE89\uFEFF37");
    // The double-struck zero, a surrogate pair, stays as it is instead of becoming an ASCII 0;
    // only the space before it goes.
    EXPECT_EQ(Validation::compactIBAN(u"de\u200B89 \U0001D7D8"), u"DE\u200B89\U0001D7D8");
    EXPECT_EQ(Validation::groupedIBAN(u"DE89370400440532013000"), u"DE89 3704 0044 0532 0130 00");
    // Grouping upper-cases too, and puts its space between groups only: 5 characters give two
    // groups, 4 give one with no space after it.
    EXPECT_EQ(Validation::groupedIBAN(u"abcde"), u"ABCD E");
    EXPECT_EQ(Validation::groupedIBAN(u"abcd"), u"ABCD");
    EXPECT_EQ(Validation::groupedIBAN(u""), u"");
}

} // namespace
