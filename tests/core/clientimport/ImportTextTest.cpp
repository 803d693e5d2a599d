/*
 * Checks how free text from an import file is turned into comparison keys and into country,
 * currency and language values. Four parameterised suites each call one ImportText function; three
 * share TextRow, the language suite has its own row type because it yields an enum value. Apart
 * from the comparison key, a result may be std::nullopt, which stands for text that wasn't
 * recognised. The functions are called directly, with no file or store involved.
 */
#include "core/clientimport/ImportText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ::PrintTo;

struct TextRow
{
    const char *name;
    QString text;
    // std::nullopt expects the text to be refused. The rows for comparison keys must hold a value,
    // since their test calls value(), which throws without one.
    std::optional<QString> result;
};

class ImportTextNormalized : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(ImportTextNormalized, gives_the_comparison_key)
{
    EXPECT_EQ(ImportText::normalized(GetParam().text), GetParam().result.value());
}

// The key drops case, accents, blanks and punctuation, spells sharp s as "ss" and turns full-width
// letters into plain ones, so "Kd.-Nr." becomes "kdnr". Letters of other scripts stay. The two
// letters beyond the basic plane take two UTF-16 units each, so lower-casing unit by unit would
// miss them.
INSTANTIATE_TEST_SUITE_P(Table, ImportTextNormalized,
    ::testing::Values(TextRow {"sharp_s", QStringLiteral("Stra\u00DFe"), "strasse"},
        TextRow {"full_width_with_dot", QStringLiteral("\uFF34\uFF45\uFF4C."), "tel"},
        TextRow {"punctuation", "Kd.-Nr.", "kdnr"},
        TextRow {"accents", QStringLiteral("T\u00E9l\u00E9phone"), "telephone"},
        TextRow {"decomposed_accent", QStringLiteral("Citta\u0300"), "citta"},
        TextRow {"words_and_digits", QStringLiteral("Stra\u00DFe und Hausnummer 2"),
            "strasseundhausnummer2"},
        TextRow {"other_scripts_kept", QStringLiteral("\u041C\u043E\u0441\u043A\u0432\u0430!"),
            QStringLiteral("\u043C\u043E\u0441\u043A\u0432\u0430")},
        TextRow {"letters_beyond_the_basic_plane_folded",
            QStringLiteral("\U00010400\U00010401"), QStringLiteral("\U00010428\U00010429")},
        TextRow {"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

class ImportTextCountry : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(ImportTextCountry, gives_the_country_code)
{
    EXPECT_EQ(ImportText::countryCode(GetParam().text), GetParam().result);
}

// Codes are accepted in any case and with blanks around them, names in several languages. "EU" has
// the form of a code but names no single country, so it is refused.
INSTANTIATE_TEST_SUITE_P(Table, ImportTextCountry,
    ::testing::Values(TextRow {"code_with_blanks", QStringLiteral(" de\t"), "DE"},
        TextRow {"code", "us", "US"}, TextRow {"alias", "USA", "US"},
        TextRow {"german_name", "Deutschland", "DE"}, TextRow {"english_name", "Germany", "DE"},
        TextRow {"french_name", "Allemagne", "DE"}, TextRow {"italian_name", "Germania", "DE"},
        TextRow {"alias_with_article", "The Netherlands", "NL"},
        TextRow {"holland", "Holland", "NL"}, TextRow {"dotted_alias", "U.K.", "GB"},
        TextRow {"umlaut_name", QStringLiteral("\u00D6sterreich"), "AT"},
        TextRow {"spanish_name", QStringLiteral("Espa\u00F1a"), "ES"},
        TextRow {"grouping_code", "EU", std::nullopt},
        TextRow {"unknown", "Atlantis", std::nullopt}, TextRow {"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class ImportTextCurrency : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(ImportTextCurrency, gives_the_currency_code)
{
    EXPECT_EQ(ImportText::currencyCode(GetParam().text), GetParam().result);
}

// Symbols keep their case while codes don't: "Rs." is the rupee but "rs." is nothing, whereas "
// eur " is EUR. Names must be listed in the form given, so "US Dollar" is found and "Dollars"
// isn't.
INSTANTIATE_TEST_SUITE_P(Table, ImportTextCurrency,
    ::testing::Values(TextRow {"euro_sign", QStringLiteral("\u20AC"), "EUR"},
        TextRow {"lower_case_code", " eur ", "EUR"}, TextRow {"rupee_symbol", "Rs.", "INR"},
        TextRow {"symbols_are_case_sensitive", "rs.", std::nullopt},
        TextRow {"name", "US Dollar", "USD"},
        TextRow {"plural_not_listed", "Dollars", std::nullopt},
        TextRow {"franc_symbol", "Fr.", "CHF"}, TextRow {"german_word", "Franken", "CHF"},
        TextRow {"unknown", "Taler", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct LanguageRow
{
    const char *name;
    QString text;
    std::optional<DocumentLanguage> language;
};

class ImportTextLanguage : public ::testing::TestWithParam<LanguageRow>
{
};

TEST_P(ImportTextLanguage, gives_the_document_language)
{
    EXPECT_EQ(ImportText::language(GetParam().text), GetParam().language);
}

// A two-letter code may be followed by a region after a hyphen or an underscore. Its letters alone
// at the start of a longer word aren't enough: "deu" is refused, and "italien" is accepted as a
// name. "pt" is a real language code but not one that documents can use.
INSTANTIATE_TEST_SUITE_P(Table, ImportTextLanguage,
    ::testing::Values(LanguageRow {"upper_code", "DE", DocumentLanguage::german},
        LanguageRow {"region_code", "de-AT", DocumentLanguage::german},
        LanguageRow {"underscore_code", "de_DE", DocumentLanguage::german},
        LanguageRow {"three_letters_refused", "deu", std::nullopt},
        LanguageRow {"eng_refused", "eng", std::nullopt},
        LanguageRow {"native_name", "Deutsch", DocumentLanguage::german},
        LanguageRow {"french_name", QStringLiteral("Fran\u00E7ais"), DocumentLanguage::french},
        LanguageRow {"italiano", "Italiano", DocumentLanguage::italian},
        LanguageRow {"long_name_with_code_prefix", "italien", DocumentLanguage::italian},
        LanguageRow {"not_a_document_language", "pt", std::nullopt},
        LanguageRow {"unknown", "Klingon", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
