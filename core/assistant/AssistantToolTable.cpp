/*
 * Builds the tool table as plain data, apart from the code that carries the tools out. Small
 * helpers make JSON Schema fragments, shared property lists combine them, and build() wraps each
 * list in an object schema and joins it to a name, texts and an access level. tools() runs build()
 * on its first call and hands out the same list from then on. The argument keys are bare strings
 * here and in the code that reads them, such as BusinessProfileTools, so a key renamed in one
 * place has to be renamed in the other.
 */
#include "core/assistant/AssistantToolTable.h"

#include "core/model/PaymentMethod.h"
#include "core/values/DocumentLanguage.h"

#include <initializer_list>
#include <utility>

namespace AssistantToolTable {

namespace {

using Property = std::pair<QString, JSON>;
using Properties = QList<Property>;

// Base of the scalar helpers below. The type is written out unchecked, so it has to be a JSON
// Schema type name: text("City.") comes out as {"type": "string", "description": "City."}.
JSON simple(const char *type, const char *description)
{
    return JSON::fromPairs(
        {{QStringLiteral("type"), JSON(type)}, {QStringLiteral("description"), JSON(description)}});
}

JSON text(const char *description)
{
    return simple("string", description);
}

// JSON Schema's "number" admits fractions, so 12.5 hours and a price of 1250.50 both fit. Counts
// such as limit and payment_terms_days use it too, which means the schema alone does not hold them
// to whole numbers.
JSON number(const char *description)
{
    return simple("number", description);
}

JSON flag(const char *description)
{
    return simple("boolean", description);
}

// A string narrowed by "enum" to the given values, in the order given. JSON Schema compares enum
// values exactly, so "Invoice" does not match "invoice"; the values must be spelt just as the tool
// reads them.
JSON choice(const QStringList &values, const char *description)
{
    JSON::Array allowed;
    for (const QString &value : values)
        allowed.append(JSON(value));
    return JSON::fromPairs(
        {{QStringLiteral("type"), JSON("string")}, {QStringLiteral("enum"), JSON(allowed)},
            {QStringLiteral("description"), JSON(description)}});
}

// `items` is the schema of one element and not a list of elements: an object schema for added or
// changed lines, a bare number schema for the lines to remove.
JSON list(const JSON &items, const char *description)
{
    return JSON::fromPairs({{QStringLiteral("type"), JSON("array")},
        {QStringLiteral("items"), items}, {QStringLiteral("description"), JSON(description)}});
}

// Wraps a property list as the schema of an argument object, or of one line inside it. Each name
// in `required` has to repeat a key of `properties`, which nothing here checks. Without required
// names the key is still written, with an empty array. "additionalProperties" false tells the
// assistant that keys outside the list are not accepted.
JSON object(const Properties &properties, std::initializer_list<const char *> required = {})
{
    JSON::Array names;
    for (const char *name : required)
        names.append(JSON(name));
    return JSON::fromPairs({{QStringLiteral("type"), JSON("object")},
        {QStringLiteral("properties"), JSON::fromPairs(properties)},
        {QStringLiteral("required"), JSON(names)},
        {QStringLiteral("additionalProperties"), JSON(false)}});
}

// The codes are the enum's raw values, the same form in which the business profile reports its
// language, so an assistant can pass on a language it read there. A language added to
// allDocumentLanguages reaches the schemas without a change here.
QStringList languageCodes()
{
    QStringList codes;
    for (DocumentLanguage language : allDocumentLanguages)
        codes.append(rawValue(language));
    return codes;
}

// Like languageCodes(), this follows the model's own list, so the methods record_payment offers
// cannot drift from the enum when one is added or renamed.
QStringList paymentMethods()
{
    QStringList methods;
    for (PaymentMethod method : allPaymentMethods)
        methods.append(rawValue(method));
    return methods;
}

// Returned as a key and schema pair so that it can stand in a braced property list or be appended
// to a finished one. record_payment writes its own "document" entry instead, because its text
// speaks of an invoice.
Property documentArgument()
{
    return {QStringLiteral("document"), text("The document's id or number.")};
}

// Shared by create_client and update_client. Each call returns a new list, so build() can extend
// one without touching the other. No key is marked as required here, since that belongs to the
// object() around the list; create_client asks for a name in its description and not in its
// schema.
Properties clientProperties()
{
    return {
        {QStringLiteral("name"), text("Company name, or the person's full name.")},
        {QStringLiteral("first_name"), text("For a person.")},
        {QStringLiteral("last_name"), text("For a person.")},
        {QStringLiteral("is_person"), flag("A private person rather than a company.")},
        {QStringLiteral("email"), text("Email address invoices are sent to.")},
        {QStringLiteral("phone"), text("Phone number.")},
        {QStringLiteral("address_line"), text("Street and number.")},
        {QStringLiteral("postal_code"), text("Postal code.")},
        {QStringLiteral("city"), text("City.")},
        {QStringLiteral("state"), text("State or region.")},
        {QStringLiteral("country"), text("ISO country code, e.g. DE.")},
        {QStringLiteral("vat_id"), text("VAT ID, e.g. ATU12345678.")},
        {QStringLiteral("tax_id"), text("Tax number.")},
        {QStringLiteral("currency"), text("Usual currency, e.g. EUR.")},
        {QStringLiteral("language"), choice(languageCodes(), "Language for their documents.")},
        {QStringLiteral("payment_terms_days"), number("Days they get to pay.")},
        {QStringLiteral("hourly_rate"), number("Their hourly rate.")},
    };
}

// Schema of one element of add_lines. It requires no key, because a line may be given by its title
// and price or by a catalog_item that fills them in. With {"catalog_item": "Website design",
// "quantity": 2}, title, price, unit and tax are left to the catalog item.
JSON lineSchema()
{
    return object({
        {QStringLiteral("title"), text("What it is, e.g. “Website design”.")},
        {QStringLiteral("details"), text("More detail under the title (optional).")},
        {QStringLiteral("quantity"), number("How many (default 1), e.g. 12.5 hours.")},
        {QStringLiteral("unit"),
            text("hour, day, week, month, year, minute, piece, flat rate, page or word "
                 "(optional).")},
        {QStringLiteral("unit_price"),
            number("Price per unit before tax, in the document's currency, e.g. 90 or "
                   "1250.50.")},
        {QStringLiteral("tax_rate"),
            number("Tax rate in percent, e.g. 19 (default: your default rate).")},
        {QStringLiteral("catalog_item"),
            text("A catalog item's id or name: fills in title, price, unit and tax (the other "
                 "fields override).")},
    });
}

// Schema of one element of change_lines. "line" is required because it alone says which line is
// meant; the other keys are the values to change. Numbers count from 1, so {"line": 2, "quantity":
// 3} addresses the second line. Unlike lineSchema(), it offers no catalog_item.
JSON lineChangeSchema()
{
    return object(
        {
            {QStringLiteral("line"),
                number("The line's number as get_document shows it (1 = first).")},
            {QStringLiteral("title"), text("New title.")},
            {QStringLiteral("details"), text("New details.")},
            {QStringLiteral("quantity"), number("New quantity.")},
            {QStringLiteral("unit"), text("New unit.")},
            {QStringLiteral("unit_price"), number("New price per unit before tax.")},
            {QStringLiteral("tax_rate"), number("New tax rate in percent.")},
        },
        {"line"});
}

// Shared by create_document and update_document, so both advertise the same keys, including those
// that change or remove existing lines. "client" here is whom the document is for; the document
// itself is named by the key build() appends for updates. The two discount keys are separate, one
// in percent and one a fixed amount, and each text gives 0 as the way to remove it.
Properties documentProperties()
{
    return {
        {QStringLiteral("client"),
            text("The client's id or name (find_clients). Their language, terms and currency "
                 "are used.")},
        {QStringLiteral("add_lines"), list(lineSchema(), "Lines to add at the end.")},
        {QStringLiteral("change_lines"), list(lineChangeSchema(), "Changes to existing lines.")},
        {QStringLiteral("remove_lines"),
            list(JSON::fromPairs({{QStringLiteral("type"), JSON("number")}}),
                "Numbers of lines to remove.")},
        {QStringLiteral("add_unbilled_time"),
            flag("Add the client's unbilled tracked time as lines (one per project).")},
        {QStringLiteral("copy_last_invoice"), flag("Add the lines of the client's last invoice.")},
        {QStringLiteral("title"), text("A title shown on the document, e.g. “Website relaunch”.")},
        {QStringLiteral("issue_date"), text("Date, YYYY-MM-DD (default today).")},
        {QStringLiteral("payment_terms_days"),
            number("Days to pay (invoices; default the client's or yours).")},
        {QStringLiteral("currency"), text("ISO currency code, e.g. EUR.")},
        {QStringLiteral("language"), choice(languageCodes(), "Language it's printed in.")},
        {QStringLiteral("intro"), text("Text above the lines.")},
        {QStringLiteral("footer"), text("Text below the totals.")},
        {QStringLiteral("service_date"),
            text("When the work was done: YYYY-MM-DD, a period YYYY-MM-DD..YYYY-MM-DD, or today, "
                 "yesterday, invoice_date, this_week, last_week, this_month, last_month.")},
        {QStringLiteral("reverse_charge"),
            flag("No VAT under EU reverse charge, with the note in the document's language.")},
        {QStringLiteral("outside_eu"),
            flag("No VAT for a business outside the EU (taxed where the client is), with the "
                 "note.")},
        {QStringLiteral("tax_exempt"), flag("No tax on this document.")},
        {QStringLiteral("tax_exempt_note"), text("Why there's no tax, printed on the document.")},
        {QStringLiteral("discount_percent"),
            number("A discount in percent on the whole document (0 removes it).")},
        {QStringLiteral("discount_amount"),
            number("A fixed discount on the whole document (0 removes it).")},
    };
}

// These keys are the ones BusinessProfileTools::update() looks up: the texts through its field
// table, "country" and "tax_exempt" by themselves. A key added here alone would be advertised and
// then ignored there.
Properties businessProperties()
{
    return {
        {QStringLiteral("name"), text("Business name.")},
        {QStringLiteral("email"), text("Email.")},
        {QStringLiteral("phone"), text("Phone.")},
        {QStringLiteral("website"), text("Website.")},
        {QStringLiteral("address_line"), text("Street and number.")},
        {QStringLiteral("postal_code"), text("Postal code.")},
        {QStringLiteral("city"), text("City.")},
        {QStringLiteral("state"), text("State.")},
        {QStringLiteral("country"), text("ISO country code.")},
        {QStringLiteral("vat_id"), text("VAT ID.")},
        {QStringLiteral("tax_id"), text("Tax number, such as an EIN.")},
        {QStringLiteral("account_holder"), text("Bank account holder.")},
        {QStringLiteral("bank_name"), text("Bank.")},
        {QStringLiteral("iban"), text("IBAN.")},
        {QStringLiteral("bic"), text("BIC.")},
        {QStringLiteral("tax_exempt"), flag("You charge no VAT (e.g. small business).")},
        {QStringLiteral("tax_exempt_note"), text("Why, printed on invoices.")},
    };
}

// Shared by the client and catalog searches. The default of 10 is stated in the description's
// prose and not as a schema keyword, so it has to be kept equal to the fallback the tools use.
// find_documents has its own entries because its default is 20.
Properties searchProperties()
{
    return {
        {QStringLiteral("query"), text("What to look for.")},
        {QStringLiteral("limit"), number("At most this many (default 10).")},
    };
}

// What a tool does to things, kept apart from the access it needs. One value in place of two flags
// rules out a tool marked both as read-only and as destructive.
enum class Kind { lookup, change, deletion };

// Derives the two flags from `kind`: lookup gives readOnly true and destructive false, change
// gives false for both, deletion gives readOnly false and destructive true. The braces fill
// AssistantTool by position, so reordering its members would silently swap texts or flags of the
// same type.
AssistantTool tool(const char *name, const char *title, AssistantAccess access, Kind kind,
    const char *description, JSON input)
{
    return AssistantTool {QString::fromUtf8(name), QString::fromUtf8(title),
        QString::fromUtf8(description), access, kind == Kind::lookup, kind == Kind::deletion,
        std::move(input)};
}

// Completes the property lists first and then writes out the table. Tools that share a list or
// schema take copies, so what is appended for one does not show up in another.
QList<AssistantTool> build()
{
    // Short names for the table below. In it the lookups need `look`, work on clients and drafts
    // as well as the PDF and email tools need `drafts`, and marking as sent, recording payments
    // and changing the business details need `everything`.
    constexpr AssistantAccess look = AssistantAccess::readOnly;
    constexpr AssistantAccess drafts = AssistantAccess::drafts;
    constexpr AssistantAccess everything = AssistantAccess::everything;
    // One schema for the five tools whose sole argument is the document. Adding a property here
    // would advertise it for showing, previewing, discarding, emailing and marking as sent alike.
    const JSON documentOnly = object({documentArgument()}, {"document"});

    Properties createClient = clientProperties();
    Properties updateClient = clientProperties();
    // "client" says which client to change while "name", from the shared list, is a new value, so
    // {"client": "Miller", "name": "Miller Ltd"} can express a renaming. The table marks "client"
    // as required.
    updateClient.append({QStringLiteral("client"), text("The client's id or name.")});
    Properties createDocument = documentProperties();
    // "kind" is added for creation alone, so update_document advertises no way to turn a quote
    // into an invoice. Credit notes can be searched for with find_documents, but are not among the
    // kinds offered here.
    createDocument.append({QStringLiteral("kind"),
        choice({QStringLiteral("invoice"), QStringLiteral("quote")}, "What to make.")});
    Properties updateDocument = documentProperties();
    // The draft to change is named by "document", which the table also marks as required. Without
    // it, the shared list's "client" would be the sole reference, and a client may have several
    // documents.
    updateDocument.append(documentArgument());

    // In each entry the access level comes before the kind, and they are chosen separately: saving
    // a PDF or opening an email counts as a change and needs `drafts`, though neither edits the
    // document's fields. Names given as required in the last argument must match keys of the list
    // beside them.
    return {
        tool("get_business_profile", "Your business", look, Kind::lookup,
            "Your business details, defaults (currency, language, payment terms, tax rates), the "
            "next numbers, and what's missing for legally complete invoices. Call this first.",
            object({})),
        tool("find_clients", "Find clients", look, Kind::lookup,
            "Search clients by name, email, number or city (without accents or exact spelling). "
            "Empty query lists recent ones.",
            object(searchProperties())),
        tool("find_catalog_items", "Find catalog items", look, Kind::lookup,
            "Search your saved products and services with their prices.",
            object(searchProperties())),
        tool("find_documents", "Find invoices and quotes", look, Kind::lookup,
            "Search invoices, quotes and credit notes by number, client or title, by status.",
            object({
                {QStringLiteral("query"), text("Number, client or title.")},
                {QStringLiteral("kind"),
                    choice({QStringLiteral("invoice"), QStringLiteral("quote"),
                               QStringLiteral("credit_note"), QStringLiteral("all")},
                        "Default all.")},
                {QStringLiteral("status"),
                    choice({QStringLiteral("all"), QStringLiteral("draft"), QStringLiteral("open"),
                               QStringLiteral("overdue"), QStringLiteral("paid"),
                               QStringLiteral("accepted"), QStringLiteral("declined")},
                        "Default all.")},
                {QStringLiteral("client"), text("Only this client's (id or name).")},
                {QStringLiteral("limit"), number("At most this many (default 20).")},
            })),
        tool("get_document", "Show a document", look, Kind::lookup,
            "One invoice or quote in full: lines (numbered), totals, payments, and what's still "
            "needed.",
            documentOnly),
        tool("get_unbilled_time", "Unbilled time", look, Kind::lookup,
            "Tracked time not invoiced yet, per client, with hours and value.",
            object({{QStringLiteral("client"), text("Only this client (id or name).")}})),
        tool("get_money_overview", "Money overview", look, Kind::lookup,
            "What's open and overdue (who owes you money), drafts waiting, and unbilled time.",
            object({})),
        tool("create_client", "New client", drafts, Kind::change,
            "Adds a client. Give at least a name; an address and email are needed for invoices.",
            object(createClient)),
        tool("update_client", "Change a client", drafts, Kind::change,
            "Fills in or changes a client's details, e.g. the address or VAT ID an invoice "
            "needs.",
            object(updateClient, {"client"})),
        tool("create_document", "New invoice or quote", drafts, Kind::change,
            "Makes a draft invoice or quote with your defaults and the client's. Give what the "
            "user said; the result lists the few questions to ask them next (and nothing else "
            "needs asking).",
            object(createDocument, {"kind"})),
        tool("update_document", "Change a draft", drafts, Kind::change,
            "Changes a draft: answers to the questions, lines, dates, notes. Returns what's "
            "still needed.",
            object(updateDocument, {"document"})),
        tool("preview_document", "Preview", look, Kind::lookup,
            "The document as it will look (an image of the first page) with its totals. Show it "
            "to the user before anything is sent.",
            documentOnly),
        tool("discard_document", "Throw away a draft", drafts, Kind::deletion,
            "Deletes a draft an assistant made (its number is given back if it was the newest). "
            "Only on the user's request.",
            documentOnly),
        tool("export_document_pdf", "Save as PDF", drafts, Kind::change,
            "Saves the PDF into a folder (default Downloads) and returns its path.",
            object({documentArgument(),
                       {QStringLiteral("folder"), text("A folder path, e.g. ~/Desktop.")}},
                {"document"})),
        tool("email_document", "Prepare the email", drafts, Kind::change,
            "Opens the email with the PDF in Quillmoor, for the user to check and send. It "
            "doesn't send anything itself.",
            documentOnly),
        tool("mark_document_sent", "Mark as sent", everything, Kind::change,
            "Marks a ready invoice or quote as sent (it was sent outside Quillmoor). Only when "
            "the user says so.",
            documentOnly),
        tool("record_payment", "Record a payment", everything, Kind::change,
            "Records money received for an invoice (default: the full amount due, today, by "
            "bank transfer).",
            object(
                {
                    {QStringLiteral("document"), text("The invoice's id or number.")},
                    {QStringLiteral("amount"), number("Amount received.")},
                    {QStringLiteral("date"), text("YYYY-MM-DD.")},
                    {QStringLiteral("method"), choice(paymentMethods(), "How it was paid.")},
                },
                {"document"})),
        tool("update_business_profile", "Your business details", everything, Kind::change,
            "Fills in your own details invoices need (address, VAT ID or tax number, bank "
            "account). Only with the user's answers.",
            object(businessProperties())),
    };
}

} // namespace

// The reference, and pointers to single entries, stay usable until the program's static objects
// are destroyed, because the list is const and is not rebuilt.
const QList<AssistantTool> &tools()
{
    // A function-local static is made exactly once, even when threads arrive together.
    static const QList<AssistantTool> table = build();
    return table;
}

} // namespace AssistantToolTable
