/*
 * Finds clients for the assistant's tools, shows them as text or JSON, and creates or changes
 * them. Searching by name goes through matching, which serves lookup, find and the duplicate check
 * in save alike; the Client that lookup returns is of the kind save takes as `existing`. Replies
 * carry the object made by json, which needs the business for the values a client doesn't settle
 * alone. Save sets values on the client one by one and stores them at the end, so a refusal comes
 * before the store is written but after the earlier setters have run.
 */
#include "core/assistant/ClientTools.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/DocumentDetails.h"
#include "core/assistant/DocumentReview.h"
#include "core/documents/Numbering.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/store/Context.h"
#include "core/values/Countries.h"
#include "core/values/Currencies.h"
#include "core/values/LocalizedSort.h"
#include "core/values/TextTrim.h"

#include <algorithm>

namespace {

// The ids in this code's replies to the assistant are written here, so they all have one form.
QString clientIdentifier(const Client &client)
{
    return ArgumentValues::identifierText(client.id());
}

// Lets callers hold a reference instead of testing the runner's pointer, which may be null.
const Business &clientsBusiness(const AssistantActions &runner)
{
    if (!runner.business())
        throw AssistantError(QStringLiteral("Your business details can't be read."));
    return *runner.business();
}

// A name argument: its text, none for anything blank or not text.
std::optional<QString> textArgument(const JSON &arguments, const char *key)
{
    const std::optional<JSON> value = arguments[QString::fromLatin1(key)];
    return value ? value->text() : std::nullopt;
}

// The city helps to tell clients of the same name apart, and the id is what the assistant is asked
// to send back: "Name (Kiel) [id]".
QString candidateText(const Client &client)
{
    QString text = client.displayName();
    if (!client.city().isEmpty())
        text += QStringLiteral(" (") + client.city() + u')';
    return text + QStringLiteral(" [") + clientIdentifier(client) + u']';
}

// Ties an argument's key to the setter it feeds, so that save handles the plain text fields in one
// loop.
struct ClientTextField
{
    const char *key;
    void (Client::*set)(const QString &);
};

// A further field that takes any text needs only a row here. Country, currency and language are
// checked before they are set, so save treats them on their own.
const ClientTextField kClientFields[] = {
    {"email", &Client::setEmail},
    {"phone", &Client::setPhone},
    {"address_line", &Client::setAddressLine},
    {"postal_code", &Client::setPostalCode},
    {"city", &Client::setCity},
    {"state", &Client::setState},
    {"vat_id", &Client::setVatID},
    {"tax_id", &Client::setTaxID},
};

// Sets the kind together with the names. With no name argument the names stay; is_person true
// alone still makes the client a person, while false alone changes nothing.
void setNames(Client &client, const JSON &arguments)
{
    const std::optional<QString> name = textArgument(arguments, "name");
    const std::optional<QString> first = textArgument(arguments, "first_name");
    const std::optional<QString> last = textArgument(arguments, "last_name");
    const std::optional<JSON> personValue = arguments[QStringLiteral("is_person")];
    // A missing value and one that isn't a boolean both count as false.
    const bool person = personValue && personValue->boolValue().value_or(false);
    if (person) {
        client.setKind(ClientKind::person);
        // Separate names win over `name`, and a part that isn't given keeps its old value.
        if (first || last) {
            if (first)
                client.setFirstName(*first);
            if (last)
                client.setLastName(*last);
        } else if (name) {
            // The last word becomes the last name and the rest the first: "A B C" gives "C" and "A
            // B". A single word leaves the first name empty. takeLast needs a non-empty list,
            // which holds because textArgument gives none for blank text, and it must run before
            // the join.
            QStringList words = name->split(u' ', Qt::SkipEmptyParts);
            client.setLastName(words.takeLast());
            client.setFirstName(words.join(u' '));
        }
    } else if (name) {
        // A plain name without is_person makes the client an organization, also one that was a
        // person before; first_name and last_name beside it aren't read.
        client.setKind(ClientKind::organization);
        client.setName(*name);
    } else if (first || last) {
        // Only people have these names, so giving either is enough to settle the kind.
        client.setKind(ClientKind::person);
        if (first)
            client.setFirstName(*first);
        if (last)
            client.setLastName(*last);
    }
}

} // namespace

ClientTools::ClientTools(AssistantActions &runner)
    : m_runner(runner)
{ }

QList<Client *> ClientTools::matching(const QString &text) const
{
    const QStringList words = ArgumentValues::fold(text).split(u' ', Qt::SkipEmptyParts);
    QList<Client *> found;
    // Clients are all loaded and compared in memory, since the search runs over folded text put
    // together from several values.
    for (Client *client : m_runner.context()->fetchAs<Client>(FetchRequest())) {
        // The spaces between the values keep a word from matching across the end of one and the
        // start of the next, as no searched word contains a space.
        const QString searched = ArgumentValues::fold(client->displayName() + u' '
            + client->number() + u' ' + client->email() + u' ' + client->city());
        if (std::all_of(words.cbegin(), words.cend(),
                [&searched](const QString &word) { return searched.contains(word); }))
            found.append(client);
    }
    const QCollator collator = LocalizedSort::standardCollator(QLocale());
    std::stable_sort(found.begin(), found.end(), [&collator](const Client *a, const Client *b) {
        return collator.compare(a->displayName(), b->displayName()) < 0;
    });
    return found;
}

