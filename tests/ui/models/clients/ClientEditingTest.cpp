/*
 * Checks the ClientEditing functions on real records: filling in names when a client changes kind,
 * deciding whether the state row shows, finding another client with the same number, and wording
 * hints, entries and previews. Most tests build their own in-memory store; one uses a store that
 * can be broken to see what a failed query gives. A fixed locale, and a fixed time zone for the
 * date, keep the expected texts independent of the machine.
 */
#include "ui/models/clients/ClientEditing.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

namespace {

using ::PrintTo;

// One switch of kind: the names and kind a client starts with, the kind it is given, and the three
// names it must have afterwards.
struct KindRow
{
    const char *name;
    ClientKind from;
    const char *clientName;
    const char *firstName;
    const char *lastName;
    ClientKind to;
    // Expected afterwards.
    const char *expectedName;
    const char *expectedFirst;
    const char *expectedLast;
};

class KindSwitch : public ::testing::TestWithParam<KindRow>
{ };

} // namespace

TEST_P(KindSwitch, fills_the_names_of_the_new_kind_only_when_they_are_empty)
{
    InMemoryStore store;
    Client *client = store.insert<Client>();
    const KindRow &row = GetParam();
    // Only sets the starting point; the filling under test belongs to the ClientEditing call
    // further down.
    client->setKind(row.from);
    client->setName(QString::fromUtf8(row.clientName));
    client->setFirstName(QString::fromUtf8(row.firstName));
    client->setLastName(QString::fromUtf8(row.lastName));

    ClientEditing::setKind(*client, row.to);

    EXPECT_EQ(client->kind(), row.to);
    EXPECT_EQ(client->name(), QString::fromUtf8(row.expectedName));
    EXPECT_EQ(client->firstName(), QString::fromUtf8(row.expectedFirst));
    EXPECT_EQ(client->lastName(), QString::fromUtf8(row.expectedLast));
}

constexpr auto org = ClientKind::organization;
constexpr auto person = ClientKind::person;

