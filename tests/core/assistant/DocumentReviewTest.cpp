/*
 * Checks what a document still needs before it may be sent: questions for the user, problems to
 * fix, and the values already filled in. Table-driven tests first render hand-made reviews as text
 * and JSON and check the fixed notes and country lists. A fixture over a store that can be made to
 * fail then builds an invoice with nothing to ask, and each test changes a few values and compares
 * the review. The last part calls the finders behind the suggestions directly: business problems,
 * recent clients, unbilled time, the last invoice and recent catalog items.
 */
#include "core/assistant/DocumentReview.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "tests/core/model/FailingStore.h"

#include <gtest/gtest.h>

#include <functional>

// GoogleTest finds these printers through the namespace of the type, so they stand in the global
// one. Without them a failed comparison would print raw bytes.
void PrintTo(const DocumentReview::Option &option, std::ostream *out)
{
    *out << option.label.toStdString() << " [" << option.value.toStdString() << ']';
}

void PrintTo(const DocumentReview::Question &question, std::ostream *out)
{
    *out << question.field.toStdString() << ": " << question.question.toStdString() << " ("
         << question.why.toStdString() << (question.required ? ", required" : "") << ')';
    // Options are added in order, since a changed order is one of the differences a failure has to
    // show.
    for (const DocumentReview::Option &option : question.options) {
        *out << "; ";
        PrintTo(option, out);
    }
}

void PrintTo(const DocumentReview::Problem &problem, std::ostream *out)
{
    *out << problem.problem.toStdString() << ' ' << problem.fix.toStdString();
}

namespace DocumentReviewTesting {

namespace {

using Review = DocumentReview;
using Question = DocumentReview::Question;
using Problem = DocumentReview::Problem;
using Option = DocumentReview::Option;

// Built on first use and fixed to en_US, so dates and amounts read the same on every machine.
const QLocale &english()
{
    static const QLocale locale(QStringLiteral("en_US"));
    return locale;
}

// Nine o'clock UTC falls on the same calendar day in Berlin, so tests that name a day need not
// think of the time zone. The extra seconds move the moment on when the zone does matter.
QDateTime when(int year, int month, int day, int secondsIn = 0)
{
    return QDateTime(QDate(year, month, day), QTime(9, 0), Qt::UTC).addSecs(secondsIn);
}

// The order is kept, so comparing with a list checks both which questions are asked and in what
// order.
QStringList fields(const Review &review)
{
    QStringList result;
    for (const Question &question : review.questions)
        result.append(question.field);
    return result;
}

QStringList problemTexts(const Review &review)
{
    QStringList result;
    for (const Problem &problem : review.problems)
        result.append(problem.problem);
    return result;
}

// Returns a pointer into the review's own list, or null when the field isn't asked about. The
// review has to be held in a variable for as long as the pointer is used.
const Question *question(const Review &review, const QString &field)
{
    for (const Question &candidate : review.questions) {
        if (candidate.field == field)
            return &candidate;
    }
    return nullptr;
}

// The fix shared by the business problems of an invoice; the quote test further down expects a
// different wording.
const QString kProfileFix = QStringLiteral(
    "Set it once with update_business_profile, or in Quillmoor \u203a Settings \u203a Business.");

} // namespace

// ---- Renderings -----------------------------------------------------------------------

struct RenderingRow
{
    // Also used as the last part of the test's name, so it must be unique and made of letters,
    // digits and underscores.
    const char *name;
    Review review;
    const char *text;
    bool ready;
};

// Shows the row's name in the test output instead of the bytes of the whole row.
void PrintTo(const RenderingRow &row, std::ostream *out)
{
    *out << row.name;
}

class ReviewRendering : public ::testing::TestWithParam<RenderingRow>
{
};

TEST_P(ReviewRendering, text_and_readiness)
{
    const RenderingRow &row = GetParam();
    // Read as UTF-8, because the expected texts contain arrows and other characters beyond
    // Latin-1.
    EXPECT_EQ(row.review.text(), QString::fromUtf8(row.text));
    EXPECT_EQ(row.review.isReady(), row.ready);
    // The flag in the JSON must agree with the method, since a client may read either.
    EXPECT_EQ(row.review.json()[QStringLiteral("ready")]->boolValue(), row.ready);
}

// An option is its value, then its label, and the text prints them the other way round: "Acme
// [AB12]".
const Question kRequired {QStringLiteral("client"), QStringLiteral("Who is this invoice for?"),
    QStringLiteral("Every invoice needs a client."),
    {{QStringLiteral("AB12"), QStringLiteral("Acme")},
        {QStringLiteral("new"), QStringLiteral("Someone new (create_client)")}},
    true};
const Question kOptional {QStringLiteral("currency"), QStringLiteral("Which currency?"),
    QStringLiteral("It differs."), {}, false};
const Problem kProblem {QStringLiteral("The client has no name."),
    QStringLiteral("Give the client a name in Quillmoor \u203a Clients.")};

// Questions come first, then problems, then what was filled in, with a blank line between parts.
// The closing sentence appears when nothing blocks: a required question or a problem removes it,
// an optional question just changes its wording. The reason for a question is left out of the text
// and found in the JSON. The rows copy the constants above, which have to be defined first, as
// initialisation within a file runs from top to bottom.
const RenderingRow kRenderingRows[] = {
    {"empty", {},
        "Ready: nothing required is missing. Show the preview and ask before marking it sent or "
        "emailing it.",
        true},
    {"defaults_only", {{}, {}, {QStringLiteral("Client: Acme"), QStringLiteral("VAT 19%")}},
        "Filled in: Client: Acme; VAT 19%\n\nReady: nothing required is missing. Show the "
        "preview and ask before marking it sent or emailing it.",
        true},
    {"optional_questions_only", {{kOptional, kOptional}, {}, {}},
        "Ask the user (only these; one message):\n"
        "1. Which currency? (optional) → set currency.\n"
        "2. Which currency? (optional) → set currency.\n\n"
        "Nothing required is missing, but ask the question above first: it changes this "
        "invoice. Then show the preview.",
        true},
    {"one_required", {{kRequired}, {}, {}},
        "Ask the user (only these; one message):\n"
        "1. Who is this invoice for? → set client. Options: Acme [AB12]; Someone new "
        "(create_client) [new]",
        false},
    {"problems_with_optional_questions", {{kOptional}, {kProblem, kProblem}, {QStringLiteral("x")}},
        "Ask the user (only these; one message):\n"
        "1. Which currency? (optional) → set currency.\n\n"
        "Before it can be sent:\n"
        "- The client has no name. Give the client a name in Quillmoor › Clients.\n"
        "- The client has no name. Give the client a name in Quillmoor › Clients.\n\n"
        "Filled in: x",
        false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ReviewRendering, ::testing::ValuesIn(kRenderingRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReviewRenderingJSON, carries_every_list_and_the_reasons)
{
    // An empty review still writes every key, so a reader need not test for missing lists.
    EXPECT_EQ(Review().json().encoded(),
        R"x({"filled_in":[],"problems":[],"questions":[],"ready":true})x");
    const Review review {{kRequired}, {kProblem}, {QStringLiteral("Client: Acme")}};
    // The raw strings need the x delimiter, because the label contains a closing bracket followed
    // by a quote, which would end a plain one.
    EXPECT_EQ(review.json().encoded(),
        QByteArray(
            R"x({"filled_in":["Client: Acme"],"problems":[{"fix":"Give the client a name in )x"
            R"x(Quillmoor › Clients.","problem":"The client has no name."}],"questions":[)x"
            R"x({"field":"client","options":[{"label":"Acme","value":"AB12"},{"label":)x"
            R"x("Someone new (create_client)","value":"new"}],"question":"Who is this )x"
            R"x(invoice for?","required":true,"why":"Every invoice needs a client."}],)x"
            R"x("ready":false})x"));
}

