/*
 * Pins the database schema, in its current and its earlier versions, and checks how records behave
 * under it. The helpers count or name what a model holds, and the tests compare that with fixed
 * totals and lists, so a change to the schema needs a matching change here. DataModelVersion runs
 * its tests once for each row of kVersions, comparing older models with the current one and
 * creating their tables in SQLite. The last tests save and reload records to see defaults and
 * delete rules at work in a store.
 */
#include "core/model/DataModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace {

// Sums over the entities of a model. The sizes are qsizetype and are narrowed to int to match the
// fields of VersionRow.
int attributeCount(const ObjectModel &model)
{
    int count = 0;
    for (const EntityDescription &entity : model.entities())
        count += int(entity.attributes.size());
    return count;
}

// Counts ends, not pairs: a relationship and its inverse are listed separately, so 22 ends are 11
// pairs.
int relationshipCount(const ObjectModel &model)
{
    int count = 0;
    for (const EntityDescription &entity : model.entities())
        count += int(entity.relationships.size());
    return count;
}

// Keeps the order of the model, so a comparison with a fixed list also catches attributes that
// were moved.
QStringList attributeNames(const EntityDescription &entity)
{
    QStringList names;
    for (const AttributeDescription &attribute : entity.attributes)
        names.append(attribute.name);
    return names;
}

QStringList entityNames(const ObjectModel &model)
{
    QStringList names;
    for (const EntityDescription &entity : model.entities())
        names.append(entity.name);
    return names;
}

} // namespace

TEST(DataModel, current_model_has_every_entity_attribute_and_relationship)
{
    const ObjectModel &model = DataModel::model();

    EXPECT_EQ(model.version(), DataModel::currentVersion);
    // These totals are the same as in the last row of kVersions, so an attribute added to that
    // version has to be counted in both places.
    EXPECT_EQ(model.entities().size(), 18);
    EXPECT_EQ(attributeCount(model), 208);
    EXPECT_EQ(relationshipCount(model), 22);
    // The list is compared in order, so a new entity must be placed here as it stands in the
    // model.
    EXPECT_EQ(entityNames(model),
        QStringList({"Client", "ContactPerson", "Document", "LineItem", "CatalogItem", "Business",
            "TaxRate", "NumberSequence", "CustomUnit", "Discount", "Fee", "TextPreset", "Project",
            "SavedView", "EmailTemplate", "Payment", "Reminder", "TimeEntry"}));
}

TEST(DataModel, current_model_is_one_instance_that_names_the_record_classes)
{
    const ObjectModel &model = DataModel::model();

    // Comparing addresses shows that the call without a version hands out one shared model and
    // does not build a new one each time.
    EXPECT_EQ(&model, &DataModel::model());
    for (const EntityDescription &entity : model.entities()) {
        SCOPED_TRACE(entity.name.toStdString());
        EXPECT_EQ(entity.className, QStringLiteral("QM") + entity.name);
        // Stops before the next line would call an empty factory. The record made there is owned
        // by a temporary and is gone at the end of the statement.
        ASSERT_TRUE(entity.makeRecord);
        EXPECT_NE(entity.makeRecord().get(), nullptr);
    }
}

TEST(DataModel, model_without_classes_differs_from_the_current_one_only_in_class_names)
{
    const ObjectModel &current = DataModel::model();
    // Asking for a version, even the current one, gives a separate model without record classes:
    // its entities have the plain class name and no factory.
    const ObjectModel plain = DataModel::model(DataModel::currentVersion);

    // The loop uses one index for both lists, so they must be equally long.
    ASSERT_EQ(plain.entities().size(), current.entities().size());
    for (qsizetype i = 0; i < plain.entities().size(); ++i) {
        const EntityDescription &entity = plain.entities().at(i);
        SCOPED_TRACE(entity.name.toStdString());
        EXPECT_EQ(entity.className, QStringLiteral("NSManagedObject"));
        EXPECT_FALSE(entity.makeRecord);
        EXPECT_EQ(entity.name, current.entities().at(i).name);
        EXPECT_EQ(entity.since, current.entities().at(i).since);
        EXPECT_EQ(entity.attributes, current.entities().at(i).attributes);
        EXPECT_EQ(entity.relationships, current.entities().at(i).relationships);
    }
    // Class names must not reach the SQL, or the two forms of the same version would create
    // different tables.
    EXPECT_EQ(plain.createStatements(), current.createStatements());
}

