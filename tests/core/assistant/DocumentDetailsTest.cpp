/*
 * Checks how an invoice or quote is looked up from a tool argument, how it is rendered as one
 * line, as text and as JSON, and what the answers built on those renderings contain. The fixture
 * fills one invoice with known amounts and several tests compare whole strings with it, so
 * changing a fixture value changes many expected texts. Two small helpers run the lookup, the
 * second turning a thrown AssistantError into its message. Later tests use the get_document tool
 * and the shared actions object, which join the description with the review.
 */
#include "core/assistant/DocumentDetails.h"

#include "core/assistant/AssistantError.h"
#include "core/model/Payment.h"
#include "tests/core/assistant/ToolTesting.h"

namespace DocumentDetailsTesting {

// Upper case without braces is the form the renderings print, so the expected strings are built
// with this.
QString id(const Document *document)
{
    return document->uuid().toString(QUuid::WithoutBraces).toUpper();
}

class DocumentDetailsTest : public ToolTest
{
protected:
    DocumentDetailsTest()
    {
        business->setAddressLine(QStringLiteral("Hauptstr. 1"));
        business->setCity(QStringLiteral("Berlin"));
        business->setVatID(QStringLiteral("DE123456789"));
        acme = client(QStringLiteral("Acme"));
        acme->setCountryCode(QStringLiteral("DE"));
        acme->setCurrencyCode(QStringLiteral("EUR"));
        acme->setAddressLine(QStringLiteral("Street 1"));
        acme->setCity(QStringLiteral("Town"));
        invoice = document(DocumentKind::invoice, QStringLiteral("2026-007"), acme);
        invoice->setIssueDate(day(3, 1));
        invoice->setDueDate(day(3, 15));
        invoice->setStatus(DocumentStatus::sent);
        invoice->setDeliveryKind(DeliveryKind::serviceDate);
        invoice->setDeliveryStart(day(3, 2));
        // Quantities are in thousandths and rates in basis points: 2000 × 10000 is 2 × €100.00 =
        // €200.00, and 1900 is 19%, so €38.00 of VAT.
        line(invoice, QStringLiteral("Design"), 10000, 2000)->setVatBasisPoints(1900);
        LineItem *heading = line(invoice, QStringLiteral("Workshop"), 0);
        // 1.5 × €50.00 = €75.00, as a line under the heading and without a rate of its own.
        line(invoice, QStringLiteral("Day one"), 5000, 1500, heading);
        // Set by hand, so it has to agree with the lines above: 20000 + 7500 net + 3800 VAT =
        // 31300. Change a price, quantity or rate and this must follow.
        invoice->setCachedTotalMinorUnits(31300);
        invoice->setCachedPaidMinorUnits(1000);
    }

    Document *find(const JSON &argument) const { return DocumentDetails(actions).find(argument); }

    // A lookup that succeeds returns "(found)", so a test that expects a refusal fails with a
    // readable difference instead of an empty string.
    QString refusal(const JSON &argument) const
    {
        try {
            (void)find(argument);
        } catch (const AssistantError &error) {
            return error.message();
        }
        return QStringLiteral("(found)");
    }