JSON ClientTools::json(const Client &client) const
{
    const Business &business = clientsBusiness(m_runner);
    // This currency also labels the hourly rate below, so both have to come from the same call.
    const QString currency = client.effectiveCurrencyCode(business);
    QStringList address;
    // Postal code and city form one part. Trimming drops the joining space when either is missing,
    // and leaves nothing when both are, so no stray comma appears: "Main St 1", "24103", "Kiel"
    // and "DE" give "Main St 1, 24103 Kiel, DE".
    for (const QString &part : {client.addressLine(),
             TextTrim::spacesAndTabs(QString(client.postalCode() + u' ' + client.city())),
             client.countryCode()}) {
        if (!part.isEmpty())
            address.append(part);
    }
    JSON::Object object {
        {QStringLiteral("id"), JSON(clientIdentifier(client))},
        {QStringLiteral("number"), JSON(client.number())},
        {QStringLiteral("name"), JSON(client.displayName())},
        {QStringLiteral("is_person"), JSON(client.kindRaw() == rawValue(ClientKind::person))},
        {QStringLiteral("email"), JSON(client.email())},
        {QStringLiteral("address"), JSON(address.join(QStringLiteral(", ")))},
        {QStringLiteral("country"), JSON(client.countryCode())},
        {QStringLiteral("vat_id"), JSON(client.vatID())},
        {QStringLiteral("currency"), JSON(currency)},
        {QStringLiteral("language"), JSON(rawValue(client.effectiveLanguage(business)))},
        {QStringLiteral("payment_terms_days"), JSON(client.effectivePaymentTermsDays(business))},
        {QStringLiteral("hourly_rate"),
            m_runner.money(TimeMath::hourlyRate(&client, business), currency)},
    };
    if (const Document *last = DocumentReview::lastInvoice(client, nullptr))
        object.insert(QStringLiteral("last_invoice"), DocumentDetails(m_runner).brief(*last));
    return JSON(std::move(object));
}

Client *ClientTools::lookup(const std::optional<JSON> &argument, bool required) const
{
    const std::optional<QString> text = argument ? argument->text() : std::nullopt;
    if (!text) {
        if (required)
            throw AssistantError(QStringLiteral("Which client? Give their id or name."));
        return nullptr;
    }
    // Text that reads as an id is searched only as an id; it never falls back to the names.
    if (const std::optional<QUuid> uuid = ArgumentValues::identifier(*text)) {
        FetchRequest request;
        request.predicate = Predicate::equal(QStringLiteral("uuid"), *uuid);
        const QList<Client *> found = m_runner.context()->fetchAs<Client>(request);
        if (found.isEmpty())
            throw AssistantError(QStringLiteral("There's no client with the id ") + *text + u'.');
        return found.first();
    }
    // A client whose folded name equals the text also contains its words, so the exact matches
    // below are all among these candidates.
    const QList<Client *> candidates = matching(*text);
    const QString folded = ArgumentValues::fold(*text);
    QList<Client *> exact;
    for (Client *candidate : candidates) {
        if (ArgumentValues::fold(candidate->displayName()) == folded)
            exact.append(candidate);
    }
    // Lets a short name win over longer ones: "North" picks the client "North" although "North
    // Wind" is a candidate too. Two exact matches settle nothing and end in the question below.
    if (exact.size() == 1)
        return exact.first();
    // The only candidate is taken even if the text matched its number, e-mail or city rather than
    // its name.
    if (candidates.size() == 1)
        return candidates.first();
    if (candidates.isEmpty())
        throw AssistantError(QStringLiteral("There's no client called \u201c") + *text
            + QStringLiteral("\u201d. Ask the user whether it's someone new (then create_client) "
                             "or spelled differently."));
    QStringList listed;
    // At most six are named; the min also keeps first() within the list.
    for (const Client *candidate : candidates.first(std::min<qsizetype>(6, candidates.size())))
        listed.append(candidateText(*candidate));
    throw AssistantError(QStringLiteral("\u201c") + *text + QStringLiteral("\u201d could be: ")
        + listed.join(QStringLiteral("; "))
        + QStringLiteral(". Ask the user which, then use the id."));
}