TEST(DataModel, attributes_follow_the_rules_for_optionality_and_defaults)
{
    for (const EntityDescription &entity : DataModel::model().entities()) {
        ASSERT_FALSE(entity.attributes.isEmpty());
        // The uuid has to be the first attribute of each entity, as it is the identity of a
        // record.
        const AttributeDescription &first = entity.attributes.first();
        EXPECT_EQ(first.name, QStringLiteral("uuid")) << entity.name.toStdString();
        EXPECT_EQ(first.type, AttributeType::uuid) << entity.name.toStdString();

        for (const AttributeDescription &attribute : entity.attributes) {
            SCOPED_TRACE((entity.name + u'.' + attribute.name).toStdString());
            // These three types have no natural default, so they are optional and start without a
            // value. Attributes of other types must have a default and may not be null.
            const bool hasNoDefault = attribute.type == AttributeType::uuid
                || attribute.type == AttributeType::date || attribute.type == AttributeType::binary;
            EXPECT_EQ(attribute.optional, hasNoDefault);
            EXPECT_EQ(attribute.defaultValue.isValid(), !hasNoDefault);
            // The logo is the one attribute that may be stored outside the database file; a second
            // one has to be added to this condition.
            const bool external = entity.name == QStringLiteral("Business")
                && attribute.name == QStringLiteral("logoData");
            EXPECT_EQ(attribute.allowsExternalBinaryStorage, external);
            // An attribute cannot be older than the entity it belongs to. Equal versions are the
            // usual case of both arriving together.
            EXPECT_GE(attribute.since, entity.since);
            switch (attribute.type) {
            case AttributeType::string:
                EXPECT_EQ(attribute.defaultValue.typeId(), QMetaType::QString);
                break;
            case AttributeType::boolean:
                EXPECT_EQ(attribute.defaultValue.typeId(), QMetaType::Bool);
                break;
            // Both smaller integer types keep their default as an int; only the 64-bit type uses a
            // long long. Defaults are compared by type elsewhere, so the difference matters.
            case AttributeType::integer16:
            case AttributeType::integer32:
                EXPECT_EQ(attribute.defaultValue.typeId(), QMetaType::Int);
                break;
            case AttributeType::integer64:
                EXPECT_EQ(attribute.defaultValue.typeId(), QMetaType::LongLong);
                break;
            default:
                break;
            }
        }
    }
}

TEST(DataModel, every_relationship_is_named_back_by_its_inverse)
{
    // Older models are checked too, because leaving out what came later could cut a relationship
    // off from its other end.
    for (int version = 1; version <= DataModel::currentVersion; ++version) {
        const ObjectModel model = DataModel::model(version);
        for (const EntityDescription &entity : model.entities()) {
            for (const RelationshipDescription &relationship : entity.relationships) {
                SCOPED_TRACE(QStringLiteral("v%1 %2.%3")
                                 .arg(version)
                                 .arg(entity.name, relationship.name)
                                 .toStdString());
                // Looked up in the model of the same version, so the destination must have existed
                // by then. The pointers reach into this model and are valid only while it lives.
                const EntityDescription *destination = model.entity(relationship.destination);
                ASSERT_NE(destination, nullptr);
                const RelationshipDescription *inverse
                    = destination->relationship(relationship.inverse);
                ASSERT_NE(inverse, nullptr);
                EXPECT_EQ(inverse->inverse, relationship.name);
                EXPECT_EQ(inverse->destination, entity.name);
                // Both ends must arrive in the same version, or a model in between would hold one
                // end without the other.
                EXPECT_EQ(inverse->since, relationship.since);
                // A pair always has a to-one end, and only to-many ends cascade.
                EXPECT_TRUE(!relationship.toMany || !inverse->toMany);
                if (!relationship.toMany) {
                    EXPECT_EQ(relationship.deleteRule, DeleteRule::nullify);
                }
            }
        }
    }
}

