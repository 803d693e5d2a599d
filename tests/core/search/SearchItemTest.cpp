/*
 * Pins down what a search entry gives back for the values it was built from. A set of default
 * values is changed in one or two places, turned into an entry by item(), and the entry is then
 * read back or compared with another. Besides the plain fields, the tests cover folded text,
 * equality and hashing, copies, and the keys made from ids. A separate table ties each kind to its
 * raw number and heading.
 */
#include "core/search/SearchItem.h"

#include "core/store/BackgroundRead.h"

#include <QTimeZone>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Raw number and place in allSearchKinds must agree, so reordering the kinds fails here: raw 4,
// for example, must be the client kind both at index 4 and through searchKindFromRawValue.
TEST(SearchKind, raw_values_and_headings)
{
    const struct
    {
        int raw;
        SearchKind kind;
        const char *title;
    } rows[] = {
        {0, SearchKind::action, "Actions"},
        {1, SearchKind::invoice, "Invoices"},
        {2, SearchKind::quote, "Quotes"},
        {3, SearchKind::recurring, "Recurring Invoices"},
        {4, SearchKind::client, "Clients"},
        {5, SearchKind::catalogItem, "Catalog"},
        {6, SearchKind::project, "Projects"},
    };

    // The loop indexes allSearchKinds by row, so a size mismatch has to stop the test before it
    // can read past the end.
    ASSERT_EQ(allSearchKinds.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allSearchKinds[i], rows[i].kind) << rows[i].title;
        EXPECT_EQ(searchKindFromRawValue(rows[i].raw), rows[i].kind) << rows[i].title;
        EXPECT_EQ(title(rows[i].kind), QLatin1String(rows[i].title));
    }
    // -1 and 7 sit just outside the range 0 to 6 and 32767 lies far beyond it; each must give no
    // kind rather than a wrong one.
    for (int raw : {-1, 7, 32767})
        EXPECT_EQ(searchKindFromRawValue(raw), std::nullopt) << raw;
}

// The eight given values of an entry, to change one at a time.
struct Fields
{
    QString id = QStringLiteral("client-1");
    SearchKind kind = SearchKind::client;
    // The ü here and the ß below make the folding test cover more than lower-casing.
    QString title = QString::fromUtf16(u"Müller GmbH");
    QString subtitle = QString::fromUtf16(u"Hauptstraße 5");
    QString systemImage = QStringLiteral("building.2");
    QString keywords = QStringLiteral("K-7 Anna");
    std::optional<QDateTime> date = QDateTime(QDate(2026, 5, 3), QTime(9, 0), Qt::UTC);
    std::optional<QUuid> recordID = QUuid(QStringLiteral("{6f1c6f0e-2d4b-4a63-9a8e-0f6c1b2d3e4f}"));

    // Builds a fresh entry on each call, so comparing two results compares contents, not one
    // object with itself.
    [[nodiscard]] SearchItem item() const
    {
        return SearchItem(id, kind, title, subtitle, systemImage, keywords, date, recordID);
    }
};

TEST(SearchItem, folds_title_subtitle_and_keywords_separately)
{
    Fields plain;
    plain.title = QStringLiteral("New Invoice");
    plain.subtitle.clear();
    plain.keywords.clear();

    EXPECT_EQ(Fields().item().foldedTitle(), QStringLiteral("muller gmbh"));
    // The three parts are joined in this order by single spaces, and ß folds to ss.
    EXPECT_EQ(Fields().item().foldedText(), QStringLiteral("muller gmbh hauptstrasse 5 k-7 anna"));
    // Empty parts keep their separators: the title, a space, no subtitle, a space and no keywords
    // leave two spaces at the end.
    EXPECT_EQ(plain.item().foldedText(), QStringLiteral("new invoice  "));
}

