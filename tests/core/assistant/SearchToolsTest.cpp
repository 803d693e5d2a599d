/*
 * Checks the lookup tools for catalog items, documents and unbilled time. Each test builds records
 * in the context, then run() saves them and calls a tool by name, and field() pulls one value per
 * listed object out of the data. The expectations cover what matches, the order of results, the
 * limits, and how odd arguments are treated: some are ignored, while an unknown client is an
 * error. The last test skips run(), because it needs the store to break after saving.
 */
#include "core/assistant/SearchTools.h"

#include "core/model/CatalogItem.h"
#include "core/model/TimeEntry.h"
#include "tests/core/assistant/ToolTesting.h"

namespace SearchToolsTesting {

// Helpers for filling the context and reading lists back. Records made here reach the store only
// when run() saves.
class SearchToolsTest : public ToolTest
{
protected:
    ToolResult run(const char *tool, const JSON &arguments = JSON(JSON::Object()))
    {
        context->save();
        return call(QString::fromLatin1(tool), arguments);
    }

    static QStringList field(const ToolResult &result, const char *list, const char *key)
    {
        QStringList values;
        // A missing or non-string value becomes an empty string, so the result has one entry per
        // listed object and a gap shows up in the comparison.
        for (const JSON &object : *(*result.data)[QString::fromLatin1(list)]->array())
            values.append(object[QString::fromLatin1(key)]->string().value_or(QString()));
        return values;
    }

    Document *dated(const QString &number, std::optional<QDateTime> issued,
        DocumentKind kind = DocumentKind::invoice, Client *owner = nullptr)
    {
        Document *made = document(kind, number, owner);
        made->setIssueDate(issued);
        return made;
    }