    Client *acme = nullptr;
    Document *invoice = nullptr;
};

TEST_F(DocumentDetailsTest, documents_are_found_by_id_or_by_number_ignoring_case)
{
    Document *recurring = document(DocumentKind::recurring, QStringLiteral("T-1"));
    Document *accented = document(DocumentKind::quote, QStringLiteral("RÉ-1"));
    Document *numeric = document(DocumentKind::invoice, QStringLiteral("42"));
    Document *lettered = document(DocumentKind::invoice, QStringLiteral("INV-7"));
    Document *german = document(DocumentKind::invoice, QStringLiteral("Straße-1"));
    context->save();

    // An id reaches any kind of document, here a recurring one, and in either case of letters. The
    // same document can't be reached by its number, as the next check shows.
    EXPECT_EQ(find(JSON(id(recurring).toLower())), recurring);
    EXPECT_EQ(
        refusal(JSON("T-1")), u"There's no invoice or quote “T-1”. find_documents lists them.");
    EXPECT_EQ(find(JSON("\n2026-007\t")), invoice);
    EXPECT_EQ(find(JSON("ré-1")), accented);
    // A model may send the number unquoted, so a JSON number is matched against the stored text
    // "42".
    EXPECT_EQ(find(JSON(42)), numeric);
    EXPECT_EQ(find(JSON("inv-7 ")), lettered);
    // Case is compared by full folding, where ß equals SS. Lowering both sides letter by letter
    // would not match these two.
    EXPECT_EQ(find(JSON("STRASSE-1")), german);
    // Case is ignored but accents are not: RE-1 must not find RÉ-1.
    EXPECT_EQ(
        refusal(JSON("RE-1")), u"There's no invoice or quote “RE-1”. find_documents lists them.");
    // Blank text and values that are neither text nor a number count as no argument, so the answer
    // asks for one instead of reporting an unknown document.
    for (const JSON &nothing : {JSON("  "), JSON(true), JSON(), JSON(JSON::Array())})
        EXPECT_EQ(refusal(nothing), u"Which document? Give its id or number.");
    EXPECT_EQ(refusal(JSON(JSON::Array())), u"Which document? Give its id or number.");
}

TEST_F(DocumentDetailsTest, a_number_two_documents_share_lists_both)
{
    Document *quote = document(DocumentKind::quote, QStringLiteral("2026-007"));
    context->save();

    const QString message = refusal(JSON("2026-007"));

    // The start, both entries and the end are checked apart, which leaves the order of the two
    // entries open.
    EXPECT_TRUE(message.startsWith(u"More than one document is numbered 2026-007: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Invoice [") + id(invoice) + u']'));
    EXPECT_TRUE(message.contains(QStringLiteral("Quote [") + id(quote) + u']'));
    EXPECT_TRUE(message.endsWith(u". Use the id."));
    // The id still tells the two apart, which is the way out that the message offers.
    EXPECT_EQ(find(JSON(id(quote))), quote);
}