ToolResult ClientTools::find(const JSON &arguments) const
{
    const int limit = AssistantActions::limit(arguments, 10, 50);
    const std::optional<QString> query = textArgument(arguments, "query");
    QList<Client *> clients;
    if (query) {
        clients = matching(*query);
        // Cut after sorting, so the clients kept are the first by name.
        if (clients.size() > limit)
            clients.resize(limit);
    } else {
        // The recent clients read a failing store as none; this lookup says so instead.
        FetchRequest probe;
        // One row is enough to make an unreadable store throw; the result itself isn't used.
        probe.fetchLimit = 1;
        (void)m_runner.context()->fetchAs<Client>(probe);
        clients
            = DocumentReview::recentClients(m_runner.context(), clientsBusiness(m_runner), limit);
    }
    if (clients.isEmpty()) {
        // Finding nobody is an answer, not an error, and its data still has a "clients" array so
        // that its shape stays the same.
        ToolResult empty {QStringLiteral("No clients match")
            + (query ? QStringLiteral(" \u201c") + *query + u'\u201d' : QString()) + u'.'};
        empty.data = JSON::fromPairs({{QStringLiteral("clients"), JSON(JSON::Array())}});
        return empty;
    }
    QStringList lines;
    JSON::Array objects;
    for (const Client *client : std::as_const(clients)) {
        lines.append(client->displayName() + QStringLiteral(" [") + clientIdentifier(*client) + u']'
            + (client->city().isEmpty() ? QString() : QStringLiteral(", ") + client->city()));
        objects.append(json(*client));
    }
    ToolResult result {lines.join(u'\n')};
    result.data = JSON::fromPairs({{QStringLiteral("clients"), JSON(std::move(objects))}});
    return result;
}

ToolResult ClientTools::save(const JSON &arguments, Client *existing) const
{
    // Fetched before anything else, so without a business no client is made or touched.
    const Business &business = clientsBusiness(m_runner);
    const std::optional<QString> name = textArgument(arguments, "name");
    if (!existing && !name && !textArgument(arguments, "first_name")
        && !textArgument(arguments, "last_name"))
        throw AssistantError(QStringLiteral("A new client needs a name."));
    // Refuses only an equal folded name: "North" can be added beside "North Wind".
    if (!existing && name) {
        const QString folded = ArgumentValues::fold(*name);
        for (const Client *candidate : matching(*name)) {
            if (ArgumentValues::fold(candidate->displayName()) == folded)
                throw AssistantError(candidate->displayName()
                    + QStringLiteral(" is already a client [") + clientIdentifier(*candidate)
                    + QStringLiteral("]. Use update_client to change their details."));
        }
    }
    // Made only after the checks above, so their refusals leave no new client behind. From here on
    // new and existing clients take the same path.
    Client &client
        = existing ? *existing : *Numbering::createClient(business, Numbering::calendar());
    setNames(client, arguments);
    for (const ClientTextField &field : kClientFields) {
        const std::optional<JSON> value = arguments[QString::fromLatin1(field.key)];
        // A blank value or one that isn't a string leaves the field as it was, so an update can't
        // empty it this way.
        const std::optional<QString> given = value ? value->string() : std::nullopt;
        const QString text = given ? TextTrim::whiteSpaceAndLineBreaks(*given) : QString();
        if (!text.isEmpty())
            (client.*field.set)(text);
    }
    if (const std::optional<QString> country = textArgument(arguments, "country")) {
        if (!Countries::isKnown(*country))
            throw AssistantError(QStringLiteral("\u201c") + *country
                + QStringLiteral("\u201d isn't a country code; use two letters, e.g. DE."));
        // Stored in capitals, so "de" becomes "DE".
        client.setCountryCode(country->toUpper());
    }
    if (const std::optional<QString> currency = textArgument(arguments, "currency")) {
        if (!Currencies::isKnown(*currency))
            throw AssistantError(QStringLiteral("\u201c") + *currency
                + QStringLiteral("\u201d isn't a currency code, e.g. EUR."));
        client.setCurrencyCode(currency->toUpper());
    }
    if (const std::optional<QString> language = textArgument(arguments, "language")) {
        const std::optional<DocumentLanguage> known = ArgumentValues::language(*language);
        if (!known)
            throw AssistantError(QStringLiteral("Documents can be in en, de, fr, es, nl or it."));
        client.setLanguageCode(rawValue(*known));
    }
    // Clamped as 64-bit before the cast, so a huge number can't wrap in qint16: 400 becomes 365
    // and -5 becomes 0. A value that isn't an integer is passed over.
    if (const std::optional<JSON> terms = arguments[QStringLiteral("payment_terms_days")]) {
        if (const std::optional<int64_t> days = terms->intValue())
            client.setPaymentTermsDays(static_cast<qint16>(std::clamp<int64_t>(*days, 0, 365)));
    }
    // Has to follow the currency above: the amount is read in the client's effective currency,
    // which this same call may just have changed.
    if (const std::optional<JSON> rate = arguments[QStringLiteral("hourly_rate")]) {
        client.setHourlyRateMinorUnits(ArgumentValues::minorUnits(
            *rate, client.effectiveCurrencyCode(business), QStringLiteral("hourly rate"), false));
    }
    // The one save, after the last check that can refuse an argument.
    m_runner.save();
    const QString verb = existing ? QStringLiteral("Updated") : QStringLiteral("Added");
    // Reads the name back from the client, so a renamed one appears under its new name.
    ToolResult result {verb + u' ' + client.displayName() + QStringLiteral(" [")
        + clientIdentifier(client) + QStringLiteral("].")};
    result.data = JSON::fromPairs({{QStringLiteral("client"), json(client)}});
    result.summary = verb + QStringLiteral(" client ") + client.displayName();
    return result;
}
