/*
 * Checks how loosely written argument values become days, money in minor units, languages, unit
 * ids and document names. For days and amounts, tables of rows feed parameterised tests: the
 * reader runs inside outcomeText, so a value and a refusal both end up as one text to compare with
 * the row's expected one. The other tests loop over small local tables or compare directly.
 * Expected texts hold characters outside ASCII, so they are read as UTF-8.
 */
#include "core/assistant/ArgumentValues.h"

#include "core/assistant/AssistantError.h"
#include "core/model/Document.h"
#include "core/store/ValueCoding.h"
#include "core/values/UnitLibrary.h"
#include "core/values/Units.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using DocumentTesting::berlinCalendar;

// What a reader gives, or "error: " and the message it throws.
template<typename Read>
QString outcomeText(Read read)
{
    // Catches AssistantError alone. Any other exception passes through and fails the test, so a
    // row can't mistake it for a refusal meant for the assistant.
    try {
        return read();
    } catch (const AssistantError &error) {
        return QStringLiteral("error: ") + error.message();
    }
}

// One case of the day table. The name becomes part of the test's name, so it must be unique in the
// table and hold only letters, digits and underscores.
struct DayRow
{
    const char *name;
    JSON value;
    const char *expected; // the day as YYYY-MM-DD, "" for none, or "error: …"
};

// Found by GoogleTest through the argument's type. Without it a failing row would be printed as
// raw bytes.
void PrintTo(const DayRow &row, std::ostream *out)
{
    *out << row.name;
}

class DayArgument : public ::testing::TestWithParam<DayRow>
{
};

TEST_P(DayArgument, reads_whole_ascii_days_only)
{
    // Reading, checking and formatting share this calendar. A different one could put the same
    // instant on another day.
    const DayCalendar calendar = berlinCalendar();

    const QString outcome = outcomeText([&] {
        const std::optional<QDateTime> day = ArgumentValues::day(GetParam().value, calendar);
        // The formatted text shows no time of day, so a day read as, say, noon would still match
        // its row. Comparing with the calendar's own start of that day catches this.
        if (day) {
            EXPECT_EQ(*day, calendar.startOfDay(calendar.day(*day))) << "a day's start";
        }
        // No day gives an empty text, which keeps "nothing given" apart from a refusal, whose text
        // starts with "error: ".
        return day ? ArgumentValues::iso(day, calendar).string().value_or(QString()) : QString();
    });

    EXPECT_EQ(outcome, QString::fromUtf8(GetParam().expected));
}

