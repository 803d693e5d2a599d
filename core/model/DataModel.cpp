#include "core/model/DataModel.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/CustomUnit.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/EmailTemplate.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/NumberSequence.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/model/SavedView.h"
#include "core/model/TaxRate.h"
#include "core/model/TextPreset.h"
#include "core/model/TimeEntry.h"

#include <initializer_list>

namespace {

// Models built without classes name the generic record class, as older stores
// and exports expect.
const QString genericClassName = QStringLiteral("NSManagedObject");

AttributeDescription optionalAttribute(const char *name, AttributeType type, int since)
{
    AttributeDescription attribute;
    attribute.name = QString::fromLatin1(name);
    attribute.type = type;
    attribute.optional = true;
    attribute.since = since;
    return attribute;
}

AttributeDescription requiredAttribute(
    const char *name, AttributeType type, QVariant defaultValue, int since)
{
    AttributeDescription attribute;
    attribute.name = QString::fromLatin1(name);
    attribute.type = type;
    attribute.optional = false;
    attribute.defaultValue = std::move(defaultValue);
    attribute.since = since;
    return attribute;
}

AttributeDescription uuid(const char *name, int since)
{
    return optionalAttribute(name, AttributeType::uuid, since);
}

AttributeDescription date(const char *name, int since)
{
    return optionalAttribute(name, AttributeType::date, since);
}

AttributeDescription externalBinary(const char *name, int since)
{
    AttributeDescription attribute = optionalAttribute(name, AttributeType::binary, since);
    attribute.allowsExternalBinaryStorage = true;
    return attribute;
}

AttributeDescription text(const char *name, int since, const char *defaultValue = "")
{
    return requiredAttribute(name, AttributeType::string, QString::fromUtf8(defaultValue), since);
}

AttributeDescription integer16(const char *name, int defaultValue, int since)
{
    return requiredAttribute(
        name, AttributeType::integer16, QVariant::fromValue(defaultValue), since);
}

AttributeDescription integer32(const char *name, int defaultValue, int since)
{
    return requiredAttribute(
        name, AttributeType::integer32, QVariant::fromValue(defaultValue), since);
}

AttributeDescription integer64(const char *name, qint64 defaultValue, int since)
{
    return requiredAttribute(
        name, AttributeType::integer64, QVariant::fromValue(defaultValue), since);
}

AttributeDescription boolean(const char *name, bool defaultValue, int since)
{
    return requiredAttribute(name, AttributeType::boolean, QVariant(defaultValue), since);
}

// Appends the entity of record class T when the version has it, with those of
// its attributes that the version has, in table order.
template<typename T>
void addEntity(QList<EntityDescription> &entities, int version, bool withClasses, int since,
    std::initializer_list<AttributeDescription> attributes)
{
    if (version < since)
        return;
    EntityDescription entity;
    entity.name = QString::fromLatin1(T::entityName);
    entity.since = since;
    if (withClasses) {
        entity.className = QString::fromLatin1(T::className);
        entity.makeRecord = [] {
            return std::unique_ptr<Record>(std::make_unique<T>());
        };
    } else {
        entity.className = genericClassName;
    }
    for (const AttributeDescription &attribute : attributes) {
        if (attribute.since <= version)
            entity.attributes.append(attribute);
    }
    entities.append(std::move(entity));
}

EntityDescription &entityNamed(QList<EntityDescription> &entities, const char *name)
{
    for (EntityDescription &entity : entities) {
        if (entity.name == QLatin1String(name))
            return entity;
    }
    Q_UNREACHABLE();
}

// Makes both ends of a relationship pair, each naming the other as its inverse.
void relate(QList<EntityDescription> &entities, int version, int since, const char *firstEntity,
    const char *firstName, bool firstToMany, DeleteRule firstRule, const char *secondEntity,
    const char *secondName, bool secondToMany, DeleteRule secondRule)
{
    if (version < since)
        return;
    RelationshipDescription first;
    first.name = QString::fromLatin1(firstName);
    first.destination = QString::fromLatin1(secondEntity);
    first.toMany = firstToMany;
    first.deleteRule = firstRule;
    first.inverse = QString::fromLatin1(secondName);
    first.since = since;

    RelationshipDescription second;
    second.name = QString::fromLatin1(secondName);
    second.destination = QString::fromLatin1(firstEntity);
    second.toMany = secondToMany;
    second.deleteRule = secondRule;
    second.inverse = QString::fromLatin1(firstName);
    second.since = since;

    entityNamed(entities, firstEntity).relationships.append(first);
    entityNamed(entities, secondEntity).relationships.append(second);
}

void addEntities(QList<EntityDescription> &entities, int version, bool withClasses)
{
    addEntity<Client>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            date("createdAt", 1),
            integer16("kindRaw", 0, 1),
            text("number", 1),
            text("name", 1),
            text("firstName", 1),
            text("lastName", 1),
            text("email", 1),
            text("phone", 1),
            text("website", 1),
            text("notes", 1),
            text("addressLine", 1),
            text("postalCode", 1),
            text("city", 1),
            text("state", 1),
            text("countryCode", 1),
            text("currencyCode", 1),
            text("languageCode", 1),
            integer16("paymentTermsDays", -1, 1),
            text("vatID", 1),
            text("taxID", 1),
            integer64("hourlyRateMinorUnits", 0, 9),
        });
    addEntity<ContactPerson>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            text("name", 1),
            text("role", 1),
            text("email", 1),
            text("phone", 1),
            integer32("sortIndex", 0, 1),
        });
    addEntity<Document>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            date("createdAt", 1),
            integer16("kindRaw", 0, 1),
            integer16("statusRaw", 0, 1),
            text("number", 1),
            date("issueDate", 1),
            date("dueDate", 1),
            text("currencyCode", 1),
            text("title", 1),
            text("introText", 1),
            text("outroText", 1),
            text("languageCode", 3),
            boolean("taxExempt", false, 3),
            text("taxExemptNote", 3),
            integer16("deliveryKindRaw", 0, 3),
            date("deliveryStart", 3),
            date("deliveryEnd", 3),
            date("validUntil", 3),
            integer16("paymentTermsDays", 14, 3),
            integer64("cachedNetMinorUnits", 0, 3),
            integer64("cachedTotalMinorUnits", 0, 3),
            date("sentAt", 4),
            date("paidAt", 4),
            date("decidedAt", 4),
            uuid("sourceDocumentID", 4),
            text("tags", 4),
            integer64("cachedPaidMinorUnits", 0, 7),
            integer64("cachedLateFeesMinorUnits", 0, 7),
            integer16("recurrenceUnitRaw", 1, 8),
            integer16("recurrenceInterval", 1, 8),
            integer16("recurrenceAnchorDay", 1, 8),
            date("nextIssueDate", 8),
            integer16("recurrenceEndRaw", 0, 8),
            integer16("recurrenceEndCount", 12, 8),
            date("recurrenceEndDate", 8),
            integer32("recurrenceCount", 0, 8),
            boolean("isPaused", false, 8),
            boolean("recurringCreatesSent", false, 8),
            integer16("billingPeriodRaw", 0, 8),
            text("madeBy", 10),
        });
    addEntity<LineItem>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            integer32("sortIndex", 0, 1),
            text("title", 1),
            text("details", 1),
            integer64("quantityThousandths", 1000, 1),
            integer64("unitPriceMinorUnits", 0, 1),
            integer32("vatBasisPoints", 0, 1),
            text("unit", 1),
            uuid("catalogItemID", 3),
            text("unitSingular", 3),
            text("unitPlural", 3),
        });
    if (version == 1) {
        // The first release kept a tax rate on the item itself; version 2 replaced
        // it with a reference to a TaxRate and added the creation date.
        addEntity<CatalogItem>(entities, version, withClasses, 1,
            {
                uuid("uuid", 1),
                text("name", 1),
                text("details", 1),
                integer64("unitPriceMinorUnits", 0, 1),
                integer32("vatBasisPoints", 0, 1),
                text("unit", 1),
                text("currencyCode", 1),
            });
    } else {
        addEntity<CatalogItem>(entities, version, withClasses, 1,
            {
                uuid("uuid", 1),
                date("createdAt", 2),
                text("name", 1),
                text("details", 1),
                integer64("unitPriceMinorUnits", 0, 1),
                text("currencyCode", 1),
                text("unit", 1),
                uuid("taxRateID", 2),
            });
    }
    addEntity<Business>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            date("createdAt", 1),
            text("name", 1),
            text("email", 1),
            text("phone", 1),
            text("website", 1),
            text("addressLine", 1),
            text("postalCode", 1),
            text("city", 1),
            text("state", 1),
            text("countryCode", 1),
            text("vatID", 1),
            text("taxID", 1),
            externalBinary("logoData", 1),
            text("accountHolder", 1),
            text("bankName", 1),
            text("iban", 1),
            text("bic", 1),
            text("accountNumber", 1),
            text("bankCode", 1),
            text("upiID", 1),
            text("currencyCode", 1),
            text("languageCode", 1, "en"),
            integer16("paymentTermsDays", 14, 1),
            integer16("taxLabelRaw", 0, 1),
            text("customTaxLabel", 1),
            boolean("taxExempt", false, 1),
            text("taxExemptNote", 1),
            text("invoiceNumberFormat", 1, "INV-{yyyy}-{###,y}"),
            text("quoteNumberFormat", 1, "Q-{yyyy}-{###,y}"),
            text("creditNoteNumberFormat", 1, "CN-{yyyy}-{###,y}"),
            text("clientNumberFormat", 1, "C-{####}"),
            text("fileNameFormat", 1, "{type} {number} - {client}"),
            text("hiddenUnits", 2),
            text("invoiceIntroText", 3),
            text("invoiceOutroText", 3),
            text("quoteIntroText", 3),
            text("quoteOutroText", 3),
            text("templateID", 5, "classic"),
            text("accentColorHex", 5, "#2F6FED"),
            text("templateFont", 5, "system"),
            text("logoPosition", 5, "left"),
            text("logoSize", 5, "medium"),
            text("paperSize", 5, "auto"),
            boolean("showClientNumber", true, 5),
            boolean("showSellerContact", true, 5),
            boolean("showPaymentQRCode", true, 5),
            text("footerNote", 5),
            integer64("hourlyRateMinorUnits", 0, 9),
            integer16("timeRoundingMinutes", 0, 9),
            integer16("reminderPaymentDays", 7, 7),
            integer16("lateFeeKindRaw", 0, 7),
            integer64("lateFeeMinorUnits", 0, 7),
            integer32("lateFeeBasisPoints", 0, 7),
            integer16("lateFeeFromLevel", 2, 7),
        });
    addEntity<TaxRate>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            text("name", 1),
            integer32("basisPoints", 0, 1),
            boolean("isDefault", false, 1),
            integer32("sortIndex", 0, 1),
        });
    addEntity<NumberSequence>(entities, version, withClasses, 1,
        {
            uuid("uuid", 1),
            text("key", 1),
            integer64("lastValue", 0, 1),
        });
    addEntity<CustomUnit>(entities, version, withClasses, 2,
        {
            uuid("uuid", 2),
            text("singular", 2),
            text("plural", 2),
            text("code", 2),
            integer32("sortIndex", 0, 2),
        });
    addEntity<Discount>(entities, version, withClasses, 3,
        {
            uuid("uuid", 3),
            text("title", 3),
            integer16("kindRaw", 0, 3),
            integer32("basisPoints", 0, 3),
            integer64("amountMinorUnits", 0, 3),
            integer32("sortIndex", 0, 3),
        });
    addEntity<Fee>(entities, version, withClasses, 3,
        {
            uuid("uuid", 3),
            text("title", 3),
            integer64("amountMinorUnits", 0, 3),
            integer32("vatBasisPoints", 0, 3),
            integer32("sortIndex", 0, 3),
        });
    addEntity<TextPreset>(entities, version, withClasses, 3,
        {
            uuid("uuid", 3),
            integer16("kindRaw", 0, 3),
            text("title", 3),
            text("text", 3),
            integer32("sortIndex", 0, 3),
        });
    addEntity<Project>(entities, version, withClasses, 4,
        {
            uuid("uuid", 4),
            date("createdAt", 4),
            text("name", 4),
            boolean("isArchived", false, 4),
        });
    addEntity<SavedView>(entities, version, withClasses, 4,
        {
            uuid("uuid", 4),
            text("name", 4),
            integer16("listKindRaw", 0, 4),
            text("status", 4),
            text("period", 4),
            text("tag", 4),
            uuid("projectID", 4),
            integer32("sortIndex", 0, 4),
        });
    addEntity<EmailTemplate>(entities, version, withClasses, 6,
        {
            uuid("uuid", 6),
            date("modifiedAt", 6),
            integer16("kindRaw", 0, 6),
            text("languageCode", 6),
            text("subject", 6),
            text("body", 6),
        });
    addEntity<Payment>(entities, version, withClasses, 7,
        {
            uuid("uuid", 7),
            date("createdAt", 7),
            date("date", 7),
            integer64("amountMinorUnits", 0, 7),
            text("method", 7, "bankTransfer"),
            text("note", 7),
        });
    addEntity<Reminder>(entities, version, withClasses, 7,
        {
            uuid("uuid", 7),
            date("createdAt", 7),
            date("date", 7),
            integer16("level", 1, 7),
            integer64("feeMinorUnits", 0, 7),
            date("payBy", 7),
        });
    addEntity<TimeEntry>(entities, version, withClasses, 9,
        {
            uuid("uuid", 9),
            date("createdAt", 9),
            date("start", 9),
            date("end", 9),
            text("note", 9),
            boolean("isBillable", true, 9),
            uuid("invoiceID", 9),
        });
}

