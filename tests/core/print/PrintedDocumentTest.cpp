/*
 * Checks the text that printing produces from records: locale and date formats, header rows,
 * lines, totals, payment requests, bank details, addresses and reminder letters. Most tests use a
 * fixture that fills one business and one invoice in an in-memory store; a test alters those
 * records, then builds a snapshot through print() or remind() and compares its strings. Snapshots
 * do not follow later edits, so a test that changes a record must print again to see the effect.
 * Cases that differ only in data sit in tables that feed parameterised tests.
 */
#include "core/print/PrintedDocument.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/CustomUnit.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/values/Money.h"
#include "tests/core/print/PrintTesting.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

// Found by argument-dependent lookup, so it lives in the namespace of the row type.
void PrintTo(const PrintedDocument::Row &row, std::ostream *os)
{
    *os << '{' << row.label.toStdString() << ": " << row.value.toStdString() << '}';
}

namespace {

// Table rows print as their name.
using ::PrintTo;

using PrintedDocumentRow = PrintedDocument::Row;

// Keeps the rows in their order, so comparing the result with a list checks the sequence of rows
// as well as which ones are present.
QStringList labels(const QList<PrintedDocumentRow> &rows)
{
    QStringList result;
    for (const PrintedDocumentRow &row : rows)
        result.append(row.label);
    return result;
}

// --- Locale -------------------------------------------------------------------------------

struct LocaleRow
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char *name;
    DocumentLanguage language;
    // Handed over exactly as written, without trimming or changing case, so the table can cover
    // untidy codes. Empty stands for a business without a country.
    const char *country;
    const char *locale;
};

class PrintedDocumentLocale : public ::testing::TestWithParam<LocaleRow>
{
};

// Checks two things for each row: the name chosen for the language and country, and that a QLocale
// built from the same input still carries that name.
TEST_P(PrintedDocumentLocale, picks_the_country_variant_of_the_language)
{
    const LocaleRow &row = GetParam();

    const QString name
        = PrintedDocument::localeName(row.language, QString::fromLatin1(row.country));

    EXPECT_EQ(name, QString::fromLatin1(row.locale));
    // Qt must know the variant, or amounts would silently use another country's format.
    EXPECT_EQ(PrintedDocument::locale(row.language, QString::fromLatin1(row.country)).name(), name);
}

// A country that has no variant for the language falls back to the language's home country:
// Spanish in DE gives es_ES, French in US gives fr_FR, and English in DE or without a country
// gives en_GB. Case does not matter, so "li" gives de_LI, but spaces do: " CH" matches nothing and
// Italian ends at it_IT.
const LocaleRow kLocales[] = {
    {"german_in_austria", DocumentLanguage::german, "AT", "de_AT"},
    {"german_in_liechtenstein_lower_case", DocumentLanguage::german, "li", "de_LI"},
    {"english_in_germany", DocumentLanguage::english, "DE", "en_GB"},
    {"english_in_india", DocumentLanguage::english, "IN", "en_IN"},
    {"english_in_hong_kong", DocumentLanguage::english, "HK", "en_HK"},
    {"english_without_country", DocumentLanguage::english, "", "en_GB"},
    {"spanish_in_the_united_states", DocumentLanguage::spanish, "US", "es_US"},
    {"spanish_in_paraguay", DocumentLanguage::spanish, "PY", "es_PY"},
    {"spanish_in_spain", DocumentLanguage::spanish, "ES", "es_ES"},
    {"spanish_in_germany", DocumentLanguage::spanish, "DE", "es_ES"},
    {"french_in_canada", DocumentLanguage::french, "CA", "fr_CA"},
    {"french_in_monaco", DocumentLanguage::french, "MC", "fr_MC"},
    {"french_in_the_us", DocumentLanguage::french, "US", "fr_FR"},
    {"dutch_in_belgium", DocumentLanguage::dutch, "BE", "nl_BE"},
    {"dutch_in_suriname", DocumentLanguage::dutch, "SR", "nl_SR"},
    {"dutch_in_germany", DocumentLanguage::dutch, "DE", "nl_NL"},
    {"italian_in_switzerland", DocumentLanguage::italian, "CH", "it_CH"},
    {"italian_in_san_marino", DocumentLanguage::italian, "SM", "it_SM"},
    {"italian_untrimmed_code", DocumentLanguage::italian, " CH", "it_IT"},
};

// The lambda names each case after its row instead of its index, so a failure shows which row
// broke and adding a row in the middle renames no other test.
INSTANTIATE_TEST_SUITE_P(Table, PrintedDocumentLocale, ::testing::ValuesIn(kLocales),
    [](const auto &info) { return std::string(info.param.name); });

// QLocale does not fail on a name it lacks but settles on another locale, whose name then differs
// from the one asked for. Comparing the names therefore exposes a variant that Qt has no data for.
TEST(PrintedDocument, every_country_of_the_locale_table_is_known_to_qt)
{
    const QStringList countries = QStringLiteral(
        "GB US IN AU CA NZ IE ZA SG PH MY NG KE HK DE AT CH LI LU BE FR MC ES MX AR CO CL PE UY "
        "VE EC GT CR PA DO BO PY NL SR IT SM")
                                      .split(u' ');
    // Pairs each language with each country, also those that make no sense together. Such pairs
    // give the fallback name, which must be known to Qt as well.
    for (DocumentLanguage language : allDocumentLanguages) {
        for (const QString &country : countries) {
            const QString name = PrintedDocument::localeName(language, country);
            EXPECT_EQ(QLocale(name).name(), name);
        }
    }
}

