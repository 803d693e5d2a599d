/*
 * Pins the text CSV output consists of, from a bare decimal number through one cell to a whole
 * file. Tables of rows drive parameterized tests: each row holds an input, a format and the exact
 * text expected. Text cells and headings go through a guard against formulas and then through
 * quoting, while money, numbers, percentages and dates are formatted from typed values. The last
 * table writes whole files and has CSVReadBack parse them again, so writing and reading are
 * checked against each other. Dates are cut in the Berlin time zone throughout.
 */
#include "core/csv/CSVWriter.h"

#include "tests/core/csv/CSVReadBack.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using ::PrintTo;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

const QTimeZone berlin("Europe/Berlin");

// Semicolon between cells and comma as decimal mark, so an amount such as 12,50 needs no quotes.
CSVFormat german()
{
    return CSVFormat::spreadsheet(QLocale(QLocale::German, QLocale::Germany));
}

// The name becomes the suffix of the generated test, so GoogleTest needs it unique within its
// table and made of letters, digits and underscores.
struct CellRow
{
    const char *name;
    CSVValue value;
    CSVFormat format;
    QString written;
};

// Empty on purpose: it ties two separate tables to the same test body.
class CSVWriterCell : public ::testing::TestWithParam<CellRow>
{
};

TEST_P(CSVWriterCell, writes_the_cell)
{
    const CellRow &row = GetParam();

    EXPECT_EQ(CSVWriter::cell(row.value, row.format, berlin), row.written);
}

// Text starting with =, +, -, @, tab or carriage return gets an apostrophe in front. The guard
// comes before quoting, so "=a,b" becomes "'=a,b" with the apostrophe inside the quotes. The
// combining mark row shows that the first character is judged by itself, not together with the
// accent that follows it. Typed negatives stay bare, as -500 cents gives -5.00. Quotes depend on
// the format's own separator: a;b is quoted in the German format but not in the standard one.
INSTANTIATE_TEST_SUITE_P(GuardAndQuoting, CSVWriterCell,
    ::testing::Values(CellRow {"equals_guarded", CSVValue::text("=SUM(A1:A9)"),
                          CSVFormat::standard(), "'=SUM(A1:A9)"},
        CellRow {
            "plus_guarded", CSVValue::text("+49 30 1234"), CSVFormat::standard(), "'+49 30 1234"},
        CellRow {"minus_guarded", CSVValue::text("-x"), CSVFormat::standard(), "'-x"},
        CellRow {"at_guarded", CSVValue::text("@cmd"), CSVFormat::standard(), "'@cmd"},
        CellRow {"tab_guarded", CSVValue::text("\tx"), CSVFormat::standard(), "'\tx"},
        CellRow {"cr_guarded_and_quoted", CSVValue::text("\rx"), CSVFormat::standard(), "\"'\rx\""},
        CellRow {"guard_inside_quotes", CSVValue::text("=a,b"), CSVFormat::standard(), "\"'=a,b\""},
        CellRow {"combining_mark_after_equals_still_guarded",
            CSVValue::text(QStringLiteral("=\u0301x")), CSVFormat::standard(),
            QStringLiteral("'=\u0301x")},
        CellRow {"formula_characters_later_unchanged", CSVValue::text("a=b-c+d@e"),
            CSVFormat::standard(), "a=b-c+d@e"},
        CellRow {"empty_text_stays_empty", CSVValue::text(""), CSVFormat::standard(), ""},
        CellRow {"negative_money_unguarded", CSVValue::money(-500, "EUR"), CSVFormat::standard(),
            "-5.00"},
        CellRow {"negative_number_unguarded", CSVValue::number(-3), CSVFormat::standard(), "-3"},
        CellRow {"quotes_doubled", CSVValue::text("say \"hi\""), CSVFormat::standard(),
            "\"say \"\"hi\"\"\""},
        CellRow {"line_feed_quoted", CSVValue::text("a\nb"), CSVFormat::standard(), "\"a\nb\""},
        CellRow {"other_separator_not_quoted", CSVValue::text("a;b"), CSVFormat::standard(), "a;b"},
        CellRow {"own_separator_quoted", CSVValue::text("a;b"), german(), "\"a;b\""},
        CellRow {"comma_not_quoted_with_semicolons", CSVValue::text("a,b"), german(), "a,b"}),
    [](const auto &info) { return std::string(info.param.name); });