TEST(DataModel, cascading_relationships_are_the_owned_parts)
{
    // Collected in model order: entities first, then the relationships inside each. The list below
    // has to keep that order.
    QStringList cascading;
    for (const EntityDescription &entity : DataModel::model().entities()) {
        for (const RelationshipDescription &relationship : entity.relationships) {
            if (relationship.deleteRule == DeleteRule::cascade)
                cascading.append(entity.name + u'.' + relationship.name);
        }
    }

    // Deleting the owner deletes these records with it. Relationships not listed here, such as
    // Client.documents, leave the other record in place.
    EXPECT_EQ(cascading,
        QStringList({"Client.contacts", "Document.items", "Document.discounts", "Document.fees",
            "Document.payments", "Document.reminders", "LineItem.children"}));
}

TEST(DataModel, relationship_ends_follow_the_attributes_in_pair_order)
{
    const ObjectModel &model = DataModel::model();
    // The entity is used without a null check, so the name passed in must exist in the model.
    auto names = [&](const char *entityName) {
        QStringList result;
        for (const RelationshipDescription &relationship :
            model.entity(QString::fromLatin1(entityName))->relationships)
            result.append(relationship.name);
        return result;
    };

    EXPECT_EQ(names("Client"), QStringList({"contacts", "documents", "timeEntries"}));
    EXPECT_EQ(names("Document"),
        QStringList({"client", "items", "discounts", "fees", "project", "payments", "reminders"}));
    // LineItem shows the order of pairs: its end of the pair with Document comes first, then both
    // ends of the pair it has with itself, children before parent.
    EXPECT_EQ(names("LineItem"), QStringList({"document", "children", "parent"}));
    EXPECT_EQ(names("Project"), QStringList({"documents", "timeEntries"}));
    EXPECT_EQ(names("TimeEntry"), QStringList({"client", "project"}));
}

// Expected totals for one schema version. relationshipEnds counts both sides of a pair, as
// relationshipCount does.
struct VersionRow
{
    int version;
    int entities;
    int attributes;
    int relationshipEnds;
};

// Needs no members of its own; it only ties the tests below to a row, which GetParam() returns.
class DataModelVersion : public ::testing::TestWithParam<VersionRow>
{
};

TEST_P(DataModelVersion, has_what_came_up_to_that_version)
{
    const VersionRow row = GetParam();

    const ObjectModel model = DataModel::model(row.version);

    EXPECT_EQ(model.version(), row.version);
    EXPECT_EQ(model.entities().size(), row.entities);
    EXPECT_EQ(attributeCount(model), row.attributes);
    EXPECT_EQ(relationshipCount(model), row.relationshipEnds);
    // Building the model a second time must give the same statements in the same order, so nothing
    // in them may depend on chance or on an earlier call.
    EXPECT_EQ(DataModel::model(row.version).createStatements(), model.createStatements());
    // Older versions keep the current order of what they have.
    const ObjectModel &current = DataModel::model();
    for (const EntityDescription &entity : model.entities()) {
        SCOPED_TRACE(entity.name.toStdString());
        EXPECT_LE(entity.since, row.version);
        // CatalogItem had a different layout in version 1, which cannot be derived from the
        // current one by leaving out newer attributes. Its old layout is checked in a test of its
        // own.
        if (row.version == 1 && entity.name == QStringLiteral("CatalogItem"))
            continue;
        QList<AttributeDescription> expected;
        // Filters the current attributes by the version in which they came. The comparison
        // includes order, so an attribute inserted in the middle of the current list is accepted
        // as long as the older ones keep their sequence. The entity must still exist in the
        // current model.
        for (const AttributeDescription &attribute : current.entity(entity.name)->attributes) {
            if (attribute.since <= row.version)
                expected.append(attribute);
        }
        EXPECT_EQ(entity.attributes, expected);
    }
}

