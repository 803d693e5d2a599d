/*
 * Checks how FileNameFormat turns a pattern with placeholders in braces into a document's file
 * name. Bad patterns go through validate() and the constructor, good ones through parts() and
 * render(), and the results are compared with literal expectations held in tables. Most render
 * cases share the field values built by one helper, so a change there shifts several expected
 * names at once. The last tests fill the name to its limits and write real files into a temporary
 * folder to see that a name with a copy number and extension still fits.
 */
#include "core/print/FileNameFormat.h"

#include "core/values/FileWrites.h"
#include "core/values/Graphemes.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using FileNameFormatKind = FileNameFormatError::Kind;

const QString defaultPattern = QStringLiteral("{type} {number} - {client}");

// The date is 23:30 on 7 March in Berlin, so converting it to a zone an hour or more ahead would
// give the 8th. The minutes differ from the month as well: {mm} must print 03, and 30 would mean
// that it was read as minutes.
FileNameFormat::Values values(const QString &client, const QString &title = QString())
{
    FileNameFormat::Values result;
    result.number = QStringLiteral("INV-2025-007");
    result.type = QStringLiteral("Invoice");
    result.client = client;
    result.title = title;
    result.business = QStringLiteral("Acme");
    result.date = QDateTime(QDate(2025, 3, 7), QTime(23, 30), QTimeZone("Europe/Berlin"));
    return result;
}

// The placeholder is the text between the braces exactly as typed, spaces included. It stays empty
// for errors that concern no particular name, and also for {} where the name itself is empty.
struct ErrorRow
{
    const char *name;
    const char *pattern;
    FileNameFormatKind kind;
    const char *placeholder;
    const char *message;
};

class FileNameFormatErrors : public ::testing::TestWithParam<ErrorRow>
{
};

// The two ways to meet a bad pattern must agree: validate() returns the error as a value, while
// constructing a format throws it.
TEST_P(FileNameFormatErrors, refuses_the_pattern_with_its_message)
{
    const ErrorRow &row = GetParam();
    const QString pattern = QString::fromUtf8(row.pattern);

    const std::optional<FileNameFormatError> error = FileNameFormat::validate(pattern);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, FileNameFormatError(row.kind, QString::fromUtf8(row.placeholder)));
    EXPECT_EQ(error->message(), QString::fromUtf8(row.message));
    // The braces matter: FileNameFormat(pattern) as a statement would declare a new variable
    // called pattern instead of constructing a format from the existing one.
    EXPECT_THROW(FileNameFormat {pattern}, FileNameFormatError);
}

