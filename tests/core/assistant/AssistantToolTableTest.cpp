/*
 * Pins down the table of tools that assistants are shown: names, order, access levels, input
 * schemas and the listing built from them. Helpers fetch a tool by name and walk its schema. Rules
 * shared by the tools are checked in loops over the table, while chosen schemas are compared as
 * encoded text, so a change of wording or of a choice's order shows up here as well. The last test
 * covers the access levels themselves.
 */
#include "core/assistant/AssistantActions.h"

#include "core/assistant/AssistantAccess.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const QList<AssistantTool> &table()
{
    return AssistantActions::tools();
}

// Gives a tool that can be used even if the name is unknown: the failure is recorded and an empty
// tool returned, so the calling test goes on without following a null pointer.
const AssistantTool &named(const char *name)
{
    const AssistantTool *tool = AssistantActions::tool(QString::fromUtf8(name));
    EXPECT_NE(tool, nullptr) << name;
    static const AssistantTool none;
    return tool ? *tool : none;
}

// Lets the whole order be compared in one step, with a failure that prints both lists.
QStringList names(const QList<AssistantTool> &tools)
{
    QStringList result;
    for (const AssistantTool &tool : tools)
        result.append(tool.name);
    return result;
}

// A missing key gives JSON null, so lookups can be nested without a check at each level. A missing
// member and an explicit null look the same to the caller.
JSON member(const JSON &json, const char *key)
{
    return json[QString::fromUtf8(key)].value_or(JSON());
}

// Every object schema of a tool's input: the input itself and the element schemas of lists.
QList<JSON> objectSchemas(const JSON &input)
{
    // The input itself comes first, followed by element schemas in the order of the properties
    // object. Tests that pick a schema by index depend on this.
    QList<JSON> result {input};
    const std::optional<JSON::Object> properties = member(input, "properties").object();
    for (const JSON &property : properties.value_or(JSON::Object())) {
        const JSON items = member(property, "items");
        // Lists of plain values, such as the numbers in remove_lines, have no object schema and
        // are passed over. Going down recursively also finds lists within list elements.
        if (member(items, "type").string() == u"object")
            result.append(objectSchemas(items));
    }
    return result;
}

// Whether "integer" appears anywhere in the value, keys and texts alike.
bool mentionsInteger(const JSON &json)
{
    return json.encoded().contains("integer");
}

} // namespace

TEST(AssistantToolTable, lists_the_eighteen_tools_in_order_with_their_access)
{
    const QStringList expected {"get_business_profile", "find_clients", "find_catalog_items",
        "find_documents", "get_document", "get_unbilled_time", "get_money_overview",
        "create_client", "update_client", "create_document", "update_document", "preview_document",
        "discard_document", "export_document_pdf", "email_document", "mark_document_sent",
        "record_payment", "update_business_profile"};
    // Runs parallel to the names above: entry 11 is 0 because preview_document only reads, and
    // entry 15 is 2 for mark_document_sent. A tool added in the middle needs its entry at the same
    // place in both lists.
    const QList<int> access {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 2, 2, 2};

    // Stops the test on a mismatch, since the loop below uses positions in the table to index both
    // expected lists.
    ASSERT_EQ(names(table()), expected);
    // A repeated name would shrink the set below 18, and a lookup by name could then reach only
    // one of the two.
    EXPECT_EQ(QSet<QString>(expected.begin(), expected.end()).size(), 18);
    for (qsizetype i = 0; i < table().size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        const AssistantTool &tool = table()[i];
        EXPECT_EQ(rawValue(tool.access), access[i]);
        // Exactly the lookups and the preview change nothing; only discarding deletes.
        EXPECT_EQ(tool.readOnly, tool.access == AssistantAccess::readOnly);
        EXPECT_EQ(tool.destructive, tool.name == u"discard_document");
        EXPECT_FALSE(tool.title.isEmpty());
        EXPECT_TRUE(tool.description.endsWith(u'.'));
    }
    // Compares addresses, not contents: each call must return the same list, as pointers to its
    // entries are handed out.
    EXPECT_EQ(&AssistantActions::tools(), &table()) << "built once";
}

TEST(AssistantToolTable, finds_a_tool_only_by_its_exact_name)
{
    // Expects a pointer to the table's own fifth entry, not to an equal copy.
    EXPECT_EQ(AssistantActions::tool(u"get_document"), &table()[4]);
    // Neither another case nor a trailing blank is forgiven, and an empty name finds nothing.
    EXPECT_EQ(AssistantActions::tool(u"Get_document"), nullptr);
    EXPECT_EQ(AssistantActions::tool(u"get_document "), nullptr);
    EXPECT_EQ(AssistantActions::tool(u""), nullptr);
}