TEST(ReviewNotes, every_language_has_its_own_two_notes)
{
    // Both lists follow the order of allDocumentLanguages, as the loop matches them by index. A
    // language added there needs an entry at the same place in each.
    const QStringList reverse {
        QStringLiteral("Reverse charge: VAT to be accounted for by the recipient (Art. 196 VAT "
                       "Directive)."),
        QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge, Art. 196 "
                       "MwStSystRL)."),
        QStringLiteral("Autoliquidation : TVA due par le preneur (art. 196 de la directive TVA)."),
        QStringLiteral("Inversión del sujeto pasivo (art. 196 de la Directiva del IVA)."),
        QStringLiteral("Btw verlegd (art. 196 btw-richtlijn)."),
        QStringLiteral("Inversione contabile (art. 196 direttiva IVA)."),
    };
    const QStringList outside {
        QStringLiteral("Not subject to VAT: place of supply outside the EU (Art. 44 VAT "
                       "Directive)."),
        QStringLiteral("Nicht im Inland steuerbare Leistung (Leistungsort außerhalb der EU, Art. "
                       "44 MwStSystRL)."),
        QStringLiteral("Prestation non soumise à la TVA : lieu de prestation hors de l'UE (art. "
                       "44 de la directive TVA)."),
        QStringLiteral("Operación no sujeta al IVA: lugar de prestación fuera de la UE (art. 44 "
                       "de la Directiva del IVA)."),
        QStringLiteral("Niet belast met btw: plaats van dienst buiten de EU (art. 44 "
                       "btw-richtlijn)."),
        QStringLiteral("Operazione non soggetta a IVA: luogo della prestazione fuori dall'UE "
                       "(art. 44 direttiva IVA)."),
    };
    for (size_t i = 0; i < allDocumentLanguages.size(); ++i) {
        // Names the language in a failure, since the index alone would say little.
        SCOPED_TRACE(rawValue(allDocumentLanguages[i]).toStdString());
        EXPECT_EQ(Review::reverseChargeNote(allDocumentLanguages[i]), reverse[i]);
        EXPECT_EQ(Review::outsideEUNote(allDocumentLanguages[i]), outside[i]);
    }
    // The French notes take an ordinary space before the colon.
    EXPECT_TRUE(
        Review::reverseChargeNote(DocumentLanguage::french).contains(u"Autoliquidation : "));
}

TEST(ReviewCountries, the_member_states_and_the_service_date_countries)
{
    EXPECT_EQ(Review::euCountries().size(), 27);
    EXPECT_TRUE(Review::euCountries().contains(QStringLiteral("GR")));
    // Lookups are exact. Greece is listed as GR and not under its VAT prefix EL, and lower-case
    // codes aren't found, so a stored code has to be brought to upper case before it is looked up.
    for (const char *outside : {"GB", "CH", "NO", "EL", "de"})
        EXPECT_FALSE(Review::euCountries().contains(QString::fromLatin1(outside))) << outside;
    EXPECT_EQ(Review::serviceDateCountries(),
        QSet<QString>({QStringLiteral("DE"), QStringLiteral("AT")}));
}

// ---- Review and finders over a store ---------------------------------------------------