// A name runs from an opening brace to the next closing one, so {a{number} yields the name
// a{number. Reading goes left to right and stops at the first fault: {bad} is reported before the
// unclosed {number after it. An opening brace joined to a combining mark doesn't count as a brace,
// which leaves the closing one without a partner.
const ErrorRow kErrors[] = {
    {"empty", "", FileNameFormatKind::empty, "", "Enter a file name format."},
    {"spaces_only", "  \t ", FileNameFormatKind::empty, "", "Enter a file name format."},
    {"open_brace_only", "{number", FileNameFormatKind::unmatchedBrace, "", "Every { needs a matching }."},
    {"close_brace_only", "number}", FileNameFormatKind::unmatchedBrace, "", "Every { needs a matching }."},
    {"unknown_case", "{Number}", FileNameFormatKind::unknownPlaceholder, "Number",
        "{Number} isn't a placeholder."},
    {"empty_name", "{}", FileNameFormatKind::unknownPlaceholder, "", "{} isn't a placeholder."},
    {"untrimmed_name", "{ number }", FileNameFormatKind::unknownPlaceholder, " number ",
        "{ number } isn't a placeholder."},
    {"nested_open_brace", "{a{number}", FileNameFormatKind::unknownPlaceholder, "a{number",
        "{a{number} isn't a placeholder."},
    {"no_number", "{date}", FileNameFormatKind::missingNumber, "",
        "Include {number} so two documents never get the same file name."},
    {"first_error_wins", "{bad} {number", FileNameFormatKind::unknownPlaceholder, "bad",
        "{bad} isn't a placeholder."},
    {"brace_with_combining_mark", "{\u0301number}", FileNameFormatKind::unmatchedBrace, "",
        "Every { needs a matching }."},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within the suite, so keep to that when adding rows.
INSTANTIATE_TEST_SUITE_P(Table, FileNameFormatErrors, ::testing::ValuesIn(kErrors),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileNameFormat, parses_literals_and_placeholders_in_order)
{
    const FileNameFormat format(QStringLiteral("  {type}{number}-{number} x"));

    using Part = FileNameFormat::Part;
    // The flag is true for a placeholder and false for literal text. Adjacent placeholders get no
    // empty literal between them, and the outer spaces survive here because trimming belongs to
    // rendering.
    const QList<Part> expected {{false, QStringLiteral("  ")}, {true, QStringLiteral("type")},
        {true, QStringLiteral("number")}, {false, QStringLiteral("-")},
        {true, QStringLiteral("number")}, {false, QStringLiteral(" x")}};
    EXPECT_EQ(format.parts(), expected);
    EXPECT_EQ(format.pattern(), u"  {type}{number}-{number} x");
    EXPECT_FALSE(FileNameFormat::validate(defaultPattern).has_value());
}

struct RenderRow
{
    const char *name;
    const char *pattern;
    const char *client;
    const char *title;
    const char *rendered;
};

class FileNameFormatRender : public ::testing::TestWithParam<RenderRow>
{
};

TEST_P(FileNameFormatRender, renders_a_safe_name)
{
    const RenderRow &row = GetParam();
    const FileNameFormat format(QString::fromUtf8(row.pattern));

    const QString name
        = format.render(values(QString::fromUtf8(row.client), QString::fromUtf8(row.title)),
            QCalendar(), QTimeZone("Europe/Berlin"));

    EXPECT_EQ(name, QString::fromUtf8(row.rendered));
}

// Cleaning covers the joined name, not just the values. The nine forbidden characters between a
// and b shrink to a single hyphen, and mixed whitespace to a single space. In ends_trimmed the
// joined text is "_- x -_INV-2025-007- ._"; spaces, hyphens, underscores and full stops go from
// both ends, while the " -_" in the middle stays.
const RenderRow kRenders[] = {
    {"default_pattern", "{type} {number} - {client}", "Müller & Söhne", "",
        "Invoice INV-2025-007 - Müller & Söhne"},
    {"forbidden_characters_become_one_hyphen", "{client} {number}", "AC/DC: Live", "",
        "AC-DC- Live INV-2025-007"},
    {"every_forbidden_character", "{number}{client}", "a/\\:*?\"<>|b", "", "INV-2025-007a-b"},
    {"line_break_becomes_a_space", "{title} {number}", "", "Line one\nline two",
        "Line one line two INV-2025-007"},
    {"crlf_becomes_one_space", "{title}{number}", "", "A\r\nB", "A BINV-2025-007"},
    {"zero_width_space_becomes_space", "{client}{number}", "A\u200BB", "", "A BINV-2025-007"},
    {"whitespace_collapses", "{client}   {number}", "A\t \u00A0B", "", "A B INV-2025-007"},
    {"trailing_full_stop", "{number}.", "", "", "INV-2025-007"},
    {"leading_full_stops", "..{number}", "", "", "INV-2025-007"},
    {"ends_trimmed", "_- {client} -_{number}- ._", "x", "", "x -_INV-2025-007"},
    {"date_parts_in_the_zone", "{yyyy}{mm}{dd}-{number}", "", "", "20250307-INV-2025-007"},
    {"date", "{date} {number}", "", "", "2025-03-07 INV-2025-007"},
};

INSTANTIATE_TEST_SUITE_P(Table, FileNameFormatRender, ::testing::ValuesIn(kRenders),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileNameFormat, empty_values_render_as_document)
{
    const FileNameFormat format(QStringLiteral("{number}"));

    EXPECT_EQ(format.render(FileNameFormat::Values()), u"Document");
    // The slash turns into a hyphen, and then the whole text consists of characters trimmed from
    // the ends, so the fallback name applies here too.
    EXPECT_EQ(FileNameFormat::sanitize(QStringLiteral(" ./-_ ")), u"Document");
}

TEST(FileNameFormat, long_names_are_cut_to_two_hundred_characters)
{
    const FileNameFormat format(QStringLiteral("{number} {client}"));
    FileNameFormat::Values filled;
    filled.number = QStringLiteral("1");

    filled.client = QString(250, u'x');
    const QString cut = format.render(filled);
    // The full name would be 252 characters: "1 " and 250 x. For plain ASCII, size() equals the
    // number of characters.
    EXPECT_EQ(cut.size(), 200);
    EXPECT_TRUE(cut.startsWith(u"1 xxx"));

    // The cut ends in a space or a hyphen, which then goes as well.
    filled.client = QString(197, u'x') + QStringLiteral(" -") + QString(50, u'y');
    // "1 " and 197 x make 199 characters, so the space is the 200th and the last one kept.
    // Trimming after the cut removes it and leaves 199.
    EXPECT_EQ(format.render(filled), QStringLiteral("1 ") + QString(197, u'x'));
}

TEST(FileNameFormat, long_names_fit_in_255_bytes_with_a_number_and_pdf_and_are_written)
{
    const FileNameFormat format(QStringLiteral("{type} {number} - {client}"));
    // One visible flag is two code points, four UTF-16 units and eight UTF-8 bytes, so a cut by
    // any of those units could split it.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString decomposedE = QStringLiteral("e\u0301");
    // The rows reach different limits. 300 x run into the character limit, while 90 Japanese
    // characters at three bytes each make 282 bytes with the 12 of "Invoice 7 - ", yet only 102
    // characters.
    const struct
    {
        const char *name;
        QString client;
        QString lastCharacter; // what the cut name ends in: whole characters only
    } rows[] = {
        {"ASCII", QString(300, u'x'), QStringLiteral("x")},
        {"200 é", QString(200, u'\u00E9'), QStringLiteral("\u00E9")},
        {"200 decomposed é", decomposedE.repeated(200), decomposedE},
        {"90 Japanese", QStringLiteral("\u65E5").repeated(90), QStringLiteral("\u65E5")},
        {"emoji", QStringLiteral("\U0001F600").repeated(200), QStringLiteral("\U0001F600")},
        {"flags of two code points each", flag.repeated(40), flag},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FileNameFormat::Values filled;
        filled.type = QStringLiteral("Invoice");
        filled.number = QStringLiteral("7");
        filled.client = row.client;

        const QString name = format.render(filled);

        EXPECT_LE(name.toUtf8().size() + QByteArray(" 2.pdf").size(), 255);
        // This is the stricter of the two checks: " 10000.pdf" takes 10 bytes, which leaves at
        // most 245 for the name.
        EXPECT_LE(name.toUtf8().size() + QByteArray(" 10000.pdf").size(), 255);
        // Cut no shorter than it had to be.
        const bool fullInCharacters = Graphemes::split(name).size() == FileNameFormat::maxLength;
        // True when one more whole character would no longer fit. For flags, that means the name
        // lies within the last eight bytes below the limit.
        const bool fullInBytes
            = name.toUtf8().size() > FileNameFormat::maxBytes - row.lastCharacter.toUtf8().size();
        EXPECT_TRUE(fullInCharacters || fullInBytes) << name.toUtf8().size();
        EXPECT_TRUE(name.startsWith(u"Invoice 7 - "));
        // A flag cut in half would leave the name ending in the first code point of the pair, and
        // a split decomposed é would end in a bare e.
        EXPECT_TRUE(name.endsWith(row.lastCharacter));
        // Written twice: the second copy takes " 2".
        for (const char *copy : {"", " 2"}) {
            const QString written
                = FileWrites::writeNew("%PDF", folder.path(), name + QStringLiteral(".pdf"), 0600);
            // The first pass leaves its file in the folder, so the second finds the name taken;
            // the number must go before the extension.
            EXPECT_EQ(QFileInfo(written).fileName(),
                name + QString::fromLatin1(copy) + QStringLiteral(".pdf"));
        }
    }
}

} // namespace
