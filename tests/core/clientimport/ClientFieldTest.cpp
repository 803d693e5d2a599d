/*
 * Checks the lookup that turns a column heading into a ClientField, and the word lists behind it.
 * A parameterised table pins single headings, among them close pairs such as "Staat" for country
 * and "State" for state. Two plain tests then walk allClientFields, one sending the synonyms back
 * through guessClientField, the other sending raw values there and back. The tests share no state,
 * so they can run in any order.
 */
#include "core/clientimport/ClientField.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

namespace {

using ::PrintTo;

struct HeadingRow
{
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters, digits and underscores.
    const char *name;
    QString heading;
    ClientField field;
};

class ClientFieldGuess : public ::testing::TestWithParam<HeadingRow>
{
};

TEST_P(ClientFieldGuess, guesses_the_field_of_a_heading)
{
    const HeadingRow &row = GetParam();

    EXPECT_EQ(guessClientField(row.heading), row.field);
}

INSTANTIATE_TEST_SUITE_P(Table, ClientFieldGuess,
    ::testing::Values(HeadingRow {"e_mail", "E-Mail", ClientField::email},
        HeadingRow {"kundennummer", "Kundennummer", ClientField::number},
        HeadingRow {"id", "ID", ClientField::number},
        HeadingRow {"client_is_a_name", "Client", ClientField::name},
        HeadingRow {"kunde_is_a_name", "Kunde", ClientField::name},
        HeadingRow {"land", "Land", ClientField::country},
        HeadingRow {"staat", "Staat", ClientField::country},
        HeadingRow {"state", "State", ClientField::state},
        HeadingRow {"bundesland", "Bundesland", ClientField::state},
        HeadingRow {"strasse", QStringLiteral("Stra\u00DFe"), ClientField::street},
        HeadingRow {"address_line_2", "Address Line 2", ClientField::street2},
        HeadingRow {"adresse_2_in_no_list", "Adresse 2", ClientField::ignore},
        HeadingRow {"zip_or_postal_code_in_no_list", "Zip/Postal Code", ClientField::ignore},
        HeadingRow {"full_width_email", QStringLiteral("\uFF25\uFF4D\uFF41\uFF49\uFF4C"),
            ClientField::email},
        HeadingRow {"waehrung", QStringLiteral("W\u00E4hrung"), ClientField::currency},
        HeadingRow {"empty", "", ClientField::ignore},
        HeadingRow {"hyphens", "---", ClientField::ignore},
        HeadingRow {"number_sign", "#", ClientField::ignore}),
    [](const auto &info) { return std::string(info.param.name); });

// Adding or removing a synonym means changing 279 both in this name and in the check below. The
// set spans all the fields, so a word listed under two of them fails at its second appearance.
TEST(ClientField, lists_hold_279_words_none_twice_and_none_in_two_lists)
{
    QSet<QString> seen;
    qsizetype words = 0;
    for (ClientField field : allClientFields) {
        for (const QString &word : synonyms(field)) {
            ++words;
            EXPECT_FALSE(seen.contains(word)) << word.toStdString();
            seen.insert(word);
            // A listed word must also lead back to its own field; an entry that the lookup can't
            // reach fails here.
            EXPECT_EQ(guessClientField(word), field) << word.toStdString();
        }
    }

    EXPECT_EQ(words, 279);
    EXPECT_TRUE(synonyms(ClientField::ignore).isEmpty());
}

TEST(ClientField, raw_values_and_titles)
{
    for (ClientField field : allClientFields)
        EXPECT_EQ(clientFieldFromRawValue(rawValue(field)), field);
    EXPECT_EQ(rawValue(ClientField::vatID), "vatID");
    // Raw values are matched by exact case, unlike headings.
    EXPECT_EQ(clientFieldFromRawValue(u"VatID"), std::nullopt);
    EXPECT_EQ(title(ClientField::ignore), "Don't import");
    EXPECT_EQ(title(ClientField::street2), "Street, line 2");
    EXPECT_EQ(title(ClientField::kind), "Company or person");
}

} // namespace
