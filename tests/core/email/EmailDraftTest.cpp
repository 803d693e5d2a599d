/*
 * Checks how an email to a client is put together: who it can go to, what values the placeholders
 * take from a document or from sample data, how the tokens of a template are replaced, and how a
 * typed recipients field is split into addresses. Tables of rows drive most of the cases. The
 * tests of document values share one fixture, whose constructor builds a business, a client and an
 * invoice in a store; a test then records payments or changes the document before it asks for the
 * values. The filling tests need no store, because they pass the values in directly.
 */
#include "core/email/EmailDraft.h"

#include "core/documents/Payments.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <limits>

using DocumentTesting::at;
using DocumentTesting::berlinCalendar;
using P = EmailPlaceholder;

namespace {

struct Contact
{
    const char *name;
    const char *email;
};

// The literals hold characters such as the euro sign, so they are read as UTF-8. An empty literal
// is still inserted, which keeps "present but empty" apart from "not in the table"; fill treats
// the two differently.
EmailPlaceholderValues table(std::initializer_list<std::pair<P, const char *>> entries)
{
    EmailPlaceholderValues values;
    for (const auto &[placeholder, text] : entries)
        values.insert(placeholder, QString::fromUtf8(text));
    return values;
}

} // namespace

// --- Recipients

struct RecipientsRow
{
    const char *name;
    ClientKind kind;
    const char *clientName;
    const char *firstName;
    const char *lastName;
    const char *email;
    // Added to the client in this order, which matters for an organisation: the first contact with
    // a usable name lends it to the client's own address.
    QList<Contact> contacts;
    QList<EmailRecipient> expected;
};

class EmailDraftRecipients : public ::testing::TestWithParam<RecipientsRow>
{
};

TEST_P(EmailDraftRecipients, lists_contacts_then_the_client_each_address_once)
{
    const RecipientsRow &row = GetParam();
    DocumentStore store;
    auto *client = store.context()->insertNew<Client>();
    client->setKind(row.kind);
    client->setName(QString::fromUtf8(row.clientName));
    client->setFirstName(QString::fromUtf8(row.firstName));
    client->setLastName(QString::fromUtf8(row.lastName));
    client->setEmail(QString::fromUtf8(row.email));
    for (const Contact &contact : row.contacts) {
        ContactPerson *person = client->addContact();
        person->setName(QString::fromUtf8(contact.name));
        person->setEmail(QString::fromUtf8(contact.email));
    }

    // Comparing whole lists pins the order, the greeting names and the trimmed addresses together.
    EXPECT_EQ(EmailDraft::recipients(client), row.expected);
}