TEST(SearchItem, equality_and_hash_cover_every_field)
{
    const struct
    {
        const char *name;
        void (*change)(Fields &);
    } rows[] = {
        {"id",
            [](Fields &f) {
                f.id = QStringLiteral("client-2");
            }},
        {"kind",
            [](Fields &f) {
                f.kind = SearchKind::project;
            }},
        {"title",
            [](Fields &f) {
                f.title += u'.';
            }},
        {"subtitle",
            [](Fields &f) {
                f.subtitle.clear();
            }},
        {"image",
            [](Fields &f) {
                f.systemImage = QStringLiteral("person");
            }},
        {"keywords",
            [](Fields &f) {
                f.keywords.clear();
            }},
        {"date_later",
            [](Fields &f) {
                f.date = f.date->addSecs(1);
            }},
        {"date_absent",
            [](Fields &f) {
                f.date.reset();
            }},
        {"record_other",
            [](Fields &f) {
                f.recordID = QUuid::createUuid();
            }},
        {"record_absent",
            [](Fields &f) {
                f.recordID.reset();
            }},
    };

    const SearchItem item = Fields().item();
    EXPECT_EQ(Fields().item(), item);
    // Entries built separately from the same values must hash alike, or a hash lookup would miss
    // an equal entry.
    EXPECT_EQ(qHash(Fields().item()), qHash(item));
    for (const auto &row : rows) {
        // Starting from the defaults for each row keeps changes from piling up, so a failure names
        // the one field that was ignored.
        Fields fields;
        row.change(fields);
        EXPECT_NE(fields.item(), item) << row.name;
        // Stricter than a hash has to be, since unequal entries may collide; here it shows that
        // the changed field enters the hash.
        EXPECT_NE(qHash(fields.item()), qHash(item)) << row.name;
    }
}

// An entry packs its texts and date: each reads back as given, whatever its characters.
TEST(SearchItem, reads_every_field_back_as_given)
{
    // Half of a surrogate pair followed by a letter is not valid UTF-16, so a trip through UTF-8
    // would replace it and the text would come back changed.
    const QString loneSurrogate = QString(QChar(0xd83d)) + QStringLiteral("x");
    // Title and subtitle often need different storage in one row: "Müller" fits in Latin-1, while
    // the € in its subtitle doesn't.
    const struct
    {
        const char *name;
        QString title;
        QString subtitle;
    } texts[] = {
        {"ascii", QStringLiteral("INV-2024-001"), QStringLiteral("Acme")},
        {"latin1", QString::fromUtf16(u"Müller"), QString::fromUtf16(u"Straße · €100.00")},
        {"wide", QString::fromUtf16(u"東京 株式会社"), QString::fromUtf16(u"🧾 Ünïcode")},
        {"lone_surrogate_title", loneSurrogate, QStringLiteral("plain")},
        {"lone_surrogate_subtitle", QString::fromUtf16(u"Ä"), loneSurrogate},
        {"empty_title", QString(), QStringLiteral("only a subtitle")},
        {"empty_subtitle", QStringLiteral("only a title"), QString()},
    };
    for (const auto &row : texts) {
        Fields fields;
        fields.title = row.title;
        fields.subtitle = row.subtitle;
        const SearchItem item = fields.item();
        // QString compares null and empty as equal, so the rows with an empty text don't tell
        // those two apart.
        EXPECT_EQ(item.title(), row.title) << row.name;
        EXPECT_EQ(item.subtitle(), row.subtitle) << row.name;
        // Each copy gets a new Copies, which lives until the end of this statement, so nothing
        // carries over from an earlier row.
        EXPECT_EQ(item.copied(*std::make_unique<BackgroundRead::Copies>()), item) << row.name;
    }
    // The same characters split elsewhere between title and subtitle make another entry.
    Fields ab;
    ab.title = QStringLiteral("ab");
    ab.subtitle = QStringLiteral("c");
    Fields a = ab;
    a.title = QStringLiteral("a");
    a.subtitle = QStringLiteral("bc");
    // Both pairs run together as "abc"; only the boundary, after two characters or after one,
    // tells them apart.
    EXPECT_NE(ab.item(), a.item());

    // Berlin's clocks jump from 02:00 to 03:00 on this day, so 02:30 is a local time that doesn't
    // exist.
    const QDateTime local(QDate(2026, 3, 29), QTime(2, 30), QTimeZone("Europe/Berlin"));
    // The last value is one millisecond more than a day before the epoch, 1969-12-30 23:59:59.999
    // UTC, which tests a negative count that isn't a whole second.
    for (const std::optional<QDateTime> &date :
        {std::optional<QDateTime>(), std::optional(QDateTime()), std::optional(local),
            std::optional(QDateTime::fromMSecsSinceEpoch(-86'400'001, Qt::UTC))}) {
        Fields fields;
        fields.date = date;
        const SearchItem item = fields.item();
        // No date and a date that is present but invalid are two different states, so presence is
        // checked apart from validity.
        EXPECT_EQ(item.date().has_value(), date.has_value());
        if (date) {
            EXPECT_EQ(item.date()->isValid(), date->isValid());
            EXPECT_EQ(*item.date(), *date);
        }
    }

    // More image names than an entry numbers: each still reads back.
    QList<SearchItem> items;
    // All 300 entries are made before the first is read, so a later name that displaced an earlier
    // one would show up.
    for (int i = 0; i < 300; ++i) {
        Fields fields;
        fields.systemImage = QStringLiteral("image.%1").arg(i);
        items.append(fields.item());
    }
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(items[i].systemImage(), QStringLiteral("image.%1").arg(i)) << i;

    Fields fields;
    fields.id = QStringLiteral("action-New Invoice");
    fields.recordID.reset();
    const SearchItem action = fields.item();
    EXPECT_EQ(action.id(), fields.id);
    EXPECT_EQ(action.recordID(), std::nullopt);
    EXPECT_EQ(action.keywords(), fields.keywords);
    // Dropping the keywords must leave the other fields alone, including an id that has no record
    // behind it.
    const SearchItem bare = action.withoutKeywords();
    EXPECT_EQ(bare.keywords(), QString());
    EXPECT_EQ(bare.id(), fields.id);
    EXPECT_EQ(bare.systemImage(), fields.systemImage);
    EXPECT_EQ(bare.title(), fields.title);
    EXPECT_EQ(bare.subtitle(), fields.subtitle);
}

} // namespace