    // Entries for one client all start at the same moment and may overlap; their lengths are still
    // added up.
    void track(Client *owner, qint64 seconds)
    {
        auto *entry = context->insertNew<TimeEntry>();
        entry->setStart(day(3, 1));
        entry->setEnd(day(3, 1).addSecs(seconds));
        entry->setIsBillable(true);
        entry->setClient(owner);
    }
};

TEST_F(SearchToolsTest, catalog_items_match_the_query_as_one_phrase)
{
    for (const char *name : {"Web  Design", "Design for the web", "", "Hosting"}) {
        CatalogItem *item = CatalogItem::create(context);
        item->setName(QString::fromUtf8(name));
        // The nameless item has the phrase in its details only, and its absence from the result
        // shows that details are not searched.
        if (item->name().isEmpty())
            item->setDetails(QStringLiteral("web design work"));
        item->setUnitPriceMinorUnits(9000);
    }
    // Case and repeated spaces don't matter, but word order does: "Design for the web" has both
    // words and still isn't found.
    EXPECT_EQ(
        field(run("find_catalog_items", args({{QStringLiteral("query"), JSON("web design")}})),
            "items", "name"),
        QStringList({QStringLiteral("Web  Design")}));
    // Each of these words occurs in "Design for the web", but not next to each other in this
    // order, so nothing matches.
    const ToolResult web
        = run("find_catalog_items", args({{QStringLiteral("query"), JSON("WEB  design for")}}));
    EXPECT_EQ(field(web, "items", "name"), QStringList());
    EXPECT_EQ(web.text, u"No catalog items match.");
    // Part of a word is enough.
    const ToolResult hosting
        = run("find_catalog_items", args({{QStringLiteral("query"), JSON("host")}}));
    EXPECT_TRUE(hosting.text.startsWith(u"Hosting: €90.00 [")) << hosting.text.toStdString();
    EXPECT_EQ(
        (*(*hosting.data)[QStringLiteral("items")]->array()->first()[QStringLiteral("unit_price")])
            .encoded(),
        R"x({"amount":"90","currency":"EUR","text":"€90.00"})x");
}

TEST_F(SearchToolsTest, documents_newest_first_with_the_count_of_the_rest)
{
    for (int i = 1; i <= 25; ++i)
        dated(QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')), day(1, i));
    // Newer than all the invoices, yet a recurring template is neither listed nor counted: the
    // first line is N25 and the total is 25.
    dated(QStringLiteral("T"), day(2, 1), DocumentKind::recurring);

    ToolResult result = run("find_documents");
    // Twenty documents take 19 line breaks, and the line about the rest adds one more.
    EXPECT_EQ(result.text.count(u'\n'), 20);
    EXPECT_TRUE(result.text.endsWith(u"\n(5 more)"));
    EXPECT_TRUE(result.text.startsWith(u"Invoice N25 ["));
    EXPECT_EQ((*result.data)[QStringLiteral("total")]->intValue(), 25);
    EXPECT_EQ((*result.data)[QStringLiteral("documents")]->array()->size(), 20);

    // A limit of 0 still lists one document; the single line break comes before the count of the
    // rest.
    EXPECT_EQ(
        run("find_documents", args({{QStringLiteral("limit"), JSON(0)}})).text.count(u'\n'), 1);
    // All 25 fit, so there are 24 line breaks and no line about the rest.
    EXPECT_EQ(
        run("find_documents", args({{QStringLiteral("limit"), JSON(150)}})).text.count(u'\n'), 24);
    EXPECT_FALSE(
        run("find_documents", args({{QStringLiteral("limit"), JSON(25)}})).text.contains(u"more)"));
}

TEST_F(SearchToolsTest, equal_moments_order_by_number_as_text_and_undated_come_last)
{
    dated(QStringLiteral("10"), day(3, 1));
    dated(QStringLiteral("9"), day(3, 1));
    dated(QStringLiteral("undated"), std::nullopt);
    dated(QStringLiteral("old"), day(1, 1));

    // Numbers also run downwards, compared as text: "9" comes before "10" because the character 9
    // is greater than 1. Compared as numbers, they would be the other way round.
    EXPECT_EQ(field(run("find_documents"), "documents", "number"),
        QStringList({QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("old"),
            QStringLiteral("undated")}));
}

TEST_F(SearchToolsTest, documents_filter_by_kind_status_client_and_phrase)
{
    Client *acme = client(QStringLiteral("Acme Corp"));
    Document *draft = dated(QStringLiteral("A-1"), day(3, 1), DocumentKind::invoice, acme);
    draft->setTitle(QStringLiteral("Website relaunch"));
    Document *sent = dated(QStringLiteral("A-2"), day(3, 2));
    sent->setStatus(DocumentStatus::sent);
    dated(QStringLiteral("Q-1"), day(3, 3), DocumentKind::quote);

    const auto numbers = [this](const QList<std::pair<QString, JSON>> &pairs) {
        return field(run("find_documents", args(pairs)), "documents", "number");
    };
    const QStringList all {QStringLiteral("Q-1"), QStringLiteral("A-2"), QStringLiteral("A-1")};
    // Kinds that aren't recognised as a filter, including "Invoice" with a capital letter, leave
    // the list unfiltered instead of emptying it.
    for (const char *kind : {"Invoice", "all", "recurring"})
        EXPECT_EQ(numbers({{QStringLiteral("kind"), JSON(kind)}}), all) << kind;
    EXPECT_EQ(
        numbers({{QStringLiteral("kind"), JSON("quote")}}), QStringList({QStringLiteral("Q-1")}));
    // An unknown status is ignored in the same way, and so is a null client further down.
    EXPECT_EQ(numbers({{QStringLiteral("status"), JSON("expired")}}), all);
    EXPECT_EQ(numbers({{QStringLiteral("status"), JSON("draft")},
                  {QStringLiteral("kind"), JSON("invoice")}}),
        QStringList({QStringLiteral("A-1")}));
    EXPECT_EQ(
        numbers({{QStringLiteral("status"), JSON("open")}}), QStringList({QStringLiteral("A-2")}));
    EXPECT_EQ(numbers({{QStringLiteral("client"), JSON()}}), all);
    // Part of the client's name, in any case, is enough to find it.
    EXPECT_EQ(
        numbers({{QStringLiteral("client"), JSON("acme")}}), QStringList({QStringLiteral("A-1")}));
    // The words may come from different fields: "relaunch" is in the title and "acme" in the
    // client's name. Catalog items, by contrast, need one unbroken phrase.
    EXPECT_EQ(numbers({{QStringLiteral("query"), JSON("relaunch acme")}}),
        QStringList({QStringLiteral("A-1")}));
    EXPECT_EQ(numbers({{QStringLiteral("query"), JSON("-")}}), all);

    EXPECT_EQ(run("find_documents", args({{QStringLiteral("kind"), JSON("credit_note")}})).text,
        u"Nothing matches.");
    // The kind alone already leaves nothing, yet the unknown client is still reported, so a
    // mistyped name isn't mistaken for an empty result.
    const ToolResult unknown = run("find_documents",
        args({{QStringLiteral("kind"), JSON("credit_note")},
            {QStringLiteral("client"), JSON("Bob")}}));
    EXPECT_TRUE(unknown.isError);
    EXPECT_TRUE(unknown.text.startsWith(u"There's no client called “Bob”."));

    // A kind a newer version stored is listed under "all"; a recurring template isn't.
    dated(QStringLiteral("N-1"), day(3, 4))->setKindRaw(9);
    dated(QStringLiteral("R-1"), day(3, 5), DocumentKind::recurring);
    EXPECT_EQ(numbers({{QStringLiteral("kind"), JSON("all")}}),
        QStringList({QStringLiteral("N-1")}) + all);
    // Asking for invoices leaves out the unknown kind, unlike the money overview, which counts
    // such a document as an invoice.
    EXPECT_EQ(numbers({{QStringLiteral("kind"), JSON("invoice")}}),
        QStringList({QStringLiteral("A-2"), QStringLiteral("A-1")}));
}

TEST_F(SearchToolsTest, unbilled_time_per_client_in_plain_text_order)
{
    EXPECT_EQ(run("get_unbilled_time").text, u"No unbilled time.");

    // Beta gets no rate of its own, so with the business rate at 0 its time is listed at €0.00
    // rather than left out.
    business->setHourlyRateMinorUnits(0);
    Client *beta = client(QStringLiteral("beta"));
    Client *alpha = client(QStringLiteral("Alpha"));
    alpha->setHourlyRateMinorUnits(8000);
    // Three half hours make 5400 seconds, 1.5 hours, which at 80.00 an hour is €120.00.
    for (int i = 0; i < 3; ++i)
        track(alpha, 1800);
    // One second short of two hours. The text cuts it to whole minutes, 1:59, while the hours in
    // the data are rounded to 2.0.
    track(beta, 7199);
    // A client without tracked time gets no line.
    client(QStringLiteral("Idle"));

    const ToolResult result = run("get_unbilled_time", args({{QStringLiteral("client"), JSON()}}));
    EXPECT_EQ(result.text,
        u"Alpha: 1:30 h in 3 entries, €120.00\nbeta: 1:59 h in 1 entries, €0.00\nInvoice it with "
        u"create_document add_unbilled_time.");
    EXPECT_EQ((*result.data)[QStringLiteral("unbilled")]
                  ->array()
                  ->at(0)[QStringLiteral("hours")]
                  ->doubleValue(),
        1.5);
    EXPECT_EQ((*result.data)[QStringLiteral("unbilled")]
                  ->array()
                  ->at(1)[QStringLiteral("hours")]
                  ->doubleValue(),
        2.0);
    EXPECT_EQ((*result.data)[QStringLiteral("unbilled")]
                  ->array()
                  ->at(0)[QStringLiteral("entries")]
                  ->intValue(),
        3);

    // Swapping the capitals shows that names are compared by character code: "Beta" now comes
    // before "alpha", because capital letters sort ahead of small ones.
    alpha->setName(QStringLiteral("alpha"));
    beta->setName(QStringLiteral("Beta"));
    EXPECT_TRUE(run("get_unbilled_time").text.startsWith(u"Beta: "));
    // A known client without time is an ordinary empty answer, while a name that matches no client
    // is an error.
    EXPECT_EQ(run("get_unbilled_time", args({{QStringLiteral("client"), JSON("idle")}})).text,
        u"No unbilled time.");
    EXPECT_TRUE(
        run("get_unbilled_time", args({{QStringLiteral("client"), JSON("Nobody")}})).isError);
}

TEST_F(SearchToolsTest, a_store_that_cant_be_read_is_an_error_in_every_lookup)
{
    // The tools are called directly after this, since run() would save again on a store whose
    // tables are already broken.
    context->save();
    store.breakTable("Document");
    store.breakTable("CatalogItem");
    store.breakTable("Client");
    for (const char *tool : {"find_catalog_items", "find_documents", "get_unbilled_time"}) {
        const ToolResult result = call(QString::fromLatin1(tool));
        EXPECT_TRUE(result.isError) << tool;
        EXPECT_TRUE(result.text.startsWith(u"That didn't work: "))
            << tool << result.text.toStdString();
    }
}

} // namespace SearchToolsTesting