// Money is held in minor units and the currency decides the decimals: 1500 is 1500 in JPY but
// 1.500 in BHD, and the code may be lower case. Percentages are hundredths of a percent with
// trailing zeros dropped, so 1950 gives 19.5 and 1900 gives 19. Years are padded to four digits.
INSTANTIATE_TEST_SUITE_P(TypedCells, CSVWriterCell,
    ::testing::Values(
        CellRow {"euro_standard", CSVValue::money(1250, "EUR"), CSVFormat::standard(), "12.50"},
        CellRow {"euro_german_unquoted", CSVValue::money(1250, "EUR"), german(), "12,50"},
        CellRow {
            "yen_without_separator", CSVValue::money(1500, "JPY"), CSVFormat::standard(), "1500"},
        CellRow {"three_digits_kept", CSVValue::money(1500, "BHD"), CSVFormat::standard(), "1.500"},
        CellRow {"lower_case_code", CSVValue::money(7, "eur"), CSVFormat::standard(), "0.07"},
        CellRow {"number", CSVValue::number(kMin), german(), "-9223372036854775808"},
        CellRow {"percent_whole", CSVValue::percent(1900), CSVFormat::standard(), "19"},
        CellRow {"percent_half", CSVValue::percent(1950), CSVFormat::standard(), "19.5"},
        CellRow {"percent_small", CSVValue::percent(5), german(), "0,05"},
        CellRow {"date_none_empty", CSVValue::date(std::nullopt), CSVFormat::standard(), ""},
        // 23:30 UTC on March 5th is already March 6th in Berlin.
        CellRow {"date_in_time_zone",
            CSVValue::date(QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC)),
            CSVFormat::standard(), "2024-03-06"},
        CellRow {"date_padded", CSVValue::date(QDateTime(QDate(812, 1, 2), QTime(12, 0), Qt::UTC)),
            CSVFormat::standard(), "0812-01-02"}),
    [](const auto &info) { return std::string(info.param.name); });

// The value is a scaled integer: digits says how many of its last digits stand after the
// separator.
struct DecimalRow
{
    const char *name;
    int64_t value;
    int digits;
    const char *separator;
    bool trimZeros;
    const char *written;
};

class CSVWriterDecimal : public ::testing::TestWithParam<DecimalRow>
{
};

TEST_P(CSVWriterDecimal, writes_the_number)
{
    const DecimalRow &row = GetParam();

    EXPECT_EQ(
        CSVWriter::decimal(row.value, row.digits, QString::fromUtf8(row.separator), row.trimZeros),
        QString::fromUtf8(row.written));
}