// An entry keeps an id that spells its record as the source alone: every id still reads back
// exactly as given, and the key tells apart exactly what the id does.
TEST(SearchItem, ids_read_back_as_given_and_keys_follow_them)
{
    const QUuid record = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    const QString upper = record.toString(QUuid::WithoutBraces).toUpper();
    const QString documentID = SearchItem::idOf(SearchItem::Source::document, record);
    // The rows below depend on this exact spelling, prefix and capitals included, so the test
    // stops if it differs.
    ASSERT_EQ(documentID, QStringLiteral("doc-") + upper);
    // Only some of these ids could be rebuilt from a source and the record. The others name a
    // different record, have none, use small letters or carry another prefix, so rebuilding them
    // would give back a changed id.
    const struct
    {
        const char *name;
        QString id;
        std::optional<QUuid> recordID;
    } rows[] = {
        {"document", documentID, record},
        {"client", SearchItem::idOf(SearchItem::Source::client, record), record},
        {"another_record", documentID, QUuid::createUuid()},
        {"no_record", documentID, std::nullopt},
        {"small_letters", QStringLiteral("doc-") + upper.toLower(), record},
        {"unknown_prefix", QStringLiteral("invoice-") + upper, record},
        {"action", QStringLiteral("action-New Invoice"), std::nullopt},
    };
    for (const auto &row : rows) {
        const SearchItem item(row.id, SearchKind::invoice, QStringLiteral("INV-1"), {}, {}, {},
            std::nullopt, row.recordID);
        EXPECT_EQ(item.id(), row.id) << row.name;
        EXPECT_EQ(item.key(), SearchItem::keyOf(row.id)) << row.name;
        EXPECT_EQ(qHash(item.key()), qHash(SearchItem::keyOf(row.id))) << row.name;
        for (const auto &other : rows) {
            // Several rows share documentID and must then share its key, so only pairs with
            // different ids are compared. Letter case counts: "doc-" with small letters needs a
            // key of its own.
            if (other.id != row.id)
                EXPECT_FALSE(item.key() == SearchItem::keyOf(other.id)) << row.name << other.name;
        }
    }
}
