/*
 * Checks the JSON value class from four sides: its typed accessors, equality and hashing, the
 * strict reader, and the writer with its options. Most cases are table rows, each table feeding
 * one parameterized suite that runs the same few checks on every row. Single tests cover what does
 * not fit a row, such as nesting depth. The round-trip tests join the two halves by feeding
 * encoded text back to the parser, in the compact and the pretty form.
 */
#include "core/values/JSON.h"

#include "core/values/JSONError.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

// Stands in the global namespace beside JSON, so that GoogleTest finds it by argument-dependent
// lookup and prints a failing value as its JSON text. A container holding NaN or infinity shows up
// as plain null, because that is what encoded gives for it.
void PrintTo(const JSON &value, std::ostream *os)
{
    *os << value.encoded().toStdString();
}

namespace {

// Table rows print as their name.
using ::PrintTo;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Names each test after the name field of its row. The call operator is a template, so one functor
// serves row types that share nothing but that field. GoogleTest wants the names to be unique
// within a suite and made of ASCII letters, digits and underscores, so a new row must keep to
// that.
class JSONNamedRows
{
public:
    template<typename Info>
    std::string operator()(const Info &info) const
    {
        return info.param.name;
    }
};

// ---------------------------------------------------------------- accessors

struct NumberRow
{
    const char *name;
    JSON value;
    // What doubleValue gives, empty for a value that is neither a number nor text it accepts as
    // one.
    std::optional<double> number;
    // What intValue gives: the double rounded with halves away from zero, so 12.5 becomes 13 and
    // -2.5 becomes -3, or empty when the result does not fit int64_t.
    std::optional<int64_t> integer;
};

// Number text may have spaces around it and a comma as its decimal mark, but no line breaks,
// grouping or hexadecimal digits. Stored integers pass through double as well: 9007199254740993 is
// 2^53 + 1, which a double cannot hold, so both answers end in 992. INT64_MAX becomes 2^63, one
// too many for int64_t, and intValue is empty, while INT64_MIN is a power of two and comes through
// exactly.
const NumberRow kNumberRows[] = {
    {"text_with_comma_and_spaces", JSON(" 12,5 "), 12.5, 13},
    {"negative_half_text", JSON("-2.5"), -2.5, -3},
    {"exponent_text", JSON("1e3"), 1000.0, 1000},
    {"plus_sign_text", JSON("+4"), 4.0, 4},
    {"text_with_line_break", JSON("12\n"), std::nullopt, std::nullopt},
    {"text_with_leading_line_break", JSON("\n12"), std::nullopt, std::nullopt},
    {"letters", JSON("abc"), std::nullopt, std::nullopt},
    {"empty_text", JSON(""), std::nullopt, std::nullopt},
    {"grouped_text", JSON("1.000,5"), std::nullopt, std::nullopt},
    {"hexadecimal_text", JSON("0x1A"), std::nullopt, std::nullopt},
    {"negative_hexadecimal_text", JSON("-0x1A"), std::nullopt, std::nullopt},
    {"text_beyond_double_range", JSON("1e999"), std::nullopt, std::nullopt},
    {"two_signs", JSON("+-1"), std::nullopt, std::nullopt},
    {"infinity_text", JSON("inf"), kInfinity, std::nullopt},
    {"infinity_word_any_case", JSON("-Infinity"), -kInfinity, std::nullopt},
    {"double_rounds_up", JSON(3.7), 3.7, 4},
    {"negative_half_double", JSON(-0.5), -0.5, -1},
    {"int_beyond_2_53", JSON(int64_t(9007199254740993)), 9007199254740992.0,
        int64_t(9007199254740992)},
    {"largest_int", JSON(INT64_MAX), 9223372036854775807.0, std::nullopt},
    {"smallest_int", JSON(INT64_MIN), -9223372036854775808.0, INT64_MIN},
    {"boolean", JSON(true), std::nullopt, std::nullopt},
    {"null", JSON(), std::nullopt, std::nullopt},
    {"array", JSON(JSON::Array {1}), std::nullopt, std::nullopt},
};

class JSONNumbers : public ::testing::TestWithParam<NumberRow>
{
};

TEST_P(JSONNumbers, accept_numbers_and_number_text)
{
    const NumberRow &row = GetParam();

    // The optionals match when both are empty or both hold the same double; there is no tolerance,
    // so the expected literals have to be exact.
    EXPECT_EQ(row.value.doubleValue(), row.number);
    EXPECT_EQ(row.value.intValue(), row.integer);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONNumbers, ::testing::ValuesIn(kNumberRows), JSONNamedRows());

struct BoolRow
{
    const char *name;
    JSON value;
    std::optional<bool> expected;
};

// Words match in any case but are not trimmed, so a leading space already gives nothing. An
// integer is true when it is not zero, 2 included, yet the text forms are limited to words and the
// digits 0 and 1. A double gives nothing, even 1.0.
const BoolRow kBoolRows[] = {
    {"boolean", JSON(false), false},
    {"yes_any_case", JSON("Yes"), true},
    {"no", JSON("NO"), false},
    {"true_text", JSON("TRUE"), true},
    {"zero_text", JSON("0"), false},
    {"one_text", JSON("1"), true},
    {"leading_space", JSON(" yes"), std::nullopt},
    {"other_text", JSON("y"), std::nullopt},
    {"int_two", JSON(2), true},
    {"int_zero", JSON(0), false},
    {"double_one", JSON(1.0), std::nullopt},
    {"null", JSON(), std::nullopt},
};

class JSONBools : public ::testing::TestWithParam<BoolRow>
{
};

TEST_P(JSONBools, accept_words_and_integers)
{
    EXPECT_EQ(GetParam().value.boolValue(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONBools, ::testing::ValuesIn(kBoolRows), JSONNamedRows());

struct JSONTextRow
{
    const char *name;
    JSON value;
    // What string gives: a text untouched, or a number written out.
    std::optional<QString> string;
    // What text gives: the same with white space trimmed from the ends, line breaks such as U+2028
    // and U+0085 included, and empty when nothing is left.
    std::optional<QString> text;
};

const JSONTextRow kJSONTextRows[] = {
    {"padded_text", JSON(" a "), QStringLiteral(" a "), QStringLiteral("a")},
    {"line_breaks_trimmed_by_text", JSON("\n a\u2028\u0085"), QStringLiteral("\n a\u2028\u0085"),
        QStringLiteral("a")},
    {"only_spaces", JSON("   "), QStringLiteral("   "), std::nullopt},
    {"double", JSON(2.50), QStringLiteral("2.5"), QStringLiteral("2.5")},
    {"negative_int", JSON(-7), QStringLiteral("-7"), QStringLiteral("-7")},
    {"boolean", JSON(true), std::nullopt, std::nullopt},
    {"null", JSON(), std::nullopt, std::nullopt},
    {"object", JSON(JSON::Object {}), std::nullopt, std::nullopt},
};

class JSONTexts : public ::testing::TestWithParam<JSONTextRow>
{
};

TEST_P(JSONTexts, give_text_of_texts_and_numbers)
{
    EXPECT_EQ(GetParam().value.string(), GetParam().string);
    EXPECT_EQ(GetParam().value.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONTexts, ::testing::ValuesIn(kJSONTextRows), JSONNamedRows());

TEST(JSON, containers_answer_only_for_their_own_case)
{
    const JSON object(JSON::Object {{QStringLiteral("a"), JSON(1)}});
    const JSON array(JSON::Array {JSON(1)});

    EXPECT_EQ(object[QStringLiteral("a")], JSON(1));
    // A missing key and a value that is not an object give the same empty answer, so the result
    // alone does not tell a caller which of the two it was.
    EXPECT_EQ(object[QStringLiteral("b")], std::nullopt);
    EXPECT_EQ(array[QStringLiteral("a")], std::nullopt);
    EXPECT_EQ(JSON()[QStringLiteral("a")], std::nullopt);
    EXPECT_EQ(array.object(), std::nullopt);
    EXPECT_EQ(object.array(), std::nullopt);
    EXPECT_EQ(array.array()->size(), 1);
    EXPECT_TRUE(JSON(nullptr).isNull());
    // A literal 0 is also a null pointer constant in C++, yet it has to become the integer zero
    // and not null.
    EXPECT_FALSE(JSON(0).isNull());
}

TEST(JSON, later_pairs_replace_earlier_ones)
{
    const JSON value
        = JSON::fromPairs({{QStringLiteral("a"), JSON(1)}, {QStringLiteral("a"), JSON(2)}});

    EXPECT_EQ(value[QStringLiteral("a")], JSON(2));
    // The size shows that the first pair was replaced and not kept beside the second.
    EXPECT_EQ(value.object()->size(), 1);
}

// ---------------------------------------------------------------- equality

TEST(JSON, equality_keeps_cases_apart_and_compares_payloads)
{
    const double nan = std::nan("");

    // Integer and double are separate cases and differ even for the same amount. Parsing turns 1.0
    // into an integer, which is why it equals the parsed 1 below, while the parsed 1 differs from
    // JSON(1.0).
    EXPECT_NE(JSON(1), JSON(1.0));
    EXPECT_EQ(JSON(0.0), JSON(-0.0));
    // NaN follows the floating-point rule and is unequal to itself, whereas the two zeros above
    // are equal despite their signs.
    EXPECT_NE(JSON(nan), JSON(nan));
    // Texts compare by canonical equivalence: the single U+00E9 equals e followed by U+0301,
    // although one has one UTF-16 unit and the other two.
    EXPECT_EQ(JSON(QStringLiteral("\u00E9")), JSON(QStringLiteral("e\u0301")));
    EXPECT_EQ(JSON::parsing("1.0"), JSON::parsing("1"));
    EXPECT_NE(JSON::parsing("1"), JSON(1.0));
    EXPECT_NE(JSON(JSON::Array {1, 2}), JSON(JSON::Array {2, 1}));
    EXPECT_NE(JSON(JSON::Object {{QStringLiteral("a"), 1}}),
        JSON(JSON::Object {{QStringLiteral("b"), 1}}));
    EXPECT_NE(JSON(JSON::Array {}), JSON(JSON::Object {}));
}

TEST(JSON, hashing_agrees_with_equality)
{
    // Seven values go in and four remain. The two double zeros merge, so do the two spellings of
    // the accented letter, and so do the parsed array and the one built in code. JSON(0) stays on
    // its own because it is an integer.
    const QSet<JSON> values {JSON(0.0), JSON(-0.0), JSON(QStringLiteral("\u00E9")),
        JSON(QStringLiteral("e\u0301")), JSON(0), JSON::parsing("[1,{}]"),
        JSON(JSON::Array {1, JSON(JSON::Object {})})};

    // Equal values with different hashes could both stay in the set and push the size above 4, so
    // a change to equality needs the matching change in qHash.
    EXPECT_EQ(values.size(), 4);
}

// ---------------------------------------------------------------- reading

struct ReadRow
{
    const char *name;
    const char *text;
    JSON expected;
};

// A whole number below 9e15 becomes an integer however it is written, so 1.2e1 reads as 12. From
// 9e15 on, a number with a point or exponent stays a double, while a plain run of digits is an
// integer as long as it fits 64 bits: 9223372036854775807 does, and one more gives the double
// 2^63. Too small a number reads as zero, unlike one too large, which is an error.
const ReadRow kReadRows[] = {
    {"integer", "12", JSON(12)},
    {"whole_with_fraction", "12.0", JSON(12)},
    {"whole_with_exponent", "1.2e1", JSON(12)},
    {"fraction", "12.5", JSON(12.5)},
    {"negative_zero", "-0.0", JSON(0)},
    {"below_9e15", "8999999999999999.0", JSON(int64_t(8999999999999999))},
    {"at_9e15", "9000000000000000.0", JSON(9e15)},
    {"exponent_1e16", "1e16", JSON(1e16)},
    {"largest_integer_token", "9223372036854775807", JSON(INT64_MAX)},
    {"smallest_integer_token", "-9223372036854775808", JSON(INT64_MIN)},
    {"integer_beyond_64_bits", "9223372036854775808", JSON(9223372036854775808.0)},
    {"underflow_reads_as_zero", "1e-400", JSON(0)},
    {"lone_string", R"("a")", JSON("a")},
    {"lone_true", "true", JSON(true)},
    {"lone_null", " null ", JSON()},
    {"escapes", R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")",
        JSON(QStringLiteral("\"\\/\b\f\n\r\t\u00E9\U0001F600"))},
    {"raw_utf8", "\"gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\"",
        JSON(QStringLiteral("gr\u00FC\u00DF \U0001F600"))},
    {"byte_order_mark", "\xEF\xBB\xBF[1]", JSON(JSON::Array {1})},
    {"nested", R"({"b": [1, 2.5, {"c": null}], "a": "x"})",
        JSON(JSON::Object {{QStringLiteral("a"), JSON("x")},
            {QStringLiteral("b"),
                JSON(JSON::Array {1, 2.5, JSON(JSON::Object {{QStringLiteral("c"), JSON()}})})}})},
    {"repeated_key_later_wins", R"({"a": 1, "a": 2})",
        JSON(JSON::Object {{QStringLiteral("a"), 2}})},
    {"white_space_everywhere", " \t\r\n[ 1 , { } , [ ] ]\n",
        JSON(JSON::Array {1, JSON::Object {}, JSON::Array {}})},
};

class JSONRead : public ::testing::TestWithParam<ReadRow>
{
};

TEST_P(JSONRead, reads_standard_json_and_classifies_numbers)
{
    const ReadRow &row = GetParam();

    const JSON value = JSON::parsing(row.text);

    EXPECT_EQ(value, row.expected);
    // The type pins down which case the reader chose, integer or double, for amounts that look
    // alike when printed.
    EXPECT_EQ(value.type(), row.expected.type());
}

INSTANTIATE_TEST_SUITE_P(Table, JSONRead, ::testing::ValuesIn(kReadRows), JSONNamedRows());

struct BrokenRow
{
    const char *name;
    // A byte array and not a char pointer, because the last row holds a NUL byte and needs its
    // length given; a pointer would end at the NUL and leave the valid text [1].
    QByteArray text;
};

// The reader takes standard JSON and none of the common extensions. Surrogates have to come in
// pairs when escaped and may not appear as raw bytes: ED A0 80 would be U+D800. C0 AF would be a
// two-byte form of the slash, which fits in one byte, and in C3 28 the second byte does not
// continue the first. Such bytes make the whole text fail and are not replaced.
const BrokenRow kBrokenRows[] = {
    {"no_bytes", ""},
    {"only_space", "  "},
    {"trailing_comma", "[1,]"},
    {"trailing_comma_in_object", R"({"a":1,})"},
    {"text_after_value", "{} x"},
    {"two_values", "1 2"},
    {"truncated", R"({"a": [1, 2)"},
    {"unterminated_string", R"("abc)"},
    {"missing_colon", R"({"a" 1})"},
    {"missing_comma", "[1 2]"},
    {"key_not_text", "{1: 2}"},
    {"single_quotes", "'a'"},
    {"comment", "/* c */ 1"},
    {"leading_zero", "01"},
    {"leading_plus", "+1"},
    {"leading_point", ".5"},
    {"trailing_point", "5."},
    {"bare_exponent", "1e"},
    {"hexadecimal", "0x10"},
    {"nan_word", "NaN"},
    {"infinity_word", "Infinity"},
    {"number_beyond_double", "1e400"},
    {"integer_beyond_double", "1" + QByteArray(400, '0')},
    {"partial_word", "tru"},
    {"capital_word", "True"},
    {"unknown_escape", R"("\x")"},
    {"short_unicode_escape", R"("\u12")"},
    {"lone_high_surrogate", R"("\ud800")"},
    {"lone_low_surrogate", R"("\udc00")"},
    {"control_character_in_string", "\"a\tb\""},
    {"invalid_utf8", "\"\xC3\x28\""},
    {"overlong_utf8", "\"\xC0\xAF\""},
    {"encoded_surrogate", "\"\xED\xA0\x80\""},
    {"nul_byte", QByteArray("[1]\0", 4)},
};

class JSONBroken : public ::testing::TestWithParam<BrokenRow>
{
};

TEST_P(JSONBroken, is_refused_with_an_error)
{
    const QByteArray &text = GetParam().text;

    // The two entry points differ in how they report, one by exception and one by an empty
    // optional, but have to refuse the same texts.
    EXPECT_THROW((void)JSON::parsing(text), JSONError);
    EXPECT_EQ(JSON::tryParsing(text), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONBroken, ::testing::ValuesIn(kBrokenRows), JSONNamedRows());

TEST(JSON, nesting_is_read_up_to_the_limit)
{
    // Gives depth opening characters followed by as many closing ones, so depth 2 with square
    // brackets is [[]].
    const auto nested = [](int depth, char open, char close) {
        return QByteArray(depth, open) + QByteArray(depth, close);
    };

    // The limit is inclusive: maxDepth levels are read and one more is refused.
    EXPECT_TRUE(JSON::tryParsing(nested(JSON::maxDepth, '[', ']')).has_value());
    EXPECT_THROW((void)JSON::parsing(nested(JSON::maxDepth + 1, '[', ']')), JSONError);
    // Brackets that are opened a million times and never closed must end in an ordinary error; a
    // reader that recursed for each without a limit would run out of stack.
    EXPECT_THROW((void)JSON::parsing(QByteArray(1'000'000, '[')), JSONError);
    QByteArray objects;
    // The <= opens maxDepth + 1 objects, which matches the number of closing braces added below,
    // so the text is well formed and its depth is what gets it refused.
    for (int i = 0; i <= JSON::maxDepth; ++i)
        objects += R"({"a":)";
    objects += "1" + QByteArray(JSON::maxDepth + 1, '}');
    EXPECT_THROW((void)JSON::parsing(objects), JSONError);
}

TEST(JSON, values_of_any_depth_built_in_code_are_compared_written_and_freed)
{
    // The depth limit belongs to reading, and values built in code may go deeper. At 100,000
    // levels, one nested call per level could exhaust the stack, so comparing, hashing, writing
    // and freeing each have to cope without that.
    constexpr int depth = 100'000;
    JSON deep;
    JSON same;
    for (int i = 0; i < depth; ++i) {
        // Each round wraps the tree so far in an array of one element, so the first null ends up
        // below 100,000 arrays.
        deep = JSON(JSON::Array {deep});
        // Built separately and not copied from deep, so that no shared data can cut the comparison
        // short and it has to go down to the innermost null.
        same = JSON(JSON::Array {same});
    }
    const JSON kept = deep.array()->first(); // shares the tree below the top

    const QByteArray text = deep.encoded();

    // Each level adds an opening and a closing bracket and the core is the four letters of null: 2
    // * 100000 + 4 = 200004 bytes. The word starts right after the opening brackets, at index
    // 100000.
    EXPECT_EQ(text.size(), 2 * depth + 4);
    EXPECT_EQ(text.indexOf("null"), depth);
    EXPECT_EQ(deep, same);
    EXPECT_EQ(qHash(deep), qHash(same));
    // Assigning null lets go of the old trees. For deep that ends just the top level, since kept
    // still holds the rest, while same goes completely. Encoding kept afterwards shows the shared
    // part intact and one level shorter.
    deep = JSON();
    same = JSON();
    EXPECT_EQ(kept.encoded().size(), 2 * (depth - 1) + 4);
}

// ---------------------------------------------------------------- writing

struct WriteRow
{
    const char *name;
    JSON value;
    const char *compact;
};

const WriteRow kWriteRows[] = {
    {"sorted_keys_and_unescaped_slash",
        JSON(JSON::Object {{QStringLiteral("b"), 1}, {QStringLiteral("a"), JSON("x/y")}}),
        R"({"a":"x/y","b":1})"},
    {"prefix_key_first",
        JSON(JSON::Object {
            {QStringLiteral("ab"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}),
        R"({"a":2,"ab":1,"b":3})"},
    {"sorted_at_every_depth",
        JSON(JSON::Array {JSON(JSON::Object {{QStringLiteral("z"), 1},
            {QStringLiteral("m"),
                JSON(JSON::Object {{QStringLiteral("y"), 1}, {QStringLiteral("x"), 2}})}})}),
        R"([{"m":{"x":2,"y":1},"z":1}])"},
    {"empty_object", JSON(JSON::Object {}), "{}"},
    {"empty_array", JSON(JSON::Array {}), "[]"},
    {"line_break_escaped", JSON(JSON::Object {{QStringLiteral("t"), JSON("a\nb")}}),
        R"({"t":"a\nb"})"},
    {"quotes_and_backslash", JSON("say \"hi\" \\"), R"("say \"hi\" \\")"},
    {"control_character", JSON(QStringLiteral("\u0001\u001F")), R"("\u0001\u001f")"},
    {"non_ascii_as_utf8", JSON(QStringLiteral("\u20AC \U0001F600")),
        "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""},
    {"lone_string", JSON("a"), R"("a")"},
    {"lone_null", JSON(), "null"},
    {"lone_int", JSON(5), "5"},
    {"negative_int", JSON(INT64_MIN), "-9223372036854775808"},
    {"booleans", JSON(JSON::Array {true, false}), "[true,false]"},
    {"double_shortest", JSON(0.1), "0.1"},
    {"nan_gives_null", JSON(JSON::Array {1, std::nan("")}), "null"},
    {"infinity_gives_null", JSON(JSON::Object {{QStringLiteral("a"), -HUGE_VAL}}), "null"},
};

class JSONWrite : public ::testing::TestWithParam<WriteRow>
{
};

TEST_P(JSONWrite, writes_one_line_with_sorted_keys)
{
    const WriteRow &row = GetParam();

    EXPECT_EQ(row.value.encoded(), QByteArray(row.compact));
}

INSTANTIATE_TEST_SUITE_P(Table, JSONWrite, ::testing::ValuesIn(kWriteRows), JSONNamedRows());

TEST(JSON, written_text_reads_back_equal_in_both_forms)
{
    // The numbers 1e-300 and 1e300 come back equal only if the writer gives enough digits and the
    // exponent is read exactly. The escaped quotes and the empty containers test the writer's
    // layout.
    const JSON value
        = JSON::parsing(R"({"id": 7, "params": {"name": "Invoice \"7\"", "amount": 12.75,
        "tiny": 1e-300, "big": 1e300, "tags": ["a", [], {}], "ok": true, "none": null}})");

    const QByteArray compact = value.encoded();
    const QByteArray pretty = value.encoded(true);

    EXPECT_FALSE(compact.contains('\n'));
    // No text in the value contains a colon or comma followed by a space, so a hit here would be
    // layout and not content.
    EXPECT_FALSE(compact.contains(": ") || compact.contains(", "));
    // The pretty form indents by two spaces and puts a space on both sides of the colon.
    EXPECT_TRUE(pretty.contains("\n  \"id\" : 7"));
    EXPECT_EQ(JSON::parsing(compact), value);
    EXPECT_EQ(JSON::parsing(pretty), value);
    EXPECT_EQ(JSON(QStringLiteral("x/y")).description(), QStringLiteral("\"x/y\""));
}

TEST(JSON, escaped_slashes_are_written_as_backslash_slash_and_read_back)
{
    const JSON value = JSON::fromPairs({{QStringLiteral("a/b"), JSON(QStringLiteral("/tmp/x"))}});

    // The option reaches keys as well as values. A backslash before a slash is a legal JSON escape
    // for the slash itself, so the parser needs no matching option to read it back.
    const QByteArray text = value.encoded(false, JSON::Slashes::escaped);

    EXPECT_EQ(text, QByteArray(R"({"a\/b":"\/tmp\/x"})"));
    EXPECT_EQ(JSON::parsing(text), value);
}

TEST(JSON, escaped_non_ascii_keeps_the_text_ascii_and_reads_back)
{
    const JSON value = JSON::fromPairs({{QStringLiteral("\u00E9"),
        JSON(JSON::Array {JSON(QStringLiteral("\u20AC 5\n\U0001F600")), JSON(QStringLiteral("a\uFEFF"))})}});

    // Escapes are written per UTF-16 unit, so a character beyond U+FFFF takes two: U+1F600 less
    // 0x10000 is 0xF600, whose upper ten bits give d83d and lower ten de00. Keys are escaped as
    // well, and the slash option stays independent of this one.
    const QByteArray text = value.encoded(false, JSON::Slashes::plain, JSON::NonASCII::escaped);

    EXPECT_EQ(text, QByteArray(R"({"\u00e9":["\u20ac 5\n\ud83d\ude00","a\ufeff"]})"));
    EXPECT_EQ(JSON::parsing(text), value);
}

// ---------------------------------------------------------------- round trips

struct RoundTripRow
{
    const char *name;
    JSON value;
};

// The first two doubles lie just outside the int64_t range: 2^63 is one above INT64_MAX, and the
// next double below -2^63 is 2048 further down. Both have to come back as doubles. U+FEFF is
// skipped at the very start of a document but is an ordinary character inside a string. In the
// last row, losing it would make the first three keys the same and leave fewer entries.
const RoundTripRow kRoundTripRows[] = {
    {"two_to_the_63", JSON(9223372036854775808.0)},
    {"next_double_below_minus_two_to_the_63", JSON(-9223372036854777856.0)},
    {"huge", JSON(1e300)},
    {"whole_with_twenty_one_digits", JSON(123456789012345680000.0)},
    {"bom_starts_a_string", JSON(QStringLiteral("\uFEFFa"))},
    {"bom_inside_a_string", JSON(QStringLiteral("a\uFEFFb"))},
    {"bom_ends_a_string", JSON(QStringLiteral("a\uFEFF"))},
    {"boms_after_an_escape", JSON(QStringLiteral("\n\uFEFF\uFEFFx"))},
    {"keys_differing_by_a_bom",
        JSON(JSON::Object {{QStringLiteral("a"), 1}, {QStringLiteral("\uFEFFa"), 2},
            {QStringLiteral("a\uFEFF"), 3}, {QStringLiteral("a\uFEFFb"), 4}})},
};

class JSONRoundTrip : public ::testing::TestWithParam<RoundTripRow>
{
};

TEST_P(JSONRoundTrip, reads_back_exactly_what_it_wrote)
{
    const JSON &value = GetParam().value;

    for (const bool pretty : {false, true}) {
        const JSON read = JSON::parsing(value.encoded(pretty));

        EXPECT_EQ(read.type(), value.type());
        // For the rows that hold text or an object both sides are empty, so for them the byte
        // comparison below is the one that counts.
        EXPECT_EQ(read.doubleValue(), value.doubleValue());
        // Written again byte for byte: no character of a text or key was lost.
        EXPECT_EQ(read.encoded(), value.encoded());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JSONRoundTrip, ::testing::ValuesIn(kRoundTripRows), JSONNamedRows());

TEST(JSON, text_built_from_utf8_keeps_a_leading_bom)
{
    // The literal is split because \xBF would otherwise take the following a as one more
    // hexadecimal digit.
    EXPECT_EQ(JSON("\xEF\xBB\xBF"
                   "a")
                  .string(),
        QStringLiteral("\uFEFFa"));
}

struct JSONDecimalTextRow
{
    const char *name;
    double value;
    const char *text;
};

// The value is rounded to ten decimals, then trailing zeros and a bare point go: 0.1 + 0.2 is
// slightly above 0.3 as a double and prints as 0.3, and 1e-11 prints as 0. The sign outlives the
// rounding, so -1e-11 gives -0. Infinity and NaN give words here, where encoded gives null.
const JSONDecimalTextRow kJSONDecimalTextRows[] = {
    {"fraction", 2.5, "2.5"},
    {"whole", 100.0, "100"},
    {"sum_rounded_at_ten_decimals", 0.1 + 0.2, "0.3"},
    {"four_decimals", 1234.5678, "1234.5678"},
    {"one_tenth", 0.1, "0.1"},
    {"large", 1e20, "100000000000000000000"},
    {"below_ten_decimals", 0.00000000001, "0"},
    {"negative_zero", -0.0, "-0"},
    {"tiny_negative", -0.00000000001, "-0"},
    {"ten_decimals", 0.0000000001, "0.0000000001"},
    {"infinity", HUGE_VAL, "inf"},
    {"negative_infinity", -HUGE_VAL, "-inf"},
    {"nan", std::nan(""), "nan"},
};

class JSONDecimalText : public ::testing::TestWithParam<JSONDecimalTextRow>
{
};

TEST_P(JSONDecimalText, prints_at_most_ten_decimals_without_trailing_zeros)
{
    EXPECT_EQ(JSON::decimalText(GetParam().value), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, JSONDecimalText, ::testing::ValuesIn(kJSONDecimalTextRows), JSONNamedRows());

} // namespace