TEST(PrintedDocument, long_dates_follow_the_locale_and_zone)
{
    // 23:30 in Berlin is 22:30 UTC in winter, which is 07:30 on 8 March in Tokyo. The same instant
    // thus has to print as two different days, depending only on the zone passed in.
    const QDateTime lateEvening(QDate(2025, 3, 7), QTime(23, 30), QTimeZone("Europe/Berlin"));
    const QTimeZone berlin("Europe/Berlin");

    EXPECT_EQ(
        PrintedDocument::longDate(lateEvening, QLocale(u"en_GB"_qs), berlin), u"7 March 2025");
    EXPECT_EQ(
        PrintedDocument::longDate(lateEvening, QLocale(u"de_DE"_qs), berlin), u"7. März 2025");
    EXPECT_EQ(PrintedDocument::longDate(lateEvening, QLocale(u"en_GB"_qs), QTimeZone("Asia/Tokyo")),
        u"8 March 2025");
    // A zone made from a plain offset of 12 hours has to work like a named one: 22:30 UTC becomes
    // 10:30 on 8 March.
    EXPECT_EQ(PrintedDocument::longDate(lateEvening, QLocale(u"en_GB"_qs), QTimeZone(12 * 3600)),
        u"8 March 2025");
    // A missing date gives an empty string, so callers can pass an optional date without testing
    // it first.
    EXPECT_EQ(PrintedDocument::longDate(std::nullopt, QLocale(u"en_GB"_qs), berlin), QString());
}

// Covers both steps that depend on the zone: creating the invoice, which works out the due date
// from the payment terms, and printing it without naming a zone.
TEST(PrintedDocument, a_new_invoice_without_zone_data_prints_its_dates_as_utc_days)
{
    // A system without zone data, or TZ naming no zone: Qt's system zone is invalid.
    const ScopedEnvironment missingZone("TZ", "Nowhere/No_Such_Zone");
    // Created after the environment override, so the store and the session live entirely within
    // its scope.
    PrintStore store;
    store.business().setLanguageCode(QStringLiteral("en"));
    store.business().setCountryCode(QStringLiteral("US"));
    store.business().setPaymentTermsDays(14);
    // Already 8 March in Berlin.
    const QDateTime lateEvening(QDate(2025, 3, 7), QTime(23, 30), QTimeZone::utc());
    auto session = DocumentSession::newDocument(
        DocumentKind::invoice, nullptr, store.context(), lateEvening);

    // No zone is passed here, unlike in the fixture's print(), so the constructor has to cope with
    // the unusable system zone by itself.
    const PrintedDocument printed(*session->document(), store.business(), std::nullopt);

    // Stops the test when rows are missing, since the lines below index up to meta[2].
    ASSERT_GE(printed.meta.size(), 3);
    // 23:30 UTC is already 00:30 on 8 March in Berlin, so printing 7 March shows that the day was
    // taken in UTC. The due date is that day plus the 14 days of the terms, 21 March.
    EXPECT_EQ(printed.meta[1].value, u"March 7, 2025");
    EXPECT_EQ(printed.meta[2].value, u"March 21, 2025");
}

// --- Documents ----------------------------------------------------------------------------

class PrintedDocumentTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so changes to these records never reach
    // another test. The starting point is an English invoice in pounds, dated 7 March and due on
    // 21 March, 14 days later. It has no client, lines or bank account; tests that depend on those
    // add them.
    PrintedDocumentTest()
    {
        business.setName(QStringLiteral("Quill Ltd"));
        business.setAddressLine(QStringLiteral("1 High Street\nSuite 2"));
        business.setPostalCode(QStringLiteral("SW1A 1AA"));
        business.setCity(QStringLiteral("London"));
        business.setCountryCode(QStringLiteral("GB"));
        business.setCurrencyCode(QStringLiteral("GBP"));

        document = store.insert<Document>();
        document->setKindRaw(0);
        document->setLanguageCode(QStringLiteral("en"));
        document->setNumber(QStringLiteral("INV-1"));
        document->setCurrencyCode(QStringLiteral("GBP"));
        document->setIssueDate(PrintStore::day(2025, 3, 7));
        document->setDueDate(PrintStore::day(2025, 3, 21));
        document->setPaymentTermsDays(14);
    }

    // Quantity is in thousandths, price in minor units and VAT in basis points: addLine(1500,
    // 10000, 2000) is 1.5 units at £100.00 with 20% VAT. Pass a parent to create a sub-item.
    LineItem *addLine(qint64 quantity, qint64 price, qint32 vat, LineItem *parent = nullptr)
    {
        auto *line = store.insert<LineItem>();
        line->setTitle(QStringLiteral("Work"));
        line->setQuantityThousandths(quantity);
        line->setUnitPriceMinorUnits(price);
        line->setVatBasisPoints(vat);
        // Numbers lines and sub-items from one counter in the order they are added, so they print
        // in call order unless a test sets the index itself.
        line->setSortIndex(sortIndex++);
        // A sub-item is linked only to its parent and not to the document, so printing has to
        // reach it through the parent line.
        if (parent)
            line->setParent(parent);
        else
            line->setDocument(document);
        return line;
    }

    // Attaches a new client to the document. The spaces and the line break around the name are
    // deliberate: tests expect a plain "Müller GmbH", which shows that printing trims it. The
    // country is a parameter because it decides whether the addresses name their countries.
    Client *addClient(const QString &country)
    {
        auto *client = store.insert<Client>();
        client->setName(QStringLiteral("  Müller GmbH\n"));
        client->setAddressLine(QStringLiteral("Hauptstraße 5"));
        client->setPostalCode(QStringLiteral("10115"));
        client->setCity(QStringLiteral("Berlin"));
        client->setCountryCode(country);
        document->setClient(client);
        return client;
    }

    // Adds a further payment on each call; the amount is in minor units, so 2500 is £25.00.
    void addPayment(qint64 amount)
    {
        auto *payment = store.insert<Payment>();
        payment->setAmountMinorUnits(amount);
        payment->setDocument(document);
    }

    // Records a reminder already sent, with its fee in minor units. A letter made later by
    // remind() adds these earlier fees to its own.
    void addReminder(qint64 fee)
    {
        auto *reminder = store.insert<Reminder>();
        reminder->setFeeMinorUnits(fee);
        reminder->setDocument(document);
    }

    // Sets what the payment code test needs, a euro document and an IBAN. The BIC is in lower case
    // so that a test can see it printed in upper case.
    void useEuroBank()
    {
        document->setCurrencyCode(QStringLiteral("EUR"));
        business.setIban(QStringLiteral("DE89370400440532013000"));
        business.setBic(QStringLiteral("cobadeffxxx"));
    }

    // Reads the records anew on each call, so a test can change one and print again. The zone is
    // fixed to Berlin, the one used by PrintStore::day(), so the results do not depend on the
    // machine.
    PrintedDocument print(const std::optional<TemplateSettings> &settings = std::nullopt) const
    {
        return PrintedDocument(*document, business, settings, PrintStore::berlin());
    }

    // Builds a letter dated 1 April that asks for payment by 15 April; the expected texts rely on
    // both dates. The fee belongs to this letter alone, in minor units. No settings are passed, so
    // switches such as the payment code come from the business record.
    PrintedDocument remind(ReminderLevel level, qint64 fee) const
    {
        return PrintedDocument::reminder(*document, level, fee, PrintStore::day(2025, 4, 1),
            PrintStore::day(2025, 4, 15), business, std::nullopt, PrintStore::berlin());
    }

    // Must stay ahead of the reference below, since members are initialised in the order they are
    // declared and business is bound to a record inside the store.
    PrintStore store;
    Business &business = store.business();
    Document *document = nullptr;
    int sortIndex = 0;
};

struct MetaRow
{
    const char *name;
    qint16 kindRaw;
    const char *title;
    // The expected labels in print order, not just as a set.
    QStringList labels;
};

// Combines the fixture with WithParamInterface rather than TestWithParam, because TestWithParam
// derives from ::testing::Test too and the class would then have that base twice.
class PrintedDocumentMeta : public PrintedDocumentTest,
                            public ::testing::WithParamInterface<MetaRow>
{
};

// Gives the document a title, a due date, a validity date, a delivery period and a client number
// at once, whatever its kind. The rows that appear then show what the kind selects, not what
// happened to be filled in.
TEST_P(PrintedDocumentMeta, shows_the_rows_of_its_kind)
{
    const MetaRow &row = GetParam();
    document->setKindRaw(row.kindRaw);
    document->setTitle(QStringLiteral(" \tWebsite relaunch "));
    document->setValidUntil(PrintStore::day(2025, 4, 6));
    // Raw kind 4 prints the two dates under "Service period"; raw kind 3, used in a later test,
    // prints "Delivery period".
    document->setDeliveryKindRaw(4);
    document->setDeliveryStart(PrintStore::day(2025, 2, 1));
    document->setDeliveryEnd(PrintStore::day(2025, 2, 28));
    addClient(QStringLiteral("GB"))->setNumber(QStringLiteral("C-7"));

    const PrintedDocument printed = print();

    EXPECT_EQ(printed.title, QString::fromUtf8(row.title));
    EXPECT_EQ(labels(printed.meta), row.labels);
    EXPECT_EQ(printed.meta.at(1).value, u"7 March 2025");
    // Looks the row up by label because its position depends on the kind: index 3 on an invoice,
    // which has a due date row before it, but 2 on a credit note.
    EXPECT_EQ(printed.meta.at(labels(printed.meta).indexOf(u"Service period")).value,
        u"1 February 2025 \u2013 28 February 2025");
    // Only a quote, raw kind 1, shows the title as a subtitle, and without the surrounding tab and
    // spaces.
    EXPECT_EQ(printed.subtitle, row.kindRaw == 1 ? u"Website relaunch"_qs : QString());
    EXPECT_EQ(printed.documentTitle(), QString::fromUtf8(row.title) + u" INV-1"_qs);
}

// A recurring template is titled as an invoice but has no due date row. A raw kind that matches
// nothing, here 9, is printed as a normal invoice, due date included.
const MetaRow kMeta[] = {
    {"invoice", 0, "Invoice", {"Number", "Date", "Due date", "Service period", "Customer no."}},
    {"quote", 1, "Quote", {"Number", "Date", "Valid until", "Service period", "Customer no."}},
    {"credit_note", 2, "Credit Note", {"Number", "Date", "Service period", "Customer no."}},
    {"recurring_template", 3, "Invoice", {"Number", "Date", "Service period", "Customer no."}},
    {"unknown_kind_is_an_invoice", 9, "Invoice",
        {"Number", "Date", "Due date", "Service period", "Customer no."}},
};

