/*
 * Covers number formats from pattern text to finished number. A pattern is parsed in the
 * NumberFormat constructor, which throws on the first error; the tokens then render a counter,
 * date and client number, and the counter's reset letter decides which sequence key the number is
 * counted under. Tables drive the parsing, rendering and key tests, and two small helpers turn
 * thrown errors into optional values that can be compared. The final tests fix the exact wording
 * of both error types.
 */
#include "core/documents/NumberFormat.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/NumberingError.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <limits>
#include <optional>

namespace {

// Table rows print as their name.
using ::PrintTo;

using ErrorKind = NumberFormatError::Kind;
using Reset = NumberFormat::Reset;
using Token = NumberFormat::Token;

// Defined above the tables because their rows call noon, which reads this zone while the file's
// globals are initialized from top to bottom.
const DayCalendar kCalendar(QCalendar(), QTimeZone("Europe/Berlin"));

// Noon is far enough from midnight that the date is the same in Berlin and in UTC: 7 March 2025 at
// 12:00 becomes 11:00 UTC on the same day.
QDateTime noon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), kCalendar.timeZone()).toUTC();
}

// The constructor reports a bad pattern only by throwing, so an empty result means that the
// pattern was accepted. Exceptions of another type are not caught here and fail the test.
std::optional<NumberFormatError> parseError(const QString &pattern, bool allowsClient)
{
    try {
        const NumberFormat format(pattern, allowsClient);
        return std::nullopt;
    } catch (const NumberFormatError &error) {
        return error;
    }
}

// Does for rendering and key building what parseError does for parsing. The call is passed as a
// function so that it runs inside the try block.
std::optional<NumberingError> numberingError(const std::function<void()> &call)
{
    try {
        call();
        return std::nullopt;
    } catch (const NumberingError &error) {
        return error;
    }
}

struct InvalidRow
{
    const char *name;
    QString pattern;
    // False stands for the client number format itself, which can't refer to the number it is
    // meant to produce.
    bool allowsClient;
    ErrorKind kind;
    QString placeholder; // unknownPlaceholder only
};

// Sixty letters and the four characters of {##} make exactly 64, the longest pattern accepted. One
// more x makes the 65 that must be refused. It must stay above kInvalid, which copies it during
// initialization.
const QString k64 = QString(60, u'x') + QStringLiteral("{##}");

