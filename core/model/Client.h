#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class ContactPerson;
class Document;
class TimeEntry;

// A customer, an organization or a person, with its contact persons, documents and
// tracked time. `kindRaw` holds a client kind; a `paymentTermsDays` of -1 means that
// the business's terms apply.
class Client : public Record
{
public:
    static constexpr auto entityName = "Client";
    static constexpr auto className = "QMClient";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] qint16 kindRaw() const;
    [[nodiscard]] QString number() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString firstName() const;
    [[nodiscard]] QString lastName() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString phone() const;
    [[nodiscard]] QString website() const;
    [[nodiscard]] QString notes() const;
    [[nodiscard]] QString addressLine() const;
    [[nodiscard]] QString postalCode() const;
    [[nodiscard]] QString city() const;
    [[nodiscard]] QString state() const;
    [[nodiscard]] QString countryCode() const;
    [[nodiscard]] QString currencyCode() const;
    [[nodiscard]] QString languageCode() const;
    [[nodiscard]] qint16 paymentTermsDays() const;
    [[nodiscard]] QString vatID() const;
    [[nodiscard]] QString taxID() const;
    [[nodiscard]] qint64 hourlyRateMinorUnits() const;
    [[nodiscard]] QList<ContactPerson *> contacts() const;
    [[nodiscard]] QList<Document *> documents() const;
    [[nodiscard]] QList<TimeEntry *> timeEntries() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setKindRaw(qint16 kindRaw);
    void setNumber(const QString &number);
    void setName(const QString &name);
    void setFirstName(const QString &firstName);
    void setLastName(const QString &lastName);
    void setEmail(const QString &email);
    void setPhone(const QString &phone);
    void setWebsite(const QString &website);
    void setNotes(const QString &notes);
    void setAddressLine(const QString &addressLine);
    void setPostalCode(const QString &postalCode);
    void setCity(const QString &city);
    void setState(const QString &state);
    void setCountryCode(const QString &countryCode);
    void setCurrencyCode(const QString &currencyCode);
    void setLanguageCode(const QString &languageCode);
    void setPaymentTermsDays(qint16 paymentTermsDays);
    void setVatID(const QString &vatID);
    void setTaxID(const QString &taxID);
    void setHourlyRateMinorUnits(qint64 hourlyRateMinorUnits);
    void addToContacts(ContactPerson *contact);
    void removeFromContacts(ContactPerson *contact);
    void addToDocuments(Document *document);
    void removeFromDocuments(Document *document);
    void addToTimeEntries(TimeEntry *timeEntry);
    void removeFromTimeEntries(TimeEntry *timeEntry);
};