INSTANTIATE_TEST_SUITE_P(Table, PrintedDocumentMeta, ::testing::ValuesIn(kMeta),
    [](const auto &info) { return std::string(info.param.name); });

// Takes away one condition at a time: first the client has no number, then number and switch are
// both there, then the switch is off although the number is set.
TEST_F(PrintedDocumentTest, client_number_row_needs_the_switch_and_a_number)
{
    Client *client = addClient(QStringLiteral("GB"));
    TemplateSettings hidden;
    hidden.showClientNumber = false;

    EXPECT_FALSE(labels(print().meta).contains(u"Customer no."));
    client->setNumber(QStringLiteral("C-7"));
    EXPECT_TRUE(labels(print().meta).contains(u"Customer no."));
    EXPECT_FALSE(labels(print(hidden).meta).contains(u"Customer no."));
}

// The start date decides whether the row exists. With only an end date nothing is printed; with
// only a start date the row holds that single day, without a dash.
TEST_F(PrintedDocumentTest, delivery_date_without_start_and_period_without_end)
{
    document->setDeliveryKindRaw(3);
    document->setDeliveryEnd(PrintStore::day(2025, 2, 28));
    EXPECT_EQ(labels(print().meta), QStringList({u"Number"_qs, u"Date"_qs, u"Due date"_qs}));

    document->setDeliveryStart(PrintStore::day(2025, 2, 1));
    document->setDeliveryEnd(std::nullopt);
    EXPECT_EQ(print().meta.last(), (PrintedDocumentRow {u"Delivery period"_qs, u"1 February 2025"_qs}));
}

TEST_F(PrintedDocumentTest, credit_note_names_the_invoice_it_corrects)
{
    auto *invoice = store.insert<Document>();
    invoice->setNumber(QStringLiteral("INV-0042"));
    invoice->setIssueDate(PrintStore::day(2025, 1, 15));
    document->setKindRaw(2);
    document->setSourceDocumentID(invoice->uuid());
    // Guards the setup: if the id were null, the link set above would point at nothing and the
    // checks below would prove little.
    ASSERT_FALSE(invoice->uuid().isNull());

    EXPECT_EQ(print().reference, u"Credit note for invoice INV-0042 of 15 January 2025");

    // An id that belongs to no document leaves the reference empty instead of printing a sentence
    // with gaps.
    document->setSourceDocumentID(QUuid::createUuid());
    EXPECT_EQ(print().reference, QString());
    // The link is valid again, but the document is now an invoice, and only a credit note may name
    // the invoice it corrects.
    document->setKindRaw(0);
    document->setSourceDocumentID(invoice->uuid());
    EXPECT_EQ(print().reference, QString());
}

TEST_F(PrintedDocumentTest, lines_in_print_order_with_units_and_tax_column)
{
    // Added first but given index 5, while the next line gets index 1, so the lines come out right
    // only if printing sorts by index and not by insertion.
    LineItem *second = addLine(2000, 5000, 2000);
    second->setSortIndex(5);
    LineItem *first = addLine(1500, 10000, 2000);
    first->setSortIndex(1);
    first->setUnit(QStringLiteral("hour"));
    first->setDetails(QStringLiteral("**Design** <b>"));
    LineItem *sub = addLine(1000, 333, 500, first);
    sub->setTitle(QStringLiteral("Sub"));
    auto *custom = store.insert<CustomUnit>();
    custom->setSingular(QStringLiteral("crate"));
    custom->setPlural(QStringLiteral("crates"));
    // No custom unit matches this key; the only one in the store is the crate. The line then has
    // to use the plural stored on itself, which gives "2 boxes".
    second->setUnit(QStringLiteral("custom:gone"));
    second->setUnitPlural(QStringLiteral("boxes"));

    const PrintedDocument printed = print();

    ASSERT_EQ(printed.lines.size(), 3);
    // 1500 thousandths print as 1.5 and take the plural "hours"; 1.5 times £100.00 gives the
    // £150.00 checked below.
    EXPECT_EQ(printed.lines[0].quantity, u"1.5 hours");
    EXPECT_EQ(printed.lines[0].unitPrice, u"£100.00");
    EXPECT_EQ(printed.lines[0].amount, u"£150.00");
    EXPECT_EQ(printed.lines[0].taxRate, u"20%");
    // Markdown becomes markup, while a tag typed by the user is escaped and shows up as text.
    EXPECT_EQ(printed.lines[0].detailsHTML, u"<p><strong>Design</strong> &lt;b&gt;</p>");
    EXPECT_FALSE(printed.lines[0].isSubItem);
    EXPECT_EQ(printed.lines[1].title, u"Sub");
    EXPECT_TRUE(printed.lines[1].isSubItem);
    // Without a unit the quantity stands alone.
    EXPECT_EQ(printed.lines[1].quantity, u"1");
    EXPECT_EQ(printed.lines[2].quantity, u"2 boxes");
    // The column appears here because the rates differ, 20% and 5%. With a single rate, as in the
    // totals test, it is left out.
    EXPECT_TRUE(printed.showsTaxColumn);
    EXPECT_TRUE(printed.showsLines);

    document->setTaxExempt(true);
    EXPECT_FALSE(print().showsTaxColumn);
}

