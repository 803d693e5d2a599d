/*
 * Checks the JSON text that DataArchive::exportArchive writes for an in-memory store. Each test
 * gets its own empty store from the fixture, exports it with a fixed app version and moment, and
 * parses the bytes back to look at single members. The raw bytes are checked too, where parsing
 * would hide the layout or a difference between two exports.
 */
#include "core/backup/DataArchive.h"

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "tests/core/backup/BackupTesting.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace {

class DataArchiveTest : public ::testing::Test
{
protected:
    JSON exported(const QDateTime &at)
    {
        return JSON::parsing(DataArchive::exportArchive(*context, "2.1", at));
    }

    // The entity's records in the archive, in their order.
    static JSON::Array recordsOf(const JSON &archive, const QString &entity)
    {
        return (*(*archive["records"])[entity]).array().value_or(JSON::Array());
    }

    // Only the day and the milliseconds vary, so expected texts can be exact: at(2, 7) is exported
    // as 2025-03-02T08:26:53.007Z.
    static QDateTime at(int day, int msec = 0)
    {
        return QDateTime(QDate(2025, 3, day), QTime(8, 26, 53, msec), QTimeZone::utc());
    }

    // Must stay declared before `context`, which is taken from it while the members are
    // initialised in order.
    Store store {DataModel::model(), Store::Location::inMemory(), BackupTesting::quietStore()};
    Context *context = store.viewContext();
};

TEST_F(DataArchiveTest, an_empty_store_gives_every_entity_an_empty_array)
{
    const JSON archive = exported(at(14, 120));
    EXPECT_EQ(archive["app"]->string(), "2.1");
    EXPECT_EQ(archive["exportedAt"]->string(), "2025-03-14T08:26:53.120Z");
    EXPECT_EQ(archive["format"]->string(), "Quillmoor Export");
    EXPECT_EQ(archive["modelVersion"]->intPayload(), DataModel::currentVersion);
    EXPECT_EQ(archive["version"]->intPayload(), 1);
    // The five members above and `records`: a further top-level member fails here.
    EXPECT_EQ(archive.object()->size(), 6);
    const JSON::Object records = *archive["records"]->object();
    EXPECT_EQ(records.size(), 18);
    // Walks the model instead of a list of names, so an entity left out of the export fails under
    // its own name.
    for (const EntityDescription &entity : DataModel::model().entities()) {
        SCOPED_TRACE(entity.name.toStdString());
        EXPECT_EQ(records.value(entity.name), JSON(JSON::Array()));
    }
}

TEST_F(DataArchiveTest, records_carry_their_values_and_to_one_links_by_uuid)
{
    // Inserted first but dated last, so the order checked below can't come from the order of
    // insertion.
    Record *later = context->insertNewObject("Client");
    later->setDateValue(u"createdAt", at(20));
    // The ends of the 64-bit range show that integers don't pass through a double, which would
    // round 9223372036854775807 up by one.
    later->setInt64Value(u"hourlyRateMinorUnits", std::numeric_limits<qint64>::max());
    Record *earlier = context->insertNewObject("Client");
    earlier->setDateValue(u"createdAt", at(2, 7));
    earlier->setInt64Value(u"hourlyRateMinorUnits", std::numeric_limits<qint64>::min());
    Record *document = context->insertNewObject("Document");
    document->setToOne(u"client", earlier);
    Record *line = context->insertNewObject("LineItem");
    line->setToOne(u"document", document);
    Record *subLine = context->insertNewObject("LineItem");
    subLine->setToOne(u"document", document);
    subLine->setToOne(u"parent", line);
    Record *business = context->insertNewObject("Business");
    // 3000 bytes make 4000 Base64 characters, long enough for an encoder that wraps its lines to
    // be noticed below.
    const QByteArray logo(3000, '\x89');
    business->setBinaryValue(u"logoData", logo);
    store.save();

    const QByteArray text = DataArchive::exportArchive(*context, "2.1", at(14));
    // Values that aren't set are left out, not written as null. Neither the logo's repeated "iYmJ"
    // nor a hexadecimal uuid can contain the word by chance.
    EXPECT_FALSE(text.contains("null"));
    EXPECT_TRUE(text.startsWith("{\n")) << "one member per line";
    const JSON archive = JSON::parsing(text);
    const auto uuidText = [](const Record *record) {
        return record->uuidValue(u"uuid").toString(QUuid::WithoutBraces).toUpper();
    };

    const JSON::Array clients = recordsOf(archive, "Client");
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0]["uuid"]->string(), uuidText(earlier));
    EXPECT_EQ(clients[0]["createdAt"]->string(), "2025-03-02T08:26:53.007Z");
    EXPECT_EQ(clients[0]["hourlyRateMinorUnits"]->intPayload(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(clients[1]["hourlyRateMinorUnits"]->intPayload(), std::numeric_limits<qint64>::max());

    const JSON::Array documents = recordsOf(archive, "Document");
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0]["client"]->string(), uuidText(earlier));
    // An unset link, the to-many side of a relationship and an unset date are all absent; the line
    // items name their document instead.
    EXPECT_FALSE(documents[0]["project"]);
    EXPECT_FALSE(documents[0]["items"]);
    EXPECT_FALSE(documents[0]["sentAt"]);

    const JSON::Array lines = recordsOf(archive, "LineItem");
    ASSERT_EQ(lines.size(), 2);
    // The lines were given no dates of their own, so they are told apart by uuid and not by
    // position.
    for (const JSON &each : lines) {
        EXPECT_EQ(each["document"]->string(), uuidText(document));
        EXPECT_FALSE(each["children"]);
        if (each["uuid"]->string() == uuidText(subLine))
            EXPECT_EQ(each["parent"]->string(), uuidText(line));
        else
            EXPECT_FALSE(each["parent"]);
    }

    const JSON::Array businesses = recordsOf(archive, "Business");
    ASSERT_EQ(businesses.size(), 1);
    EXPECT_EQ(businesses[0]["logoData"]->string(), QString::fromLatin1(logo.toBase64()));
    EXPECT_FALSE(businesses[0]["logoData"]->string()->contains(u'\n'));

    // Nothing changed, and a second export differs only in its moment.
    EXPECT_FALSE(context->hasChanges());
    // Once the moment is evened out the bytes must be equal, which also needs a stable order of
    // records and members.
    QByteArray again = DataArchive::exportArchive(*context, "2.1", at(15));
    again.replace("2025-03-15T08:26:53.000Z", "2025-03-14T08:26:53.000Z");
    EXPECT_EQ(again, text);
}

} // namespace