TEST_P(DataModelVersion, tables_can_be_created_in_sqlite)
{
    const ObjectModel model = DataModel::model(GetParam().version);
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Closes the database on leaving the test, also when an assertion returns early.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);

    const QStringList statements = model.createStatements();

    ASSERT_FALSE(statements.isEmpty());
    for (const QString &statement : statements) {
        // SQLite allocates this text only on failure, and it must be released with sqlite3_free,
        // which accepts null. It is reset for each statement so that an old message is not freed
        // twice.
        char *error = nullptr;
        const int rc
            = sqlite3_exec(db.get(), statement.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << statement.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    sqlite3_stmt *query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(),
                  "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                  "name = ?",
                  -1, &query, nullptr),
        SQLITE_OK);
    for (const EntityDescription &entity : model.entities()) {
        const QByteArray name = entity.name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the name, so the statement does not depend on the
        // lifetime of the byte array.
        sqlite3_bind_text(query, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(query, 0), 1) << name.constData();
        // The statement is reused, and a new name can be bound only after a reset.
        sqlite3_reset(query);
    }
    // Must come before db is destroyed, because sqlite3_close refuses to close while a statement
    // is still open.
    sqlite3_finalize(query);
}

// One row per version: entities, attributes and relationship ends. A version need not add
// entities: version 5 keeps 14 and only goes from 151 to 161 attributes, and version 10 adds a
// single attribute. Of the 7 attributes gained in version 2, one comes from CatalogItem, which
// grew from 7 to 8.
const VersionRow kVersions[] = {
    {1, 8, 94, 8},
    {2, 9, 101, 8},
    {3, 12, 134, 12},
    {4, 14, 151, 14},
    {5, 14, 161, 14},
    {6, 15, 167, 14},
    {7, 17, 186, 18},
    {8, 17, 197, 18},
    {9, 18, 207, 22},
    {10, 18, 208, 22},
};

INSTANTIATE_TEST_SUITE_P(Versions, DataModelVersion, ::testing::ValuesIn(kVersions),
    [](const ::testing::TestParamInfo<VersionRow> &info) {
        // Names the runs v1, v2 and so on. GoogleTest requires these names to be unique, so a
        // version may have only one row.
        return "v" + std::to_string(info.param.version);
    });

TEST(DataModel, catalog_item_changed_its_layout_after_the_first_version)
{
    const ObjectModel first = DataModel::model(1);
    const ObjectModel second = DataModel::model(2);

    const EntityDescription *before = first.entity(u"CatalogItem");
    const EntityDescription *after = second.entity(u"CatalogItem");

    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // Version 1 kept the tax on the item itself as vatBasisPoints. Version 2 replaced it with a
    // reference in taxRateID, added createdAt and put currencyCode before unit.
    EXPECT_EQ(attributeNames(*before),
        QStringList({"uuid", "name", "details", "unitPriceMinorUnits", "vatBasisPoints", "unit",
            "currencyCode"}));
    EXPECT_EQ(before->attribute(u"vatBasisPoints")->type, AttributeType::integer32);
    EXPECT_EQ(attributeNames(*after),
        QStringList({"uuid", "createdAt", "name", "details", "unitPriceMinorUnits", "currencyCode",
            "unit", "taxRateID"}));
    // The layout has not changed since version 2, so a later change to it has to be reflected
    // here.
    EXPECT_EQ(attributeNames(*DataModel::model().entity(u"CatalogItem")), attributeNames(*after));
}

TEST(DataModel, older_models_run_from_the_previous_version_down_to_the_first)
{
    const QList<ObjectModel> older = DataModel::olderModels();

    // The current version is not part of the list. With a current version of 10 there are 9
    // models, from 9 at index 0 down to 1 at index 8.
    ASSERT_EQ(older.size(), DataModel::currentVersion - 1);
    for (qsizetype i = 0; i < older.size(); ++i) {
        EXPECT_EQ(older.at(i).version(), DataModel::currentVersion - 1 - i);
        EXPECT_EQ(older.at(i).entities().first().className, QStringLiteral("NSManagedObject"));
    }
}

