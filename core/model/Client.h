#pragma once

#include "core/model/ClientKind.h"
#include "core/model/SearchText.h"
#include "core/store/Record.h"
#include "core/values/DocumentLanguage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Business;
class ContactPerson;
class Context;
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

    // The stored `paymentTermsDays` that means the business's terms apply.
    static constexpr qint16 defaultPaymentTerms = -1;

    // Inserts a client (not saved) with the business's country and every other value at
    // its default. The client number is left empty: Numbering::createClient gives one.
    [[nodiscard]] static Client *create(Context *context, const Business &business);

    // The identity in lists: `uuid`, or the all-zero UUID when there is none.
    [[nodiscard]] QUuid id() const { return uuid(); }
    // The trimmed name, or "Untitled Client".
    [[nodiscard]] QString displayName() const;
    // The same rule for a stored name read without the record.
    [[nodiscard]] static QString displayName(const QString &name);
    // `kindRaw` as a kind: 1 is a person, anything else an organization.
    [[nodiscard]] ClientKind kind() const;
    void setKind(ClientKind kind);
    // First and last name, each trimmed of spaces and tabs, joined by one space.
    [[nodiscard]] QString personName() const;
    // The client's own value where it has one, else the business's.
    [[nodiscard]] QString effectiveCurrencyCode(const Business &business) const;
    [[nodiscard]] DocumentLanguage effectiveLanguage(const Business &business) const;
    [[nodiscard]] qint16 effectivePaymentTermsDays(const Business &business) const;
    // The contact persons by sortIndex.
    [[nodiscard]] QList<ContactPerson *> sortedContacts() const;
    // Every document of the client, recurring templates included.
    [[nodiscard]] qsizetype documentCount() const;
    // Nothing was entered: no texts, no contact persons and no documents. Number, country,
    // currency, language, terms, rate and kind are not looked at.
    [[nodiscard]] bool isBlank() const;
    // Whether every word of `search` occurs, ignoring case and diacritics, in the number,
    // name, e-mail, phone, city, postal code, tax identifiers or a contact's name or e-mail.
    [[nodiscard]] bool matches(QStringView search) const;
    // The same, for a search already split and folded (lists that filter many clients).
    [[nodiscard]] bool matches(const SearchText::Words &words) const;
    // Another client with exactly this client's (trimmed) number, or null. Throws
    // StoreError when the store fails.
    [[nodiscard]] Client *clientSharingNumber() const;
    // Inserts a contact person after the last one; the client must belong to a context.
    ContactPerson *addContact();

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

    // A person's `name` follows the person name, so that lists and searches that read
    // `name` find it.
    void willSave() override;
};