void addRelationships(QList<EntityDescription> &entities, int version)
{
    constexpr bool toMany = true;
    constexpr bool toOne = false;
    constexpr DeleteRule cascade = DeleteRule::cascade;
    constexpr DeleteRule nullify = DeleteRule::nullify;
    relate(entities, version, 1, "Client", "contacts", toMany, cascade, //
        "ContactPerson", "client", toOne, nullify);
    relate(entities, version, 1, "Client", "documents", toMany, nullify, //
        "Document", "client", toOne, nullify);
    relate(entities, version, 1, "Document", "items", toMany, cascade, //
        "LineItem", "document", toOne, nullify);
    relate(entities, version, 1, "LineItem", "children", toMany, cascade, //
        "LineItem", "parent", toOne, nullify);
    relate(entities, version, 3, "Document", "discounts", toMany, cascade, //
        "Discount", "document", toOne, nullify);
    relate(entities, version, 3, "Document", "fees", toMany, cascade, //
        "Fee", "document", toOne, nullify);
    relate(entities, version, 4, "Project", "documents", toMany, nullify, //
        "Document", "project", toOne, nullify);
    relate(entities, version, 7, "Document", "payments", toMany, cascade, //
        "Payment", "document", toOne, nullify);
    relate(entities, version, 7, "Document", "reminders", toMany, cascade, //
        "Reminder", "document", toOne, nullify);
    relate(entities, version, 9, "Client", "timeEntries", toMany, nullify, //
        "TimeEntry", "client", toOne, nullify);
    relate(entities, version, 9, "Project", "timeEntries", toMany, nullify, //
        "TimeEntry", "project", toOne, nullify);
}