// A long document's lines are written out away from the records' thread: what was read must
// print as it was, whatever happens to the records meanwhile.
TEST_F(PrintedDocumentTest, a_draft_formats_on_another_thread_as_the_records_were_read)
{
    LineItem *first = addLine(1500, 10000, 2000);
    first->setUnit(QStringLiteral("hour"));
    first->setDetails(QStringLiteral("**Design** <b>"));
    addLine(1000, 333, 500, first)->setTitle(QStringLiteral("Sub"));
    LineItem *last = addLine(2000, 5000, 700);
    addClient(QStringLiteral("DE"));
    // Printed before the records change, as the reference for what the draft must still produce.
    const PrintedDocument expected = print();

    const PrintedDocument::Draft draft
        = PrintedDocument::read(*document, business, std::nullopt, PrintStore::berlin());
    // Changes a text, a number and the business, and deletes a whole line. A draft that still
    // looked at the records would show at least one of these.
    first->setDetails(QStringLiteral("Changed"));
    first->setQuantityThousandths(9000);
    store.context()->deleteObject(last);
    business.setName(QStringLiteral("Renamed"));
    PrintedDocument formatted;
    // Joining at once means the result is complete before it is compared, and only one thread
    // touches it at a time.
    std::thread([&] { formatted = draft.formatted(); }).join();

    ASSERT_EQ(expected.lines.size(), 3);
    EXPECT_EQ(formatted, expected);
    // Confirms that the edits do alter a fresh print; otherwise the equality above would hold even
    // for a draft that reads the records late.
    EXPECT_NE(print(), expected);
}

TEST_F(PrintedDocumentTest, totals_rows_label_discounts_fees_and_taxes)
{
    addLine(1000, 10000, 2000);
    auto *percentage = store.insert<Discount>();
    percentage->setKindRaw(0);
    percentage->setBasisPoints(1000);
    percentage->setDocument(document);
    auto *fixed = store.insert<Discount>();
    fixed->setKindRaw(1);
    fixed->setTitle(QStringLiteral("  Loyalty\t"));
    fixed->setAmountMinorUnits(500);
    fixed->setSortIndex(1);
    fixed->setDocument(document);
    auto *fee = store.insert<Fee>();
    fee->setAmountMinorUnits(1000);
    fee->setVatBasisPoints(2000);
    fee->setDocument(document);

    const PrintedDocument printed = print();

    const QList<PrintedDocumentRow> expected {{u"Subtotal"_qs, u"£100.00"_qs}, {u"Discount 10%"_qs, u"-£10.00"_qs},
        {u"Loyalty"_qs, u"-£5.00"_qs}, {u"\u2013"_qs, u"£10.00"_qs}, {u"Net"_qs, u"£95.00"_qs},
        {u"VAT 20% on £95.00"_qs, u"£19.00"_qs}};
    EXPECT_EQ(printed.totals, expected);
    EXPECT_EQ(printed.total, (PrintedDocumentRow {u"Total"_qs, u"£114.00"_qs}));
    // The line and the fee share the 20% rate, so a column repeating it on each line is not shown.
    EXPECT_FALSE(printed.showsTaxColumn);

    // Exemption removes the net and VAT rows but leaves the subtotal, discounts and fee, and the
    // note takes effect.
    document->setTaxExempt(true);
    document->setTaxExemptNote(QStringLiteral("Exempt under §4"));
    const PrintedDocument exempt = print();
    EXPECT_EQ(labels(exempt.totals),
        QStringList({u"Subtotal"_qs, u"Discount 10%"_qs, u"Loyalty"_qs, u"\u2013"_qs}));
    EXPECT_EQ(exempt.taxExemptNote, u"Exempt under §4");
    EXPECT_EQ(print().taxExemptNote.isEmpty(), false);
}

struct PaymentRow
{
    const char *name;
    qint16 kindRaw;
    qint16 termsDays;
    // In minor units; 0 means that no payment record is created at all, not a payment of zero.
    qint64 paid;
    // Empty when the document must not ask for money; the bank rows have to be absent then too.
    const char *sentence;
    const char *amountDue; // empty: no amount-due row
};

class PrintedDocumentPayment : public PrintedDocumentTest,
                               public ::testing::WithParamInterface<PaymentRow>
{
};

// The single line carries no VAT, so the total is exactly £100.00 and the expected amounts follow
// directly from what was paid.
TEST_P(PrintedDocumentPayment, asks_for_what_is_still_due)
{
    const PaymentRow &row = GetParam();
    document->setKindRaw(row.kindRaw);
    document->setPaymentTermsDays(row.termsDays);
    business.setIban(QStringLiteral("GB82WEST12345698765432"));
    addLine(1000, 10000, 0);
    if (row.paid != 0)
        addPayment(row.paid);

    const PrintedDocument printed = print();

    EXPECT_EQ(printed.paymentSentence, QString::fromUtf8(row.sentence));
    // Bank details and payment sentence belong together: both are printed or neither is, even
    // though the business has an IBAN in each case.
    EXPECT_EQ(printed.bankRows.isEmpty(), printed.paymentSentence.isEmpty());
    if (*row.amountDue) {
        ASSERT_TRUE(printed.amountDueRow.has_value());
        EXPECT_EQ(printed.amountDueRow->value, QString::fromUtf8(row.amountDue));
        EXPECT_EQ(printed.paidRows.size(), 1);
    } else {
        EXPECT_FALSE(printed.amountDueRow.has_value());
        EXPECT_TRUE(printed.paidRows.isEmpty());
    }
}

