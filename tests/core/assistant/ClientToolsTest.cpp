/*
 * Covers finding, looking up, creating and updating clients for the assistant, partly through the
 * named tools and partly through ClientTools directly. Tool calls go through ToolTest and return a
 * ToolResult, while lookup() returns a Client or throws an AssistantError whose message the tests
 * compare. Clients are set up in the shared context, which is saved before tools are called. After
 * updates the objects are refreshed, so the checks look at stored values and not at leftovers in
 * memory.
 */
#include "core/assistant/ClientTools.h"

#include "core/assistant/AssistantError.h"
#include "tests/core/assistant/ToolTesting.h"

namespace ClientToolsTesting {

// Ids are shown to the assistant in this form, upper case and without braces, so expected messages
// are built with it.
QString cid(const Client *client)
{
    return client->uuid().toString(QUuid::WithoutBraces).toUpper();
}

class ClientToolsTest : public ToolTest
{
protected:
    Client *client(const QString &name, const QString &city = QString())
    {
        // The qualified name is needed. This method hides the one in ToolTest, and with its
        // default city a plain client(name) would call itself without end.
        Client *made = ToolTest::client(name);
        made->setCity(city);
        return made;
    }

    // Returns the message of a refused lookup, or "(found)" if the lookup succeeds, so a missing
    // refusal shows up as a readable mismatch. The argument true makes the client required.
    QString refusal(const JSON &argument)
    {
        try {
            (void)ClientTools(actions).lookup(argument, true);
        } catch (const AssistantError &error) {
            return error.message();
        }
        return QStringLiteral("(found)");
    }

    Client *lookup(const JSON &argument) { return ClientTools(actions).lookup(argument, true); }

    // Keeps the order in which the tool lists the clients, since the tests check that too. It
    // needs a successful result, because the data is dereferenced unchecked.
    QStringList names(const JSON &arguments)
    {
        context->save();
        const ToolResult result = call(QStringLiteral("find_clients"), arguments);
        QStringList found;
        for (const JSON &object : *(*result.data)[QStringLiteral("clients")]->array())
            found.append(*object[QStringLiteral("name")]->string());
        return found;
    }

