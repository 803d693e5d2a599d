/*
 * Builds the schema the store tests share, entity by entity, from two small helpers that fill in
 * the attribute and relationship descriptions. Relationships refer to entities and inverses by
 * name, so both ends have to be changed together. The finished model is made on the first call of
 * model() and then shared by its callers.
 */
#include "tests/core/store/TestModel.h"

namespace TestModel {

namespace {

// The type decides whether the attribute is optional: a uuid, date or binary one is and gets no
// default, even if one is passed. The others are required and take the given default or an empty
// value of their kind: sortIndex gets 0, taxExempt false, name an empty string, while
// paymentTermsDays keeps the -1 passed for a client.
AttributeDescription attribute(const QString &name, AttributeType type, QVariant defaultValue = {})
{
    AttributeDescription description;
    description.name = name;
    description.type = type;
    const bool optional = type == AttributeType::uuid || type == AttributeType::date
        || type == AttributeType::binary;
    description.optional = optional;
    if (!optional)
        description.defaultValue = defaultValue.isValid() ? defaultValue
            : type == AttributeType::string               ? QVariant(QString())
            : type == AttributeType::boolean              ? QVariant(false)
                                                          : QVariant(0);
    return description;
}

// The inverse is the name of the relationship on the destination that leads back here: contacts on
// Client names client, and client on ContactPerson names contacts.
RelationshipDescription relationship(const QString &name, const QString &destination, bool toMany,
    DeleteRule rule, const QString &inverse)
{
    RelationshipDescription description;
    description.name = name;
    description.destination = destination;
    description.toMany = toMany;
    description.deleteRule = rule;
    description.inverse = inverse;
    return description;
}

ObjectModel build()
{
    using T = AttributeType;
    EntityDescription client {QStringLiteral("Client"), QStringLiteral("QMClient")};
    client.attributes = {attribute("uuid", T::uuid), attribute("createdAt", T::date),
        attribute("name", T::string), attribute("number", T::string),
        attribute("paymentTermsDays", T::integer16, -1)};
    // The rules differ on purpose of the schema: contacts go with their client, documents outlive
    // it and lose the link.
    client.relationships
        = {relationship("contacts", "ContactPerson", true, DeleteRule::cascade, "client"),
            relationship("documents", "Document", true, DeleteRule::nullify, "client")};
    // Client is the one entity here with a record class of its own, so the one that sets a
    // factory.
    client.makeRecord = [] {
        return std::make_unique<Client>();
    };

    EntityDescription contact {QStringLiteral("ContactPerson"), QStringLiteral("NSManagedObject")};
    contact.attributes = {attribute("uuid", T::uuid), attribute("name", T::string),
        attribute("sortIndex", T::integer32)};
    contact.relationships
        = {relationship("client", "Client", false, DeleteRule::nullify, "contacts")};

    EntityDescription document {QStringLiteral("Document"), QStringLiteral("NSManagedObject")};
    document.attributes = {attribute("uuid", T::uuid), attribute("createdAt", T::date),
        attribute("kindRaw", T::integer16), attribute("number", T::string),
        attribute("title", T::string), attribute("issueDate", T::date),
        attribute("paymentTermsDays", T::integer16, 14),
        attribute("cachedTotalMinorUnits", T::integer64), attribute("taxExempt", T::boolean),
        attribute("tags", T::string), attribute("languageCode", T::string, QStringLiteral("en"))};
    document.relationships
        = {relationship("client", "Client", false, DeleteRule::nullify, "documents"),
            relationship("items", "LineItem", true, DeleteRule::cascade, "document")};

    EntityDescription line {QStringLiteral("LineItem"), QStringLiteral("NSManagedObject")};
    // A new line has a quantity of 1000 thousandths, which is one. The cast makes the default a
    // 64-bit value like the attribute.
    line.attributes = {attribute("uuid", T::uuid), attribute("sortIndex", T::integer32),
        attribute("title", T::string),
        attribute("quantityThousandths", T::integer64, qlonglong(1000)),
        attribute("unitPriceMinorUnits", T::integer64)};
    // Both children and parent lead to LineItem itself. Deleting a line cascades down through its
    // children, while deleting a child leaves its parent in place.
    line.relationships = {relationship("document", "Document", false, DeleteRule::nullify, "items"),
        relationship("children", "LineItem", true, DeleteRule::cascade, "parent"),
        relationship("parent", "LineItem", false, DeleteRule::nullify, "children")};

    EntityDescription email {QStringLiteral("EmailTemplate"), QStringLiteral("NSManagedObject")};
    email.attributes = {attribute("uuid", T::uuid), attribute("modifiedAt", T::date),
        attribute("subject", T::string)};

    EntityDescription sample {QStringLiteral("Sample"), QStringLiteral("NSManagedObject")};
    sample.attributes = {attribute("uuid", T::uuid), attribute("date", T::date),
        attribute("text", T::string), attribute("small", T::integer16),
        attribute("medium", T::integer32), attribute("large", T::integer64),
        attribute("flag", T::boolean), attribute("data", T::binary)};

    return ObjectModel(3, {client, contact, document, line, email, sample});
}

} // namespace

const ObjectModel &model()
{
    // Initialised once, even when threads race for the first call, and kept until the program
    // ends, so callers may hold on to the reference.
    static const ObjectModel instance = build();
    return instance;
}

} // namespace TestModel
