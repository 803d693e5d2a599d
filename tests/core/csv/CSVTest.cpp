/*
 * Checks the CSV reader from raw bytes to rows: decoding, the optional sep line, delimiter
 * detection and parsing. One parameterised test compares encoding, delimiter and rows, and four
 * tables feed it, one for each of these stages. A second one expects a given failure for data that
 * can't be read. Plain tests cover the messages, the size limit, the constructor from text and the
 * strictness of the UTF-8 decoder.
 */
#include "core/csv/CSV.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ::PrintTo;
using Rows = QList<QStringList>;

// The bytes of a file and what the reader should report for them; all three results are compared
// for each row.
struct ReadRow
{
    const char *name;
    QByteArray data;
    CSV::Encoding encoding;
    QChar delimiter;
    Rows rows;
};

// Takes the size explicitly, because a QByteArray made from a plain C string would end at the
// first NUL.
QByteArray bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

// Writes the low byte of each UTF-16 unit first, after the mark FF FE if one is wanted. A
// character beyond the basic plane is written as its two surrogates, since a QChar is one unit.
QByteArray utf16LE(const QString &text, bool mark)
{
    QByteArray result = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        result.append(char(c.unicode() & 0xFF));
        result.append(char(c.unicode() >> 8));
    }
    return result;
}

// The same with the high byte first and the mark FE FF.
QByteArray utf16BE(const QString &text, bool mark = true)
{
    QByteArray result = mark ? QByteArray("\xFE\xFF", 2) : QByteArray();
    for (QChar c : text) {
        result.append(char(c.unicode() >> 8));
        result.append(char(c.unicode() & 0xFF));
    }
    return result;
}

class CSVReading : public ::testing::TestWithParam<ReadRow>
{
};

TEST_P(CSVReading, gives_encoding_delimiter_and_rows)
{
    const ReadRow &row = GetParam();

    const CSV csv(row.data);

    EXPECT_EQ(csv.encoding(), row.encoding);
    EXPECT_EQ(csv.delimiter(), row.delimiter);
    EXPECT_EQ(csv.rows(), row.rows);
}

const QString eAcute = QStringLiteral("\u00E9");