    // Compares the stored name as a whole, unlike the tool's own search, which also takes parts of
    // words and ignores accents.
    QList<Client *> named(const QString &name)
    {
        FetchRequest request;
        request.predicate = Predicate::equal(QStringLiteral("name"), name);
        return context->fetchAs<Client>(request);
    }
};

// Each word may match in a different field and in any order, without regard to case or accents: in
// "muller koln" the first word fits the name and the second the city. "mull" also finds Zeta, but
// only through the email address.
TEST_F(ClientToolsTest, clients_are_found_by_every_word_in_name_number_email_or_city)
{
    Client *mueller = client(QStringLiteral("Müller GmbH"), QStringLiteral("Köln"));
    mueller->setNumber(QStringLiteral("1042"));
    client(QStringLiteral("Zeta"), QStringLiteral("Berlin"))->setEmail(QStringLiteral("mull@x.de"));
    client(QStringLiteral("alpha"));

    EXPECT_EQ(names(args({{QStringLiteral("query"), JSON("muller koln")}})),
        QStringList({QStringLiteral("Müller GmbH")}));
    EXPECT_EQ(names(args({{QStringLiteral("query"), JSON("koln muller")}})),
        QStringList({QStringLiteral("Müller GmbH")}));
    // A client number given as a JSON number is searched like text.
    EXPECT_EQ(names(args({{QStringLiteral("query"), JSON(1042)}})),
        QStringList({QStringLiteral("Müller GmbH")}));
    EXPECT_EQ(names(args({{QStringLiteral("query"), JSON("mull")}})),
        QStringList({QStringLiteral("Müller GmbH"), QStringLiteral("Zeta")}));
    EXPECT_EQ(names(args(
                  {{QStringLiteral("query"), JSON("mull")}, {QStringLiteral("limit"), JSON("1")}})),
        QStringList({QStringLiteral("Müller GmbH")}));
    // Blank and non-text queries list the recent clients, here the newest.
    for (const JSON &none : {JSON("   "), JSON(true)})
        EXPECT_EQ(names(args({{QStringLiteral("query"), none}})).size(), 3);

    context->save();
    ToolResult result
        = call(QStringLiteral("find_clients"), args({{QStringLiteral("query"), JSON("1042")}}));
    EXPECT_EQ(
        result.text, QStringLiteral("Müller GmbH [") + cid(mueller) + QStringLiteral("], Köln"));
    // A client without invoices has no last_invoice key at all, instead of an empty one.
    EXPECT_FALSE((*result.data)[QStringLiteral("clients")]->array()->first()[QStringLiteral(
        "last_invoice")]);
    result
        = call(QStringLiteral("find_clients"), args({{QStringLiteral("query"), JSON(" nobody ")}}));
    EXPECT_EQ(result.text, u"No clients match “nobody”.");
    EXPECT_EQ((*result.data)[QStringLiteral("clients")]->encoded(), "[]");
}

// The default is 10 and the range 1 to 50: 0 is raised to 1, 500 is cut to 50, the text "7" is
// read as 7 and 2.5 is rounded to 3. Text that isn't a number gives the default.
TEST_F(ClientToolsTest, limits_are_clamped_and_read_leniently)
{
    const struct
    {
        JSON limit;
        int expected;
    } cases[] = {{JSON(), 10}, {JSON(0), 1}, {JSON(500), 50}, {JSON("7"), 7}, {JSON(2.5), 3},
        {JSON("many"), 10}};
    for (const auto &row : cases) {
        // A null limit in the table stands for arguments without the key.
        const JSON arguments
            = row.limit.isNull() ? args({}) : args({{QStringLiteral("limit"), row.limit}});
        EXPECT_EQ(AssistantActions::limit(arguments, 10, 50), row.expected)
            << row.limit.description().toStdString();
    }
}

// An empty result is an answer and not an error, and without a query the sentence has no quoted
// text.
TEST_F(ClientToolsTest, without_clients_nothing_matches)
{
    context->save();
    const ToolResult result = call(QStringLiteral("find_clients"));
    EXPECT_EQ(result.text, u"No clients match.");
    EXPECT_FALSE(result.isError);
}

// Shows what a client takes over from the business. The terms of -1 days give way to the 14 days
// of the business, the unknown language "xx" to its German, and the hourly rate is its 9000 minor
// units. That amount isn't converted: it is simply shown in the client's dollars, as $90.00.
TEST_F(ClientToolsTest, the_client_object)
{
    business->setHourlyRateMinorUnits(9000);
    Client *ada = client(QStringLiteral(" Ada "), QStringLiteral("Berlin"));
    ada->setCountryCode(QStringLiteral("DE"));
    ada->setPaymentTermsDays(-1);
    ada->setLanguageCode(QStringLiteral("xx"));
    ada->setCurrencyCode(QStringLiteral("USD"));
    Document *invoice = document(DocumentKind::invoice, QStringLiteral("7"), ada);
    line(invoice, QStringLiteral("Work"), 100);

    const JSON object = ClientTools(actions).json(*ada);

    EXPECT_EQ(object[QStringLiteral("name")]->string(), u"Ada");
    EXPECT_EQ(object[QStringLiteral("address")]->string(), u"Berlin, DE");
    EXPECT_EQ(object[QStringLiteral("language")]->string(), u"de");
    EXPECT_EQ(object[QStringLiteral("payment_terms_days")]->intValue(), 14);
    EXPECT_EQ(object[QStringLiteral("hourly_rate")]->encoded(),
        R"x({"amount":"90","currency":"USD","text":"$90.00"})x");
    EXPECT_EQ((*object[QStringLiteral("last_invoice")])[QStringLiteral("number")]->string(), u"7");
    // The count includes last_invoice, which is there only because an invoice was created above.
    EXPECT_EQ(object.object()->size(), 13);
}

TEST_F(ClientToolsTest, the_lookup_takes_an_id_then_one_exact_or_only_match)
{
    Client *ada = client(QStringLiteral("Ada"), QStringLiteral("Berlin"));
    Client *adaLovelace = client(QStringLiteral("Ada Lovelace"));
    // This client's name has the form of an id. Text of that form is looked up as an id only, so
    // the client can't be found by name and the refusal speaks of an id.
    Client *idLike = client(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    context->save();

    EXPECT_EQ(lookup(JSON(cid(adaLovelace).toLower())), adaLovelace);
    // "Ada" is also part of "Ada Lovelace", but an exact name wins over partial matches, so this
    // isn't ambiguous.
    EXPECT_EQ(lookup(JSON(" ADA ")), ada);
    EXPECT_EQ(lookup(JSON("lovel")), adaLovelace);
    EXPECT_EQ(refusal(JSON(idLike->name())),
        u"There's no client with the id 11111111-2222-3333-4444-555555555555.");
    EXPECT_EQ(refusal(JSON()), u"Which client? Give their id or name.");
    // If the client is optional, a missing argument gives null instead of a refusal.
    EXPECT_EQ(ClientTools(actions).lookup(std::nullopt, false), nullptr);
    EXPECT_EQ(refusal(JSON("Bob")),
        u"There's no client called “Bob”. Ask the user whether it's someone new (then "
        u"create_client) or spelled differently.");
    client(QStringLiteral("Adam"));
    // Candidates are listed by name, with the city in parentheses where there is one to help tell
    // them apart.
    EXPECT_EQ(refusal(JSON("ad")),
        QStringLiteral("“ad” could be: Ada (Berlin) [") + cid(ada)
            + QStringLiteral("]; Ada Lovelace [") + cid(adaLovelace) + QStringLiteral("]; Adam [")
            + cid(named(QStringLiteral("Adam")).first())
            + QStringLiteral("]. Ask the user which, then use the id."));
    for (int i = 0; i < 5; ++i)
        client(QStringLiteral("Adz %1").arg(i));
    // Eight clients now match: Ada, Ada Lovelace, Adam and five named Adz. Each one listed has a
    // single "[" before its id, so the count shows that the list stops at six.
    EXPECT_EQ(refusal(JSON("ad")).count(u'['), 6);
}

// A first name alone makes a person. A full name given with is_person is split at its last space,
// so "Jean  Luc Picard" becomes "Jean Luc" and "Picard" and loses the double space. With a name
// but no is_person the client is an organization, and the first name "x" is dropped.
TEST_F(ClientToolsTest, new_clients_get_their_kind_and_names_from_the_arguments)
{
    context->save();
    const struct
    {
        QList<std::pair<QString, JSON>> arguments;
        ClientKind kind;
        const char *first;
        const char *last;
        const char *name;
    } cases[] = {
        {{{QStringLiteral("first_name"), JSON("Grace")}}, ClientKind::person, "Grace", "", "Grace"},
        {{{QStringLiteral("name"), JSON("Ada Lovelace")},
             {QStringLiteral("is_person"), JSON(true)}},
            ClientKind::person, "Ada", "Lovelace", "Ada Lovelace"},
        {{{QStringLiteral("name"), JSON("Jean  Luc Picard")},
             {QStringLiteral("is_person"), JSON("yes")}},
            ClientKind::person, "Jean Luc", "Picard", "Jean Luc Picard"},
        {{{QStringLiteral("name"), JSON(" Initech ")}, {QStringLiteral("first_name"), JSON("x")}},
            ClientKind::organization, "", "", "Initech"},
    };
    for (const auto &row : cases) {
        const ToolResult result = call(QStringLiteral("create_client"), args(row.arguments));
        // Stops here on an error, because the lines below dereference the result's data.
        ASSERT_FALSE(result.isError) << result.text.toStdString();
        // Looks the client up by the id in the reply, which proves that the id can be used in
        // further calls.
        Client *made = ClientTools(actions).lookup(
            JSON((*(*result.data)[QStringLiteral("client")])[QStringLiteral("id")]
                     ->string()
                     .value()),
            true);
        EXPECT_EQ(made->kind(), row.kind);
        EXPECT_EQ(made->firstName(), QString::fromUtf8(row.first));
        EXPECT_EQ(made->lastName(), QString::fromUtf8(row.last));
        EXPECT_EQ(made->displayName(), QString::fromUtf8(row.name));
        EXPECT_EQ(result.text,
            QStringLiteral("Added ") + made->displayName() + QStringLiteral(" [") + cid(made)
                + QStringLiteral("]."));
        EXPECT_EQ(result.summary, QStringLiteral("Added client ") + made->displayName());
    }
}

TEST_F(ClientToolsTest, refused_clients_leave_nothing_behind)
{
    // The double space and the umlaut matter: "MULLER gmbh" has to be recognized as the same name
    // despite both. The refusal still quotes the name as stored.
    Client *mueller = client(QStringLiteral("Müller  GmbH"));
    context->save();
    const struct
    {
        QList<std::pair<QString, JSON>> arguments;
        QString text;
    } cases[] = {
        {{{QStringLiteral("email"), JSON("a@b.c")}}, QStringLiteral("A new client needs a name.")},
        {{{QStringLiteral("name"), JSON("MULLER gmbh")}},
            QStringLiteral("Müller  GmbH is already a client [") + cid(mueller)
                + QStringLiteral("]. Use update_client to change their details.")},
        {{{QStringLiteral("name"), JSON("New")}, {QStringLiteral("country"), JSON(" Germany ")},
             {QStringLiteral("currency"), JSON("xyz")}},
            QStringLiteral("“Germany” isn't a country code; use two letters, e.g. DE.")},
        {{{QStringLiteral("name"), JSON("New")}, {QStringLiteral("currency"), JSON("xyz")}},
            QStringLiteral("“xyz” isn't a currency code, e.g. EUR.")},
        {{{QStringLiteral("name"), JSON("New")}, {QStringLiteral("language"), JSON("klingon")}},
            QStringLiteral("Documents can be in en, de, fr, es, nl or it.")},
    };
    // After each refusal the only client is still Müller and nothing is pending, so a half-filled
    // new client doesn't stay in the context, where a later save would write it.
    for (const auto &row : cases) {
        EXPECT_EQ(call(QStringLiteral("create_client"), args(row.arguments)),
            ToolResult::error(row.text));
        EXPECT_EQ(context->fetchAs<Client>(FetchRequest()).size(), 1);
        EXPECT_FALSE(context->hasChanges());
    }
}

// Blank text leaves a field as it was, so the email survives "  ". Other values are adapted: "de"
// becomes DE, "12.345" is 1234.5 minor units and rounds to 1235, and -5 days become 0.
TEST_F(ClientToolsTest, updates_change_only_what_is_given)
{
    Client *ada = client(QStringLiteral("Ada"));
    ada->setKind(ClientKind::person);
    ada->setFirstName(QStringLiteral("Ada"));
    ada->setEmail(QStringLiteral("ada@example.com"));
    ada->setCurrencyCode(QStringLiteral("EUR"));
    context->save();
    // Adds the client's id to the given pairs, calls the tool and refreshes the objects, so that
    // `ada` shows what was stored.
    const auto update = [&](const QList<std::pair<QString, JSON>> &pairs) {
        QList<std::pair<QString, JSON>> all = pairs;
        all.append({QStringLiteral("client"), JSON(cid(ada))});
        const ToolResult result = call(QStringLiteral("update_client"), args(all));
        context->refreshAllObjects();
        return result;
    };

    // Without any field to change the call still succeeds, whereas the business tool refuses such
    // a call.
    EXPECT_EQ(update({}).text, QStringLiteral("Updated Ada [") + cid(ada) + QStringLiteral("]."));
    update({{QStringLiteral("email"), JSON("  ")}, {QStringLiteral("postal_code"), JSON(1010)},
        {QStringLiteral("country"), JSON("de")}, {QStringLiteral("currency"), JSON("chf")},
        {QStringLiteral("hourly_rate"), JSON("12.345")},
        {QStringLiteral("payment_terms_days"), JSON(-5)}});
    EXPECT_EQ(ada->email(), u"ada@example.com");
    EXPECT_EQ(ada->postalCode(), u"1010");
    EXPECT_EQ(ada->countryCode(), u"DE");
    EXPECT_EQ(ada->currencyCode(), u"CHF");
    EXPECT_EQ(ada->hourlyRateMinorUnits(), 1235);
    EXPECT_EQ(ada->paymentTermsDays(), 0);
    const struct
    {
        JSON given;
        // The rows build on each other: "x" isn't a number and changes nothing, so the 30 from the
        // row before it remains. In another order the last value would differ.
        qint16 stored;
    } terms[] = {{JSON(400), 365}, {JSON("30"), 30}, {JSON("x"), 30}};
    for (const auto &row : terms) {
        update({{QStringLiteral("payment_terms_days"), row.given}});
        EXPECT_EQ(ada->paymentTermsDays(), row.stored);
    }
    // The yen has no minor units, so 100 stays 100. Read in the francs set before, it would have
    // been 10000; the rate therefore has to be converted with the new currency from the same call.
    update({{QStringLiteral("hourly_rate"), JSON(100)}, {QStringLiteral("currency"), JSON("JPY")}});
    EXPECT_EQ(ada->hourlyRateMinorUnits(), 100);

    // A new name without is_person turns the person into an organization.
    const ToolResult renamed = update({{QStringLiteral("name"), JSON("Analytical Engines")}});
    EXPECT_EQ(ada->kind(), ClientKind::organization);
    EXPECT_EQ(renamed.summary, u"Updated client Analytical Engines");
    // A last name makes the client a person again and outweighs the false is_person given with it.
    update(
        {{QStringLiteral("is_person"), JSON(false)}, {QStringLiteral("last_name"), JSON("Byron")}});
    EXPECT_EQ(ada->kind(), ClientKind::person);
    EXPECT_EQ(ada->lastName(), u"Byron");
}

// Neither tool may report a failed read as "no clients match" or as an unknown client, since the
// assistant could then offer to create someone who already exists.
TEST_F(ClientToolsTest, a_store_that_cant_be_read_is_an_error)
{
    context->save();
    store.breakTable("Client");
    for (const char *tool : {"find_clients", "update_client"}) {
        const ToolResult result
            = call(QString::fromLatin1(tool), args({{QStringLiteral("client"), JSON("Ada")}}));
        EXPECT_TRUE(result.text.startsWith(u"That didn't work: "))
            << tool << result.text.toStdString();
    }
    // The list of recent clients, asked for without arguments, has to report the failure as well.
    const ToolResult recent = call(QStringLiteral("find_clients"));
    EXPECT_TRUE(recent.text.startsWith(u"That didn't work: ")) << recent.text.toStdString();
}

} // namespace ClientToolsTesting