// Towards a person, the last word becomes the last name and the words before it the first name, so
// "Alpha Beta Gamma" gives "Alpha Beta" and "Gamma". Extra spaces vanish, but a tab does not
// split. One part already present stops the filling of both. Towards an organization, the trimmed
// parts are joined with one space, and only if the name is empty. The source names stay as they
// were.
const KindRow kKindRows[] = {
    {"three_words", org, "Alpha Beta Gamma", "", "", person, "Alpha Beta Gamma", "Alpha Beta",
        "Gamma"},
    {"spaces_around_and_between", org, "  Alpha   Beta ", "", "", person, "  Alpha   Beta ",
        "Alpha", "Beta"},
    {"one_word", org, "Alpha", "", "", person, "Alpha", "", "Alpha"},
    {"empty", org, "", "", "", person, "", "", ""},
    {"tab_is_no_separator", org, "Alpha\tBeta", "", "", person, "Alpha\tBeta", "",
        "Alpha\tBeta"},
    {"first_name_present", org, "Alpha Beta", "Jo", "", person, "Alpha Beta", "Jo", ""},
    {"last_name_present", org, "Alpha Beta", "", "Doe", person, "Alpha Beta", "", "Doe"},
    {"back_with_trimmed_parts", person, "", " Alpha ", "Beta", org, "Alpha Beta", " Alpha ",
        "Beta"},
    {"back_with_last_name_only", person, "", "", "Beta", org, "Beta", "", "Beta"},
    {"back_keeps_a_name", person, "Acme", "Alpha", "Beta", org, "Acme", "Alpha", "Beta"},
    {"same_kind_changes_nothing", org, "Alpha Beta", "", "", org, "Alpha Beta", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, KindSwitch, ::testing::ValuesIn(kKindRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClientEditing, state_row_shows_for_countries_with_states_or_a_stored_state)
{
    struct Row
    {
        const char *country;
        const char *state;
        bool shows;
    };
    // The country code is matched without regard to case. A stored state keeps the row visible for
    // any country, and even a single space counts as stored, so the value is not trimmed first.
    const Row rows[] = {{"", "", false}, {"US", "", true}, {"us", "", true}, {"DE", "", false},
        {"DE", "Bayern", true}, {"DE", " ", true}};
    InMemoryStore store;
    Client *client = store.insert<Client>();
    // One client serves all rows; both fields are overwritten on each pass, so nothing carries
    // over.
    for (const Row &row : rows) {
        client->setCountryCode(QString::fromUtf8(row.country));
        client->setState(QString::fromUtf8(row.state));
        EXPECT_EQ(ClientEditing::showsState(*client), row.shows)
            << row.country << " / " << row.state;
    }
}

TEST(ClientEditing, duplicate_line_names_the_other_client_and_never_blank_numbers)
{
    InMemoryStore store;
    Client *a = store.insert<Client>();
    a->setName(QStringLiteral("Acme"));
    a->setNumber(QStringLiteral("C-1"));
    Client *b = store.insert<Client>();
    // The spaces and the tab matter: trimmed, this equals the other client's "C-1", and untrimmed
    // it does not. That is why the line appears for b and not for a.
    b->setNumber(QStringLiteral(" C-1\t"));

    EXPECT_EQ(ClientEditing::duplicateNumberLine(*b),
        std::optional<QString>(QStringLiteral("\u201CAcme\u201D has this number too.")));
    // The stored numbers are compared as stored: only the asking client's is trimmed.
    EXPECT_FALSE(ClientEditing::duplicateNumberLine(*a));

    b->setNumber(QStringLiteral("C-2"));
    EXPECT_FALSE(ClientEditing::duplicateNumberLine(*a));
    // Both numbers are now the same two spaces, which would match if blank numbers were compared
    // at all.
    a->setNumber(QStringLiteral("  "));
    b->setNumber(QStringLiteral("  "));
    EXPECT_FALSE(ClientEditing::duplicateNumberLine(*a));
}

TEST(ClientEditing, duplicate_line_is_absent_when_the_store_fails)
{
    FailingStore store;
    auto *client = store.context()->insertNew<Client>();
    client->setNumber(QStringLiteral("C-1"));
    // Writes the client to the store while its table still works; after that only the lookup can
    // fail.
    store.context()->save();
    store.breakTable("Client");

    // A failed lookup gives no line instead of an exception or a wrong claim.
    EXPECT_FALSE(ClientEditing::duplicateNumberLine(*client));
}

TEST(ClientEditing, hints_and_default_entries_read_the_business)
{
    InMemoryStore store;
    Business *business = store.insert<Business>();
    // Stored in lower case on purpose: the default entry repeats it as "eur", while the amount in
    // the hint still comes out with the euro sign.
    business->setCurrencyCode(QStringLiteral("eur"));
    business->setHourlyRateMinorUnits(9500);
    business->setLanguage(DocumentLanguage::german);
    business->setTaxLabel(TaxLabel::gst);
    Client *client = store.insert<Client>();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString own
        = "Used for new invoices and quotes to this client, and their tracked time.";
    // The amount is the business's rate, 9500 minor units, formatted for the given locale.
    const QString yours = "Used for new invoices and quotes to this client. An hourly rate of 0 "
                          "uses yours (€95.00).";

    // Rates of -1 and 0 both fall back to the business's rate; from 1 on the client has its own,
    // and the hint mentions tracked time instead.
    for (const auto &[rate, hint] : {std::pair<qint64, QString>(-1, yours), {0, yours}, {1, own}}) {
        client->setHourlyRateMinorUnits(rate);
        EXPECT_EQ(ClientEditing::hourlyRateHint(*client, *business, english), hint) << rate;
    }
    EXPECT_EQ(ClientEditing::taxIDLabel(*business), "GST ID");
    EXPECT_EQ(ClientEditing::defaultCurrencyEntry(*business), "Default (eur)");
    // The language is named in its own words, not in English.
    EXPECT_EQ(ClientEditing::defaultLanguageEntry(*business), "Default (Deutsch)");
}

TEST(ClientEditing, address_preview_and_added_text)
{
    InMemoryStore store;
    Client *client = store.insert<Client>();
    // Removes any creation date, so that the text for a client without one can be checked.
    client->setCreatedAt(std::nullopt);
    const QLocale english(QLocale::English, QLocale::UnitedStates);

    // A client without an address gives an empty text, with no stray line breaks or commas.
    EXPECT_EQ(ClientEditing::addressPreview(*client, english), "");
    EXPECT_EQ(ClientEditing::addedText(*client, english), "");

    client->setAddressLine(QStringLiteral("1 Main St"));
    client->setCity(QStringLiteral("Springfield"));
    client->setState(QStringLiteral("IL"));
    client->setPostalCode(QStringLiteral("62701"));
    client->setCountryCode(QStringLiteral("US"));
    client->setCreatedAt(QDateTime(QDate(2025, 3, 7), QTime(12, 0), QTimeZone::utc()));

    // City, state and postal code share a line in the US manner, and the code "US" is written out
    // as the country's name.
    EXPECT_EQ(ClientEditing::addressPreview(*client, english),
        "1 Main St\nSpringfield, IL 62701\nUnited States");
    // The zone decides which calendar day the stored moment falls on, so it is passed in and not
    // taken from the machine.
    EXPECT_EQ(ClientEditing::addedText(*client, english, QTimeZone::utc()), "Added March 7, 2025");
}