// The sign survives a whole part of zero, as in -0.05 from -5. Trimming 150000 with three digits
// drops the zeros and the separator too, leaving 150, whereas 150010 keeps 150.01. The last rows
// guard the limits: the smallest int64_t has no positive counterpart to negate into, and 10 to the
// power of 19 already exceeds int64_t, so scaling by a power of ten in that type would overflow.
INSTANTIATE_TEST_SUITE_P(Table, CSVWriterDecimal,
    ::testing::Values(DecimalRow {"minus_five_cents", -5, 2, ".", false, "-0.05"},
        DecimalRow {"comma_separator", 123456, 2, ",", false, "1234,56"},
        DecimalRow {"trimmed_to_whole", 150000, 3, ".", true, "150"},
        DecimalRow {"trim_keeps_needed_digits", 150010, 3, ".", true, "150.01"},
        DecimalRow {"zero", 0, 2, ".", false, "0.00"},
        DecimalRow {"zero_trimmed", 0, 2, ".", true, "0"},
        DecimalRow {"no_digits", -42, 0, ".", false, "-42"},
        DecimalRow {"three_digits_with_zeros", 1000, 3, ".", false, "1.000"},
        DecimalRow {"smallest", kMin, 2, ".", false, "-92233720368547758.08"},
        DecimalRow {"largest", kMax, 2, ".", false, "92233720368547758.07"},
        DecimalRow {"smallest_all_fraction", kMin, 19, ".", false, "-0.9223372036854775808"},
        DecimalRow {"more_digits_than_fit", 5, 20, ".", false, "0.00000000000000000005"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CSVFormat, spreadsheet_follows_the_locale_decimal_mark)
{
    // A locale with a decimal comma must not also use the comma between cells, hence the
    // semicolon.
    EXPECT_EQ(german(), (CSVFormat {u';', QStringLiteral(",")}));
    EXPECT_EQ(CSVFormat::spreadsheet(QLocale(QLocale::English, QLocale::UnitedStates)),
        CSVFormat::standard());
    EXPECT_EQ(CSVFormat::spreadsheet(QLocale::c()), CSVFormat::standard());
}

TEST(CSVWriter, file_has_mark_and_crlf_after_every_line)
{
    const QByteArray data = CSVWriter::data({"A", "B"},
        {{CSVValue::text("x"), CSVValue::date(std::nullopt), CSVValue::number(1)}},
        CSVFormat::standard(), berlin);

    // The three bytes are the UTF-8 byte order mark. The literal is split after them because a hex
    // escape runs on through following hex digits and would swallow the A. The missing date leaves
    // an empty cell between two commas.
    EXPECT_EQ(data,
        QByteArray("\xEF\xBB\xBF"
                   "A,B\r\nx,,1\r\n"));
    CSVReadBack::expectCells(data, u',', {{"A", "B"}, {"x", "", "1"}});
    // The string form carries no byte order mark, and a table without rows still gets its heading
    // line with a line end.
    EXPECT_EQ(CSVWriter::string({"Only"}, {}, CSVFormat::standard()), "Only\r\n");
}

// Headings follow the same rules as text cells, so a column name cannot start a formula either.
TEST(CSVWriter, headings_are_guarded_and_quoted)
{
    EXPECT_EQ(CSVWriter::string({"-x", "=1", "a;b", "Net (EUR)"}, {}, german()),
        "'-x;'=1;\"a;b\";Net (EUR)\r\n");
}

struct TableRow
{
    const char *name;
    CSVFormat format;
};

class CSVWriterReadBack : public ::testing::TestWithParam<TableRow>
{
};

TEST_P(CSVWriterReadBack, both_readers_give_back_the_cell_texts)
{
    const CSVFormat format = GetParam().format;
    const QString decimal = format.decimalSeparator;
    const QList<QList<CSVValue>> rows {
        {CSVValue::text("=HYPERLINK(\"x\")"), CSVValue::money(-123456, "EUR"),
            CSVValue::percent(750),
            CSVValue::date(QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC))},
        {CSVValue::text("Line one\nline \"two\", ok; fine"), CSVValue::money(5, "JPY"),
            CSVValue::number(-7), CSVValue::date(std::nullopt)},
        {CSVValue::text(QStringLiteral("K\u00F6ln \u20AC")), CSVValue::money(1, "BHD"),
            CSVValue::percent(1900), CSVValue::text("@x")},
    };

    const QByteArray data
        = CSVWriter::data({"-Name", "Amount, total", "Rate %", "Date"}, rows, format, berlin);

    // Quotes vanish on reading, but the guard's apostrophe is part of the cell and comes back with
    // it. Decimal marks follow the format: -123456 cents reads as -1234.56 or -1234,56, and 1 in
    // BHD as 0.001 or 0,001.
    CSVReadBack::expectCells(data, format.separator,
        {{"'-Name", "Amount, total", "Rate %", "Date"},
            {"'=HYPERLINK(\"x\")", "-1234" + decimal + "56", "7" + decimal + "5", "2024-03-05"},
            {"Line one\nline \"two\", ok; fine", "5", "-7", ""},
            {QStringLiteral("K\u00F6ln \u20AC"), "0" + decimal + "001", "19", "'@x"}});
}

INSTANTIATE_TEST_SUITE_P(Formats, CSVWriterReadBack,
    ::testing::Values(TableRow {"standard", CSVFormat::standard()},
        TableRow {"german_spreadsheet", german()},
        TableRow {"us_spreadsheet",
            CSVFormat::spreadsheet(QLocale(QLocale::English, QLocale::UnitedStates))}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
