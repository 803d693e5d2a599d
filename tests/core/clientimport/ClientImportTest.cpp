/*
 * Exercises the path of a client import: CSV text becomes a ClientImport with a guessed column
 * mapping, preview() turns its data rows into ClientImportRow values with a status and warnings,
 * and apply() inserts clients from them. The tests of mapping, header switch and row contents need
 * no store. The apply tests share a fixture with an in-memory store and one business, and a table
 * built on that fixture checks the client numbers. preview() gets the stored clients as an
 * argument while apply() reads the store through the context, so a test can feed the two
 * differently.
 */
#include "core/clientimport/ClientImport.h"

#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace {

using ::PrintTo;
using Status = ClientImportRow::Status;

// Hands over text that is already decoded, so encoding detection plays no part. The text ends at
// its first NUL, which is why a test with NUL characters has to build its own QString.
ClientImport plan(const char *text)
{
    return ClientImport(CSV(QString::fromUtf8(text), CSV::Encoding::utf8));
}

QStringList displayNames(const QList<ClientImportRow> &rows)
{
    QStringList names;
    for (const ClientImportRow &row : rows)
        names.append(row.displayName());
    return names;
}

QList<Status> statuses(const QList<ClientImportRow> &rows)
{
    QList<Status> result;
    for (const ClientImportRow &row : rows)
        result.append(row.status);
    return result;
}

} // namespace

TEST(ClientImportPlan, header_file_maps_its_columns_and_counts_lines_from_the_header)
{
    const ClientImport import
        = plan("Company;First name;Last name;E-Mail\nAcme;Jane;Doe;j@a.com\n");

    // The first argument holds the stored clients to compare with, here none; the second is the
    // country for files without a country column.
    const QList<ClientImportRow> rows = import.preview({}, "DE");

    EXPECT_TRUE(import.hasHeaderRow());
    EXPECT_TRUE(import.skipDuplicates());
    EXPECT_EQ(import.mapping(),
        QList<ClientField>({ClientField::company, ClientField::firstName, ClientField::lastName,
            ClientField::email}));
    EXPECT_EQ(import.headings(), QStringList({"Company", "First name", "Last name", "E-Mail"}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].name, "Acme");
    // With a company in the row, first and last name become its contact instead of the client's
    // own name.
    EXPECT_EQ(rows[0].contactName, "Jane Doe");
}

// No cell of the first row is a known heading, so the file counts as headerless and the mapping
// starts with ignore throughout. It has three columns because the widest row has three cells,
// although the first row has two.
TEST(ClientImportPlan, headerless_file_starts_ignored_and_the_switch_moves_the_first_row)
{
    ClientImport import = plan("Acme Ltd;Berlin\nBolt GmbH;Hamburg;Extra\nCole;;\n");

    EXPECT_FALSE(import.hasHeaderRow());
    EXPECT_EQ(import.mapping(), QList<ClientField>(3, ClientField::ignore));
    EXPECT_EQ(import.headings(), QStringList({"Column 1", "Column 2", "Column 3"}));
    EXPECT_EQ(import.dataRows().size(), 3);
    // A sample is the first filled cell of its column: "Extra" comes from the second row because
    // the first has no third cell.
    EXPECT_EQ(import.samples(), QStringList({"Acme Ltd", "Berlin", "Extra"}));
    EXPECT_EQ(import.preview({}, "DE").first().line, 1);

    import.set(ClientField::company, 0);
    import.setHasHeaderRow(true);

    // The first row now supplies the headings, and the column it doesn't reach keeps its numbered
    // one.
    EXPECT_EQ(import.headings(), QStringList({"Acme Ltd", "Berlin", "Column 3"}));
    EXPECT_EQ(import.dataRows().size(), 2);
    EXPECT_EQ(import.samples(), QStringList({"Bolt GmbH", "Hamburg", "Extra"}));
    // Only the columns asked for: a sheet shows the first of tens of thousands.
    EXPECT_EQ(import.samples(2), QStringList({"Bolt GmbH", "Hamburg"}));
    EXPECT_EQ(import.samples(0), QStringList());
    // A count beyond the number of columns is cut to that number.
    EXPECT_EQ(import.samples(9), import.samples());
    const QList<ClientImportRow> rows = import.preview({}, "DE");
    EXPECT_EQ(rows.first().line, 2);
    EXPECT_EQ(displayNames(rows), QStringList({"Bolt GmbH", "Cole"}));
    // Flipping the switch keeps a mapping that was set by hand; the columns aren't guessed anew
    // from the new headings.
    EXPECT_EQ(import.mapping().first(), ClientField::company);
}