TEST(DataModel, versions_outside_the_known_range_give_an_empty_model)
{
    // The nearest values on both sides of the range, and a negative one. The result is an empty
    // model with version 0 and no exception, so a caller has to check for it.
    for (int version : {0, -1, DataModel::currentVersion + 1}) {
        const ObjectModel model = DataModel::model(version);
        EXPECT_EQ(model.version(), 0) << version;
        EXPECT_TRUE(model.entities().isEmpty()) << version;
    }
}

// The expected value is a QVariant because its type is checked as well as its content.
struct DefaultRow
{
    const char *entity;
    const char *key;
    QVariant expected;
};

// Write each value in the type the attribute is stored in: a plain 14 is an int, while
// quantityThousandths is a 64-bit attribute and needs qlonglong.
const DefaultRow kDefaults[] = {
    {"Business", "languageCode", QStringLiteral("en")},
    {"Business", "paymentTermsDays", 14},
    {"Business", "invoiceNumberFormat", QStringLiteral("INV-{yyyy}-{###,y}")},
    {"Business", "quoteNumberFormat", QStringLiteral("Q-{yyyy}-{###,y}")},
    {"Business", "creditNoteNumberFormat", QStringLiteral("CN-{yyyy}-{###,y}")},
    {"Business", "clientNumberFormat", QStringLiteral("C-{####}")},
    {"Business", "fileNameFormat", QStringLiteral("{type} {number} - {client}")},
    {"Business", "templateID", QStringLiteral("classic")},
    {"Business", "accentColorHex", QStringLiteral("#2F6FED")},
    {"Business", "templateFont", QStringLiteral("system")},
    {"Business", "logoPosition", QStringLiteral("left")},
    {"Business", "logoSize", QStringLiteral("medium")},
    {"Business", "paperSize", QStringLiteral("auto")},
    {"Business", "showClientNumber", true},
    {"Business", "showSellerContact", true},
    {"Business", "showPaymentQRCode", true},
    {"Business", "reminderPaymentDays", 7},
    {"Business", "lateFeeFromLevel", 2},
    {"Business", "name", QString()},
    {"LineItem", "quantityThousandths", qlonglong(1000)},
    {"Payment", "method", QStringLiteral("bankTransfer")},
    {"Reminder", "level", 1},
    {"TimeEntry", "isBillable", true},
    {"Document", "paymentTermsDays", 14},
    {"Document", "recurrenceUnitRaw", 1},
    {"Document", "recurrenceInterval", 1},
    {"Document", "recurrenceAnchorDay", 1},
    {"Document", "recurrenceEndCount", 12},
    {"Document", "taxExempt", false},
    {"Client", "paymentTermsDays", -1},
};

TEST(DataModel, new_records_carry_the_defaults_of_their_table)
{
    InMemoryStore store;
    QHash<QString, Record *> saved;
    for (const DefaultRow &row : kDefaults) {
        const QString entity = QString::fromLatin1(row.entity);
        // Rows of the same entity share one record, so each entity is inserted once, when its
        // first row comes up.
        if (!saved.contains(entity))
            saved.insert(entity, store.context()->insertNewObject(entity));
    }

    // Saved and read back below, so the defaults are checked as they come out of the store and not
    // just as set in memory.
    store.context()->save();

    for (const DefaultRow &row : kDefaults) {
        SCOPED_TRACE(std::string(row.entity) + '.' + row.key);
        Record *loaded = store.reloaded(saved.value(QString::fromLatin1(row.entity)));
        ASSERT_NE(loaded, nullptr);
        const QVariant value = loaded->value(QString::fromLatin1(row.key));
        EXPECT_EQ(value, row.expected);
        // Needed besides the comparison above, because QVariant treats an int 1 and a long long 1
        // as equal.
        EXPECT_EQ(value.typeId(), row.expected.typeId());
    }
}