TEST(AssistantToolTable, every_object_schema_is_closed_and_says_what_it_requires)
{
    // Tools that can be called with no arguments at all. One that gains a required argument has to
    // leave this set.
    const QSet<QString> requiringNothing {"get_business_profile", "get_money_overview",
        "find_clients", "find_catalog_items", "find_documents", "get_unbilled_time",
        "create_client", "update_business_profile"};

    for (const AssistantTool &tool : table()) {
        SCOPED_TRACE(tool.name.toStdString());
        const QList<JSON> schemas = objectSchemas(tool.input);
        for (const JSON &schema : schemas) {
            EXPECT_EQ(member(schema, "type").string(), u"object");
            // Must be present and false. A schema that leaves it out accepts unknown members, so a
            // misspelt argument would go unnoticed.
            EXPECT_EQ(member(schema, "additionalProperties"), JSON(false));
            // Asks whether the member is a list at all; an empty one passes, a missing one
            // doesn't.
            EXPECT_TRUE(member(schema, "required").array());
            EXPECT_TRUE(member(schema, "properties").object());
        }
        if (requiringNothing.contains(tool.name)) {
            EXPECT_EQ(member(tool.input, "required"), JSON(JSON::Array()));
        }
        // Whole numbers are declared as "number" too. The search covers the encoded text, so the
        // word would also be caught in a description.
        EXPECT_FALSE(mentionsInteger(tool.input));
    }
    const QList<JSON> documentSchemas = objectSchemas(named("create_document").input);
    // The indexes below need three entries, so a different count ends the test here.
    ASSERT_EQ(documentSchemas.size(), 3) << "the document and its two line schemas";
    EXPECT_EQ(member(documentSchemas[1], "required").encoded(), "[]");
    // Of the two line schemas, the first requires nothing and the second must say which line it
    // means.
    EXPECT_EQ(member(documentSchemas[2], "required").encoded(), "[\"line\"]");
}

TEST(AssistantToolTable, creating_and_changing_a_document_differ_only_by_kind_and_document)
{
    // Copies of the properties, so that taking members out below leaves the table untouched. A
    // missing object would make the dereference invalid, which is why the name has to be a real
    // tool's.
    JSON::Object create = *member(named("create_document").input, "properties").object();
    JSON::Object update = *member(named("update_document").input, "properties").object();

    EXPECT_EQ(member(named("create_document").input, "required").encoded(), "[\"kind\"]");
    EXPECT_EQ(member(named("update_document").input, "required").encoded(), "[\"document\"]");
    // take() removes the member as it returns it. Once each side has lost the one property it has
    // to itself, the remainders can be compared as a whole.
    EXPECT_EQ(create.take(QStringLiteral("kind")).encoded(),
        R"({"description":"What to make.","enum":["invoice","quote"],"type":"string"})");
    EXPECT_EQ(update.take(QStringLiteral("document")).encoded(),
        R"({"description":"The document's id or number.","type":"string"})");
    EXPECT_EQ(JSON(create), JSON(update));
    // Counted after "kind" is gone, so each of the two tools has 21 properties.
    EXPECT_EQ(create.size(), 20);
}

// A tool and its whole input schema as text. The tool's name also serves as the test's name, so a
// tool can have only one row.
struct SchemaRow
{
    const char *tool;
    const char *input;
};

void PrintTo(const SchemaRow &row, std::ostream *out)
{
    *out << row.tool;
}

class ToolSchema : public ::testing::TestWithParam<SchemaRow>
{
};

TEST_P(ToolSchema, is_written_as_assistants_read_it)
{
    // Compares bytes, so spacing and the order of members count as well as their values. Members
    // stand in alphabetical order in the expected texts.
    EXPECT_EQ(named(GetParam().tool).input.encoded(), QByteArray(GetParam().input));
}

// Neighbouring raw strings are joined without anything between them, so a text may be split
// anywhere, even inside a word or a key. A blank at the split has to be kept in one of the two
// parts.
const SchemaRow kSchemaRows[] = {
    {"get_business_profile",
        R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})"},
    {"find_clients",
        R"({"additionalProperties":false,"properties":{"limit":{"description":"At most this )"
        R"(many (default 10).","type":"number"},"query":{"description":"What to look for.",)"
        R"("type":"string"}},"required":[],"type":"object"})"},
    {"export_document_pdf",
        R"({"additionalProperties":false,"properties":{"document":{"description":"The )"
        R"(document's id or number.","type":"string"},"folder":{"description":"A folder )"
        R"(path, e.g. ~/Desktop.","type":"string"}},"required":["document"],"type":"object"})"},
    {"record_payment",
        R"({"additionalProperties":false,"properties":{"amount":{"description":"Amount )"
        R"(received.","type":"number"},"date":{"description":"YYYY-MM-DD.","type":"string"},)"
        R"("document":{"description":"The invoice's id or number.","type":"string"},)"
        R"("method":{"description":"How it was paid.","enum":["bankTransfer","cash","card",)"
        R"("paypal","cheque","other"],"type":"string"}},"required":["document"],)"
        R"("type":"object"})"},
};
INSTANTIATE_TEST_SUITE_P(Table, ToolSchema, ::testing::ValuesIn(kSchemaRows),
    [](const auto &info) { return std::string(info.param.tool); });