const RecipientsRow kRecipientsRows[] = {
    {"person_without_contacts_greeted_by_full_name", ClientKind::person, "Old Name", " Jane ",
        "Doe", " jane@example.com\n", {}, {{u"Jane Doe"_qs, u"jane@example.com"_qs}}},
    {"person_without_names_greeted_by_client_name", ClientKind::person, " Jane D. ", "", "",
        "jane@example.com", {}, {{u"Jane D."_qs, u"jane@example.com"_qs}}},
    {"organisation_greeted_by_first_named_contact", ClientKind::organization, "Acme", "", "",
        "office@acme.test", {{" ", "first@acme.test"}, {"Bob Stone", ""}},
        {{QString(), u"first@acme.test"_qs}, {u"Bob Stone"_qs, u"office@acme.test"_qs}}},
    {"organisation_without_contact_names_greeted_by_its_name", ClientKind::organization, " Acme \n",
        "", "", "office@acme.test", {}, {{u"Acme"_qs, u"office@acme.test"_qs}}},
    {"contact_hides_client_with_same_address_in_other_case", ClientKind::organization, "Acme", "",
        "", "Office@Acme.TEST", {{"Ann", " office@acme.test "}},
        {{u"Ann"_qs, u"office@acme.test"_qs}}},
    {"no_address_anywhere", ClientKind::organization, "Acme", "", "", " ", {{"Ann", ""}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailDraftRecipients, ::testing::ValuesIn(kRecipientsRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EmailDraft, no_client_has_no_recipients)
{
    EXPECT_TRUE(EmailDraft::recipients(nullptr).isEmpty());
    // Without a name the label is the bare address, with no angle brackets. The label keeps the
    // spelling as given, while the id is in lower case, so two spellings of one address share an
    // id.
    EXPECT_EQ((EmailRecipient {QString(), u"a@b.de"_qs}).label(), u"a@b.de");
    EXPECT_EQ((EmailRecipient {u"Ann"_qs, u"A@b.de"_qs}).label(), u"Ann <A@b.de>");
    EXPECT_EQ((EmailRecipient {u"Ann"_qs, u"A@b.de"_qs}).id(), u"a@b.de");
}

// --- Values of a document

// An invoice of 1,190.00 dated 7 March 2025, due 21 March, with what was paid; today is
// 31 March, after the change to summer time in Berlin.
class EmailDraftValues : public ::testing::Test
{
protected:
    EmailDraftValues()
    {
        // The business name and the title carry spaces and line feeds that the expected values,
        // "Studio Nord" and "Relaunch", no longer have.
        business->setName(u"  Studio Nord \n"_qs);
        business->setCountryCode(u"DE"_qs);
        business->setCurrencyCode(u"EUR"_qs);
        auto *client = store.context()->insertNew<Client>();
        client->setName(u"Acme GmbH"_qs);
        document->setClient(client);
        document->setNumber(u"INV-7"_qs);
        document->setTitle(u" Relaunch\n"_qs);
        document->setIssueDate(at(2025, 3, 7, 23, 30));
        document->setDueDate(at(2025, 3, 21));
        // Set although the document is an invoice, so the empty value in the results comes from
        // the kind of document and not from a missing date.
        document->setValidUntil(at(2025, 4, 6));
    }

    // Amounts are in minor units: pay(19000) records 190.00. The date and the method are fixed,
    // since the tests look at the sum paid.
    void pay(int64_t amount)
    {
        Payments::recordPayment(*document, amount, at(2025, 3, 25), PaymentMethod::cash, {});
    }

    // The name is passed with a trailing space and comes back as "Jane ", untrimmed, unlike the
    // title and the business name.
    EmailPlaceholderValues values(std::optional<ReminderDetails> reminder)
    {
        return EmailDraft::values(
            *document, *business, u"Jane "_qs, reminder, today, berlinCalendar());
    }

    // Members are initialised in the order of their declaration, before the constructor body runs.
    // The store has to stay in front of the business and the document, because both come out of
    // it.
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::sent, 119000);
    // At 00:30 in Berlin summer time it is still 22:30 on 30 March in UTC, so a day taken in UTC
    // would be the wrong one.
    const QDateTime today = at(2025, 3, 31, 0, 30);
    const ReminderDetails reminder {ReminderLevel::second, 500, at(2025, 4, 4)};
};

TEST_F(EmailDraftValues, reminder_of_an_invoice_fills_all_fourteen)
{
    pay(19000);

    // 1,190.00 less the 190.00 paid leaves 1,000.00, and the fee of 5.00 makes 1,005.00 due. From
    // 21 to 31 March is 10 calendar days; 30 March has 23 hours in Berlin, so dividing elapsed
    // hours by 24 could come out one short. Comparing the whole table also catches a placeholder
    // that is missing.
    EXPECT_EQ(values(reminder),
        table({{P::name, "Jane "}, {P::client, "Acme GmbH"}, {P::document, "Invoice"},
            {P::number, "INV-7"}, {P::title, "Relaunch"}, {P::total, "€1,190.00"},
            {P::date, "7 March 2025"}, {P::dueDate, "21 March 2025"}, {P::validUntil, ""},
            {P::amountDue, "€1,005.00"}, {P::payBy, "4 April 2025"}, {P::lateFee, "€5.00"},
            {P::daysOverdue, "10"}, {P::business, "Studio Nord"}}));
}

struct KindRow
{
    const char *name;
    // A raw number instead of the enum, so that a row can hold a kind the enum does not know, such
    // as 9.
    qint16 kindRaw;
    const char *language;
    int64_t paid;
    std::optional<int64_t> fee; // none: no reminder
    // Holds just the placeholders the row is about; the rest are covered by the count of 14 alone.
    QList<std::pair<P, const char *>> expected;
};

class EmailDraftValuesByKind : public EmailDraftValues,
                               public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(EmailDraftValuesByKind, fill_what_applies_to_the_kind)
{
    const KindRow &row = GetParam();
    // The fixture starts with an invoice, and the row turns that same document into another kind.
    // Client, total and dates stay as they were, so a difference in the values comes from what the
    // row sets.
    document->setKindRaw(row.kindRaw);
    document->setLanguageCode(QString::fromUtf8(row.language));
    if (row.paid != 0)
        pay(row.paid);
    // Stays unset for a row without a fee. A fee of 0 still makes a reminder, with a pay-by date
    // and days overdue but an empty late fee.
    std::optional<ReminderDetails> details;
    if (row.fee)
        details = ReminderDetails {ReminderLevel::first, *row.fee, at(2025, 4, 4)};

    const EmailPlaceholderValues result = values(details);

    // A placeholder that does not apply has to be present with an empty text. fill keeps a token
    // whose placeholder is absent, so leaving one out would show the client a literal token such
    // as {due_date}.
    EXPECT_EQ(result.size(), 14);
    for (const auto &[placeholder, text] : row.expected)
        EXPECT_EQ(result.value(placeholder), QString::fromUtf8(text))
            << rawValue(placeholder).toStdString();
}

// A fee of zero or below adds nothing: with -300 the amount due stays 1,000.00 instead of falling
// to 997.00. Paying 2,000.00 on 1,190.00 leaves 0.00, not -810.00. Kind 9 with language "xx" falls
// back to an English invoice. In the last row 1,190.00 plus 5.00 gives 1.195,00 in German format,
// with a no-break space before the euro sign.
const KindRow kKindRows[] = {
    {"invoice_without_reminder", 0, "en", 19000, std::nullopt,
        {{P::amountDue, "€1,000.00"}, {P::payBy, ""}, {P::lateFee, ""}, {P::daysOverdue, ""},
            {P::validUntil, ""}}},
    {"reminder_fee_zero_adds_nothing", 0, "en", 19000, 0,
        {{P::amountDue, "€1,000.00"}, {P::lateFee, ""}, {P::payBy, "4 April 2025"},
            {P::daysOverdue, "10"}}},
    {"reminder_fee_negative_adds_nothing", 0, "en", 19000, -300,
        {{P::amountDue, "€1,000.00"}, {P::lateFee, ""}}},
    {"overpaid_invoice_owes_zero", 0, "en", 200000, std::nullopt, {{P::amountDue, "€0.00"}}},
    {"quote_has_no_due_date_nor_amount_due", 1, "en", 0, std::nullopt,
        {{P::document, "Quote"}, {P::dueDate, ""}, {P::validUntil, "6 April 2025"},
            {P::amountDue, ""}}},
    {"credit_note_has_a_due_date_but_no_amount_due", 2, "en", 0, std::nullopt,
        {{P::document, "Credit Note"}, {P::dueDate, "21 March 2025"}, {P::validUntil, ""},
            {P::amountDue, ""}}},
    {"recurring_template_prints_as_invoice_without_amount_due", 3, "en", 0, std::nullopt,
        {{P::document, "Invoice"}, {P::dueDate, "21 March 2025"}, {P::amountDue, ""}}},
    {"unknown_kind_counts_as_invoice", 9, "xx", 0, std::nullopt,
        {{P::document, "Invoice"}, {P::amountDue, "€1,190.00"}, {P::date, "7 March 2025"}}},
    {"german_in_de_DE", 0, "de", 0, 500,
        {{P::document, "Rechnung"}, {P::total, "1.190,00\u00A0€"}, {P::date, "7. März 2025"},
            {P::payBy, "4. April 2025"}, {P::amountDue, "1.195,00\u00A0€"},
            {P::lateFee, "5,00\u00A0€"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailDraftValuesByKind, ::testing::ValuesIn(kKindRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmailDraftValues, amount_due_saturates_instead_of_wrapping)
{
    // min() + 1 equals -max, which can still be negated. Subtracting it from the total means
    // 119000 + max, which does not fit in 64 bits, and the fee of max comes on top; the result has
    // to stop at max.
    pay(std::numeric_limits<int64_t>::min() + 1);
    const int64_t max = std::numeric_limits<int64_t>::max();

    const QString due = values(ReminderDetails {ReminderLevel::first, max, {}}).value(P::amountDue);

    EXPECT_EQ(due, Money(max, u"EUR"_qs).formatted(QLocale(u"en_GB"_qs)));
}

TEST_F(EmailDraftValues, missing_client_and_dates_give_empty_values)
{
    document->setClient(nullptr);
    document->setIssueDate(std::nullopt);
    document->setDueDate(std::nullopt);

    const EmailPlaceholderValues result = values(reminder);

    // A null QString compares equal to an empty one, so these checks do not tell the two apart.
    EXPECT_EQ(result.value(P::client), QString());
    EXPECT_EQ(result.value(P::date), QString());
    EXPECT_EQ(result.value(P::dueDate), QString());
    // Nothing can be overdue without a due date, but a reminder was given, so the value is "0" and
    // not the empty text of a document without a reminder.
    EXPECT_EQ(result.value(P::daysOverdue), u"0");
}

// --- Sample values

TEST(EmailDraft, sample_values_of_a_second_reminder)
{
    DocumentStore store;
    auto *business = store.context()->insertNew<Business>();
    // A blank name gives "Your Business" in the samples, and the empty currency code below still
    // leads to amounts in euros for this business in Germany.
    business->setName(u" "_qs);
    business->setCountryCode(u"DE"_qs);
    business->setCurrencyCode(QString());

    const EmailPlaceholderValues result = EmailDraft::sampleValues(EmailKind::secondReminder,
        DocumentLanguage::english, *business, at(2025, 3, 31, 0, 30), berlinCalendar());

    // The sample dates follow from today, 31 March: due on 19 March means 12 days overdue, the
    // invoice is dated 14 days before that, and the new deadline is a week ahead, 7 April.
    // 1,190.00 plus the fee of 5.00 gives 1,195.00. The number INV-2026-042 is fixed and does not
    // take its year from today.
    EXPECT_EQ(result,
        table({{P::name, "Alex Morgan"}, {P::client, "Acme Inc."}, {P::document, "Invoice"},
            {P::number, "INV-2026-042"}, {P::title, "Website relaunch"}, {P::total, "€1,190.00"},
            {P::date, "5 March 2025"}, {P::dueDate, "19 March 2025"}, {P::validUntil, ""},
            {P::amountDue, "€1,195.00"}, {P::payBy, "7 April 2025"}, {P::lateFee, "€5.00"},
            {P::daysOverdue, "12"}, {P::business, "Your Business"}}));
}

TEST(EmailDraft, sample_values_of_a_first_reminder_and_a_german_credit_note)
{
    DocumentStore store;
    auto *business = store.context()->insertNew<Business>();
    business->setName(u"Studio Nord"_qs);
    business->setCountryCode(u"AT"_qs);
    business->setCurrencyCode(u"eur"_qs);
    const QDateTime today = at(2025, 3, 31, 0, 30);

    const auto reminder = EmailDraft::sampleValues(
        EmailKind::reminder, DocumentLanguage::english, *business, today, berlinCalendar());
    const auto credit = EmailDraft::sampleValues(
        EmailKind::creditNote, DocumentLanguage::german, *business, today, berlinCalendar());

    // A first reminder has no late fee in the samples, so the amount due equals the total of
    // 1,190.00.
    EXPECT_EQ(reminder.value(P::lateFee), QString());
    EXPECT_EQ(reminder.value(P::amountDue), u"€1,190.00");
    EXPECT_EQ(credit.value(P::document), u"Gutschrift");
    EXPECT_EQ(credit.value(P::number), u"CN-2026-003");
    // The total of a credit note is negative. The language comes from the argument and the region
    // from the country of the business, which makes de_AT, and the lower-case "eur" is read as
    // EUR.
    EXPECT_EQ(credit.value(P::total), Money(-11900, u"EUR"_qs).formatted(QLocale(u"de_AT"_qs)));
    // Dated today, unlike the sample reminder, and due 14 days later: 31 March becomes 14 April.
    EXPECT_EQ(credit.value(P::date), u"31. März 2025");
    EXPECT_EQ(credit.value(P::dueDate), u"14. April 2025");
    EXPECT_EQ(credit.value(P::amountDue), QString());
    EXPECT_EQ(credit.value(P::business), u"Studio Nord");
}

// --- Filling

struct FillRow
{
    const char *name;
    const char *text;
    QList<std::pair<P, const char *>> values;
    const char *expected;
};

class EmailDraftFill : public ::testing::TestWithParam<FillRow>
{
};

TEST_P(EmailDraftFill, replaces_tokens_once)
{
    const FillRow &row = GetParam();
    // table() takes an initializer list and cannot be given the QList of a row, so the values are
    // inserted here in the same way.
    EmailPlaceholderValues values;
    for (const auto &[placeholder, text] : row.values)
        values.insert(placeholder, QString::fromUtf8(text));

    EXPECT_EQ(
        EmailDraft::fill(QString::fromUtf8(row.text), values), QString::fromUtf8(row.expected));
}

// An empty value also takes one space in front of its token, so "Hi {name}," becomes "Hi,". That
// space comes from the template: "Ann " before an empty fee keeps its own. Inserted text is not
// scanned again, so a title of "{total} {name}" stays as written. "{{name}}" gives "{Ann}",
// because the token is found inside the outer braces, and {date} stays because its row has no
// value for it.
const FillRow kFillRows[] = {
    {"empty_due_date_takes_its_space", "for {total}, due on {due_date}.",
        {{P::total, "€1.00"}, {P::dueDate, ""}}, "for €1.00, due on."},
    {"empty_name_in_greeting", "Hi {name},\n", {{P::name, ""}}, "Hi,\n"},
    {"inserted_token_is_not_filled_again", "{title} for {total}",
        {{P::title, "{total} {name}"}, {P::total, "€5.00"}, {P::name, "Ann"}},
        "{total} {name} for €5.00"},
    {"unknown_tokens_and_stray_braces_stay", "{unknown} {Name} { name} {{name}} {date} {",
        {{P::name, "Ann"}}, "{unknown} {Name} { name} {Ann} {date} {"},
    {"every_occurrence", "{number}/{number}", {{P::number, "7"}}, "7/7"},
    {"a_space_from_a_value_stays", "{name} {late_fee}", {{P::name, "Ann "}, {P::lateFee, ""}},
        "Ann "},
    {"only_one_space_goes", "fee:  {late_fee}", {{P::lateFee, ""}}, "fee: "},
    {"two_empty_tokens_in_a_row", "Hi {name} {client}!", {{P::name, ""}, {P::client, ""}}, "Hi!"},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailDraftFill, ::testing::ValuesIn(kFillRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EmailDraft, filling_a_text_trims_the_subject_only)
{
    const EmailText text {u"\t{document} {number} {late_fee} "_qs, u"Hi {name},\n"_qs};
    const auto values
        = table({{P::document, "Invoice"}, {P::number, "7"}, {P::lateFee, ""}, {P::name, "Ann"}});

    // The empty fee takes the space before it and leaves "\tInvoice 7 "; trimming then removes the
    // tab and the last space. The line feed at the end of the body stays.
    EXPECT_EQ(EmailDraft::fill(text, values), (EmailText {u"Invoice 7"_qs, u"Hi Ann,\n"_qs}));
    // Trimming stops at a line feed: of "X\n " just the space goes.
    EXPECT_EQ(EmailDraft::fill(EmailText {u"X\n "_qs, {}}, {}).subject, u"X\n");
}

// A one-line mail header keeps no isolates: mail apps showed a blank before a right-to-left
// business name and saved the subject without the marks, ending in a space. The subject
// arrives as the template with its values; the body still isolates each value.
TEST(EmailDraft, the_subject_takes_its_values_as_written_and_the_body_isolated)
{
    const QString business = u"סטודיו עיצוב ירושלים"_qs;
    const EmailText text
        = EmailTemplates::defaultText(EmailKind::invoice, DocumentLanguage::english);
    // ASSERT ends the test if the built-in subject is worded differently, because the expected
    // subject below is built from this wording.
    ASSERT_EQ(text.subject, u"Invoice {number} from {business}");
    const auto values = table({{P::number, "INV-7"}, {P::business, "סטודיו עיצוב ירושלים"},
        {P::name, "Ann"}, {P::total, "$1.00"}, {P::dueDate, "May 1, 2026"}});

    const EmailText filled = EmailDraft::fill(text, values);

    EXPECT_EQ(filled.subject, u"Invoice INV-7 from "_qs + business);
    // U+2068 opens a directional isolate and U+2069 closes it, which keeps the right-to-left name
    // from reordering the text around it. The filling tests with Latin values expect no such
    // marks.
    EXPECT_TRUE(filled.body.contains(u'\u2068' + business + u'\u2069'))
        << filled.body.toStdString();
}

TEST(EmailDraft, english_invoice_filled_with_quote_values_ends_in_on)
{
    const EmailText text
        = EmailTemplates::defaultText(EmailKind::invoice, DocumentLanguage::english);
    const auto values = table({{P::name, "Ann"}, {P::number, "Q-1"}, {P::total, "€1.00"},
        {P::dueDate, ""}, {P::business, "Studio"}});

    // The empty date goes together with the space before it, but the words of the template stay,
    // which leaves "due on." at the end of the line. fill does not mend sentences.
    EXPECT_TRUE(EmailDraft::fill(text, values).body.contains(u"for €1.00, due on.\n"));
}

// --- The recipients field

struct FieldRow
{
    const char *name;
    const char *field;
    QStringList addresses;
    QStringList invalid;
};

class EmailDraftField : public ::testing::TestWithParam<FieldRow>
{
};

TEST_P(EmailDraftField, splits_and_checks_addresses)
{
    const FieldRow &row = GetParam();

    // Both functions take the raw field and split it in the same way, so an invalid entry appears
    // in both lists with the same spelling.
    EXPECT_EQ(EmailDraft::addresses(QString::fromUtf8(row.field)), row.addresses);
    EXPECT_EQ(EmailDraft::invalidAddresses(QString::fromUtf8(row.field)), row.invalid);
}

const FieldRow kFieldRows[] = {
    {"three_separators_and_a_named_address", "a@example.com; Bob <b@example.com>,\n\nc@example",
        {u"a@example.com"_qs, u"b@example.com"_qs, u"c@example"_qs}, {u"c@example"_qs}},
    {"crlf_does_not_split", "a@example.com\r\nb@example.com",
        {u"a@example.com\r\nb@example.com"_qs}, {u"a@example.com\r\nb@example.com"_qs}},
    {"brackets_in_the_wrong_order_stay_whole", "x> y <z, only <", {u"x> y <z"_qs, u"only <"_qs},
        {u"x> y <z"_qs, u"only <"_qs}},
    {"empty_brackets_are_dropped", "Bob < >", {}, {}},
    {"only_separators", " , ;\n ;", {}, {}},
    {"duplicates_kept", "a@example.com,a@example.com", {u"a@example.com"_qs, u"a@example.com"_qs},
        {}},
    {"validity_of_the_top_level_and_spaces", "a@b.c, a@b.cd, a b@c.de, Jane Doe",
        {u"a@b.c"_qs, u"a@b.cd"_qs, u"a b@c.de"_qs, u"Jane Doe"_qs},
        {u"a@b.c"_qs, u"a b@c.de"_qs, u"Jane Doe"_qs}},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailDraftField, ::testing::ValuesIn(kFieldRows),
    [](const auto &info) { return std::string(info.param.name); });