// Several rows break two rules at once and so fix which error wins. Length comes before forbidden
// characters, an unclosed brace before a missing counter, and a counter that is too wide before
// its bad reset letter. In {x}-{#}-{#} the unknown placeholder is met before the second counter. A
// lone tab counts as empty, while a tab among other text is an invalid character.
const InvalidRow kInvalid[] = {
    {"empty", QString(), true, ErrorKind::empty, {}},
    {"spaces_only", QStringLiteral("   "), true, ErrorKind::empty, {}},
    {"single_tab", QStringLiteral("\t"), true, ErrorKind::empty, {}},
    {"65_characters", k64 + u'x', true, ErrorKind::tooLong, {}},
    {"65_characters_with_line_break", QString(61, u'x') + QStringLiteral("\n{#}"), true,
        ErrorKind::tooLong, {}},
    {"line_break", QStringLiteral("INV-\n{###}"), true, ErrorKind::invalidCharacter, {}},
    {"tab_inside", QStringLiteral("INV\t{###}"), true, ErrorKind::invalidCharacter, {}},
    {"format_character", QStringLiteral("INV\u200B{###}"), true, ErrorKind::invalidCharacter, {}},
    {"closing_brace_first", QStringLiteral("INV-}{###}"), true, ErrorKind::unmatchedBrace, {}},
    {"unclosed_counter", QStringLiteral("INV-{###"), true, ErrorKind::unmatchedBrace, {}},
    {"nested_braces", QStringLiteral("{{###}}"), true, ErrorKind::unmatchedBrace, {}},
    {"brace_before_missing_counter", QStringLiteral("{yyyy"), true, ErrorKind::unmatchedBrace, {}},
    {"spaces_in_counter", QStringLiteral("{ ### }"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral(" ### ")},
    {"empty_braces", QStringLiteral("{}-{###}"), true, ErrorKind::unknownPlaceholder, QString()},
    {"upper_case_year", QStringLiteral("{YYYY}-{###}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("YYYY")},
    {"comma_without_letter", QStringLiteral("{###,}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("###,")},
    {"unknown_reset", QStringLiteral("{###,x}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("###,x")},
    {"hyphen_reset", QStringLiteral("{###,-}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("###,-")},
    {"two_resets", QStringLiteral("{###,y,z}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("###,y,z")},
    {"long_reset", QStringLiteral("{###,yy}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("###,yy")},
    {"hash_and_letter", QStringLiteral("{#a}"), true, ErrorKind::unknownPlaceholder,
        QStringLiteral("#a")},
    {"ten_hashes", QStringLiteral("{##########}"), true, ErrorKind::counterTooWide, {}},
    {"ten_hashes_bad_letter", QStringLiteral("{##########,x}"), true, ErrorKind::counterTooWide,
        {}},
    {"no_counter", QStringLiteral("{yyyy}"), true, ErrorKind::noCounter, {}},
    {"two_counters", QStringLiteral("{#}-{##}"), true, ErrorKind::multipleCounters, {}},
    {"unknown_before_second_counter", QStringLiteral("{x}-{#}-{#}"), true,
        ErrorKind::unknownPlaceholder, QStringLiteral("x")},
    {"client_in_client_number", QStringLiteral("{client}-{###,c}"), false,
        ErrorKind::clientNotAllowed, {}},
    {"per_client_counter_in_client_number", QStringLiteral("C-{###,c}"), false,
        ErrorKind::clientNotAllowed, {}},
};

class NumberFormatInvalid : public ::testing::TestWithParam<InvalidRow>
{
};

TEST_P(NumberFormatInvalid, refuses_with_the_first_error_met)
{
    const InvalidRow &row = GetParam();

    const std::optional<NumberFormatError> error = parseError(row.pattern, row.allowsClient);

    // Stops the test here when the pattern was accepted, since the lines below read the error.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), row.kind) << error->message().toStdString();
    // Checked for each kind of error: rows without a placeholder expect an empty name. For unknown
    // placeholders the name is the text between the braces, with its spaces, as in " ### ".
    EXPECT_EQ(error->name(), row.placeholder);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberFormatInvalid, ::testing::ValuesIn(kInvalid),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NumberFormat, accepts_the_limits)
{
    // These sit at the edge of what is allowed: 64 characters, nine hashes, and spaces around
    // other text. They are parsed with clients disallowed, the stricter setting, which must not
    // matter to patterns that never mention a client.
    const QStringList accepted {
        k64,
        QStringLiteral("{#########}"),
        QStringLiteral("C-{####}"),
        QStringLiteral(" INV-{###} "),
        // Sixty letters with combining accents are sixty characters, not 120.
        QString(60, u'e').replace(u'e', QStringLiteral("e\u0301")) + QStringLiteral("{##}"),
    };
    for (const QString &pattern : accepted) {
        const std::optional<NumberFormatError> error = parseError(pattern, false);
        // The message after the check is built only when it fails, so the error is not read when
        // it is absent.
        EXPECT_FALSE(error) << pattern.toStdString() << ": " << error->message().toStdString();
    }
}

TEST(NumberFormat, parses_into_tokens_with_merged_literals)
{
    // The pattern holds each kind of token. The q before {q} is plain text, and only the one in
    // braces is the quarter.
    const NumberFormat format(
        QStringLiteral(" INV-{yyyy}{yy}/{mm}.{dd}q{q}{client}{###,y} "), true);

    // Neighbouring text becomes a single literal, such as " INV-", and placeholders that touch,
    // such as {yyyy}{yy}, have no empty literal between them. The outer spaces stay part of the
    // text.
    const QList<Token> expected {Token::literal(QStringLiteral(" INV-")), Token::year4(),
        Token::year2(), Token::literal(QStringLiteral("/")), Token::month(),
        Token::literal(QStringLiteral(".")), Token::day(), Token::literal(QStringLiteral("q")),
        Token::quarter(), Token::client(), Token::counter(3, Reset::year),
        Token::literal(QStringLiteral(" "))};
    EXPECT_EQ(format.tokens(), expected);
    EXPECT_EQ(format.pattern(), QStringLiteral(" INV-{yyyy}{yy}/{mm}.{dd}q{q}{client}{###,y} "));
    EXPECT_EQ(format.counter(), (NumberFormat::Counter {3, Reset::year}));
}

TEST(NumberFormat, counter_resets_and_client_use)
{
    struct Row
    {
        QString pattern;
        Reset reset;
        int digits;
        bool usesClient;
    };
    // The number of hashes gives the digits and the letter after the comma gives the reset, with
    // no letter meaning never. A format uses the client in two independent ways: through a counter
    // with c, even when {client} is absent, or through {client}, even when the counter never
    // resets.
    const Row rows[] = {
        {QStringLiteral("{#}"), Reset::never, 1, false},
        {QStringLiteral("{##,y}"), Reset::year, 2, false},
        {QStringLiteral("{###,q}"), Reset::quarter, 3, false},
        {QStringLiteral("{####,m}"), Reset::month, 4, false},
        {QStringLiteral("{#####,d}"), Reset::day, 5, false},
        {QStringLiteral("{#########,c}"), Reset::client, 9, true},
        {QStringLiteral("{client}/{#}"), Reset::never, 1, true},
    };
    for (const Row &row : rows) {
        // Adds the pattern to failure messages, as the loop's checks would otherwise not tell
        // which row failed.
        SCOPED_TRACE(row.pattern.toStdString());

        const NumberFormat format(row.pattern, true);

        EXPECT_EQ(format.counter().reset, row.reset);
        EXPECT_EQ(format.counter().digits, row.digits);
        EXPECT_EQ(format.usesClient(), row.usesClient);
    }
}

TEST(NumberFormat, equality_covers_pattern_and_tokens)
{
    const NumberFormat a(QStringLiteral("A-{###}"), true);
    // Parsed with a different client setting on purpose: that flag only limits what may be parsed
    // and is not part of equality.
    const NumberFormat same(QStringLiteral("A-{###}"), false);
    const NumberFormat spaced(QStringLiteral("A-{###} "), true);

    EXPECT_EQ(a, same);
    EXPECT_NE(a, spaced);
    // The hash has to agree with equality. The first two formats collapse into one entry and the
    // trailing space keeps the third apart, which leaves 2.
    EXPECT_EQ(QSet<NumberFormat>({a, same, spaced}).size(), 2);
}

struct RenderRow
{
    const char *name;
    QString pattern;
    int64_t counter;
    QDateTime date;
    // Left empty in rows whose pattern has no {client}, as rendering does not need it there.
    QString clientNumber;
    QString expected;
};

// The hashes set a minimum width, not a limit: with three of them 12 becomes 012, while 1234 is
// written in full. Years are padded too, so 2000 gives 00 for {yy} and 999 gives 0999 for {yyyy}.
// In the last two rows the clock shows 23:30 on 31 December, but 23:30 UTC is already 00:30 on 1
// January in Berlin, so the date moves to 2025.
const RenderRow kRender[] = {
    {"default_invoice", QStringLiteral("INV-{yyyy}-{###,y}"), 12, noon(2025, 3, 7), {},
        QStringLiteral("INV-2025-012")},
    {"counter_wider_than_padding", QStringLiteral("INV-{yyyy}-{###,y}"), 1234, noon(2025, 3, 7), {},
        QStringLiteral("INV-2025-1234")},
    {"year_month_counter", QStringLiteral("{yyyy}-{mm}-{##,m}"), 5, noon(2025, 3, 7), {},
        QStringLiteral("2025-03-05")},
    {"day_of_month", QStringLiteral("{dd}.{mm}.{yy}/{#}"), 1, noon(2025, 3, 7), {},
        QStringLiteral("07.03.25/1")},
    {"two_digit_year_2000", QStringLiteral("{yy}{#}"), 1, noon(2000, 6, 1), {},
        QStringLiteral("001")},
    {"four_digit_year_padded", QStringLiteral("{yyyy}-{#}"), 1, noon(999, 6, 1), {},
        QStringLiteral("0999-1")},
    {"quarter_of_february", QStringLiteral("Q{q}-{#}"), 1, noon(2025, 2, 28), {},
        QStringLiteral("Q1-1")},
    {"quarter_of_december", QStringLiteral("Q{q}-{#}"), 1, noon(2025, 12, 1), {},
        QStringLiteral("Q4-1")},
    {"nine_digits", QStringLiteral("{#########}"), 42, noon(2025, 3, 7), {},
        QStringLiteral("000000042")},
    {"largest_counter", QStringLiteral("{#}"), std::numeric_limits<int64_t>::max(),
        noon(2025, 3, 7), {}, QStringLiteral("9223372036854775807")},
    {"client_number", QStringLiteral("{client}-{###,c}"), 3, noon(2025, 3, 7),
        QStringLiteral("C-0042"), QStringLiteral("C-0042-003")},
    {"surrounding_spaces_kept", QStringLiteral(" INV-{###} "), 7, noon(2025, 3, 7), {},
        QStringLiteral(" INV-007 ")},
    // Days are cut in the calendar's zone, not in UTC.
    {"day_cut_in_zone_before_midnight", QStringLiteral("{yyyy}-{mm}-{dd}-{#}"), 1,
        QDateTime(QDate(2024, 12, 31), QTime(23, 30), QTimeZone("Europe/Berlin")), {},
        QStringLiteral("2024-12-31-1")},
    {"day_cut_in_zone_after_midnight", QStringLiteral("{yyyy}-{mm}-{dd}-{#}"), 1,
        QDateTime(QDate(2024, 12, 31), QTime(23, 30), QTimeZone::utc()), {},
        QStringLiteral("2025-01-01-1")},
};

class NumberFormatRender : public ::testing::TestWithParam<RenderRow>
{
};

TEST_P(NumberFormatRender, renders_the_number)
{
    const RenderRow &row = GetParam();
    // Clients are allowed for each row so that one test body can serve patterns with and without
    // {client}.
    const NumberFormat format(row.pattern, true);

    const QString number = format.render(row.counter, row.date, row.clientNumber, kCalendar);

    EXPECT_EQ(number, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberFormatRender, ::testing::ValuesIn(kRender),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NumberFormat, client_placeholder_without_client_number_fails)
{
    const NumberFormat format(QStringLiteral("{client}-{###,c}"), true);

    // A missing client number has to be refused in either form. Otherwise the number would come
    // out as "-003", the same for each client without one.
    for (const QString &clientNumber : {QString(), QStringLiteral("")}) {
        const std::optional<NumberingError> error = numberingError(
            [&] { (void)format.render(3, noon(2025, 3, 7), clientNumber, kCalendar); });

        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), NumberingError::Kind::missingClientNumber);
    }
}

// The expected key joins the kind of document and the counting period with a bar.
struct KeyRow
{
    const char *name;
    QString pattern;
    QDateTime date;
    QString expected;
};

// Written in lower case here, while the key holds it in upper case and without braces. Keys are
// compared as text, so a change of case would start a new sequence.
const QUuid kClientID("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}");

// The reset letter also opens the period part: y2025, q2025-1, m2025-03, d2025-03-07, or c and the
// client's ID; a counter that never resets uses "all". Prefix, date placeholders and width leave
// the key alone, so RE-{mm}-{#####,y} shares invoice|y2025 with INV-{yyyy}-{###,y}. The last row
// is dated 2024 in UTC but belongs to 2025, because the period is cut in Berlin time.
const KeyRow kKeys[] = {
    {"never", QStringLiteral("INV-{####}"), noon(2025, 3, 7), QStringLiteral("invoice|all")},
    {"year", QStringLiteral("INV-{yyyy}-{###,y}"), noon(2025, 3, 7),
        QStringLiteral("invoice|y2025")},
    {"quarter", QStringLiteral("{###,q}"), noon(2025, 3, 7), QStringLiteral("invoice|q2025-1")},
    {"month", QStringLiteral("{yyyy}-{mm}-{##,m}"), noon(2025, 3, 7),
        QStringLiteral("invoice|m2025-03")},
    {"day", QStringLiteral("{###,d}"), noon(2025, 3, 7), QStringLiteral("invoice|d2025-03-07")},
    {"client", QStringLiteral("{client}-{###,c}"), noon(2025, 3, 7),
        QStringLiteral("invoice|c6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B")},
    {"literal_and_width_do_not_count", QStringLiteral("RE-{mm}-{#####,y}"), noon(2025, 3, 7),
        QStringLiteral("invoice|y2025")},
    {"year_cut_in_zone", QStringLiteral("{###,y}"),
        QDateTime(QDate(2024, 12, 31), QTime(23, 30), QTimeZone::utc()),
        QStringLiteral("invoice|y2025")},
};

class NumberFormatSequenceKey : public ::testing::TestWithParam<KeyRow>
{
};

TEST_P(NumberFormatSequenceKey, names_the_sequence_by_kind_and_reset)
{
    const KeyRow &row = GetParam();
    const NumberFormat format(row.pattern, true);

    // The client ID is passed for each row, but only a counter with c puts it into the key.
    const QString key
        = format.sequenceKey(QStringLiteral("invoice"), row.date, kClientID, kCalendar);

    EXPECT_EQ(key, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberFormatSequenceKey, ::testing::ValuesIn(kKeys),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NumberFormat, per_client_key_without_client_fails)
{
    // Both patterns show the client number, but only the first counts per client. That separates
    // needing a client's number when rendering from needing its ID when choosing a sequence.
    const NumberFormat perClient(QStringLiteral("{client}-{###,c}"), true);
    const NumberFormat showsClient(QStringLiteral("{client}-{###,y}"), true);

    // A default QUuid is null and stands for no client chosen. Accepting it would let documents
    // without a client share one sequence.
    const std::optional<NumberingError> error = numberingError([&] {
        (void)perClient.sequenceKey(QStringLiteral("quote"), noon(2025, 3, 7), QUuid(), kCalendar);
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), NumberingError::Kind::missingClient);
    // The same null ID is fine here, since a yearly counter does not look at the client.
    EXPECT_EQ(
        showsClient.sequenceKey(QStringLiteral("quote"), noon(2025, 3, 7), QUuid(), kCalendar),
        QStringLiteral("quote|y2025"));
}

TEST(NumberFormatError, messages)
{
    // These are texts shown to users, compared word for word, so a change of wording has to be
    // made here as well. An unknown placeholder is quoted with its inner spaces, and one without a
    // name is shown as {}.
    const std::pair<NumberFormatError, const char16_t *> rows[] = {
        {NumberFormatError(ErrorKind::empty), u"Enter a format."},
        {NumberFormatError(ErrorKind::tooLong), u"Keep the format under 64 characters."},
        {NumberFormatError(ErrorKind::invalidCharacter),
            u"The format can't contain tabs or line breaks."},
        {NumberFormatError(ErrorKind::unmatchedBrace), u"Every { needs a matching }."},
        {NumberFormatError(ErrorKind::unknownPlaceholder, QStringLiteral(" ### ")),
            u"{ ### } isn't a placeholder."},
        {NumberFormatError(ErrorKind::unknownPlaceholder), u"{} isn't a placeholder."},
        {NumberFormatError(ErrorKind::noCounter),
            u"Add a counter such as {###} so every number is different."},
        {NumberFormatError(ErrorKind::multipleCounters), u"Use only one counter."},
        {NumberFormatError(ErrorKind::counterTooWide), u"A counter can have at most 9 #."},
        {NumberFormatError(ErrorKind::clientNotAllowed),
            u"Client numbers can't include {client} or a per-client counter."},
    };
    for (const auto &[error, message] : rows)
        EXPECT_EQ(error.message(), QString::fromUtf16(message));
}

TEST(NumberingError, messages)
{
    // Two kinds carry text from elsewhere. An invalid format shows the message of the format error
    // it wraps, without additions, and a store failure puts its reason after a sentence of its
    // own.
    const std::pair<NumberingError, const char16_t *> rows[] = {
        {NumberingError(NumberingError::Kind::missingClient),
            u"Choose a client first: this number counts per client."},
        {NumberingError(NumberingError::Kind::missingClientNumber),
            u"This client has no client number, which the format needs."},
        {NumberingError::invalidFormat(NumberFormatError(ErrorKind::multipleCounters)),
            u"Use only one counter."},
        {NumberingError(NumberingError::Kind::noFreeNumber),
            u"Couldn't find an unused number. Check the format in Settings \u203a Numbering."},
        {NumberingError::storeFailure(QStringLiteral("The disk is full.")),
            u"Couldn't check which numbers are taken. The disk is full."},
    };
    for (const auto &[error, message] : rows)
        EXPECT_EQ(error.message(), QString::fromUtf16(message));
}

} // namespace