TEST(AssistantToolTable, line_schemas_and_choices_are_those_assistants_fill_in)
{
    const JSON properties = member(named("update_document").input, "properties");

    // Lines are removed by bare numbers, so the elements carry a type and no description.
    EXPECT_EQ(
        member(member(properties, "remove_lines"), "items").encoded(), R"({"type":"number"})");
    EXPECT_EQ(
        member(member(member(member(properties, "add_lines"), "items"), "properties"), "unit_price")
            .encoded(),
        R"({"description":"Price per unit before tax, in the document's currency, e.g. 90 or )"
        R"(1250.50.","type":"number"})");
    // Choices are compared in order, so adding or moving one must be done here too.
    EXPECT_EQ(member(member(properties, "language"), "enum").encoded(),
        R"(["en","de","fr","es","nl","it"])");
    EXPECT_EQ(member(member(member(named("find_documents").input, "properties"), "status"), "enum")
                  .encoded(),
        R"(["all","draft","open","overdue","paid","accepted","declined"])");
    EXPECT_EQ(member(member(named("update_client").input, "properties"), "client").encoded(),
        R"({"description":"The client's id or name.","type":"string"})");
    // The count includes "client", which says whom to change, and so leaves 17 properties for the
    // details.
    EXPECT_EQ(member(named("update_client").input, "properties").object()->size(), 18);
}

TEST(AssistantToolTable, listing_carries_the_schema_and_the_hints)
{
    for (const AssistantTool &tool : table()) {
        SCOPED_TRACE(tool.name.toStdString());
        const JSON listing = tool.listing();
        // Exactly these five members. The access level isn't among them; a client sees merely the
        // hints derived from the tool.
        EXPECT_EQ(listing.object()->keys(),
            QStringList({"annotations", "description", "inputSchema", "name", "title"}));
        EXPECT_EQ(member(listing, "inputSchema"), tool.input);
        const JSON hints = member(listing, "annotations");
        // A tool that reads only is also announced as idempotent, as calling it again changes
        // nothing more. The title appears twice in a listing, here and at the top level.
        EXPECT_EQ(hints,
            JSON::fromPairs({{QStringLiteral("title"), JSON(tool.title)},
                {QStringLiteral("readOnlyHint"), JSON(tool.readOnly)},
                {QStringLiteral("destructiveHint"), JSON(tool.destructive)},
                {QStringLiteral("idempotentHint"), JSON(tool.readOnly)},
                {QStringLiteral("openWorldHint"), JSON(false)}}));
    }
    // One listing in full, as sent. It covers what the loop above doesn't compare: the name, the
    // description and the outer title.
    EXPECT_EQ(named("discard_document").listing().encoded(),
        R"({"annotations":{"destructiveHint":true,"idempotentHint":false,"openWorldHint":false,)"
        R"("readOnlyHint":false,"title":"Throw away a draft"},"description":"Deletes a draft )"
        R"(an assistant made (its number is given back if it was the newest). Only on the )"
        R"(user's request.","inputSchema":{"additionalProperties":false,"properties":)"
        R"({"document":{"description":"The document's id or number.","type":"string"}},)"
        R"("required":["document"],"type":"object"},"name":"discard_document",)"
        R"("title":"Throw away a draft"})");
}

TEST(AssistantAccess, has_three_ordered_levels)
{
    EXPECT_EQ(assistantAccessFromRawValue(0), AssistantAccess::readOnly);
    EXPECT_EQ(assistantAccessFromRawValue(2), AssistantAccess::everything);
    // Numbers on either side of the range give no level, so a stored value that is out of range
    // can't turn into some access by accident.
    EXPECT_EQ(assistantAccessFromRawValue(3), std::nullopt);
    EXPECT_EQ(assistantAccessFromRawValue(-1), std::nullopt);
    // The order carries meaning: a higher level compares as greater, so levels can be compared
    // with < and need no list of cases.
    EXPECT_LT(AssistantAccess::readOnly, AssistantAccess::drafts);
    EXPECT_LT(AssistantAccess::drafts, AssistantAccess::everything);
    EXPECT_EQ(title(AssistantAccess::drafts), u"Make invoices and quotes");
}
