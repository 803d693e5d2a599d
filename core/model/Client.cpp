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
enum class Attribute : int {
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

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Client::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

std::optional<QDateTime> Client::createdAt() const
{
    return RecordValues::date(attributeValue(at(Attribute::createdAt)));
}

qint16 Client::kindRaw() const
{
    return qint16(attributeValue(at(Attribute::kindRaw)).toInt());
}

QString Client::number() const
{
    return attributeValue(at(Attribute::number)).toString();
}

QString Client::name() const
{
    return attributeValue(at(Attribute::name)).toString();
}

QString Client::firstName() const
{
    return attributeValue(at(Attribute::firstName)).toString();
}

QString Client::lastName() const
{
    return attributeValue(at(Attribute::lastName)).toString();
}

QString Client::email() const
{
    return attributeValue(at(Attribute::email)).toString();
}

QString Client::phone() const
{
    return attributeValue(at(Attribute::phone)).toString();
}

QString Client::website() const
{
    return attributeValue(at(Attribute::website)).toString();
}

QString Client::notes() const
{
    return attributeValue(at(Attribute::notes)).toString();
}

QString Client::addressLine() const
{
    return attributeValue(at(Attribute::addressLine)).toString();
}

QString Client::postalCode() const
{
    return attributeValue(at(Attribute::postalCode)).toString();
}

QString Client::city() const
{
    return attributeValue(at(Attribute::city)).toString();
}

QString Client::state() const
{
    return attributeValue(at(Attribute::state)).toString();
}

QString Client::countryCode() const
{
    return attributeValue(at(Attribute::countryCode)).toString();
}

QString Client::currencyCode() const
{
    return attributeValue(at(Attribute::currencyCode)).toString();
}

QString Client::languageCode() const
{
    return attributeValue(at(Attribute::languageCode)).toString();
}

qint16 Client::paymentTermsDays() const
{
    return qint16(attributeValue(at(Attribute::paymentTermsDays)).toInt());
}

QString Client::vatID() const
{
    return attributeValue(at(Attribute::vatID)).toString();
}

QString Client::taxID() const
{
    return attributeValue(at(Attribute::taxID)).toString();
}

qint64 Client::hourlyRateMinorUnits() const
{
    return qint64(attributeValue(at(Attribute::hourlyRateMinorUnits)).toLongLong());
}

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
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void Client::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(Attribute::createdAt), RecordValues::fromDate(createdAt));
}

void Client::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(Attribute::kindRaw), QVariant(int(kindRaw)));
}

void Client::setNumber(const QString &number)
{
    setAttributeValue(at(Attribute::number), QVariant(number));
}

void Client::setName(const QString &name)
{
    setAttributeValue(at(Attribute::name), QVariant(name));
}

void Client::setFirstName(const QString &firstName)
{
    setAttributeValue(at(Attribute::firstName), QVariant(firstName));
}

void Client::setLastName(const QString &lastName)
{
    setAttributeValue(at(Attribute::lastName), QVariant(lastName));
}

void Client::setEmail(const QString &email)
{
    setAttributeValue(at(Attribute::email), QVariant(email));
}

void Client::setPhone(const QString &phone)
{
    setAttributeValue(at(Attribute::phone), QVariant(phone));
}

void Client::setWebsite(const QString &website)
{
    setAttributeValue(at(Attribute::website), QVariant(website));
}

void Client::setNotes(const QString &notes)
{
    setAttributeValue(at(Attribute::notes), QVariant(notes));
}

void Client::setAddressLine(const QString &addressLine)
{
    setAttributeValue(at(Attribute::addressLine), QVariant(addressLine));
}

void Client::setPostalCode(const QString &postalCode)
{
    setAttributeValue(at(Attribute::postalCode), QVariant(postalCode));
}

void Client::setCity(const QString &city)
{
    setAttributeValue(at(Attribute::city), QVariant(city));
}

void Client::setState(const QString &state)
{
    setAttributeValue(at(Attribute::state), QVariant(state));
}

void Client::setCountryCode(const QString &countryCode)
{
    setAttributeValue(at(Attribute::countryCode), QVariant(countryCode));
}

void Client::setCurrencyCode(const QString &currencyCode)
{
    setAttributeValue(at(Attribute::currencyCode), QVariant(currencyCode));
}

void Client::setLanguageCode(const QString &languageCode)
{
    setAttributeValue(at(Attribute::languageCode), QVariant(languageCode));
}

void Client::setPaymentTermsDays(qint16 paymentTermsDays)
{
    setAttributeValue(at(Attribute::paymentTermsDays), QVariant(int(paymentTermsDays)));
}

void Client::setVatID(const QString &vatID)
{
    setAttributeValue(at(Attribute::vatID), QVariant(vatID));
}

void Client::setTaxID(const QString &taxID)
{
    setAttributeValue(at(Attribute::taxID), QVariant(taxID));
}

void Client::setHourlyRateMinorUnits(qint64 hourlyRateMinorUnits)
{
    setAttributeValue(
        at(Attribute::hourlyRateMinorUnits), QVariant(qlonglong(hourlyRateMinorUnits)));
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

QString Client::displayName(const QString &name)
{
    const QString trimmed = TextTrim::whiteSpaceAndLineBreaks(name);
    return trimmed.isEmpty() ? QCoreApplication::translate("Client", "Untitled Client") : trimmed;
}

ClientKind Client::kind() const
{
    return clientKindFromRawValue(kindRaw()).value_or(ClientKind::organization);
}

void Client::setKind(ClientKind kind)
{
    setKindRaw(rawValue(kind));
}

QString Client::personName() const
{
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
    if (const auto own = documentLanguageFromRawValue(languageCode()))
        return *own;
    return business.language();
}

qint16 Client::effectivePaymentTermsDays(const Business &business) const
{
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
    const QString texts[] = {name(), firstName(), lastName(), email(), phone(), website(), notes(),
        addressLine(), postalCode(), city(), state(), vatID(), taxID()};
    for (const QString &text : texts) {
        if (!TextTrim::whiteSpaceAndLineBreaks(text).isEmpty())
            return false;
    }
    return contacts().isEmpty() && documentCount() == 0;
}

bool Client::matches(QStringView search) const
{
    return matches(SearchText::Words(search));
}

bool Client::matches(const SearchText::Words &words) const
{
    if (words.isEmpty())
        return true;
    QStringList fields
        = {number(), name(), email(), phone(), city(), postalCode(), vatID(), taxID()};
    for (const ContactPerson *contact : contacts()) {
        fields.append(contact->name());
        fields.append(contact->email());
    }
    return words.allOccurIn(fields.join(u' '));
}

Client *Client::clientSharingNumber() const
{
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
        if (other != this)
            return other;
    }
    return nullptr;
}

ContactPerson *Client::addContact()
{
    Context *const context = managedObjectContext();
    Q_ASSERT(context);
    if (!context)
        return nullptr;
    const qint32 index = SortedParts::indexAfterAll(contacts());
    auto *contact = context->insertNew<ContactPerson>();
    contact->setSortIndex(index);
    contact->setClient(this);
    return contact;
}

void Client::willSave()
{
    Record::willSave();
    if (isDeleted() || kindRaw() != rawValue(ClientKind::person))
        return;
    const QString person = personName();
    if (name() != person)
        setName(person);
}