// A payment of 3000 leaves £70.00 to ask for. Once £100.00 or more is paid the sentence goes, but
// the amount due row stays and stops at £0.00 even when £120.00 came in. Terms of 0 days give
// "upon receipt" although a due date is set. The other kinds never ask for payment, whatever their
// terms.
const PaymentRow kPayments[] = {
    {"unpaid_with_terms", 0, 14, 0, "Please pay £100.00 by 21 March 2025.", ""},
    {"unpaid_without_terms", 0, 0, 0, "Please pay £100.00 upon receipt.", ""},
    {"partly_paid_names_the_rest", 0, 14, 3000, "Please pay £70.00 by 21 March 2025.", "£70.00"},
    {"paid_in_full", 0, 14, 10000, "", "£0.00"},
    {"overpaid", 0, 14, 12000, "", "£0.00"},
    {"quote", 1, 14, 0, "", ""},
    {"credit_note", 2, 14, 0, "", ""},
    {"recurring_template", 3, 14, 0, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, PrintedDocumentPayment, ::testing::ValuesIn(kPayments),
    [](const auto &info) { return std::string(info.param.name); });

// Printed with a minus sign, so that the row can be read as part of the sum that leads to the
// amount due.
TEST_F(PrintedDocumentTest, paid_row_is_negated)
{
    addLine(1000, 10000, 0);
    addPayment(2500);

    EXPECT_EQ(print().paidRows, QList<PrintedDocumentRow>({{u"Paid"_qs, u"-£25.00"_qs}}));
}

TEST_F(PrintedDocumentTest, payment_code_follows_the_currency_and_the_switch)
{
    addLine(1000, 10000, 0);
    useEuroBank();
    TemplateSettings noCode;
    noCode.showPaymentQRCode = false;

    // Asserted rather than expected, because the next line reads the optional's content.
    ASSERT_TRUE(print().qrPNG.has_value());
    // The byte 0x89 followed by "PNG" opens each PNG file, so this tells image data from other
    // bytes without decoding it.
    EXPECT_TRUE(print().qrPNG->startsWith("\x89PNG"));
    EXPECT_FALSE(print(noCode).qrPNG.has_value());
    EXPECT_TRUE(remind(ReminderLevel::first, 0).qrPNG.has_value());
    // remind() passes no settings, so the switch on the business decides. In print(noCode) the
    // settings passed in decide instead.
    business.setShowPaymentQRCode(false);
    EXPECT_FALSE(remind(ReminderLevel::first, 0).qrPNG.has_value());
    business.setShowPaymentQRCode(true);
    // The IBAN is still there and the switch is on again, so the missing code is due to the
    // currency alone.
    document->setCurrencyCode(QStringLiteral("USD"));
    EXPECT_FALSE(print().qrPNG.has_value());
}

struct BankRow
{
    const char *name;
    const char *holder;
    const char *businessName;
    const char *iban;
    const char *accountNumber;
    const char *currency;
    QStringList labels;
    // Empty when no holder row is expected; the value check is then skipped.
    const char *holderValue;
};

class PrintedDocumentBank : public PrintedDocumentTest,
                            public ::testing::WithParamInterface<BankRow>
{
};

// Calls bankRowsFor() directly, so neither a document nor its payment state plays a part. Bank
// name and UPI id are set in each case, which leaves the table to show when UPI is printed.
TEST_P(PrintedDocumentBank, lists_the_filled_details)
{
    const BankRow &row = GetParam();
    business.setAccountHolder(QString::fromUtf8(row.holder));
    business.setName(QString::fromUtf8(row.businessName));
    business.setIban(QString::fromUtf8(row.iban));
    business.setAccountNumber(QString::fromUtf8(row.accountNumber));
    business.setBankName(QStringLiteral("Bank of Test"));
    business.setUpiID(QStringLiteral("quill@upi"));

    const QList<PrintedDocumentRow> rows = PrintedDocument::bankRowsFor(
        business, DocumentStrings(DocumentLanguage::english), QString::fromLatin1(row.currency));

    EXPECT_EQ(labels(rows), row.labels);
    if (*row.holderValue) {
        EXPECT_EQ(rows.first().value, QString::fromUtf8(row.holderValue));
    }
}

// The holder is the account holder or, failing that, the business name. It is dropped when there
// is neither an IBAN nor an account number, even if a name is known. UPI appears for rupees but
// not for euros or pounds, although the id is filled in throughout.
const BankRow kBanks[] = {
    {"holder_and_iban", "Jane Doe", "Quill Ltd", "de89 3704 0044 0532 0130 00", "", "EUR",
        {"Account holder", "Bank", "IBAN"}, "Jane Doe"},
    {"business_name_stands_in", "", "Quill Ltd", "DE89370400440532013000", "", "EUR",
        {"Account holder", "Bank", "IBAN"}, "Quill Ltd"},
    {"account_number_only", "", "Quill Ltd", "", "12345678", "GBP",
        {"Account holder", "Bank", "Account number"}, "Quill Ltd"},
    {"no_account_no_holder", "Jane Doe", "Quill Ltd", "", "", "EUR", {"Bank"}, ""},
    {"no_names_no_holder", "", "", "DE89370400440532013000", "", "EUR", {"Bank", "IBAN"}, ""},
    {"rupees_show_upi", "", "Quill Ltd", "", "12345678", "INR",
        {"Account holder", "Bank", "Account number", "UPI"}, "Quill Ltd"},
    {"euros_never_show_upi", "", "Quill Ltd", "", "12345678", "EUR",
        {"Account holder", "Bank", "Account number"}, "Quill Ltd"},
};

INSTANTIATE_TEST_SUITE_P(Table, PrintedDocumentBank, ::testing::ValuesIn(kBanks),
    [](const auto &info) { return std::string(info.param.name); });

// The IBAN is put in capitals and split into groups of four, and the BIC is put in capitals. No
// bank name is set, so that row is missing rather than empty.
TEST_F(PrintedDocumentTest, bank_values_are_grouped_and_upper_cased)
{
    useEuroBank();
    business.setIban(QStringLiteral("de89370400440532013000"));
    business.setBankCode(QStringLiteral("37040044"));

    const QList<PrintedDocumentRow> rows = PrintedDocument::bankRowsFor(
        business, DocumentStrings(DocumentLanguage::german), QStringLiteral("EUR"));

    EXPECT_EQ(rows,
        QList<PrintedDocumentRow>(
            {{u"Kontoinhaber"_qs, u"Quill Ltd"_qs}, {u"IBAN"_qs, u"DE89 3704 0044 0532 0130 00"_qs},
                {u"BIC"_qs, u"COBADEFFXXX"_qs}, {u"Bankleitzahl"_qs, u"37040044"_qs}}));
}

// Seller in GB and buyer in DE: both addresses end with their country. Each keeps its own layout,
// with London and its postcode on separate lines but "10115 Berlin" on one.
TEST_F(PrintedDocumentTest, addresses_add_the_country_only_across_borders)
{
    Client *client = addClient(QStringLiteral("DE"));
    client->setVatID(QStringLiteral("DE123456789"));
    auto *contact = store.insert<ContactPerson>();
    contact->setName(QStringLiteral("Anna Schmidt"));
    contact->setClient(client);
    business.setPhone(QStringLiteral("+44 20 1234"));
    business.setWebsite(QStringLiteral("quill.example"));
    business.setVatID(QStringLiteral("GB999"));
    business.setTaxID(QStringLiteral("12/345"));

    const PrintedDocument printed = print();

    EXPECT_EQ(printed.seller,
        QList<QString>({u"Quill Ltd"_qs, u"1 High Street"_qs, u"Suite 2"_qs, u"London"_qs,
            u"SW1A 1AA"_qs, u"United Kingdom"_qs}));
    EXPECT_EQ(printed.buyer,
        QList<QString>({u"Müller GmbH"_qs, u"Anna Schmidt"_qs, u"Hauptstraße 5"_qs,
            u"10115 Berlin"_qs, u"Germany"_qs}));
    EXPECT_EQ(printed.buyerIDs, QList<PrintedDocumentRow>({{u"VAT ID"_qs, u"DE123456789"_qs}}));
    EXPECT_EQ(printed.sellerIDs,
        QList<PrintedDocumentRow>({{u"VAT ID"_qs, u"GB999"_qs}, {u"Tax number"_qs, u"12/345"_qs}}));
    EXPECT_EQ(printed.sellerContact, QList<QString>({u"+44 20 1234"_qs, u"quill.example"_qs}));
    // The sender line takes just the first line of the street address and leaves out the country.
    EXPECT_EQ(printed.senderLine, u"Quill Ltd · 1 High Street · London · SW1A 1AA");

    // With both parties in GB the country lines go, and the buyer's town and postcode now follow
    // the British layout. The kind changes as well, and the contact person is no longer printed.
    client->setCountryCode(QStringLiteral("GB"));
    client->setKindRaw(1);
    const PrintedDocument domestic = print();
    EXPECT_EQ(domestic.seller.last(), u"SW1A 1AA");
    EXPECT_EQ(domestic.buyer,
        QList<QString>({u"Müller GmbH"_qs, u"Hauptstraße 5"_qs, u"Berlin"_qs, u"10115"_qs}));

    TemplateSettings quiet;
    quiet.showSellerContact = false;
    EXPECT_TRUE(print(quiet).sellerContact.isEmpty());
}

// Without a buyer there is no border to cross, so the seller's address ends with the postcode.
TEST_F(PrintedDocumentTest, without_client_the_buyer_is_empty_and_seller_has_no_country)
{
    const PrintedDocument printed = print();

    EXPECT_TRUE(printed.buyer.isEmpty());
    EXPECT_TRUE(printed.buyerIDs.isEmpty());
    EXPECT_EQ(printed.seller.last(), u"SW1A 1AA");
    // The placeholders stay in the text, since the number of pages is not known at this stage.
    EXPECT_EQ(printed.pageFormat, u"Page {page} of {pages}");
    // The paper is already resolved: the default automatic size becomes A4 for a business in GB.
    EXPECT_EQ(printed.paper, PaperSize::a4);
}

// The language comes from the document and the country from the business, which together give
// de_AT. The lower-case currency code must behave like "EUR".
TEST_F(PrintedDocumentTest, german_document_formats_in_the_business_country)
{
    business.setCountryCode(QStringLiteral("AT"));
    document->setLanguageCode(QStringLiteral("de"));
    document->setCurrencyCode(QStringLiteral("eur"));
    addLine(1000, 123456, 2000);

    const PrintedDocument printed = print();

    EXPECT_EQ(printed.language, DocumentLanguage::german);
    EXPECT_EQ(printed.title, u"Rechnung");
    EXPECT_EQ(printed.meta.at(1).value, u"7. März 2025");
    // Compares with Money's own output, because the place of the symbol and the kind of space come
    // from Qt's locale data. The check after it pins the separators, with 123456 cents printed as
    // 1.234,56.
    EXPECT_EQ(printed.lines.first().unitPrice,
        Money(123456, QStringLiteral("EUR")).formatted(QLocale(u"de_AT"_qs)));
    EXPECT_TRUE(printed.lines.first().unitPrice.contains(u"1.234,56"));
}

// --- Reminder letters ---------------------------------------------------------------------

struct ReminderRow
{
    const char *name;
    ReminderLevel level;
    qint64 fee;
    qint64 paid;
    // Fees of reminders recorded before this letter, in minor units. They are added to the fee of
    // the letter itself.
    QList<qint64> earlierFees;
    QList<PrintedDocumentRow> totals;
    const char *due;
    const char *sentence;
};

class PrintedDocumentReminder : public PrintedDocumentTest,
                                public ::testing::WithParamInterface<ReminderRow>
{
};

// The invoice total is £100.00 without VAT; payments and earlier reminders are recorded first,
// since remind() reads them when it builds the letter.
TEST_P(PrintedDocumentReminder, owes_total_plus_fees_minus_payments)
{
    const ReminderRow &row = GetParam();
    addLine(1000, 10000, 0);
    business.setIban(QStringLiteral("GB82WEST12345698765432"));
    if (row.paid)
        addPayment(row.paid);
    for (qint64 fee : row.earlierFees)
        addReminder(fee);

    const PrintedDocument letter = remind(row.level, row.fee);

    EXPECT_EQ(letter.totals, row.totals);
    // A letter carries the amount owed in its total row, where an invoice uses a separate amount
    // due row.
    EXPECT_EQ(letter.total, (PrintedDocumentRow {u"Amount due"_qs, QString::fromUtf8(row.due)}));
    EXPECT_EQ(letter.paymentSentence, QString::fromUtf8(row.sentence));
    EXPECT_EQ(letter.bankRows.isEmpty(), letter.paymentSentence.isEmpty());
}

// Has to stay above the table, which copies it: objects in one source file are initialised in the
// order they are defined.
const PrintedDocumentRow invoiceTotal {u"Invoice total"_qs, u"£100.00"_qs};

// The second case adds up as 100 - 30 + (5 + 10) = £85.00, with both fees merged into one row. A
// negative fee counts as zero. Fees stay due after full payment: 100 - 100 + 5 + 7 = £12.00. An
// overpaid letter shows -£20.00, unlike an invoice, which stops at zero, and asks for nothing.
const ReminderRow kReminders[] = {
    {"first_without_fee", ReminderLevel::first, 0, 0, {}, {invoiceTotal}, "£100.00",
        "Please pay £100.00 by 15 April 2025."},
    {"second_after_a_first_with_fee", ReminderLevel::second, 1000, 3000, {500},
        {invoiceTotal, {u"Paid"_qs, u"-£30.00"_qs}, {u"Late fee"_qs, u"£15.00"_qs}}, "£85.00",
        "Please pay £85.00 by 15 April 2025."},
    {"negative_fee_ignored", ReminderLevel::second, -1000, 0, {500},
        {invoiceTotal, {u"Late fee"_qs, u"£5.00"_qs}}, "£105.00",
        "Please pay £105.00 by 15 April 2025."},
    {"negative_fee_alone_gives_no_fee_row", ReminderLevel::first, -1000, 0, {}, {invoiceTotal},
        "£100.00", "Please pay £100.00 by 15 April 2025."},
    {"paid_in_full_still_owes_fees", ReminderLevel::final, 0, 10000, {500, 700},
        {invoiceTotal, {u"Paid"_qs, u"-£100.00"_qs}, {u"Late fee"_qs, u"£12.00"_qs}}, "£12.00",
        "Please pay £12.00 by 15 April 2025."},
    {"nothing_owed", ReminderLevel::first, 0, 12000, {},
        {invoiceTotal, {u"Paid"_qs, u"-£120.00"_qs}}, "-£20.00", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, PrintedDocumentReminder, ::testing::ValuesIn(kReminders),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrintedDocumentTest, reminder_letter_replaces_the_invoice_content)
{
    addLine(1000, 10000, 0);
    addClient(QStringLiteral("GB"))->setNumber(QStringLiteral("C-7"));
    // The letter gets its own deadline from remind(), so it must work without a due date on the
    // invoice.
    document->setDueDate(std::nullopt);
    document->setIntroText(QStringLiteral("Hello"));

    const PrintedDocument letter = remind(ReminderLevel::second, 0);

    EXPECT_EQ(letter.title, u"Second Reminder");
    // The date on top is that of the letter; number and date of the invoice move into rows of
    // their own.
    EXPECT_EQ(letter.meta,
        QList<PrintedDocumentRow>({{u"Date"_qs, u"1 April 2025"_qs}, {u"Invoice no."_qs, u"INV-1"_qs},
            {u"Invoice date"_qs, u"7 March 2025"_qs}, {u"Customer no."_qs, u"C-7"_qs}}));
    EXPECT_TRUE(letter.introHTML.contains(u"invoice INV-1 of 7 March 2025"));
    // The invoice still has its line, but the letter lists none and says so through both switches,
    // so no empty table is laid out.
    EXPECT_TRUE(letter.lines.isEmpty());
    EXPECT_FALSE(letter.showsLines);
    EXPECT_FALSE(letter.showsTaxColumn);
    EXPECT_TRUE(letter.outroHTML.isEmpty());
    EXPECT_FALSE(letter.amountDueRow.has_value());
    EXPECT_EQ(letter.buyer.first(), u"Müller GmbH");
}

} // namespace