TEST(DataModel, new_records_of_every_entity_hold_defaults_and_no_optional_values)
{
    InMemoryStore store;
    QList<Record *> records;
    for (const EntityDescription &entity : DataModel::model().entities())
        records.append(store.context()->insertNewObject(entity.name));

    store.context()->save();

    // The const view keeps the range loop from detaching the list, which would copy it.
    for (Record *record : std::as_const(records)) {
        Record *loaded = store.reloaded(record);
        ASSERT_NE(loaded, nullptr);
        for (const AttributeDescription &attribute : loaded->entity().attributes) {
            SCOPED_TRACE((loaded->entity().name + u'.' + attribute.name).toStdString());
            const QVariant value = loaded->value(attribute.name);
            // A new document is issued when it is made.
            const bool stampedOnInsert = attribute.name == QStringLiteral("uuid")
                || attribute.name == QStringLiteral("createdAt")
                || attribute.name == QStringLiteral("modifiedAt")
                || (loaded->entity().name == QStringLiteral("Document")
                    && attribute.name == QStringLiteral("issueDate"));
            if (attribute.optional) {
                // The condition works both ways: stamped attributes must have a value and the
                // remaining optional ones must not. A new attribute that is filled on insert has
                // to be added to the condition above.
                EXPECT_EQ(value.isValid(), stampedOnInsert);
            } else {
                EXPECT_EQ(value, attribute.defaultValue);
            }
        }
    }
}

TEST(DataModel, deleting_a_client_deletes_its_contacts_and_keeps_its_documents_and_time)
{
    InMemoryStore store;
    Client *client = store.insert<Client>();
    ContactPerson *contact = store.insert<ContactPerson>();
    Document *document = store.insert<Document>();
    TimeEntry *entry = store.insert<TimeEntry>();
    // The contact is linked from the client's side, the document and the time entry from their
    // own. Either way both ends are set, so the delete finds all three.
    client->addToContacts(contact);
    document->setClient(client);
    entry->setClient(client);
    store.context()->save();

    store.context()->deleteObject(client);
    store.context()->save();

    EXPECT_FALSE(store.isSaved(client));
    EXPECT_FALSE(store.isSaved(contact));
    Document *loadedDocument = store.reloaded(document);
    ASSERT_NE(loadedDocument, nullptr);
    // The document survives with its reference cleared, so it does not point to a client that is
    // gone.
    EXPECT_EQ(loadedDocument->client(), nullptr);
    TimeEntry *loadedEntry = store.reloaded(entry);
    ASSERT_NE(loadedEntry, nullptr);
    EXPECT_EQ(loadedEntry->client(), nullptr);
}

TEST(DataModel, deleting_a_document_deletes_its_parts_and_keeps_its_client_and_project)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    Client *client = store.insert<Client>();
    Project *project = store.insert<Project>();
    LineItem *line = store.insert<LineItem>();
    LineItem *subLine = store.insert<LineItem>();
    Discount *discount = store.insert<Discount>();
    Fee *fee = store.insert<Fee>();
    Payment *payment = store.insert<Payment>();
    Reminder *reminder = store.insert<Reminder>();
    document->setClient(client);
    document->setProject(project);
    document->addToItems(line);
    // The sub-line is linked only to its parent line, so it can go only through two steps: the
    // document deletes the line and the line deletes its children.
    line->addToChildren(subLine);
    document->addToDiscounts(discount);
    document->addToFees(fee);
    document->addToPayments(payment);
    document->addToReminders(reminder);
    store.context()->save();

    store.context()->deleteObject(document);
    store.context()->save();

    // The casts give the list one element type; pointers to different classes would not form a
    // list.
    for (const Record *part : {static_cast<Record *>(document), static_cast<Record *>(line),
             static_cast<Record *>(subLine), static_cast<Record *>(discount),
             static_cast<Record *>(fee), static_cast<Record *>(payment),
             static_cast<Record *>(reminder)})
        EXPECT_FALSE(store.isSaved(part)) << part->entity().name.toStdString();
    Client *loadedClient = store.reloaded(client);
    ASSERT_NE(loadedClient, nullptr);
    // The delete must also be seen from the other side: the client and the project stay but no
    // longer list the document.
    EXPECT_TRUE(loadedClient->documents().isEmpty());
    Project *loadedProject = store.reloaded(project);
    ASSERT_NE(loadedProject, nullptr);
    EXPECT_TRUE(loadedProject->documents().isEmpty());
}
