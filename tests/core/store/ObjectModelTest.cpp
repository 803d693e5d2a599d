/*
 * Checks the SQL an object model generates and its lookups by name. The fixture opens a fresh
 * in-memory SQLite database for each test; the first test runs the generated statements there and
 * reads the schema back through rows(). The second asks the model directly and leaves the database
 * unused.
 */
#include "core/store/ObjectModel.h"

#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/TestModel.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class ObjectModelTest : public ::testing::Test
{
protected:
    ObjectModelTest() { sqlite3_open(":memory:", &db); }
    ~ObjectModelTest() override { sqlite3_close(db); }

    QStringList rows(const QString &sql)
    {
        return StoreFiles::rowsOf(db, sql.toUtf8().constData());
    }

    sqlite3 *db = nullptr;
};

TEST_F(ObjectModelTest, statements_make_one_table_per_entity_with_typed_columns_and_indexes)
{
    for (const QString &statement : TestModel::model().createStatements())
        ASSERT_EQ(
            sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << statement.toStdString();

    // Each row comes back as one string, its values joined by bars in the order selected.
    // "pk|INTEGER|0||1" is thus a column without a default that is the primary key, whereas the ''
    // in "number|TEXT|1|''|0" is a default of empty text.
    const QStringList columns
        = rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('Document')");
    const QStringList indexes
        = rows("SELECT name FROM pragma_index_list('LineItem') ORDER BY name");
    const QStringList tables
        = rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");

    EXPECT_EQ(columns,
        (QStringList {"pk|INTEGER|0||1", "uuid|BLOB|0||0", "createdAt|REAL|0||0",
            "kindRaw|INTEGER|1|0|0", "number|TEXT|1|''|0", "title|TEXT|1|''|0",
            "issueDate|REAL|0||0", "paymentTermsDays|INTEGER|1|14|0",
            "cachedTotalMinorUnits|INTEGER|1|0|0", "taxExempt|INTEGER|1|0|0", "tags|TEXT|1|''|0",
            "languageCode|TEXT|1|'en'|0", "client_pk|INTEGER|0||0"}));
    EXPECT_EQ(
        indexes, (QStringList {"LineItem_document_pk", "LineItem_parent_pk", "LineItem_uuid"}));
    EXPECT_TRUE(tables.contains("HistoryTransaction"));
    EXPECT_TRUE(tables.contains("HistoryChange"));
    EXPECT_TRUE(tables.contains("Meta"));
}

TEST_F(ObjectModelTest, lookups_find_entities_attributes_and_relationships_by_name)
{
    const ObjectModel &model = TestModel::model();
    const EntityDescription *line = model.entity(u"LineItem");

    // Stops the test here on a miss, as the lines below dereference the pointer.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(model.entity(u"Nothing"), nullptr);
    EXPECT_EQ(line->attributeIndex(u"title"), 2);
    EXPECT_EQ(line->attribute(u"quantityThousandths")->defaultValue, QVariant(qlonglong(1000)));
    EXPECT_EQ(line->relationship(u"children")->inverse, "parent");
    // "title" is an attribute of this entity, so the relationship lookup must miss it, which gives
    // -1 and not a null pointer as entity() does.
    EXPECT_EQ(line->relationshipIndex(u"title"), -1);
}

} // namespace
