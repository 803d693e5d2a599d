/*
 * Sets attributes of records by key and reads them back, looking at value, type and absence. The
 * table writes through one store and reads through a second on the same folder, so what it
 * compares has been through the file. The two remaining tests stay with a single in-memory store
 * and cover what unset attributes read as and how a record tracks changes between saves.
 */
#include "core/store/Record.h"

#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/core/store/TestModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct ValueRow
{
    const char *name;
    const char *key;
    QVariant value;
    QVariant expected; // invalid: same as value
};

class AttributeRoundTrip : public ::testing::TestWithParam<ValueRow>
{
};

TEST_P(AttributeRoundTrip, survives_save_and_a_fresh_store)
{
    const ValueRow &row = GetParam();
    QTemporaryDir directory;
    const auto location = Store::Location::directory(directory.path());
    {
        // Closed at the end of this block, before the second store opens the same folder.
        Store store(TestModel::model(), location);
        Record *sample = store.viewContext()->insertNewObject("Sample");
        sample->setValue(QString::fromLatin1(row.key), row.value);
        store.save();
    }

    Store store(TestModel::model(), location);
    const QList<Record *> samples = store.viewContext()->fetch({"Sample"});

    // Stops the test here on a mismatch, as the next line indexes the first record.
    ASSERT_EQ(samples.size(), 1);
    const QVariant read = samples[0]->value(QString::fromLatin1(row.key));
    const QVariant expected = row.expected.isValid() ? row.expected : row.value;
    EXPECT_EQ(read, expected) << read.toString().toStdString();
    // QVariant compares numbers across types, so an int can equal a qlonglong; the type needs its
    // own check.
    EXPECT_EQ(read.typeId(), expected.typeId());
    if (expected.typeId() == QMetaType::QByteArray) {
        // QByteArray's comparison treats null and empty as equal, so an empty value that came back
        // as absent would otherwise go unnoticed.
        EXPECT_EQ(read.toByteArray().isNull(), expected.toByteArray().isNull());
    }
}

// The 987 milliseconds would be lost if dates were kept in whole seconds.
const QDateTime subSecond = QDateTime::fromMSecsSinceEpoch(1'733'000'000'987, Qt::UTC);

// Values at the edges of their types. 40000 must stop at 32767, where a plain cast to 16 bits
// would wrap to -25536. -86'400'001 is one millisecond before 31 December 1969, so rounding
// towards zero would shift it. The binary value gives its length of 7 because its first byte is
// zero and would end a C string at once.
INSTANTIATE_TEST_SUITE_P(Table, AttributeRoundTrip,
    ::testing::Values(ValueRow {"date_with_milliseconds", "date", subSecond, {}},
        ValueRow {
            "date_before_1970", "date", QDateTime::fromMSecsSinceEpoch(-86'400'001, Qt::UTC), {}},
        ValueRow {"date_in_another_zone_reads_as_utc", "date", subSecond.toOffsetFromUtc(3600),
            subSecond},
        ValueRow {"uuid", "uuid", QUuid::fromString(u"{6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8}"), {}},
        ValueRow {"binary", "data", QByteArray("\x00\x01\xff pdf", 7), {}},
        ValueRow {"empty_binary_is_not_absent", "data", QByteArray(""), {}},
        ValueRow {"empty_text", "text", QString(""), {}},
        ValueRow {"text_with_quotes_and_emoji", "text",
            QString::fromUtf8("O'Brien \"Ltd\" \xF0\x9F\x92\xB6"), {}},
        ValueRow {"int16_minimum", "small", int(std::numeric_limits<qint16>::min()), {}},
        ValueRow {"int16_saturates", "small", 40000, int(std::numeric_limits<qint16>::max())},
        ValueRow {"int32_maximum", "medium", int(std::numeric_limits<qint32>::max()), {}},
        ValueRow {"int64_minimum", "large", qlonglong(std::numeric_limits<qint64>::min()), {}},
        ValueRow {"int64_maximum", "large", qlonglong(std::numeric_limits<qint64>::max()), {}},
        ValueRow {"boolean", "flag", true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecordTest, absent_and_default_values_read_as_their_types_say)
{
    Store store(TestModel::model(), Store::Location::inMemory());
    Record *sample = store.viewContext()->insertNewObject("Sample");
    Record *line = store.viewContext()->insertNewObject("LineItem");

    EXPECT_FALSE(sample->dateValue(u"date").has_value());
    EXPECT_TRUE(sample->binaryValue(u"data").isNull());
    // Text has no absent state in this accessor: an unset one reads as empty but not null, unlike
    // the date and the binary above.
    EXPECT_FALSE(sample->stringValue(u"text").isNull());
    EXPECT_EQ(line->int64Value(u"quantityThousandths"), 1000);

    sample->setDateValue(u"date", subSecond);
    // Clears the date just set, so the check below sees a removed value and not one that was never
    // there.
    sample->setDateValue(u"date", std::nullopt);
    sample->setStringValue(u"text", QString());
    EXPECT_FALSE(sample->value(u"date").isValid());
    EXPECT_FALSE(sample->stringValue(u"text").isNull());
    // An unknown key reads as an invalid value, just as the cleared date does, and doesn't throw.
    EXPECT_FALSE(sample->value(u"unknown").isValid());
}

TEST(RecordTest, changed_keys_and_committed_values_follow_the_last_save)
{
    Store store(TestModel::model(), Store::Location::inMemory());
    Record *client = store.viewContext()->insertNewObject("Client");
    client->setStringValue(u"name", "Old");
    store.save();

    // Changes are measured against the save above, so "Old" stays the committed value until the
    // next save, which also empties the list of changed keys.
    client->setStringValue(u"name", "New");

    EXPECT_EQ(client->changedKeys(), QStringList {"name"});
    EXPECT_EQ(client->committedValue(u"name"), QVariant("Old"));
    store.save();
    EXPECT_TRUE(client->changedKeys().isEmpty());
}

} // namespace