// A German business with every detail, and an invoice to a German client in euros with one
// priced line and a service date: a review with nothing to ask. Each case spoils one thing.
class DocumentReviewTest : public ::testing::Test
{
protected:
    DocumentReviewTest()
    {
        business->setName(QStringLiteral("Studio"));
        business->setCountryCode(QStringLiteral("DE"));
        business->setAddressLine(QStringLiteral("Hauptstr. 1"));
        business->setCity(QStringLiteral("Berlin"));
        business->setVatID(QStringLiteral("DE123456789"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setTaxExempt(false);
        business->setTaxLabel(TaxLabel::vat);
        acme = client(QStringLiteral("Acme"), QStringLiteral("DE"));
        invoice = document(DocumentKind::invoice, acme);
        design = line(invoice, QStringLiteral("Design"), 10000);
    }

    // No currency, VAT ID or kind is set here; the tests about those set them.
    Client *client(const QString &name, const QString &country)
    {
        auto *made = context->insertNew<Client>();
        made->setName(name);
        made->setCountryCode(country);
        made->setAddressLine(QStringLiteral("Street 1"));
        made->setCity(QStringLiteral("Town"));
        return made;
    }

    Document *document(DocumentKind kind, Client *owner)
    {
        auto *made = context->insertNew<Document>();
        made->setKind(kind);
        made->setCurrencyCode(QStringLiteral("EUR"));
        made->setLanguageCode(QStringLiteral("en"));
        made->setClient(owner);
        // A service date is part of the template because a German invoice without one gets a
        // question about it, which would show up in every test.
        made->setDeliveryKind(DeliveryKind::serviceDate);
        made->setDeliveryStart(when(2026, 3, 2));
        return made;
    }

    LineItem *line(Document *owner, const QString &title, qint64 price, LineItem *parent = nullptr)
    {
        auto *made = context->insertNew<LineItem>();
        made->setTitle(title);
        // One unit, so a line's amount equals its price and the tests can state totals directly.
        made->setQuantityThousandths(1000);
        made->setUnitPriceMinorUnits(price);
        // Taken before the line joins the document, so it is the number of lines already there: 0
        // for the first, 1 for the second.
        made->setSortIndex(owner->items().size());
        made->setDocument(owner);
        // A sub-line belongs to the document as well as to its parent line.
        if (parent)
            made->setParent(parent);
        return made;
    }

    // Finished, billable and on no invoice, so it counts as unbilled time until a test changes one
    // of these.
    TimeEntry *entry(Client *owner, const QDateTime &start, qint64 seconds)
    {
        auto *made = context->insertNew<TimeEntry>();
        made->setStart(start);
        made->setEnd(start.addSecs(seconds));
        made->setIsBillable(true);
        made->setClient(owner);
        return made;
    }

    Review reviewOf(const Document *reviewed) const
    {
        // Today's date, the time zone and the locales are passed in, so the result doesn't depend
        // on when or where the tests run.
        return Review::review(*reviewed, *business, QDate(2026, 3, 10), english(),
            QTimeZone("Europe/Berlin"), english());
    }

    // The next two members are initialised from this one and from each other, and members are
    // initialised in the order of their declaration, so the order of these three lines matters.
    FailingStore store;
    Context *context = store.context();
    Business *business = Business::current(context, english());
    Client *acme = nullptr;
    Document *invoice = nullptr;
    LineItem *design = nullptr;
};

TEST_F(DocumentReviewTest, a_complete_invoice_is_ready_and_states_what_it_carries)
{
    invoice->setDueDate(when(2026, 3, 16));
    invoice->setPaymentTermsDays(14);
    design->setVatBasisPoints(1900);

    const Review review = reviewOf(invoice);

    EXPECT_TRUE(review.questions.isEmpty());
    EXPECT_TRUE(review.problems.isEmpty());
    // The order is fixed: client, due date, service date, language with currency, then tax. The
    // days in brackets are the payment terms and the rate comes from the line.
    EXPECT_EQ(review.defaults,
        QStringList({QStringLiteral("Client: Acme"), QStringLiteral("Due March 16, 2026 (14 days)"),
            QStringLiteral("Service date March 2, 2026"),
            QStringLiteral("Language: English, currency: EUR"), QStringLiteral("VAT 19%")}));
    EXPECT_TRUE(review.isReady());
}

TEST_F(DocumentReviewTest, a_new_invoice_asks_for_the_client_then_the_lines_from_the_catalog)
{
    Document *fresh = document(DocumentKind::invoice, nullptr);
    // A line with a blank title and no price counts as no line, so the review still says that
    // there are none.
    line(fresh, QStringLiteral("  "), 0);

    Review review = reviewOf(fresh);
    // Checked with an assertion that ends the test, as the following lines read both questions by
    // index.
    ASSERT_EQ(fields(review), QStringList({QStringLiteral("client"), QStringLiteral("add_lines")}));
    EXPECT_EQ(review.questions[1],
        (Question {QStringLiteral("add_lines"), QStringLiteral("What should it bill for?"),
            QStringLiteral("It has no lines yet."), {}, true}));
    EXPECT_EQ(review.questions[0].question, u"Who is this invoice for?");
    // Creating a client is offered after the known ones.
    EXPECT_EQ(review.questions[0].options.last(),
        (Option {QStringLiteral("new"), QStringLiteral("Someone new (create_client)")}));

    CatalogItem *item = CatalogItem::create(context);
    item->setName(QStringLiteral("Consulting"));
    item->setUnitPriceMinorUnits(9000);
    item->setCreatedAt(when(2026, 1, 1));
    review = reviewOf(fresh);
    // The prefix tells a catalog item's id apart from the other values this question can offer,
    // such as add_unbilled_time. The price is part of the label: 9000 becomes €90.00.
    EXPECT_EQ(review.questions[1].options,
        QList<Option>(
            {{QStringLiteral("catalog:") + item->id().toString(QUuid::WithoutBraces).toUpper(),
                QStringLiteral("Consulting (€90.00)")}}));
}

TEST_F(DocumentReviewTest, the_client_question_names_the_kind_and_offers_recent_clients)
{
    const struct
    {
        DocumentKind kind;
        const char *question;
        const char *why;
    } cases[] = {
        {DocumentKind::quote, "Who is this quote for?", "Every quote needs a client."},
        {DocumentKind::recurring, "Who is this recurring invoice for?",
            "Every recurring invoice needs a client."},
        {DocumentKind::creditNote, "Who is this credit note for?",
            "Every credit note needs a client."},
    };
    for (const auto &row : cases) {
        Document *fresh = document(row.kind, nullptr);
        // A priced line keeps the question about lines out of the review.
        line(fresh, QStringLiteral("Work"), 100);
        const Review review = reviewOf(fresh);
        ASSERT_FALSE(review.questions.isEmpty());
        EXPECT_EQ(review.questions[0].question, QString::fromUtf8(row.question));
        EXPECT_EQ(review.questions[0].why, QString::fromUtf8(row.why));
        // The documents made in this loop have no client, so Acme is the one client to offer,
        // followed by the entry for a new one.
        EXPECT_EQ(review.questions[0].options,
            QList<Option>(
                {{acme->id().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("Acme")},
                    {QStringLiteral("new"), QStringLiteral("Someone new (create_client)")}}));
    }
}

TEST_F(DocumentReviewTest, lines_are_numbered_in_print_order_and_asked_about_one_by_one)
{
    // In print order: 1 Design at zero is asked for a price; 2 Workshop and 3 Day one are at zero
    // too but, as a heading and its sub-line, aren't asked about; 4 Day two is complete; 5 has a
    // price of 700 but a blank title, so its text is asked for; 6 is empty and ignored.
    design->setUnitPriceMinorUnits(0);
    LineItem *heading = line(invoice, QStringLiteral("Workshop"), 0);
    line(invoice, QStringLiteral("Day one"), 0, heading);
    line(invoice, QStringLiteral("Day two"), 5000, heading);
    line(invoice, QStringLiteral(" \t "), 700);
    line(invoice, QString(), 0);

    const Review review = reviewOf(invoice);

    ASSERT_EQ(review.questions.size(), 2);
    // The field names the tool, the line and the property to change, so the answer can be applied
    // without another lookup.
    EXPECT_EQ(review.questions[0],
        (Question {QStringLiteral("change_lines: line 1 unit_price"),
            QStringLiteral("What's the price for “Design”?"), QStringLiteral("It's at €0.00."), {},
            true}));
    EXPECT_EQ(review.questions[1],
        (Question {QStringLiteral("change_lines: line 5 title"),
            QStringLiteral("What should line 5 say?"),
            QStringLiteral("It has a price but no description."), {}, true}));
}

TEST_F(DocumentReviewTest, a_currency_other_than_the_clients_is_an_optional_question)
{
    acme->setCurrencyCode(QStringLiteral("EUR"));
    // The code is shown as stored, so the lower-case one appears as "usd" in the question and in
    // the options.
    for (const char *stored : {"USD", "usd"}) {
        invoice->setCurrencyCode(QString::fromLatin1(stored));
        const Review review = reviewOf(invoice);
        const Question *asked = question(review, QStringLiteral("currency"));
        ASSERT_TRUE(asked) << stored;
        EXPECT_EQ(asked->question,
            QStringLiteral("Acme is usually billed in EUR; this is in ")
                + QString::fromLatin1(stored) + QStringLiteral(". Which should it be?"));
        // The client's usual currency is offered first, the document's own second.
        EXPECT_EQ(asked->options,
            QList<Option>({{QStringLiteral("EUR"), QStringLiteral("EUR")},
                {QString::fromLatin1(stored), QString::fromLatin1(stored)}}));
        EXPECT_FALSE(asked->required);
        // An open currency question doesn't hold the document back.
        EXPECT_TRUE(review.isReady());
    }
}

struct BorderRow
{
    const char *name;
    const char *businessCountry;
    const char *clientCountry;
    const char *vatID;
    ClientKind kind;
    // The fields expected in order; an empty list means that nothing is asked.
    QStringList fields;
};

void PrintTo(const BorderRow &row, std::ostream *out)
{
    *out << row.name;
}

// DocumentReviewTest is a plain fixture, so the parameter comes in through the interface instead
// of through TestWithParam.
class CrossBorder : public DocumentReviewTest, public ::testing::WithParamInterface<BorderRow>
{
};

// Only the cross-border and service-date questions: the other parts of the fixture are
// complete (the AT business gets a service date too).
TEST_P(CrossBorder, asks_the_questions_of_the_two_countries)
{
    const BorderRow &row = GetParam();
    business->setCountryCode(QString::fromLatin1(row.businessCountry));
    acme->setCountryCode(QString::fromLatin1(row.clientCountry));
    acme->setVatID(QString::fromLatin1(row.vatID));
    acme->setKind(row.kind);

    EXPECT_EQ(fields(reviewOf(invoice)), row.fields);
}

// Defined above the table because its rows copy these strings while they are initialised.
const QString kReverse = QStringLiteral("reverse_charge");
const QString kVatID = QStringLiteral("update_client vat_id");
const QString kOutside = QStringLiteral("outside_eu");
// Two different EU countries: a client with a VAT ID leads to the reverse charge question, even a
// person; without one, an organization is asked for it and a person isn't. A blank ID counts as
// none. An organization outside the EU leads to the question about the note, a person there to
// none. Nothing is asked when the client has no country, when both are in the same one, whatever
// the case of the code, or when the business itself is outside the EU.
const BorderRow kBorderRows[] = {
    {"de_to_at_with_vat_id", "DE", "AT", "ATU1", ClientKind::organization, {kReverse}},
    {"de_to_at_without_vat_id", "DE", "AT", "", ClientKind::organization, {kVatID}},
    {"de_to_at_person_without_vat_id", "DE", "AT", " ", ClientKind::person, {}},
    {"de_to_at_person_with_vat_id", "DE", "AT", "ATU1", ClientKind::person, {kReverse}},
    {"de_to_us", "DE", "US", "", ClientKind::organization, {kOutside}},
    {"de_to_us_person", "DE", "US", "", ClientKind::person, {}},
    {"de_to_no_country", "DE", "", "", ClientKind::organization, {}},
    {"de_to_de", "DE", "de", "", ClientKind::organization, {}},
    {"at_to_at", "AT", "AT", "ATU1", ClientKind::organization, {}},
    {"fr_to_at_with_vat_id", "FR", "AT", "ATU1", ClientKind::organization, {kReverse}},
    {"us_to_at", "US", "AT", "ATU1", ClientKind::organization, {}},
    {"us_to_at_without_vat_id", "US", "AT", "", ClientKind::organization, {}},
};
INSTANTIATE_TEST_SUITE_P(Table, CrossBorder, ::testing::ValuesIn(kBorderRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentReviewTest, cross_border_questions_are_worded_with_the_country_and_tax_word)
{
    acme->setCountryCode(QStringLiteral("US"));
    Review review = reviewOf(invoice);
    ASSERT_EQ(review.questions.size(), 1);
    // The country code is turned into an English name, which the en_US locale keeps stable.
    EXPECT_EQ(review.questions[0].question,
        u"Acme is a business outside the EU (United States). Invoice without VAT, with the note?");
    // The values are the words true and false as text, while the labels say what each choice does
    // to the VAT.
    EXPECT_EQ(review.questions[0].options,
        QList<Option>({{QStringLiteral("true"), QStringLiteral("Yes, no VAT")},
            {QStringLiteral("false"), QStringLiteral("No, charge VAT")}}));

    acme->setCountryCode(QStringLiteral("AT"));
    acme->setVatID(QStringLiteral("ATU1"));
    review = reviewOf(invoice);
    ASSERT_EQ(review.questions.size(), 1);
    EXPECT_EQ(review.questions[0].question,
        u"Acme is a business in Austria with a VAT ID. Use reverse charge (no VAT, with the "
        u"note)?");

    // A tax-exempt document or business is asked nothing across borders.
    invoice->setTaxExempt(true);
    invoice->setTaxExemptNote(QStringLiteral("Kleinunternehmer"));
    EXPECT_TRUE(reviewOf(invoice).questions.isEmpty());
}

TEST_F(DocumentReviewTest, invoices_in_germany_and_austria_need_a_service_date)
{
    // Raw value 0 means that no delivery date is given, although the fixture's start date is still
    // stored.
    invoice->setDeliveryKindRaw(0);
    const Question serviceDate {QStringLiteral("service_date"),
        QStringLiteral("When was the work done (or delivered)?"),
        QStringLiteral("Invoices in Austria must give the date or period of the service."),
        {{QStringLiteral("invoice_date"), QStringLiteral("The same day as the invoice")},
            {QStringLiteral("last_month"), QStringLiteral("Last month")},
            {QStringLiteral("this_month"), QStringLiteral("This month")}},
        true};
    // Moves both sides together, so the pair stays domestic and no cross-border question joins the
    // one tested.
    const auto inCountry = [this](const char *code) {
        business->setCountryCode(QString::fromLatin1(code));
        acme->setCountryCode(QString::fromLatin1(code));
    };
    inCountry("AT");
    EXPECT_EQ(reviewOf(invoice).questions, QList<Question>({serviceDate}));
    // A kind that isn't known counts as no service date and is asked about again.
    invoice->setDeliveryKindRaw(9);
    EXPECT_EQ(fields(reviewOf(invoice)), QStringList({QStringLiteral("service_date")}));
    inCountry("DE");
    EXPECT_EQ(fields(reviewOf(invoice)), QStringList({QStringLiteral("service_date")}));
    inCountry("FR");
    // France isn't among the service date countries, so the same gap raises no question.
    EXPECT_TRUE(reviewOf(invoice).questions.isEmpty());
    inCountry("DE");
    // Back in Germany, a quote isn't asked: the duty is tied to invoices.
    invoice->setKind(DocumentKind::quote);
    EXPECT_TRUE(reviewOf(invoice).questions.isEmpty());
}

TEST_F(DocumentReviewTest, a_period_and_a_validity_date_are_stated)
{
    invoice->setDeliveryKind(DeliveryKind::servicePeriod);
    invoice->setDeliveryEnd(when(2026, 3, 6));
    // A period abbreviates the months, where a single date spells them out.
    EXPECT_TRUE(reviewOf(invoice).defaults.contains(u"Service period Mar 2, 2026 – Mar 6, 2026"));

    invoice->setKind(DocumentKind::quote);
    // 9:00 UTC plus 20 hours is 5:00 UTC on the next day, or 7:00 in Berlin, so the date printed
    // is April 1.
    invoice->setValidUntil(when(2026, 3, 31, 20 * 3600)); // 1 April in Berlin
    invoice->setTaxExempt(true);
    invoice->setLanguageCode(QStringLiteral("xx"));
    // The validity date takes the place that the due date has in an invoice. The unknown language
    // falls back to English, and an exemption without a note is stated as such.
    EXPECT_EQ(reviewOf(invoice).defaults,
        QStringList({QStringLiteral("Client: Acme"), QStringLiteral("Valid until April 1, 2026"),
            QStringLiteral("Service period Mar 2, 2026 – Mar 6, 2026"),
            QStringLiteral("Language: English, currency: EUR"),
            QStringLiteral("No VAT: (no reason given)")}));
}

TEST_F(DocumentReviewTest, a_german_euro_invoice_needs_the_clients_address_above_250_euros)
{
    // Spaces alone count as no address.
    acme->setAddressLine(QStringLiteral(" "));
    const QString missing = QStringLiteral("Acme's address is missing; invoices must show it.");
    const struct
    {
        const char *currency;
        qint64 total;
        bool problem;
    } cases[] = {{"EUR", 25000, false}, {"EUR", 25001, true}, {"CHF", 100, true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.total);
        invoice->setCurrencyCode(QString::fromLatin1(row.currency));
        acme->setCurrencyCode(QString::fromLatin1(row.currency));
        design->setUnitPriceMinorUnits(row.total);
        EXPECT_EQ(problemTexts(reviewOf(invoice)).contains(missing), row.problem);
    }
    // The rule follows the country of the business. With a US business the last and strictest row
    // no longer raises it.
    business->setCountryCode(QStringLiteral("US"));
    EXPECT_TRUE(reviewOf(invoice).problems.isEmpty());
}

TEST_F(DocumentReviewTest, tax_exemption_needs_a_reason_and_reverse_charge_a_vat_id)
{
    invoice->setTaxExempt(true);
    // Reverse charge is recognised from the wording of the exemption note, by the article or by
    // the phrase.
    for (const char *note : {"Art. 196", "Reverse Charge"}) {
        invoice->setTaxExemptNote(QString::fromLatin1(note));
        EXPECT_EQ(reviewOf(invoice).problems,
            QList<Problem>({{QStringLiteral("Reverse charge needs Acme's VAT ID."),
                QStringLiteral("Ask for it and set it with update_client.")}}))
            << note;
    }
    acme->setVatID(QStringLiteral("ATU1"));
    EXPECT_TRUE(reviewOf(invoice).problems.isEmpty());

    // A blank note gives no reason, but while all lines are at zero there is no VAT left out to
    // explain, so the complaint must stay away.
    invoice->setTaxExemptNote(QStringLiteral("  "));
    design->setUnitPriceMinorUnits(0);
    design->setTitle(QString());
    line(invoice, QStringLiteral("Free"), 0);
    EXPECT_FALSE(
        problemTexts(reviewOf(invoice)).contains(u"It charges no VAT but doesn't say why."));
    // One cent is enough to make the reason necessary. The line still has no title, which raises a
    // question and not a problem.
    design->setUnitPriceMinorUnits(1);
    EXPECT_EQ(reviewOf(invoice).problems.last(),
        (Problem {QStringLiteral("It charges no VAT but doesn't say why."),
            QStringLiteral("Set tax_exempt_note to the reason, as your tax rules word it.")}));
}

TEST_F(DocumentReviewTest, a_blank_business_name_is_fixed_in_words_that_suit_the_kind)
{
    business->setName(QStringLiteral(" \t"));
    acme->setName(QString());
    acme->setAddressLine(QString());
    // Above the €250.00 limit, so that the client's missing address counts once the document is an
    // invoice.
    design->setUnitPriceMinorUnits(30000);
    invoice->setKind(DocumentKind::quote);
    // As a quote it needs the business name alone; the client's missing name and address aren't
    // mentioned.
    EXPECT_EQ(reviewOf(invoice).problems,
        QList<Problem>({{QStringLiteral("Your business name is missing."),
            QStringLiteral(
                "Set it with update_business_profile or in Quillmoor › Settings › Business.")}}));
    invoice->setKind(DocumentKind::invoice);
    // As an invoice the same data gives three problems, those of the business first. A client
    // without a name is called "Untitled Client" in the texts about it.
    EXPECT_EQ(reviewOf(invoice).problems,
        QList<Problem>({{QStringLiteral("Your business name is missing."), kProfileFix},
            {QStringLiteral("The client has no name."),
                QStringLiteral("Give the client a name in Quillmoor › Clients.")},
            {QStringLiteral("Untitled Client's address is missing; invoices must show it."),
                QStringLiteral("Ask for it and set it with update_client, or add it in Quillmoor › "
                               "Clients.")}}));
}

TEST_F(DocumentReviewTest, an_empty_invoice_offers_unbilled_time_and_the_last_invoice)
{
    Document *last = document(DocumentKind::invoice, acme);
    last->setNumber(QStringLiteral("2026-007"));
    // An early issue date keeps the template's invoice from being the latest, so the copy offered
    // is the one numbered 2026-007.
    invoice->setIssueDate(when(2026, 1, 1));
    // The label names at most three lines and skips blank titles: Design, Hosting and Support are
    // shown, Extra is left out.
    for (const char *title : {"Design", "", "Hosting", "Support", "Extra"})
        line(last, QString::fromLatin1(title), 100);
    business->setHourlyRateMinorUnits(6000);
    // 5400 seconds are 1:30 h, and at 6000 an hour that is 9000, or €90.00.
    entry(acme, when(2026, 3, 1), 5400);
    Document *fresh = document(DocumentKind::invoice, acme);

    const Review review = reviewOf(fresh);

    ASSERT_EQ(fields(review), QStringList({QStringLiteral("add_lines")}));
    // Unbilled time is offered before the copy of the last invoice.
    EXPECT_EQ(review.questions[0].options,
        QList<Option>({{QStringLiteral("add_unbilled_time"),
                           QStringLiteral("1:30 h of unbilled time (€90.00)")},
            {QStringLiteral("copy_last_invoice"),
                QStringLiteral("The same as 2026-007: Design, Hosting, Support")}}));
}

TEST_F(DocumentReviewTest, a_store_that_cant_be_read_leaves_only_the_suggestions_out)
{
    Document *fresh = document(DocumentKind::invoice, nullptr);
    // Has to come before the tables are broken, since saving writes to them.
    context->save();
    store.breakTable("Document");
    store.breakTable("CatalogItem");

    // The review must neither throw nor lose its questions, as the suggestions are an extra.
    const Review review = reviewOf(fresh);

    ASSERT_EQ(fields(review), QStringList({QStringLiteral("client"), QStringLiteral("add_lines")}));
    // Acme is still offered although documents can't be read, because the clients' own table still
    // works.
    EXPECT_EQ(review.questions[0].options,
        QList<Option>(
            {{acme->id().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("Acme")},
                {QStringLiteral("new"), QStringLiteral("Someone new (create_client)")}}));
    EXPECT_TRUE(review.questions[1].options.isEmpty());
}

// ---- Finders ---------------------------------------------------------------------------

struct ProfileRow
{
    const char *name;
    const char *country;
    const char *taxID;
    bool exempt;
    // The expected problems in order, without their fixes, which the test checks separately.
    QStringList problems;
};

void PrintTo(const ProfileRow &row, std::ostream *out)
{
    *out << row.name;
}

// Uses the store fixture for its business and takes the row through the parameter interface.
class BusinessProblems : public DocumentReviewTest, public ::testing::WithParamInterface<ProfileRow>
{
};

TEST_P(BusinessProblems, name_address_and_tax_identifiers_in_order)
{
    const ProfileRow &row = GetParam();
    // Name, address and VAT ID are cleared for each row, as the fixture fills them; the rows vary
    // the country, the tax number and the exemption.
    business->setName(QString());
    business->setAddressLine(QString());
    business->setVatID(QString());
    business->setTaxID(QString::fromLatin1(row.taxID));
    business->setTaxExempt(row.exempt);
    const QString country = QString::fromLatin1(row.country);

    // The caller says whether the country is in the EU, so the test works it out from the same
    // list that the review uses.
    const QList<Problem> problems
        = Review::businessProblems(*business, country, Review::euCountries().contains(country));

    QStringList texts;
    for (const Problem &problem : problems) {
        texts.append(problem.problem);
        EXPECT_EQ(problem.fix, kProfileFix);
    }
    EXPECT_EQ(texts, row.problems);
}

const QString kNoName = QStringLiteral("Your business name is missing.");
const QString kNoAddress = QStringLiteral("Your address is missing; invoices must show it.");
// In France a tax number stands in for the VAT ID, and an exempt business needs neither. Germany
// and Austria have their own text that accepts either number, and in Germany an exemption doesn't
// lift it. Outside the EU, here in the US, the name alone is required.
const ProfileRow kProfileRows[] = {
    {"fr_without_anything", "FR", "", false,
        {kNoName, kNoAddress,
            QStringLiteral("Your VAT ID is missing; VAT invoices must show it.")}},
    {"fr_with_a_tax_number", "FR", "123", false, {kNoName, kNoAddress}},
    {"fr_exempt", "FR", "", true, {kNoName, kNoAddress}},
    {"de_exempt", "DE", "", true,
        {kNoName, kNoAddress,
            QStringLiteral("Invoices in Germany must show your tax number or VAT ID.")}},
    {"at", "AT", "", false,
        {kNoName, kNoAddress,
            QStringLiteral("Invoices in Austria must show your tax number or VAT ID.")}},
    {"us", "US", "", false, {kNoName}},
};
INSTANTIATE_TEST_SUITE_P(Table, BusinessProblems, ::testing::ValuesIn(kProfileRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentReviewTest, recent_clients_come_from_the_newest_documents_then_the_newest_clients)
{
    // Without its client the template's invoice can't bring Acme to the front, and the early
    // creation date below puts Acme behind the other clients.
    invoice->setClient(nullptr);
    acme->setCreatedAt(when(2020, 1, 1));
    QList<Client *> made;
    for (int i = 0; i < 6; ++i) {
        made.append(client(QString(QChar(u'A' + i)), QStringLiteral("DE")));
        // A to F are created on January 1 to 6, so F is the newest.
        made.last()->setCreatedAt(when(2025, 1, 1 + i));
    }
    Client *a = made[0], *b = made[1], *c = made[2];
    // A, B, A, C from newest to oldest; the template's client is not promoted.
    const QList<std::pair<Client *, int>> issued {{a, 9}, {b, 8}, {a, 7}, {c, 6}};
    // A appears twice and must be listed once, at the place of its newest document.
    for (const auto &[owner, day] : issued)
        document(DocumentKind::quote, owner)->setIssueDate(when(2026, 2, day));
    // The newest date of all, but on a recurring document, which doesn't move D forward.
    document(DocumentKind::recurring, made[3])->setIssueDate(when(2026, 2, 20));
    context->save();

    // A, B and C come from the documents. The two places left go to the newest clients not yet
    // listed, F and then E, and the limit of 5 cuts off D and Acme.
    EXPECT_EQ(
        Review::recentClients(context, *business, 5), QList<Client *>({a, b, c, made[5], made[4]}));
    EXPECT_EQ(Review::recentClients(context, *business, 2), QList<Client *>({a, b}));
    // A missing context gives an empty list instead of an error.
    EXPECT_TRUE(Review::recentClients(nullptr, *business, 5).isEmpty());
}

TEST_F(DocumentReviewTest, unbilled_time_counts_only_finished_billable_unbilled_entries)
{
    business->setTimeRoundingMinutes(15);
    business->setHourlyRateMinorUnits(6000);
    // Each entry is rounded up to 15 minutes on its own: 16 minutes become 30 and one second
    // becomes 15. That makes 45 minutes, 2700 seconds, and 4500 at 6000 an hour. Rounding the sum
    // of 16:01 would give 30 minutes.
    TimeEntry *late = entry(acme, when(2026, 3, 2), 16 * 60);
    TimeEntry *early = entry(acme, when(2026, 3, 1), 1);
    // The next four entries each fail one condition: still running, not billable, already on an
    // invoice, deleted.
    entry(acme, when(2026, 3, 1), 600)->setEnd(std::nullopt);
    entry(acme, when(2026, 3, 1), 600)->setIsBillable(false);
    entry(acme, when(2026, 3, 1), 600)->setInvoiceID(QUuid::createUuid());
    context->deleteObject(entry(acme, when(2026, 3, 1), 600));

    const Review::UnbilledTime time = Review::unbilledTime(*acme, *business);

    // Sorted by start time; the later entry was made first to show that the order of creation
    // doesn't count.
    EXPECT_EQ(time.entries, QList<TimeEntry *>({early, late}));
    EXPECT_EQ(time.seconds, 2700);
    EXPECT_EQ(time.amount, 4500);
}

TEST_F(DocumentReviewTest, each_entrys_amount_is_rounded_on_its_own)
{
    business->setTimeRoundingMinutes(0);
    // At 100 an hour, 18 seconds are worth exactly 0.5 and round to 1, while 17 are worth 0.47 and
    // round to 0. Two entries of 18 seconds give 1 + 1 = 2, where their sum of 36 seconds would
    // give 1.
    business->setHourlyRateMinorUnits(100);
    acme->setHourlyRateMinorUnits(0);
    const struct
    {
        QList<qint64> seconds;
        qint64 amount;
    } cases[] = {{{18}, 1}, {{17}, 0}, {{18, 18}, 2}};
    for (const auto &row : cases) {
        // A new client for each row, so that entries of earlier rows don't add up.
        Client *owner = client(QStringLiteral("Owner"), QStringLiteral("DE"));
        for (qint64 seconds : row.seconds)
            entry(owner, when(2026, 3, 1), seconds);
        EXPECT_EQ(Review::unbilledTime(*owner, *business).amount, row.amount);
    }
    // A client without entries gives zero.
    EXPECT_EQ(Review::unbilledTime(*acme, *business).seconds, 0);
}

TEST_F(DocumentReviewTest, the_last_invoice_is_the_latest_issued_then_created)
{
    // Adds one line to each document, because an invoice without lines is never chosen and the
    // dates would then not be tested.
    const auto dated = [this](DocumentKind kind, std::optional<QDateTime> issued,
                           std::optional<QDateTime> created) {
        Document *made = document(kind, acme);
        line(made, QStringLiteral("Work"), 100);
        made->setIssueDate(issued);
        made->setCreatedAt(created);
        return made;
    };
    invoice->setIssueDate(std::nullopt);
    invoice->setCreatedAt(std::nullopt);
    // With neither date the invoice is still found when it is the only candidate.
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), invoice);
    // The second argument is left out of the search, so a new invoice isn't offered as a copy of
    // itself.
    EXPECT_EQ(Review::lastInvoice(*acme, invoice), nullptr);

    Document *undated = dated(DocumentKind::invoice, std::nullopt, when(2026, 1, 5));
    // Neither has an issue date, so the one with a creation date wins.
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), undated);
    Document *first = dated(DocumentKind::invoice, when(2026, 2, 1), when(2026, 2, 1));
    Document *second = dated(DocumentKind::invoice, when(2026, 2, 1), when(2026, 2, 2));
    Document *older = dated(DocumentKind::invoice, when(2026, 1, 1), when(2026, 3, 1));
    // Two are issued on February 1 and the one created later wins. The invoice created in March
    // loses, as its issue date in January is compared first.
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), second);
    EXPECT_EQ(Review::lastInvoice(*acme, second), first);

    // Other kinds and empty invoices never count, drafts do.
    dated(DocumentKind::quote, when(2026, 5, 1), std::nullopt);
    dated(DocumentKind::creditNote, when(2026, 5, 1), std::nullopt);
    dated(DocumentKind::recurring, when(2026, 5, 1), std::nullopt);
    // Has the latest issue date so far but no lines, so it is passed over.
    document(DocumentKind::invoice, acme)->setIssueDate(when(2026, 5, 1));
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), second);
    // Would win by its date. It is saved and then deleted without another save, so the search has
    // to respect deletions the store hasn't seen yet.
    Document *deleted = dated(DocumentKind::invoice, when(2026, 6, 1), std::nullopt);
    context->save();
    context->deleteObject(deleted);
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), second);

    // Saved lines count as the context sees them: removed, or only under another line.
    for (LineItem *item : second->items())
        context->deleteObject(item);
    // With its lines deleted, the second counts as empty and the first takes its place.
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), first);
    // The first invoice's line now hangs under a line of another invoice, which leaves no line at
    // its own top level, so the search moves on to the older one.
    first->items().at(0)->setParent(line(invoice, QStringLiteral("Group"), 0));
    EXPECT_EQ(Review::lastInvoice(*acme, nullptr), older);
}

TEST_F(DocumentReviewTest, recent_catalog_items_apply_the_limit_before_dropping_unnamed_ones)
{
    // Newest first the order is Newest, the unnamed one, Newer, Old. The limit of 3 takes the
    // first three and the unnamed one is dropped afterwards, so two remain and Old doesn't move
    // up.
    for (const auto &[name, day] :
        QList<std::pair<const char *, int>> {{"Old", 1}, {"Newest", 4}, {"", 3}, {"Newer", 2}}) {
        CatalogItem *item = CatalogItem::create(context);
        item->setName(QString::fromLatin1(name));
        item->setCreatedAt(when(2026, 1, day));
    }
    QStringList names;
    for (const CatalogItem *item : CatalogItem::recent(context, 3))
        names.append(item->name());
    EXPECT_EQ(names, QStringList({QStringLiteral("Newest"), QStringLiteral("Newer")}));
    // Neither a missing context nor a limit of zero is an error; both give an empty list.
    EXPECT_TRUE(CatalogItem::recent(nullptr, 3).isEmpty());
    EXPECT_TRUE(CatalogItem::recent(context, 0).isEmpty());
}

} // namespace DocumentReviewTesting