TEST_F(DocumentDetailsTest, the_renderings_of_a_sent_invoice)
{
    const DocumentDetails details(actions);

    // The stored status is sent, but €10.00 of €313.00 is paid, so the rendering says Partly Paid.
    // The date is the issue date.
    EXPECT_EQ(details.line(*invoice),
        QStringLiteral("Invoice 2026-007 [") + id(invoice)
            + QStringLiteral("], Acme, 2026-03-01, €313.00, Partly Paid"));
    EXPECT_EQ(details.describe(*invoice),
        QStringLiteral("Partly Paid invoice 2026-007 [") + id(invoice)
            + QStringLiteral("] for Acme: total €313.00 (net €275.00 + VAT 19% €38.00), due March "
                             "15, 2026, €10.00 paid.\nLines:\n"
                             "1. Design: 2 × €100.00 = €200.00\n"
                             "2. Workshop: 1 × €0.00 = €0.00\n"
                             "  3. Day one: 1.5 × €50.00 = €75.00"));

    const JSON full = details.full(*invoice);
    // What is still owed: 313 total less 10 paid.
    EXPECT_EQ((*full[QStringLiteral("due")])[QStringLiteral("amount")]->string(), u"303");
    EXPECT_EQ(full[QStringLiteral("status")]->string(), u"Partly Paid");
    EXPECT_EQ(full[QStringLiteral("client_id")]->string(),
        acme->uuid().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(full[QStringLiteral("service")]->string(), u"2026-03-02");
    EXPECT_EQ(full[QStringLiteral("language")]->string(), u"en");
    const JSON::Array lines = *full[QStringLiteral("lines")]->array();
    // An assertion that ends the test, because the next check reads the third element.
    ASSERT_EQ(lines.size(), 3);
    // Amounts and quantities are strings without trailing zeros, next to a formatted text. The
    // encoding writes keys in alphabetical order, so the comparison is stable.
    EXPECT_EQ(lines[2].encoded(),
        R"x({"amount":{"amount":"75","currency":"EUR","text":"€75.00"},"details":"","line":3,)x"
        R"x("quantity":"1.5","sub_item":true,"tax_rate":"0%","title":"Day one","unit":"",)x"
        R"x("unit_price":{"amount":"50","currency":"EUR","text":"€50.00"}})x");
    // The rate without tax is listed here but not in the description.
    EXPECT_EQ((*full[QStringLiteral("tax")]).encoded(),
        R"x([{"amount":{"amount":"0","currency":"EUR","text":"€0.00"},"rate":"0%"},)x"
        R"x({"amount":{"amount":"38","currency":"EUR","text":"€38.00"},"rate":"19%"}])x");
    // The €10.00 paid comes from the cached figure. The list holds payment records, and the
    // fixture makes none.
    EXPECT_EQ(full[QStringLiteral("payments")]->array()->size(), 0);
}

TEST_F(DocumentDetailsTest, a_quote_without_client_number_or_lines)
{
    Document *quote = document(DocumentKind::quote, QString());
    quote->setIssueDate(day(3, 1));
    quote->setDueDate(day(3, 20));
    // A language code that isn't known; the JSON below reports "en" in its place.
    quote->setLanguageCode(QStringLiteral("xx"));
    const DocumentDetails details(actions);

    EXPECT_EQ(details.line(*quote),
        QStringLiteral("Quote (no number) [") + id(quote)
            + QStringLiteral("], no client, 2026-03-01, €0.00, Draft"));
    // Without lines the text has neither the net and VAT split nor a list of lines. The due date
    // set above isn't mentioned for this quote either.
    EXPECT_EQ(details.describe(*quote),
        QStringLiteral("Draft quote (no number yet) [") + id(quote)
            + QStringLiteral("] for no client yet: total €0.00."));
    const JSON full = details.full(*quote);
    EXPECT_EQ(full[QStringLiteral("client")]->string(), u"");
    // A missing client gives an empty name but a null id, so a reader can tell that there is no
    // client to refer to.
    EXPECT_TRUE(full[QStringLiteral("client_id")]->isNull());
    EXPECT_EQ(full[QStringLiteral("number")]->string(), u"");
    EXPECT_EQ(full[QStringLiteral("language")]->string(), u"en");
    EXPECT_TRUE(full[QStringLiteral("lines")]->array()->isEmpty());
}

TEST_F(DocumentDetailsTest, the_service_text_follows_the_delivery_kind)
{
    const struct
    {
        qint16 kind;
        bool end;
        const char *text;
    } cases[] = {{0, true, ""}, {1, false, "2026-03-02"}, {2, true, "2026-03-02"},
        {3, true, "2026-03-02..2026-03-06"}, {4, false, "2026-03-02.."}, {9, true, ""}};
    for (const auto &row : cases) {
        invoice->setDeliveryKindRaw(row.kind);
        invoice->setDeliveryEnd(row.end ? std::optional(day(3, 6)) : std::nullopt);
        EXPECT_EQ(DocumentDetails(actions).full(*invoice)[QStringLiteral("service")]->string(),
            QString::fromLatin1(row.text))
            << row.kind;
    }
}

TEST_F(DocumentDetailsTest, get_document_shows_the_review_in_the_text_only_for_drafts)
{
    context->save();
    const JSON named = args({{QStringLiteral("document"), JSON("2026-007")}});

    ToolResult sent = call(QStringLiteral("get_document"), named);
    ASSERT_FALSE(sent.isError) << sent.text.toStdString();
    // For a sent invoice the text is the bare description; the review is still in the data, as the
    // next check shows.
    EXPECT_EQ(sent.text, DocumentDetails(actions).describe(*invoice));
    EXPECT_EQ(
        (*(*sent.data)[QStringLiteral("review")])[QStringLiteral("ready")]->boolValue(), true);
    // Reading a document leaves the summary and the document id unset, unlike the drafting results
    // tested below.
    EXPECT_FALSE(sent.summary);
    EXPECT_FALSE(sent.documentID);

    invoice->setStatus(DocumentStatus::draft);
    context->save();
    const ToolResult draft = call(QStringLiteral("get_document"), named);
    // As a draft, the same invoice gets its review after a blank line.
    EXPECT_EQ(draft.text,
        DocumentDetails(actions).describe(*invoice) + QStringLiteral("\n\n")
            + actions.review(*invoice).text());
    EXPECT_EQ(call(QStringLiteral("get_document")),
        ToolResult::error(QStringLiteral("Which document? Give its id or number.")));
}

TEST_F(DocumentDetailsTest, a_drafting_result_carries_the_notes_the_review_and_the_document)
{
    const QString description = DocumentDetails(actions).describe(*invoice);
    const QString review = actions.review(*invoice).text();

    ToolResult plain = actions.result(*invoice, QStringLiteral("Made invoice 2026-007"), {});
    // The invoice is sent here, yet the review is in the text: a drafting result adds it whatever
    // the status, where get_document adds it for drafts.
    EXPECT_EQ(plain.text, description + QStringLiteral("\n\n") + review);
    EXPECT_EQ(plain.summary, u"Made invoice 2026-007");
    EXPECT_EQ(plain.documentID, invoice->uuid());
    EXPECT_EQ(plain.data->object()->keys(),
        QStringList({QStringLiteral("document"), QStringLiteral("review")}));

    const ToolResult noted = actions.result(
        *invoice, QString(), {QStringLiteral("Added a line."), QStringLiteral("Set the date.")});
    // Notes follow the description directly, one to a line in the order given, and the blank line
    // comes before the review.
    EXPECT_EQ(
        noted.text, description + QStringLiteral("\nAdded a line.\nSet the date.\n\n") + review);
}

// A drafting answer reads a long document's lines once for its review, text and data: each
// reading of a thousand lines asks the store a few times more than reading three.
TEST_F(DocumentDetailsTest, a_drafting_result_reads_a_long_documents_lines_once)
{
    Document *longer = document(DocumentKind::invoice, QStringLiteral("2026-008"), acme);
    for (int i = 0; i < 1'001; ++i)
        line(longer, QString::number(i), 1000);
    // Saved first, so that reading the lines has something to ask the store for.
    context->save();
    const Store &dataStore = *context->store();
    // Runs the callable and returns how many statements the store counted meanwhile.
    const auto cost = [&](const auto &ask) {
        const quint64 before = dataStore.statementCount();
        ask();
        return dataStore.statementCount() - before;
    };
    const auto answer = [&](const Document *document) {
        return [this, document] {
            (void)actions.result(*document, QString(), {});
        };
    };
    const auto read = [](const Document *document) {
        return [document] {
            (void)document->linesInOrder();
        };
    };
    (void)cost(answer(longer)); // caches filled by a first answer play no part
    // Subtracting the short invoice's cost cancels what any reading or answer costs at a fixed
    // rate and leaves the part that grows with the number of lines.
    const quint64 readingMore = cost(read(longer)) - cost(read(invoice));
    const quint64 answeringMore = cost(answer(longer)) - cost(answer(invoice));

    // With no growth to measure, the limit below would be zero and the comparison would say
    // nothing about repeated reading.
    ASSERT_GT(readingMore, 0u);
    // An answer that read the lines twice would grow by about twice readingMore, so this limit
    // allows one reading.
    EXPECT_LE(answeringMore, readingMore)
        << "reading the lines costs " << readingMore << " more statements";
}

TEST_F(DocumentDetailsTest, only_a_ready_document_may_leave)
{
    EXPECT_NO_THROW(actions.requireReady(*invoice, QStringLiteral("sent")));
    acme->setCurrencyCode(QStringLiteral("USD")); // an optional question
    EXPECT_NO_THROW(actions.requireReady(*invoice, QStringLiteral("sent")));

    // A missing business name is a problem and blocks the document, while the currency question
    // before it did not. Both appear in the message, the question first.
    business->setName(QString());
    try {
        actions.requireReady(*invoice, QStringLiteral("sent"));
        // Reached when nothing was thrown; without it a document let through would pass the test
        // unnoticed.
        ADD_FAILURE() << "not refused";
    } catch (const AssistantError &error) {
        EXPECT_TRUE(error.message().startsWith(
            u"Invoice 2026-007 can't be sent yet.\n\nAsk the user (only these; one message):\n"))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(
            u"\n\nBefore it can be sent:\n- Your business name is missing. "));
    }
    business->setName(QStringLiteral("Studio"));
    // The currencies agree again, so the next refusal comes from the missing client.
    acme->setCurrencyCode(QStringLiteral("EUR"));
    invoice->setNumber(QString());
    invoice->setClient(nullptr);
    try {
        actions.requireReady(*invoice, QStringLiteral("emailed"));
        ADD_FAILURE() << "not refused";
    } catch (const AssistantError &error) {
        // Without a number the message falls back to "the invoice", and the verb is the word the
        // caller passed in.
        EXPECT_TRUE(error.message().startsWith(u"the invoice can't be emailed yet.\n\n"));
    }
}

TEST_F(DocumentDetailsTest, the_money_value_is_exact)
{
    const struct
    {
        int64_t minorUnits;
        const char *code;
        const char *json;
    } cases[] = {
        {125050, "eur", R"x({"amount":"1250.5","currency":"eur","text":"€1,250.50"})x"},
        {9000, "", R"x({"amount":"90","currency":"EUR","text":"€90.00"})x"},
        {-500, "USD", R"x({"amount":"-5","currency":"USD","text":"-$5.00"})x"},
        {1251, "JPY", R"x({"amount":"1251","currency":"JPY","text":"¥1,251"})x"},
        {7, "EUR", R"x({"amount":"0.07","currency":"EUR","text":"€0.07"})x"},
        {std::numeric_limits<int64_t>::max(), "EUR",
            R"x({"amount":"92233720368547758.07","currency":"EUR","text":"€92,233,720,368,547,758.07"})x"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(actions.money(row.minorUnits, QString::fromLatin1(row.code)).encoded(),
            QByteArray(row.json));
}

} // namespace DocumentDetailsTesting