ObjectModel build(int version, bool withClasses)
{
    if (version < 1 || version > DataModel::currentVersion)
        return {};
    QList<EntityDescription> entities;
    addEntities(entities, version, withClasses);
    addRelationships(entities, version);
    if (version == DataModel::currentVersion) {
        for (EntityDescription &entity : entities) {
            // The money overview reads its sums from these alone: overdue invoices by client
            // and currency in index order; drafts, invoices not due yet and the most overdue
            // by status and due date.
            if (entity.name != u"Document")
                continue;
            const QStringList amounts {QStringLiteral("cachedTotalMinorUnits"),
                QStringLiteral("cachedLateFeesMinorUnits"), QStringLiteral("cachedPaidMinorUnits")};
            entity.indexes.append(QStringList {QStringLiteral("statusRaw"),
                                      QStringLiteral("client_pk"), QStringLiteral("currencyCode"),
                                      QStringLiteral("kindRaw"), QStringLiteral("dueDate")}
                + amounts);
            entity.indexes.append(
                QStringList {QStringLiteral("statusRaw"), QStringLiteral("dueDate"),
                    QStringLiteral("kindRaw"), QStringLiteral("currencyCode")}
                + amounts);
            // Numbering looks up whether a number is taken on every new and saved document.
            entity.indexes.append({QStringLiteral("number"), QStringLiteral("kindRaw")});
        }
    }
    return ObjectModel(version, std::move(entities));
}

} // namespace

const ObjectModel &DataModel::model()
{
    // A function-local static is initialised exactly once, even when several
    // threads arrive at the same time.
    static const ObjectModel current = build(currentVersion, true);
    return current;
}

ObjectModel DataModel::model(int version)
{
    return build(version, false);
}

QList<ObjectModel> DataModel::olderModels()
{
    static const QList<ObjectModel> older = [] {
        QList<ObjectModel> models;
        for (int version = currentVersion - 1; version >= 1; --version)
            models.append(build(version, false));
        return models;
    }();
    return older;
}
