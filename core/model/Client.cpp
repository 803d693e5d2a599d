#include "core/model/Client.h"

#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/RecordValues.h"
#include "core/model/TimeEntry.h"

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