// The rows separate three outcomes. Short parts are padded, so " 2026-1-5 " gives 2026-01-05.
// Impossible or differently written days are refused with the given text quoted: 2026 is no leap
// year, 2028 is. Null, false, empty and blank text mean no day and raise no error, while the
// number 20261130 is quoted as text and refused.
const DayRow kDayRows[] = {
    {"plain", JSON("2026-11-30"), "2026-11-30"},
    {"short_parts_with_blanks", JSON(" 2026-1-5 "), "2026-01-05"},
    {"no_leap_day", JSON("2026-02-29"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026-02-29” isn't one."},
    {"leap_day", JSON("2028-02-29"), "2028-02-29"},
    {"thirteenth_month", JSON("2026-13-05"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026-13-05” isn't one."},
    {"month_zero", JSON("2026-00-10"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026-00-10” isn't one."},
    {"day_first", JSON("30.11.2026"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “30.11.2026” isn't one."},
    {"slashes", JSON("2026/11/30"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026/11/30” isn't one."},
    {"with_time", JSON("2026-11-30T10:00"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “2026-11-30T10:00” isn't one."},
    {"number", JSON(20261130),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “20261130” isn't one."},
    {"arabic_indic_digits", JSON("٢٠٢٦-11-30"),
        "error: Dates are YYYY-MM-DD, e.g. 2026-11-30; “٢٠٢٦-11-30” isn't one."},
    {"null", JSON(), ""},
    {"false", JSON(false), ""},
    {"empty", JSON(""), ""},
    {"blanks", JSON("   "), ""},
};
INSTANTIATE_TEST_SUITE_P(Table, DayArgument, ::testing::ValuesIn(kDayRows),
    [](const auto &info) { return std::string(info.param.name); });

// The way back from no day is JSON null, not an empty text.
TEST(ArgumentValues, iso_of_no_day_is_null)
{
    EXPECT_EQ(ArgumentValues::iso(std::nullopt, berlinCalendar()), JSON());
}

// One case of the amount table, holding the four arguments of the reader beside the expected
// outcome. The name follows the same rules as a day row's.
struct AmountRow
{
    const char *name;
    JSON value;
    const char *currency;
    // The noun put into the messages: "hourly rate" gives "The hourly rate must be a number…".
    const char *what;
    bool allowNegatives;
    const char *expected; // minor units, or "error: …"
};

void PrintTo(const AmountRow &row, std::ostream *out)
{
    *out << row.name;
}

class MinorUnits : public ::testing::TestWithParam<AmountRow>
{
protected:
    // Reads the row's amount afresh on each call, so the test can run it once under the locale it
    // finds and once under a German one.
    QString read() const
    {
        const AmountRow &row = GetParam();
        return outcomeText([&] {
            return QString::number(
                ArgumentValues::minorUnits(row.value, QString::fromLatin1(row.currency),
                    QString::fromLatin1(row.what), row.allowNegatives));
        });
    }
};

TEST_P(MinorUnits, reads_plain_decimals_exactly_in_any_process_locale)
{
    EXPECT_EQ(read(), QString::fromUtf8(GetParam().expected));

    // Qt sets the process locale from the environment; the reader must not care.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null and changes nothing if the system lacks this locale. The test then
    // ends with the first check alone.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return;
    const QString german = read();
    // Restored before the comparison, so later tests in this process run under the earlier locale.
    // The name was copied into a string because a later setlocale call may overwrite the text it
    // returned.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(german, QString::fromUtf8(GetParam().expected)) << "under de_DE";
}

// Shared by the rows whose noun is "price". It must match the reader's message to the letter.
constexpr const char *kNotAPrice
    = "error: The price must be a number, e.g. 90 or 1250.50 (no currency sign).";

// Halves round away from zero: 0.005 gives 1 and -0.005 gives -1. The binary value of 2.675 lies
// slightly below it, so plain rounding to cents could give 267; the row demands 268. Yen has no
// minor digits, so 1250.5 becomes 1251. A single comma counts as the decimal sign, but "12,345.00"
// is refused. 1e12 is already too large, and "-0" passes as 0 even where negatives are refused.
const AmountRow kAmountRows[] = {
    {"integer", JSON(90), "EUR", "price", false, "9000"},
    {"text", JSON("1250.50"), "EUR", "price", false, "125050"},
    {"decimal_comma_with_blanks", JSON(" 1250,5 "), "EUR", "price", false, "125050"},
    {"half_a_cent_up", JSON(0.005), "EUR", "price", false, "1"},
    {"decimal_not_binary", JSON(2.675), "EUR", "price", false, "268"},
    {"thousands_separator", JSON("12,345.00"), "EUR", "price", false, kNotAPrice},
    {"currency_sign", JSON("€90"), "EUR", "price", false, kNotAPrice},
    {"hexadecimal", JSON("0x10"), "EUR", "price", false, kNotAPrice},
    {"infinity", JSON("inf"), "EUR", "price", false, kNotAPrice},
    {"not_a_number", JSON("nan"), "EUR", "price", false, kNotAPrice},
    {"leading_line_break", JSON("\n5"), "EUR", "price", false, kNotAPrice},
    {"empty_text", JSON(""), "EUR", "price", false, kNotAPrice},
    {"boolean", JSON(true), "EUR", "price", false, kNotAPrice},
    {"null", JSON(), "EUR", "price", false, kNotAPrice},
    {"a_trillion", JSON(1e12), "EUR", "price", false, kNotAPrice},
    {"just_below_a_trillion", JSON(999999999999.99), "EUR", "price", false, "99999999999999"},
    {"exponent", JSON("1.5e2"), "EUR", "price", false, "15000"},
    {"plus_sign", JSON("+5"), "EUR", "price", false, "500"},
    {"yen_rounds_to_whole", JSON("1250.5"), "JPY", "price", false, "1251"},
    {"negative_refused", JSON(-5), "EUR", "amount", false, "error: The amount can't be negative."},
    {"negative_allowed", JSON(-5), "EUR", "price", true, "-500"},
    {"negative_zero", JSON("-0"), "EUR", "amount", false, "0"},
    {"negative_half_cent", JSON(-0.005), "EUR", "price", true, "-1"},
    {"noun_in_message", JSON("ten"), "EUR", "hourly rate", false,
        "error: The hourly rate must be a number, e.g. 90 or 1250.50 (no currency sign)."},
};
INSTANTIATE_TEST_SUITE_P(Table, MinorUnits, ::testing::ValuesIn(kAmountRows),
    [](const auto &info) { return std::string(info.param.name); });

// Case, outer blanks and accents don't matter, and a language answers to its code, its own name or
// its English name, as "de", "Deutsch" and "GERMAN " show. A code with a region, such as "en-US",
// or a name in a third language, such as "Englisch" for English, gives nothing.
TEST(ArgumentValues, language_by_code_or_name)
{
    const std::pair<const char *, std::optional<DocumentLanguage>> rows[] = {
        {"de", DocumentLanguage::german},
        {"DE", DocumentLanguage::german},
        {"Deutsch", DocumentLanguage::german},
        {"GERMAN ", DocumentLanguage::german},
        {"espanol", DocumentLanguage::spanish},
        {"Español", DocumentLanguage::spanish},
        {"francais", DocumentLanguage::french},
        {"NEDERLANDS", DocumentLanguage::dutch},
        {"en-US", std::nullopt},
        {"Englisch", std::nullopt},
        {"Flemish", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : rows) {
        EXPECT_EQ(ArgumentValues::language(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(ArgumentValues, fold_is_the_stores_with_white_space_collapsed)
{
    // Blanks at the ends vanish and a run inside shrinks to one, on top of the loss of case and
    // accents.
    EXPECT_EQ(ArgumentValues::fold(QStringLiteral("  Café   Müller\t")), u"cafe muller");
    EXPECT_EQ(ArgumentValues::fold(QStringLiteral("ÉPICERIE")), u"epicerie");
    // The store's own folding of letters that are not a base letter with a mark.
    for (const char *text : {"Straße", "Søren", "Æther", "Łódź"}) {
        // Compared with the store's result and not with a fixed spelling, so the two foldings
        // can't drift apart. These words hold no white space, so collapsing it makes no difference
        // here.
        const QString given = QString::fromUtf8(text);
        EXPECT_EQ(ArgumentValues::fold(given), ValueCoding::fold(given)) << text;
    }
}

TEST(ArgumentValues, unit_ids_from_aliases_words_and_custom_units)
{
    const QUuid sessionID = QUuid::fromString(u"6F1B5A8E-0C8B-4F55-9A3A-2D0E1C7B9F10");
    // One custom unit with a singular, a plural and a short form, plus "page" in the library's
    // second list.
    const UnitLibrary library({CustomUnitValues {sessionID, QStringLiteral("Session"),
                                  QStringLiteral("Sessions"), QStringLiteral("SES")}},
        {QStringLiteral("page")});
    // A custom unit is known by an id derived from its UUID, so both "session" and "SESSIONS" must
    // lead to this same text.
    const QString session = Units::customUnitID(sessionID);
    const std::pair<const char *, std::optional<QString>> rows[] = {
        {"H", QStringLiteral("hour")},
        {"Std.", QStringLiteral("hour")},
        {"hrs.", QStringLiteral("hour")},
        {"hours", QStringLiteral("hour")},
        {"Stunden", QStringLiteral("hour")},
        {"pcs", QStringLiteral("piece")},
        {"Pauschale", QStringLiteral("flatRate")},
        {"Lump Sum", QStringLiteral("flatRate")},
        {"flat rate", QStringLiteral("flatRate")},
        {"pagina's", QStringLiteral("page")},
        {"km", QStringLiteral("km")},
        {"session", session},
        {"SESSIONS", session},
        {"parsec", std::nullopt},
    };
    // Built-in units give fixed ids whatever the language, ending or case of the word: "Std.",
    // "hrs." and "Stunden" are all "hour". A word that fits nothing, like "parsec", gives no id.
    for (const auto &[text, expected] : rows) {
        EXPECT_EQ(ArgumentValues::unitID(QString::fromUtf8(text), library), expected) << text;
    }
}

// A numbered document is called by kind and number; without a number it becomes "the" and the kind
// in lower case.
TEST(ArgumentValues, names_a_document_by_kind_and_number)
{
    DocumentStore store;
    Document *quote = store.document(DocumentKind::quote, DocumentStatus::draft);
    quote->setNumber(QStringLiteral("Q-7"));
    Document *credit = store.document(DocumentKind::creditNote, DocumentStatus::draft);
    Document *unknown = store.document(DocumentKind::invoice, DocumentStatus::draft);
    // Puts a raw kind of 9 in place of the invoice's own. The name is then expected to fall back
    // to the invoice's wording.
    unknown->setKindRaw(9);

    EXPECT_EQ(ArgumentValues::name(*quote), u"Quote Q-7");
    EXPECT_EQ(ArgumentValues::name(*credit), u"the credit note");
    EXPECT_EQ(ArgumentValues::name(*unknown), u"the invoice");
}

} // namespace
