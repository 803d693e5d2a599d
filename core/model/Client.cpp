/*
 * Maps a client's typed accessors onto the attribute positions and relationship names of its
 * record, and builds the client rules on top of them. No value is cached here: getters convert
 * what the record holds, and fallbacks to the business are worked out on each call from the
 * business passed in. Display, search and the blank check read the stored name, which for a person
 * is rebuilt from first and last name only in willSave, so it can lag behind an edit until the
 * next save.
 */
#include "core/model/Client.h"

#include "core/model/Business.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/RecordValues.h"
#include "core/model/SearchText.h"
#include "core/model/SortedParts.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/values/TextTrim.h"

#include <QCoreApplication>

namespace {

// Positions in the entity's attribute list of the current model.
enum class ClientAttribute : int {
    // Numbering starts at 0 and follows this order, so kindRaw is 2 and hourlyRateMinorUnits is
    // 21. Inserting or moving an entry shifts every later one, and the accessors would then read
    // and write a different attribute.
    uuid,
    createdAt,
    kindRaw,
    number,
    name,
    firstName,
    lastName,
    email,
    phone,
    website,
    notes,
    addressLine,
    postalCode,
    city,
    state,
    countryCode,
    currencyCode,
    languageCode,
    paymentTermsDays,
    vatID,
    taxID,
    hourlyRateMinorUnits,
};

constexpr int at(ClientAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Client::uuid() const
{
    return attributeValue(at(ClientAttribute::uuid)).toUuid();
}

std::optional<QDateTime> Client::createdAt() const
{
    return RecordValues::date(attributeValue(at(ClientAttribute::createdAt)));
}

// A value that does not convert to a number reads as 0, which kind() takes as an organization.
qint16 Client::kindRaw() const
{
    return qint16(attributeValue(at(ClientAttribute::kindRaw)).toInt());
}

QString Client::number() const
{
    return attributeValue(at(ClientAttribute::number)).toString();
}

QString Client::name() const
{
    return attributeValue(at(ClientAttribute::name)).toString();
}

QString Client::firstName() const
{
    return attributeValue(at(ClientAttribute::firstName)).toString();
}

QString Client::lastName() const
{
    return attributeValue(at(ClientAttribute::lastName)).toString();
}

QString Client::email() const
{
    return attributeValue(at(ClientAttribute::email)).toString();
}

QString Client::phone() const
{
    return attributeValue(at(ClientAttribute::phone)).toString();
}

QString Client::website() const
{
    return attributeValue(at(ClientAttribute::website)).toString();
}

QString Client::notes() const
{
    return attributeValue(at(ClientAttribute::notes)).toString();
}

QString Client::addressLine() const
{
    return attributeValue(at(ClientAttribute::addressLine)).toString();
}

QString Client::postalCode() const
{
    return attributeValue(at(ClientAttribute::postalCode)).toString();
}

QString Client::city() const
{
    return attributeValue(at(ClientAttribute::city)).toString();
}

QString Client::state() const
{
    return attributeValue(at(ClientAttribute::state)).toString();
}

QString Client::countryCode() const
{
    return attributeValue(at(ClientAttribute::countryCode)).toString();
}

QString Client::currencyCode() const
{
    return attributeValue(at(ClientAttribute::currencyCode)).toString();
}

QString Client::languageCode() const
{
    return attributeValue(at(ClientAttribute::languageCode)).toString();
}

// A value that does not convert reads as 0, and 0 counts as the client's own terms, not as the
// business's.
qint16 Client::paymentTermsDays() const
{
    return qint16(attributeValue(at(ClientAttribute::paymentTermsDays)).toInt());
}

QString Client::vatID() const
{
    return attributeValue(at(ClientAttribute::vatID)).toString();
}

QString Client::taxID() const
{
    return attributeValue(at(ClientAttribute::taxID)).toString();
}

qint64 Client::hourlyRateMinorUnits() const
{
    return qint64(attributeValue(at(ClientAttribute::hourlyRateMinorUnits)).toLongLong());
}

// The string must be the relationship's name in the model. sortedContacts() gives the same records
// ordered for display.
QList<ContactPerson *> Client::contacts() const
{
    return toManyAs<ContactPerson>(u"contacts");
}

QList<Document *> Client::documents() const
{
    return toManyAs<Document>(u"documents");
}

QList<TimeEntry *> Client::timeEntries() const
{
    return toManyAs<TimeEntry>(u"timeEntries");
}

void Client::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(ClientAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Client::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(ClientAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void Client::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(ClientAttribute::kindRaw), QVariant(int(kindRaw)));
}

void Client::setNumber(const QString &number)
{
    setAttributeValue(at(ClientAttribute::number), QVariant(number));
}

void Client::setName(const QString &name)
{
    setAttributeValue(at(ClientAttribute::name), QVariant(name));
}

void Client::setFirstName(const QString &firstName)
{
    setAttributeValue(at(ClientAttribute::firstName), QVariant(firstName));
}

void Client::setLastName(const QString &lastName)
{
    setAttributeValue(at(ClientAttribute::lastName), QVariant(lastName));
}

void Client::setEmail(const QString &email)
{
    setAttributeValue(at(ClientAttribute::email), QVariant(email));
}

void Client::setPhone(const QString &phone)
{
    setAttributeValue(at(ClientAttribute::phone), QVariant(phone));
}

void Client::setWebsite(const QString &website)
{
    setAttributeValue(at(ClientAttribute::website), QVariant(website));
}

void Client::setNotes(const QString &notes)
{
    setAttributeValue(at(ClientAttribute::notes), QVariant(notes));
}

void Client::setAddressLine(const QString &addressLine)
{
    setAttributeValue(at(ClientAttribute::addressLine), QVariant(addressLine));
}

void Client::setPostalCode(const QString &postalCode)
{
    setAttributeValue(at(ClientAttribute::postalCode), QVariant(postalCode));
}

void Client::setCity(const QString &city)
{
    setAttributeValue(at(ClientAttribute::city), QVariant(city));
}

void Client::setState(const QString &state)
{
    setAttributeValue(at(ClientAttribute::state), QVariant(state));
}

void Client::setCountryCode(const QString &countryCode)
{
    setAttributeValue(at(ClientAttribute::countryCode), QVariant(countryCode));
}

void Client::setCurrencyCode(const QString &currencyCode)
{
    setAttributeValue(at(ClientAttribute::currencyCode), QVariant(currencyCode));
}

void Client::setLanguageCode(const QString &languageCode)
{
    setAttributeValue(at(ClientAttribute::languageCode), QVariant(languageCode));
}

void Client::setPaymentTermsDays(qint16 paymentTermsDays)
{
    setAttributeValue(at(ClientAttribute::paymentTermsDays), QVariant(int(paymentTermsDays)));
}

void Client::setVatID(const QString &vatID)
{
    setAttributeValue(at(ClientAttribute::vatID), QVariant(vatID));
}

void Client::setTaxID(const QString &taxID)
{
    setAttributeValue(at(ClientAttribute::taxID), QVariant(taxID));
}

// Kept 64 bits wide in both directions, matching toLongLong() in the getter.
void Client::setHourlyRateMinorUnits(qint64 hourlyRateMinorUnits)
{
    setAttributeValue(
        at(ClientAttribute::hourlyRateMinorUnits), QVariant(qlonglong(hourlyRateMinorUnits)));
}

void Client::addToContacts(ContactPerson *contact)
{
    addToMany(u"contacts", contact);
}

void Client::removeFromContacts(ContactPerson *contact)
{
    removeFromMany(u"contacts", contact);
}

void Client::addToDocuments(Document *document)
{
    addToMany(u"documents", document);
}

void Client::removeFromDocuments(Document *document)
{
    removeFromMany(u"documents", document);
}

void Client::addToTimeEntries(TimeEntry *timeEntry)
{
    addToMany(u"timeEntries", timeEntry);
}

void Client::removeFromTimeEntries(TimeEntry *timeEntry)
{
    removeFromMany(u"timeEntries", timeEntry);
}

// The country is copied once, so a later change of the business's country does not reach the
// client. Currency, language and terms are not copied; the effective getters look them up in the
// business while the client has none of its own.
Client *Client::create(Context *context, const Business &business)
{
    auto *client = context->insertNew<Client>();
    client->setCountryCode(business.countryCode());
    return client;
}

QString Client::displayName() const
{
    return displayName(name());
}

// A name of white space alone trims to empty and gets the placeholder, while "  Acme " gives
// "Acme". The stored name stays as it is.
QString Client::displayName(const QString &name)
{
    const QString trimmed = TextTrim::whiteSpaceAndLineBreaks(name);
    return trimmed.isEmpty() ? QCoreApplication::translate("Client", "Untitled Client") : trimmed;
}

// A raw value outside the known kinds, such as 2 or -1, yields no kind and so falls back to
// organization.
ClientKind Client::kind() const
{
    return clientKindFromRawValue(kindRaw()).value_or(ClientKind::organization);
}

// After a change to person, the next save replaces the name with personName().
void Client::setKind(ClientKind kind)
{
    setKindRaw(rawValue(kind));
}

QString Client::personName() const
{
    // Blank parts are skipped before joining, so a first name " Ann " with an empty last name
    // gives "Ann" without a trailing space. Two blank parts give an empty string.
    QStringList parts;
    for (const QString &part : {firstName(), lastName()}) {
        if (QString trimmed = TextTrim::spacesAndTabs(part); !trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(u' ');
}

QString Client::effectiveCurrencyCode(const Business &business) const
{
    const QString own = currencyCode();
    return own.isEmpty() ? business.currencyCode() : own;
}

DocumentLanguage Client::effectiveLanguage(const Business &business) const
{
    // A stored code that names no known language falls back just like a client without a choice.
    if (const auto own = documentLanguageFromRawValue(languageCode()))
        return *own;
    return business.language();
}

qint16 Client::effectivePaymentTermsDays(const Business &business) const
{
    // Zero is a real choice, so 0 stays 0 days, while -1 or any other negative value takes the
    // business's terms.
    const qint16 own = paymentTermsDays();
    return own >= 0 ? own : business.paymentTermsDays();
}

QList<ContactPerson *> Client::sortedContacts() const
{
    return SortedParts::bySortIndex(contacts());
}

qsizetype Client::documentCount() const
{
    return documents().size();
}

bool Client::isBlank() const
{
    // The country is left out because create() fills it in, which would otherwise keep an
    // untouched client from counting as blank. Each text is trimmed, so one holding only spaces or
    // line breaks still counts as empty.
    const QString texts[] = {name(), firstName(), lastName(), email(), phone(), website(), notes(),
        addressLine(), postalCode(), city(), state(), vatID(), taxID()};
    for (const QString &text : texts) {
        if (!TextTrim::whiteSpaceAndLineBreaks(text).isEmpty())
            return false;
    }
    // Reached only when all the texts are blank, so the relationships are not read for a client
    // that has any text.
    return contacts().isEmpty() && documentCount() == 0;
}

bool Client::matches(QStringView search) const
{
    return matches(SearchText::Words(search));
}

bool Client::matches(const SearchText::Words &words) const
{
    // An empty search matches every client, and returning here avoids reading the contacts.
    if (words.isEmpty())
        return true;
    // Words may be found in different fields, so a search for a name and a city together can
    // match. Notes, website and address line are not searched.
    QStringList fields
        = {number(), name(), email(), phone(), city(), postalCode(), vatID(), taxID()};
    for (const ContactPerson *contact : contacts()) {
        fields.append(contact->name());
        fields.append(contact->email());
    }
    // The space between fields keeps a word from matching across a border: number "12" and name
    // "34 Ltd" become "12 34 Ltd", in which "1234" does not occur.
    return words.allOccurIn(fields.join(u' '));
}

Client *Client::clientSharingNumber() const
{
    // Only this client's number is trimmed here; the predicate compares it with the numbers as
    // stored. Clients without a number never count as sharing one.
    const QString trimmed = TextTrim::spacesAndTabs(number());
    Context *const context = managedObjectContext();
    if (trimmed.isEmpty() || !context)
        return nullptr;

    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("number"), trimmed);
    // This client may be one of the first two; another one is then the other.
    request.fetchLimit = 2;
    const QList<Client *> found = context->fetchAs<Client>(request);
    for (Client *other : found) {
        // Compares pointers, so it relies on the context handing out one object for each record.
        if (other != this)
            return other;
    }
    return nullptr;
}

ContactPerson *Client::addContact()
{
    // Without a context a debug build stops at the assertion, and a release build returns null and
    // inserts nothing.
    Context *const context = managedObjectContext();
    Q_ASSERT(context);
    if (!context)
        return nullptr;
    // Taken before the new contact is linked to this client, so that its own initial index cannot
    // influence the result.
    const qint32 index = SortedParts::indexAfterAll(contacts());
    auto *contact = context->insertNew<ContactPerson>();
    contact->setSortIndex(index);
    contact->setClient(this);
    return contact;
}

void Client::willSave()
{
    Record::willSave();
    // A record being deleted is left alone, and an organization keeps the name that was entered.
    // For a person, a name set directly lasts only until the next save.
    if (isDeleted() || kindRaw() != rawValue(ClientKind::person))
        return;
    const QString person = personName();
    // Written only when it differs, so saving an unchanged person sets no attribute. If both parts
    // are blank, the name becomes empty and displayName() shows the placeholder.
    if (name() != person)
        setName(person);
}