// Both "E-Mail" and "Email" mean the email field, and the leftmost column wins. Setting a field on
// another column moves it there and leaves its former column ignored, so a field is never read
// from two columns. The field ignore is the exception and may stand on several columns at once.
TEST(ClientImportPlan, a_field_goes_to_one_column_only)
{
    ClientImport import = plan("E-Mail,Email,Name\na@x.com,b@x.com,A\n");

    EXPECT_EQ(import.mapping(),
        QList<ClientField>({ClientField::email, ClientField::ignore, ClientField::name}));

    import.set(ClientField::email, 1);
    EXPECT_EQ(import.mapping(),
        QList<ClientField>({ClientField::ignore, ClientField::email, ClientField::name}));
    EXPECT_EQ(import.preview({}, "").first().email, "b@x.com");

    import.set(ClientField::ignore, 2);
    import.set(ClientField::ignore, 0);
    import.set(ClientField::name, 7);
    import.set(ClientField::name, -1);
    // Ignoring column 0 must not clear the other ignored column or the email. The columns 7 and -1
    // don't exist, so setting the name there changes nothing and the name stays unmapped.
    EXPECT_EQ(import.mapping(),
        QList<ClientField>({ClientField::ignore, ClientField::email, ClientField::ignore}));
}

namespace {

// One file of a heading line and a single data line, with the row that preview() should make of
// it.
struct MakeRowCase
{
    const char *name;
    const char *heading;
    const char *cells;
    // Expected values; only the fields named here are compared.
    ClientKind kind;
    // Compared with displayName(), which is composed for persons, and not with the name field.
    QString displayName;
    QString firstName;
    QString lastName;
    QString contactName;
    QStringList warnings;
};

class ClientImportMakeRow : public ::testing::TestWithParam<MakeRowCase>
{
};

TEST_P(ClientImportMakeRow, composes_kind_names_and_warnings)
{
    const MakeRowCase &c = GetParam();
    // The data line has no final line break, so the end of the text ends the row.
    const ClientImport import = plan((QByteArray(c.heading) + '\n' + c.cells).constData());

    const ClientImportRow row = import.preview({}, "DE").first();

    EXPECT_EQ(row.kind, c.kind);
    EXPECT_EQ(row.displayName(), c.displayName);
    EXPECT_EQ(row.firstName, c.firstName);
    EXPECT_EQ(row.lastName, c.lastName);
    EXPECT_EQ(row.contactName, c.contactName);
    EXPECT_EQ(row.warnings, c.warnings);
}

// A kind cell decides first: "Privat" and "person" make a person, another word such as "GmbH" an
// organisation. Without a kind column, first and last name alone make a person, while a company or
// a single name column makes an organisation. A person's full name is split at the last space and
// runs of spaces shrink to one: "Mary  Jane   Doe" gives "Mary Jane" and "Doe". Warnings come in
// the fixed order country, currency, language, email, whatever the order of the columns, which
// here is the reverse.
INSTANTIATE_TEST_SUITE_P(Table, ClientImportMakeRow,
    ::testing::Values(MakeRowCase {"private_kind_makes_a_person_without_the_company",
                          "Type;Company;First name;Last name", "Privat;Acme;Jane;Doe",
                          ClientKind::person, "Jane Doe", "Jane", "Doe", "", {}},
        MakeRowCase {"full_name_split_at_the_last_space", "Kind;Name", "person;Mary  Jane   Doe",
            ClientKind::person, "Mary Jane Doe", "Mary Jane", "Doe", "", {}},
        MakeRowCase {"single_word_is_the_last_name", "Kind;Name", "person;Doe", ClientKind::person,
            "Doe", "", "Doe", "", {}},
        MakeRowCase {"first_and_last_name_alone_make_a_person", "First name;Last name", "Jane;Doe",
            ClientKind::person, "Jane Doe", "Jane", "Doe", "", {}},
        MakeRowCase {"name_and_email_alone_make_an_organisation", "Name;Email",
            "Jane Doe;jane@x.com", ClientKind::organization, "Jane Doe", "", "", "", {}},
        MakeRowCase {"other_kind_word_makes_an_organisation", "Type;Name", "GmbH;Jane Doe",
            ClientKind::organization, "Jane Doe", "", "", "", {}},
        MakeRowCase {"company_with_name_as_contact", "Company;Name", "Acme Ltd;Jane Doe",
            ClientKind::organization, "Acme Ltd", "", "", "Jane Doe", {}},
        MakeRowCase {"company_equal_to_name_has_no_contact", "Company;Name", "Acme Ltd;Acme Ltd",
            ClientKind::organization, "Acme Ltd", "", "", "", {}},
        MakeRowCase {"first_name_beats_name_as_contact", "Company;Name;First name",
            "Acme Ltd;Sales;Jane", ClientKind::organization, "Acme Ltd", "", "", "Jane", {}},
        MakeRowCase {"four_warnings_in_order", "Name;Email;Language;Currency;Country",
            "A;nobody;Klingon;Taler;Atlantis", ClientKind::organization, "A", "", "", "",
            {QStringLiteral("Unknown country \u201CAtlantis\u201D"),
                QStringLiteral("Unknown currency \u201CTaler\u201D"),
                QStringLiteral("\u201CKlingon\u201D isn't a document language; the default is "
                               "used"),
                QStringLiteral("\u201Cnobody\u201D doesn't look like an email address")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(ClientImportRows, values_are_read_composed_and_coded)
{
    const ClientImport import = plan("No;Name;Street;Address 2;Zip;City;Country;Currency;"
                                     "Language;Phone;VAT;Tax ID;Notes;Website;State\n"
                                     "K1;Acme;Main Street 1;Building B;10115;Berlin;Deutschland;"
                                     "\xE2\x82\xAC;Deutsch;+49 30;DE1;12/3;VIP;acme.de;BE\n"
                                     "K2;Bolt;;Hall 2;;;;;;;;;;;\n");

    // The file has a country column, so the default "FR" must not turn up in either row, not even
    // in the one whose country cell is empty.
    const QList<ClientImportRow> rows = import.preview({}, "FR");

    ASSERT_EQ(rows.size(), 2);
    const ClientImportRow &acme = rows[0];
    EXPECT_EQ(acme.number, "K1");
    // The two street columns are joined by a line break. When the first is empty, as in the second
    // row, the second stands alone without a leading break.
    EXPECT_EQ(acme.street, "Main Street 1\nBuilding B");
    EXPECT_EQ(acme.postalCode, "10115");
    EXPECT_EQ(acme.city, "Berlin");
    EXPECT_EQ(acme.state, "BE");
    // Names and symbols are stored as codes: "Deutschland" becomes DE, the euro sign EUR and
    // "Deutsch" de.
    EXPECT_EQ(acme.countryCode, "DE");
    EXPECT_EQ(acme.currencyCode, "EUR");
    EXPECT_EQ(acme.languageCode, "de");
    EXPECT_EQ(acme.phone, "+49 30");
    EXPECT_EQ(acme.vatID, "DE1");
    EXPECT_EQ(acme.taxID, "12/3");
    EXPECT_EQ(acme.notes, "VIP");
    EXPECT_EQ(acme.website, "acme.de");
    EXPECT_TRUE(acme.warnings.isEmpty());
    // An empty cell of a mapped country column means no country, and no warning.
    EXPECT_EQ(rows[1].street, "Hall 2");
    EXPECT_EQ(rows[1].countryCode, "");
    EXPECT_EQ(rows[1].currencyCode, "");
    EXPECT_TRUE(rows[1].warnings.isEmpty());
}

TEST(ClientImportRows, default_country_only_without_a_country_column)
{
    const ClientImport import = plan("Name;City\nAcme;Paris\n");

    EXPECT_EQ(import.preview({}, "FR").first().countryCode, "FR");
}

TEST(ClientImportRows, a_preview_over_the_last_ones_rows_equals_a_fresh_one_and_spares_held_rows)
{
    // Persons, a warning, a duplicate, a text with a quote, a line break and a non-BMP
    // character: what a row written over could keep from before.
    const char *text
        = "Kind;First name;Last name;Company;Email;Country;Notes\n"
          "Person;Jane;Doe;;jane@x.com;Atlantis;\"say \"\"hi\"\"\nthen \xF0\x9F\x98\x80\"\n"
          "Person;Jane;Doe;;jane@x.com;DE;\n"
          ";;;Acme;not an address;FR;\n";
    using Change = void (*)(ClientImport &);
    // Applied one after the other, so each round adds one change to those before it. Setting the
    // company on column 1 takes it away from column 3. Switching the header off turns the heading
    // line into a data row, so the list grows from three rows to four and shrinks again with the
    // last change; reused rows must cope with both.
    const Change changes[] = {
        [](ClientImport &import) { import.set(ClientField::ignore, 0); },
        [](ClientImport &import) { import.set(ClientField::company, 1); },
        [](ClientImport &import) { import.set(ClientField::ignore, 4); },
        [](ClientImport &import) { import.setHasHeaderRow(false); },
        [](ClientImport &import) { import.setHasHeaderRow(true); },
    };

    ClientImport import = plan(text);
    // This copy shares its data with the rows of the last preview. The first round must therefore
    // make new rows, since writing over the old ones would change this list too, which the check
    // after the loop would show.
    const QList<ClientImportRow> held = import.preview({}, "DE");
    for (size_t count = 1; count <= std::size(changes); ++count) {
        // The fresh import gets the first count changes at once and a single preview, whereas the
        // long-lived one gets one change per round with a preview after each. Equal results mean
        // that nothing of an earlier preview is left in the rows.
        ClientImport fresh = plan(text);
        for (size_t index = 0; index < count; ++index)
            changes[index](fresh);
        changes[count - 1](import);

        // From the second change on, no one holds the last rows: they are written over.
        EXPECT_EQ(import.preview({}, "DE"), fresh.preview({}, "DE")) << "after change " << count;
    }
    EXPECT_EQ(held, plan(text).preview({}, "DE"));
}

TEST(ClientImportRows, nul_characters_are_removed_with_a_warning)
{
    // The NUL is joined in as a QChar because a plain C string would end there.
    const QString text
        = QStringLiteral("Name,Email\nAc") + QChar(0) + QStringLiteral("me,a@x.com\n");
    const ClientImport import(CSV(text, CSV::Encoding::utf8));

    const ClientImportRow row = import.preview({}, "").first();

    EXPECT_EQ(row.name, "Acme");
    // The name is repaired, not refused, and the row carries a warning so that the change doesn't
    // go unnoticed.
    EXPECT_EQ(row.warnings, QStringList({"NUL characters were removed from this row."}));
}

// Gives each test its own store and business. The helpers put clients into the store and read them
// back, so that a test can hand them to preview() or let apply() find them.
class ClientImportApply : public ::testing::Test
{
protected:
    Client *stored(const QString &name, const QString &email, const QString &number = {})
    {
        auto *client = m_store.insert<Client>();
        client->setName(name);
        client->setEmail(email);
        client->setNumber(number);
        return client;
    }

    QList<Client *> storedClients() { return m_store.context()->fetchAs<Client>({}); }

    static QStringList numbers(const QList<Client *> &clients)
    {
        QStringList result;
        for (const Client *client : clients)
            result.append(client->number());
        return result;
    }

    // Must stay declared before the business: members are initialised in the order of their
    // declaration, and the business is inserted into this store.
    InMemoryStore m_store;
    // The lambda runs while the fixture is built. The country AT differs from the defaults passed
    // to preview(), so it would stand out if it were copied into a client.
    Business *const m_business = [this] {
        auto *business = m_store.insert<Business>();
        business->setCountryCode(QStringLiteral("AT"));
        business->setClientNumberFormat(QStringLiteral("C-{####}"));
        return business;
    }();
};

TEST_F(ClientImportApply, duplicates_by_folded_address_with_punctuation_kept_else_by_loose_name)
{
    stored("Bäckerei Schön", "Info@Shop.com");
    const ClientImport import = plan("Name;Email\n"
                                     "Other;info@shop.COM\n"
                                     "Jane;john.doe@x.com\n"
                                     "John;johndoe@x.com\n"
                                     "Jim;JOHN.DOE@X.COM\n"
                                     "BACKEREI-SCHON;\n"
                                     "Baeckerei Schoen;\n"
                                     "Baeckerei Schoen;\n"
                                     "Bäckerei Schön;new@shop.com\n"
                                     ";\n");

    const QList<ClientImportRow> rows = import.preview(storedClients(), "");

    // A duplicate carries the row's own spelling of the matching text, not the stored one. There
    // are eight results for nine lines because CSV drops the blank last line.
    EXPECT_EQ(statuses(rows),
        QList<Status>({Status::duplicate("info@shop.COM"), Status::newClient(), Status::newClient(),
            Status::duplicate("JOHN.DOE@X.COM"), Status::duplicate("BACKEREI-SCHON"),
            Status::newClient(), Status::duplicate("Baeckerei Schoen"), Status::newClient()}));
}

// A row with an address also leaves its name behind for later rows: "ANNA" without an address
// matches Anna. The reverse doesn't hold between rows with addresses, so the second Dora is a
// duplicate through her address, while the third, without one, is a duplicate through her name.
TEST_F(ClientImportApply, names_of_rows_with_an_address_mark_later_rows_without_one)
{
    const ClientImport import = plan("Name;Email\n"
                                     "Anna;anna@x.com\n"
                                     "ANNA;\n"
                                     "Berta;\n"
                                     "Carl;carl@x.com\n"
                                     "carl;\n"
                                     "Dora;DORA@x.com\n"
                                     "Dora;dora@x.com\n"
                                     "Dora;\n");

    const QList<ClientImportRow> rows = import.preview({}, "");

    EXPECT_EQ(statuses(rows),
        QList<Status>({Status::newClient(), Status::duplicate("ANNA"), Status::newClient(),
            Status::newClient(), Status::duplicate("carl"), Status::newClient(),
            Status::duplicate("dora@x.com"), Status::duplicate("Dora")}));
}

// The phone number keeps the second line from being dropped as blank by CSV, so it reaches the
// preview. There it counts as empty, since a client needs a name or an address.
TEST_F(ClientImportApply, rows_without_name_and_email_are_empty)
{
    const ClientImport import = plan("Name;Email;Phone\nA;;\n;;+49 30 1\n");

    const QList<ClientImportRow> rows = import.preview({}, "");

    EXPECT_EQ(statuses(rows), QList<Status>({Status::newClient(), Status::empty()}));
}

TEST_F(ClientImportApply, inserts_new_rows_with_their_values_and_contacts_without_saving)
{
    ClientImport import = plan("Company;Name;Email;Country;No\n"
                               "Acme;Jane Doe;a@x.com;;K-1\n"
                               "Dup;;a@x.com;;\n"
                               ";;;;\n");
    const QList<ClientImportRow> rows = import.preview({}, "DE");

    const ClientImport::Applied skipping = import.apply(rows, *m_business, m_store.context());

    // The second row repeats the first one's address and is skipped; the blank third line never
    // became a row.
    ASSERT_EQ(skipping.clients.size(), 1);
    const Client *acme = skipping.clients.first();
    EXPECT_EQ(acme->name(), "Acme");
    EXPECT_EQ(acme->email(), "a@x.com");
    EXPECT_EQ(acme->number(), "K-1");
    // The business's country is not copied: the file's empty country column means none.
    EXPECT_EQ(acme->countryCode(), "");
    ASSERT_EQ(acme->sortedContacts().size(), 1);
    EXPECT_EQ(acme->sortedContacts().first()->name(), "Jane Doe");
    // Saving is left to the caller: apply() returns with the new clients still pending in the
    // context.
    EXPECT_TRUE(m_store.context()->hasChanges());

    import.setSkipDuplicates(false);
    // The same previewed rows are applied again, so the switch is read when apply() runs and no
    // new preview is needed. K-1 is taken by now, and the second row has no number of its own; a
    // count of zero shows that both got one from the sequence.
    const ClientImport::Applied all = import.apply(rows, *m_business, m_store.context());
    EXPECT_EQ(all.clients.size(), 2);
    EXPECT_EQ(all.unnumbered, 0);
}

// Rows with a free number keep it; the others are numbered in row order from the client
// sequence, past every number stored, typed or handed out earlier in the same file.
struct ImportNumbering
{
    const char *name;
    const char *format;
    // Numbers of clients that are in the store before the import.
    QStringList stored;
    // The sequence's next counter before the import; none for no sequence yet.
    std::optional<int64_t> nextCounter;
    QStringList fileNumbers;
    QStringList expected;
    // How many rows end up without a number because the format or the counter can't supply one.
    int unnumbered;
    // The sequence's next counter after the import; none where it can't tell.
    std::optional<int64_t> nextCounterAfter;
    // The middle of the year, so that {yyyy} gives 2025 in any time zone.
    QDateTime date = QDateTime(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);
};

// A typed number counts as taken from its own row on, not before. In the second case C-0002 is
// stored: the first row gets C-0001, so the typed C-0001 below it is taken and becomes C-0003, the
// next two rows get C-0004 and C-0005, and the typed C-0004 becomes C-0006, which leaves 7 as the
// next counter. The largest 64-bit counter can be handed out once, after which there is no next
// one. In the last case 23:30 UTC is 00:30 on 1 January 2026 in Berlin.
const ImportNumbering kImportNumbering[] = {
    {"taken_and_missing_numbers", "C-{####}", {"K-1"}, std::nullopt,
        {"K-1", "K-2", "K-2", "", ""}, {"C-0001", "K-2", "C-0002", "C-0003", "C-0004"}, 0, 5},
    {"typed_numbers_ahead_of_the_sequence_are_skipped", "C-{####}", {"C-0002"}, std::nullopt,
        {"", "C-0001", "", "", "C-0004"}, {"C-0001", "C-0003", "C-0004", "C-0005", "C-0006"}, 0,
        7},
    {"an_existing_sequence_goes_on", "C{yyyy}-{##}", {}, 42, {"", "X", ""},
        {"C2025-42", "X", "C2025-43"}, 0, 44},
    {"a_pattern_without_counter_numbers_none", "C-{yyyy}", {}, std::nullopt, {"", "K-9", ""},
        {"", "K-9", ""}, 2, std::nullopt},
    {"the_largest_counter_numbers_one_and_then_none", "C-{#}", {},
        std::numeric_limits<int64_t>::max(), {"", "", "K"},
        {"C-9223372036854775807", "", "K"}, 1, std::nullopt},
    // Already the next year in Berlin, where the tests run.
    {"the_date_is_the_calendars_day", "C{yyyy}{mm}{dd}-{#}", {}, std::nullopt, {"", ""},
        {"C20260101-1", "C20260101-2"}, 0, 3, QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC)},
};

// The base fixture is already a testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ClientImportNumbering : public ClientImportApply,
                              public ::testing::WithParamInterface<ImportNumbering>
{ };

TEST_P(ClientImportNumbering, numbers_rows_in_order)
{
    const ImportNumbering &row = GetParam();
    const QDateTime &date = row.date;
    m_business->setClientNumberFormat(QString::fromUtf8(row.format));
    for (const QString &number : row.stored)
        stored(QStringLiteral("Stored ") + number, {}, number);
    // A case without a counter leaves the sequence unset, and numbering then starts at 1.
    if (row.nextCounter) {
        ::Numbering::setNextCounter(*row.nextCounter, NumberedKind::client, date, nullptr,
            *m_business, ::Numbering::calendar());
    }
    // The names differ from row to row and are never empty, so a row without a number still counts
    // as a new client.
    QByteArray file = "Name;No\n";
    for (qsizetype i = 0; i < row.fileNumbers.size(); ++i)
        file += "Client " + QByteArray::number(i) + ';' + row.fileNumbers[i].toUtf8() + '\n';
    ClientImport import = plan(file.constData());
    import.setSkipDuplicates(false);

    // The preview is given no stored clients, so taken numbers can be noticed only by apply()
    // itself, through the context.
    const ClientImport::Applied applied
        = import.apply(import.preview({}, ""), *m_business, m_store.context(), date);

    EXPECT_EQ(numbers(applied.clients), row.expected);
    EXPECT_EQ(applied.unnumbered, row.unnumbered);
    if (row.nextCounterAfter) {
        EXPECT_EQ(::Numbering::nextCounter(NumberedKind::client, date, nullptr, *m_business,
                      ::Numbering::calendar()),
            *row.nextCounterAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClientImportNumbering, ::testing::ValuesIn(kImportNumbering),
    [](const auto &info) { return std::string(info.param.name); });

// apply() needs the stored clients for their numbers, so a client table that can't be read has to
// end in a StoreError before the first insert. Otherwise the context would be left with half an
// import pending.
TEST(ClientImportApplyFailure, a_broken_client_table_stops_before_inserting)
{
    FailingStore store;
    auto *business = store.context()->insertNew<Business>();
    store.breakTable("Client");
    const ClientImport import = plan("Name\nA\n");
    // Doesn't touch the broken table, since the stored clients are passed in as an empty list.
    const QList<ClientImportRow> rows = import.preview({}, "");

    EXPECT_THROW((void)import.apply(rows, *business, store.context()), StoreError);
    EXPECT_EQ(store.context()->insertedObjects().size(), 1); // the business alone
}

// A person shows first and last name and falls back on the name field when both are empty. An
// organisation, which is the kind of a new row, shows the name field and leaves the first name
// aside.
TEST(ClientImportRowName, display_name_of_persons_and_organisations)
{
    ClientImportRow person;
    person.kind = ClientKind::person;
    person.name = "Stored Name";
    person.lastName = "Doe";
    ClientImportRow organisation;
    organisation.name = "Acme";
    organisation.firstName = "Ignored";

    EXPECT_EQ(person.displayName(), "Doe");
    EXPECT_EQ(organisation.displayName(), "Acme");
    person.lastName.clear();
    EXPECT_EQ(person.displayName(), "Stored Name");
}