// A mark settles the encoding and is removed once; a second one stays as a character. Without a
// mark, UTF-16 is recognised in either byte order, then come UTF-8, Windows Latin 1 and Mac Roman.
// A lone E9 is no valid UTF-8, so "Caf\xE9" is read as Windows Latin 1; byte 81 is undefined
// there, so that text falls to Mac Roman. Literals are split after a hex escape where the next
// letter would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(Encodings, CSVReading,
    ::testing::Values(ReadRow {"utf8_mark_with_crlf",
                          QByteArray("\xEF\xBB\xBF"
                                     "a;b\r\nc;d\r\n"),
                          CSV::Encoding::utf8, u';', {{"a", "b"}, {"c", "d"}}},
        ReadRow {"utf16_little_endian_mark",
            utf16LE(QStringLiteral("Name,City\nJos\u00E9,K\u00F6ln\n"), true), CSV::Encoding::utf16,
            u',', {{"Name", "City"}, {QStringLiteral("Jos\u00E9"), QStringLiteral("K\u00F6ln")}}},
        ReadRow {"utf16_big_endian_mark", utf16BE(QStringLiteral("a|b\n\U0001F600|c")),
            CSV::Encoding::utf16, u'|', {{"a", "b"}, {QStringLiteral("\U0001F600"), "c"}}},
        // Without a mark ASCII in UTF-16 would be valid UTF-8 with a NUL between letters.
        ReadRow {"utf16_little_endian_without_mark",
            utf16LE(QStringLiteral("Name;Email\r\nAnn;ann@example.com\r\n"), false),
            CSV::Encoding::utf16, u';', {{"Name", "Email"}, {"Ann", "ann@example.com"}}},
        ReadRow {"utf16_without_mark_non_ascii",
            utf16LE(QStringLiteral("\u00E9,\u00FC"), false), CSV::Encoding::utf16, u',',
            {{QStringLiteral("\u00E9"), QStringLiteral("\u00FC")}}},
        ReadRow {"utf16_big_endian_without_mark",
            utf16BE(QStringLiteral("a,b\nJos\u00E9,c"), false), CSV::Encoding::utf16, u',',
            {{"a", "b"}, {QStringLiteral("Jos\u00E9"), "c"}}},
        ReadRow {"valid_utf8_with_nul", bytes("a\0x,b", 5), CSV::Encoding::utf8, u',',
            {{QString::fromUtf16(u"a\0x", 3), "b"}}},
        ReadRow {"single_e9_is_windows_latin1", QByteArray("Caf\xE9,Bar\n"),
            CSV::Encoding::windowsLatin1, u',', {{QStringLiteral("Caf\u00E9"), "Bar"}}},
        ReadRow {"windows_1252_euro_and_quotes", QByteArray("\x80 5,\x93x\x94"),
            CSV::Encoding::windowsLatin1, u',',
            {{QStringLiteral("\u20AC 5"), QStringLiteral("\u201Cx\u201D")}}},
        ReadRow {"undefined_81_falls_to_mac_roman", QByteArray("\x81,\x8E\xDB"),
            CSV::Encoding::macRoman, u',',
            {{QStringLiteral("\u00C5"), QStringLiteral("\u00E9\u20AC")}}},
        ReadRow {"utf8_mark_then_second_mark_kept", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"),
            CSV::Encoding::utf8, u',', {{QStringLiteral("\uFEFFx")}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A first line of "sep=" and a delimiter, in any case, names the delimiter and is left out of the
// rows. It must match exactly: with a trailing space, "sep=; " is data and splits into "sep=" and
// an empty cell. A colon isn't among the possible delimiters, so that line is data as well. A
// combining mark after the semicolon makes it a different character.
INSTANTIATE_TEST_SUITE_P(SepLine, CSVReading,
    ::testing::Values(ReadRow {"upper_case_sep_bar", QByteArray("SEP=|\na|b;c\n"),
                          CSV::Encoding::utf8, u'|', {{"a", "b;c"}}},
        ReadRow {"colon_is_no_candidate", QByteArray("sep=:\na,b\n"), CSV::Encoding::utf8, u',',
            {{"sep=:"}, {"a", "b"}}},
        ReadRow {"trailing_space_makes_data_line", QByteArray("sep=; \na;b\n"), CSV::Encoding::utf8,
            u';', {{"sep=", ""}, {"a", "b"}}},
        ReadRow {"blank_lines_after_it_vanish", QByteArray("sep=;\r\n\r\n\na;b\n"),
            CSV::Encoding::utf8, u';', {{"a", "b"}}},
        ReadRow {
            "tab_named", QByteArray("sep=\t\na\tb,c"), CSV::Encoding::utf8, u'\t', {{"a", "b,c"}}},
        ReadRow {"combining_mark_on_delimiter_is_no_sep_line", QByteArray("sep=;\xCC\x81\na,b\n"),
            CSV::Encoding::utf8, u',', {{QStringLiteral("sep=;\u0301")}, {"a", "b"}}},
        // The first line ends at any line break, but rows only at CR and LF.
        ReadRow {"line_separator_ends_first_line",
            QByteArray("sep=;\xE2\x80\xA8"
                       "a;b"),
            CSV::Encoding::utf8, u';', {{"a", "b"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The number of lines with a delimiter counts before its number per line. In "a|b|c|d", "e;f",
// "g;h" the bar occurs three times but on one line, the semicolon on two lines, so the semicolon
// wins. On a tie, or with no delimiter at all, the comma is used. In the last case the commas on
// 30 lines would win if more than the first 20 filled lines were counted.
INSTANTIATE_TEST_SUITE_P(Detection, CSVReading,
    ::testing::Values(
        // Decimal commas in data lines lose against the semicolon of every line.
        ReadRow {"semicolon_beats_decimal_commas", QByteArray("Name;Amount\nA;1,50\nB;2,75\n"),
            CSV::Encoding::utf8, u';', {{"Name", "Amount"}, {"A", "1,50"}, {"B", "2,75"}}},
        ReadRow {"equal_scores_keep_comma", QByteArray("a;b,c"), CSV::Encoding::utf8, u',',
            {{"a;b", "c"}}},
        ReadRow {"no_candidate_gives_comma", QByteArray("alpha\nbeta\n"), CSV::Encoding::utf8, u',',
            {{"alpha"}, {"beta"}}},
        ReadRow {"quoted_delimiters_do_not_count", QByteArray("\"a,b,c\"\tx\n\"d,e\"\ty\n"),
            CSV::Encoding::utf8, u'\t', {{"a,b,c", "x"}, {"d,e", "y"}}},
        // A candidate that a combining mark joins is another character.
        ReadRow {"combining_mark_joins_candidate",
            QByteArray("a;\xCC\x81"
                       "b\nc;\xCC\x81"
                       "d\ne,f\n"),
            CSV::Encoding::utf8, u',',
            {{QStringLiteral("a;\u0301b")}, {QStringLiteral("c;\u0301d")}, {"e", "f"}}},
        ReadRow {"more_lines_beat_more_per_line", QByteArray("a|b|c|d\ne;f\ng;h\n"),
            CSV::Encoding::utf8, u';', {{"a|b|c|d"}, {"e", "f"}, {"g", "h"}}},
        // Only the first 20 non-blank lines are looked at.
        ReadRow {"only_twenty_lines_sampled",
            QByteArray("a;b\n\n").repeated(20) + QByteArray("c,d,e\n").repeated(30),
            CSV::Encoding::utf8, u';',
            Rows(20, QStringList {"a", "b"}) + Rows(30, QStringList {"c,d,e"})}),
    [](const auto &info) { return std::string(info.param.name); });

// A quote opens a quoted part only at the start of a field, with blanks allowed before it; later
// it is an ordinary character. Inside quotes a CRLF or a lone CR becomes one LF, so CR CR LF gives
// two. Fields are trimmed even when quoted, but the LF at the end of an unclosed quote stays. Rows
// whose cells are all blank are dropped, and a no-break space counts as blank. Rows of different
// length aren't filled up.
INSTANTIATE_TEST_SUITE_P(Parsing, CSVReading,
    ::testing::Values(
        ReadRow {"quoted_delimiter_lf_and_doubled_quote", QByteArray("x,\"a,b\nc \"\"d\"\"\",y\n"),
            CSV::Encoding::utf8, u',', {{"x", "a,b\nc \"d\"", "y"}}},
        ReadRow {"quoted_crlf_and_cr_become_lf", QByteArray("\"a\r\nb\rc\r\r\nd\n\re\",f\r\n"),
            CSV::Encoding::utf8, u',', {{"a\nb\nc\n\nd\n\ne", "f"}}},
        ReadRow {"quote_after_content_is_a_character", QByteArray("ab\"c,d"), CSV::Encoding::utf8,
            u',', {{"ab\"c", "d"}}},
        ReadRow {"spaces_around_quotes", QByteArray("  \"x\"  ,y"), CSV::Encoding::utf8, u',',
            {{"x", "y"}}},
        ReadRow {"text_after_closing_quote", QByteArray("\"abc\" x,y"), CSV::Encoding::utf8, u',',
            {{"abc x", "y"}}},
        ReadRow {"quoted_spaces_trimmed", QByteArray("\" a \",b"), CSV::Encoding::utf8, u',',
            {{"a", "b"}}},
        ReadRow {"lone_cr_ends_rows", QByteArray("a,b\rc,d\r"), CSV::Encoding::utf8, u',',
            {{"a", "b"}, {"c", "d"}}},
        ReadRow {"crlf_ends_one_row", QByteArray("a,b\r\nc,d\r\n"), CSV::Encoding::utf8, u',',
            {{"a", "b"}, {"c", "d"}}},
        ReadRow {"trailing_delimiter_gives_empty_field", QByteArray("a,b,\nc,d,\n"),
            CSV::Encoding::utf8, u',', {{"a", "b", ""}, {"c", "d", ""}}},
        ReadRow {"ragged_rows_stay_ragged", QByteArray("a,b,c\nd,e,f,g,h\n"), CSV::Encoding::utf8,
            u',', {{"a", "b", "c"}, {"d", "e", "f", "g", "h"}}},
        ReadRow {"unclosed_quote_takes_the_rest", QByteArray("a,b\nc,\"d\ne,f\n"),
            CSV::Encoding::utf8, u',', {{"a", "b"}, {"c", "d\ne,f\n"}}},
        ReadRow {"blank_rows_dropped_anywhere", QByteArray(" , \n\na,b\n\t,\xC2\xA0\nc,d\n,,\n"),
            CSV::Encoding::utf8, u',', {{"a", "b"}, {"c", "d"}}},
        ReadRow {
            "quote_closing_at_end", QByteArray("a,\"b\""), CSV::Encoding::utf8, u',', {{"a", "b"}}},
        ReadRow {"other_line_breaks_are_content",
            QByteArray("a\xE2\x80\xA8"
                       "b,c\x0B"
                       "d"),
            CSV::Encoding::utf8, u',', {{QStringLiteral("a\u2028b"), "c\vd"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Data that must be refused, and the kind of failure expected for it.
struct FailureRow
{
    const char *name;
    QByteArray data;
    CSV::Failure::Kind kind;
};

class CSVFailing : public ::testing::TestWithParam<FailureRow>
{
};

TEST_P(CSVFailing, throws_its_failure)
{
    const FailureRow &row = GetParam();

    // Stays empty if nothing is thrown, so a file that is read without complaint fails the
    // comparison below.
    std::optional<CSV::Failure::Kind> kind;
    try {
        (void)CSV(row.data);
    } catch (const CSV::Failure &failure) {
        kind = failure.kind();
    }

    EXPECT_EQ(kind, row.kind);
}

// Blank rows and a sep line don't count as content, so a file with nothing else is empty. A mark
// rules out any other encoding: E9 after a UTF-8 mark is unreadable, though without the mark it
// would be read as Windows Latin 1. The UTF-16 cases break off in the middle of a unit or hold the
// high surrogate D800 with no low one after it.
INSTANTIATE_TEST_SUITE_P(Table, CSVFailing,
    ::testing::Values(FailureRow {"empty_data", QByteArray(), CSV::Failure::Kind::empty},
        FailureRow {"blank_lines", QByteArray("\n\r\n  \n"), CSV::Failure::Kind::empty},
        FailureRow {"commas_and_spaces", QByteArray(", ,\n ,,\n"), CSV::Failure::Kind::empty},
        FailureRow {"sep_line_only", QByteArray("sep=;\r\n"), CSV::Failure::Kind::empty},
        FailureRow {"invalid_utf8_with_nul", bytes("a\xFF\0b", 4), CSV::Failure::Kind::unreadable},
        FailureRow {"invalid_utf8_after_mark",
            QByteArray("\xEF\xBB\xBF"
                       "a\xE9"),
            CSV::Failure::Kind::unreadable},
        FailureRow {"odd_utf16_after_mark",
            QByteArray("\xFF\xFE"
                       "a\0b",
                5),
            CSV::Failure::Kind::unreadable},
        FailureRow {"lone_surrogate_after_mark",
            QByteArray("\xFF\xFE\x00\xD8"
                       "a\0",
                6),
            CSV::Failure::Kind::unreadable},
        FailureRow {"just_over_fifty_megabytes", QByteArray(CSV::maximumSize + 1, 'a'),
            CSV::Failure::Kind::tooLarge}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CSV, failure_messages)
{
    EXPECT_EQ(CSV::Failure(CSV::Failure::Kind::empty).message(), "The file has no rows.");
    EXPECT_EQ(CSV::Failure(CSV::Failure::Kind::unreadable).message(),
        "The file isn't readable text. Save it as CSV from your spreadsheet app and try again.");
    EXPECT_EQ(CSV::Failure(CSV::Failure::Kind::tooLarge).message(),
        "That file is over 50 MB. Choose a smaller file.");
    // what() gives the same text as message(), for callers that catch a std::exception.
    EXPECT_STREQ(CSV::Failure(CSV::Failure::Kind::empty).what(), "The file has no rows.");
}

// The limit itself is still allowed; one byte more is refused, as the table of failures shows.
// With the comma at index 1 and no line break, the data makes one row of two cells.
TEST(CSV, reads_exactly_fifty_megabytes)
{
    QByteArray data(CSV::maximumSize, 'a');
    data[1] = ',';

    const CSV csv(data);

    ASSERT_EQ(csv.rows().size(), 1);
    EXPECT_EQ(csv.rows().first().size(), 2);
}

// The encoding is only noted down, as the text is already decoded; the delimiter is still
// detected.
TEST(CSV, text_constructor_records_encoding_without_decoding)
{
    const CSV csv(QStringLiteral("a;b"), CSV::Encoding::macRoman);

    EXPECT_EQ(csv.encoding(), CSV::Encoding::macRoman);
    EXPECT_EQ(csv.delimiter(), u';');
}

TEST(CSV, encoding_titles_round_trip)
{
    for (CSV::Encoding encoding : {CSV::Encoding::utf8, CSV::Encoding::utf16,
             CSV::Encoding::windowsLatin1, CSV::Encoding::macRoman})
        EXPECT_EQ(csvEncodingFromRawValue(rawValue(encoding)), encoding);
    EXPECT_EQ(rawValue(CSV::Encoding::windowsLatin1), "Windows Latin 1");
    EXPECT_EQ(rawValue(CSV::Encoding::macRoman), "Mac Roman");
    // The raw values are titles for display and are matched exactly, so the lower-case form isn't
    // found.
    EXPECT_EQ(csvEncodingFromRawValue(u"utf-8"), std::nullopt);
}

// C0 AF is an overlong form of the slash and ED A0 80 an encoded surrogate; UTF-8 forbids both.
// Without a mark the bytes are read as Windows Latin 1 instead. After a UTF-8 mark there is no
// such way out, and decode() returns std::nullopt.
TEST(CSV, overlong_and_surrogate_utf8_are_not_utf8)
{
    EXPECT_EQ(CSV::decode(QByteArray("\xC0\xAF"))->encoding, CSV::Encoding::windowsLatin1);
    EXPECT_EQ(CSV::decode(QByteArray("\xED\xA0\x80"))->encoding, CSV::Encoding::windowsLatin1);
    EXPECT_EQ(CSV::decode(QByteArray("\xEF\xBB\xBF\xC0\xAF")), std::nullopt);
}

} // namespace
