/*
 * Checks the quick search from text to result list: folding, splitting a query into words, scoring
 * an entry, then ordering, capping and grouping the matches. The free function
 * QuickSearch::results serves as the yardstick for the prepared QuickSearch::Ranking, which must
 * give the same answer whether built at once, split in two, copied in steps or changed entry by
 * entry. Small hand-written tables fix the rules, and random runs with fixed seeds then compare
 * the two ways on many inputs. The helpers at the top build entries and reduce results to ids, so
 * most expectations can be read as plain lists.
 */
#include "core/search/QuickSearch.h"

#include "core/store/BackgroundRead.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Entries other than actions get a fresh random uuid, so two calls with the same arguments do not
// make the same item. Tests that compare whole items must therefore reuse the ones they made.
SearchItem entry(const QString &id, SearchKind kind, const QString &title,
    const QString &subtitle = {}, const QString &keywords = {},
    std::optional<QDateTime> date = std::nullopt)
{
    return SearchItem(id, kind, title, subtitle, QStringLiteral("doc.text"), keywords, date,
        kind == SearchKind::action ? std::nullopt : std::optional<QUuid>(QUuid::createUuid()));
}

// Counts days from 1 January 2026, at 09:00 UTC: day(120) is 1 May and day(122) is 3 May. A larger
// n is a newer entry.
std::optional<QDateTime> day(int n)
{
    return QDateTime(QDate(2026, 1, 1).addDays(n), QTime(9, 0), Qt::UTC);
}

QStringList ids(const QList<SearchItem> &items)
{
    QStringList result;
    for (const SearchItem &item : items)
        result.append(item.id());
    return result;
}

// The ids the free ranking gives, after checking that a prepared Ranking gives the same.
QStringList ranked(
    const QList<SearchItem> &items, const QString &query, int limit = 6, int total = 30)
{
    // Titles are ordered by the rules of a language, so the locale is fixed to keep the expected
    // order the same on every machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QStringList plain = ids(QuickSearch::results(items, query, limit, total, english));
    EXPECT_EQ(ids(QuickSearch::Ranking(items, english).results(query, limit, total)), plain)
        << query.toStdString();
    return plain;
}

TEST(QuickSearchFold, folds_case_marks_and_width_only)
{
    // Full-width and half-width forms are brought to one width, yet the superscript in m² and the
    // ligature in ﬁle stay. Replacing the folding by full compatibility normalisation would break
    // those two rows. Punctuation and spaces are kept as well, so splitting into words is a
    // separate step.
    const struct
    {
        const char16_t *text;
        const char16_t *folded;
    } rows[] = {
        {u"Müller", u"muller"},
        {u"Café", u"cafe"},
        {u"Straße", u"strasse"},
        {u"GROẞ", u"gross"},
        {u"ＡＢＣ１", u"abc1"},
        {u"ｶﾀｶﾅ", u"カタカナ"},
        {u"m²", u"m²"},
        {u"ﬁle", u"ﬁle"},
        {u"  A-b, (c)\t", u"  a-b, (c)\t"},
        {u"", u""},
    };

    for (const auto &row : rows) {
        EXPECT_EQ(QuickSearch::fold(QString::fromUtf16(row.text)), QString::fromUtf16(row.folded))
            << QString::fromUtf16(row.text).toStdString();
    }
}

TEST(QuickSearchFold, splits_queries_at_every_white_space)
{
    // The separators include a no-break space (U+00A0) and an ideographic space (U+3000), and each
    // word comes out folded: Straße becomes strasse and the full-width ｘ becomes x.
    EXPECT_EQ(QuickSearch::words(QString::fromUtf16(u" Acme\tINV\u00a0Straße\u3000ｘ\n2024 ")),
        (QStringList {QStringLiteral("acme"), QStringLiteral("inv"), QStringLiteral("strasse"),
            QStringLiteral("x"), QStringLiteral("2024")}));
    EXPECT_TRUE(QuickSearch::words(QString::fromUtf16(u" \t\u2003\r\n")).isEmpty());
}

// Each word earns points for its best place and the points are added up. A word at the start of
// the title gives 400, at the start of a later word 250, inside a word 150, and only in the
// subtitle or keywords 50; a title equal to the query gives 1000. So "acme acme" on "Acme Corp"
// makes 400 + 400 = 800, and "ab" on "xab ab" takes the 250 of its second occurrence over the 150
// of the first.
TEST(QuickSearchScore, points_by_where_each_word_stands_in_the_title)
{
    const struct
    {
        const char *name;
        const char16_t *query;
        const char16_t *title;
        const char16_t *subtitle;
        const char16_t *keywords;
        // Empty means no match, which one missing word is enough to cause. It differs from 0, the
        // score of a query without words, which matches everything.
        std::optional<int64_t> score;
    } rows[] = {
        {"no_words", u"  ", u"Anything", u"", u"", 0},
        {"folded_prefix", u"muller", u"Müller GmbH", u"", u"", 400},
        {"subtitle_only", u"strasse", u"Müller GmbH", u"Hauptstraße 5", u"", 50},
        {"equal", u"load-04321", u"LOAD-04321", u"", u"", 1000},
        {"prefix", u"load-04321", u"LOAD-04321 · Website", u"", u"", 400},
        {"after_hyphen", u"2024", u"INV-2024-001", u"", u"", 250},
        {"after_space", u"2024", u"Order 2024", u"", u"", 250},
        {"inside", u"2024", u"INV2024", u"", u"", 150},
        {"later_occurrence_starts_word", u"ab", u"xab ab", u"", u"", 250},
        {"two_words_elsewhere", u"acme invoice", u"INV-0042", u"Acme", u"Acme Invoice 100", 100},
        {"one_word_missing", u"acme invoice", u"Acme", u"", u"", std::nullopt},
        {"missing_first_word", u"zzz acme", u"Acme", u"", u"", std::nullopt},
        {"word_twice", u"acme acme", u"Acme Corp", u"", u"", 800},
    };

    for (const auto &row : rows) {
        const SearchItem item
            = entry(QStringLiteral("x"), SearchKind::client, QString::fromUtf16(row.title),
                QString::fromUtf16(row.subtitle), QString::fromUtf16(row.keywords));

        EXPECT_EQ(
            QuickSearch::score(item, QuickSearch::words(QString::fromUtf16(row.query))), row.score)
            << row.name;
    }
}

TEST(QuickSearchResults, breaks_ties_by_date_then_title_then_input_order)
{
    // Score comes before date: "Old Acme" (250) and the subtitle match (50) are the newest
    // entries, yet they end up last. Among the titles that start with the word (400), dated
    // entries lead, newest first. The rest follow by title, with numbers compared by value, so
    // Item 2 stands before Item 10, and lower case before upper. The two "Acme Same" entries keep
    // their input order.
    const QList<SearchItem> items {
        entry(
            QStringLiteral("may1"), SearchKind::client, QStringLiteral("Acme A"), {}, {}, day(120)),
        entry(
            QStringLiteral("may3"), SearchKind::client, QStringLiteral("Acme B"), {}, {}, day(122)),
        entry(QStringLiteral("item10"), SearchKind::client, QStringLiteral("Acme Item 10")),
        entry(QStringLiteral("item2"), SearchKind::client, QStringLiteral("Acme Item 2")),
        entry(QStringLiteral("upper"), SearchKind::client, QStringLiteral("Acme Item 3")),
        entry(QStringLiteral("lower"), SearchKind::client, QStringLiteral("acme item 3")),
        entry(QStringLiteral("same1"), SearchKind::client, QStringLiteral("Acme Same")),
        entry(QStringLiteral("same2"), SearchKind::client, QStringLiteral("Acme Same")),
        entry(QStringLiteral("lowScoreNewest"), SearchKind::client, QStringLiteral("Old Acme"), {},
            {}, day(300)),
        entry(QStringLiteral("inSubtitle"), SearchKind::client, QStringLiteral("Zeta"),
            QStringLiteral("Acme"), {}, day(400)),
    };

    // The limit of 20 keeps the default of six per kind from cutting this list, as all entries are
    // clients.
    EXPECT_EQ(ranked(items, QStringLiteral("acme"), 20),
        (QStringList {QStringLiteral("may3"), QStringLiteral("may1"), QStringLiteral("item2"),
            QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("item10"),
            QStringLiteral("same1"), QStringLiteral("same2"), QStringLiteral("lowScoreNewest"),
            QStringLiteral("inSubtitle")}));
}

TEST(QuickSearchResults, caps_per_kind_and_in_all_and_groups_by_first_rank)
{
    QList<SearchItem> clients;
    // Each client is a day older than the one before, so equal scores leave them in the order
    // client0, client1 and so on, and the cap of six ends at client5.
    for (int i = 0; i < 10; ++i) {
        clients.append(entry(QStringLiteral("client%1").arg(i), SearchKind::client,
            QStringLiteral("Acme %1").arg(i), {}, {}, day(100 - i)));
    }
    // Ranked below the seventh client, yet taken while the total allows.
    const SearchItem invoice = entry(QStringLiteral("invoice"), SearchKind::invoice,
        QStringLiteral("INV-1"), QStringLiteral("Acme"));
    // The best entry is a quote, so its group comes first whatever the kinds' order.
    const SearchItem quote
        = entry(QStringLiteral("quote"), SearchKind::quote, QStringLiteral("acme"));

    EXPECT_EQ(ranked(clients + QList {invoice, quote}, QStringLiteral("acme")),
        (QStringList {QStringLiteral("quote"), QStringLiteral("client0"), QStringLiteral("client1"),
            QStringLiteral("client2"), QStringLiteral("client3"), QStringLiteral("client4"),
            QStringLiteral("client5"), QStringLiteral("invoice")}));

    // Five full kinds make thirty; the project ranked after them has room in its kind but
    // comes after the thirtieth.
    QList<SearchItem> many;
    const SearchKind full[] = {SearchKind::client, SearchKind::invoice, SearchKind::quote,
        SearchKind::recurring, SearchKind::catalogItem};
    // Eight entries fall to each of the five kinds, newest first. The cap of six is filled by e0
    // to e29, which also uses up the total of 30.
    for (int i = 0; i < 40; ++i) {
        many.append(entry(QStringLiteral("e%1").arg(i), full[i % 5], QStringLiteral("Acme"), {}, {},
            day(200 - i)));
    }
    many.append(entry(
        QStringLiteral("project"), SearchKind::project, QStringLiteral("Acme"), {}, {}, day(1)));
    const QStringList taken = ranked(many, QStringLiteral("acme"));
    EXPECT_EQ(taken.size(), 30);
    EXPECT_FALSE(taken.contains(QStringLiteral("project")));
    EXPECT_EQ(taken.first(), QStringLiteral("e0"));
    // Results are grouped by kind: the first six places hold e0, e5, e10, e15, e20 and e25, so the
    // next group opens at index 6 with e1.
    EXPECT_EQ(taken[6], QStringLiteral("e1"));
}

TEST(QuickSearchResults, empty_query_lists_recent_entries_in_kind_order_without_actions)
{
    // Seven of each non-action kind, in mixed input order. Projects are partly the newest
    // and partly older than all but the catalog, which loses every place.
    const struct
    {
        SearchKind kind;
        int firstDay;
    } blocks[] = {{SearchKind::catalogItem, 1}, {SearchKind::client, 20}, {SearchKind::invoice, 50},
        {SearchKind::recurring, 30}, {SearchKind::quote, 40}};
    QList<SearchItem> items;
    for (int i = 6; i >= 0; --i) {
        for (const auto &block : blocks) {
            const int n = block.firstDay + i;
            items.append(entry(QStringLiteral("d%1").arg(n), block.kind,
                QStringLiteral("Entry %1").arg(n), {}, {}, day(n)));
        }
    }
    // Seven projects compete for six places. 60 to 64 and 9 get in and 8 drops out, while 9 is
    // still newer than the newest catalog entry, day 7.
    for (int n : {8, 60, 61, 62, 63, 64, 9}) {
        items.append(entry(QStringLiteral("d%1").arg(n), SearchKind::project,
            QStringLiteral("Entry %1").arg(n), {}, {}, day(n)));
    }
    // It has the newest date of all, so only the rule against actions can keep it out of the empty
    // query. A typed word still finds it through its keywords.
    items.append(entry(QStringLiteral("action-New Invoice"), SearchKind::action,
        QStringLiteral("New Invoice"), {}, QStringLiteral("create"), day(500)));

    QStringList expected;
    // Each block has days first to first + 6, and the cap drops the oldest: for invoices d56 to
    // d51 stay and d50 goes. Four kinds take 24 places and the projects the last six. Although d64
    // is the newest entry listed, projects come last, because without words the groups follow the
    // order of kinds and not the best rank.
    for (int first : {50, 40, 30, 20}) {
        for (int n = first + 6; n > first; --n)
            expected.append(QStringLiteral("d%1").arg(n));
    }
    expected << QStringLiteral("d64") << QStringLiteral("d63") << QStringLiteral("d62")
             << QStringLiteral("d61") << QStringLiteral("d60") << QStringLiteral("d9");
    for (const QString &query : {QString(), QStringLiteral(" \t ")})
        EXPECT_EQ(ranked(items, query), expected);
    EXPECT_EQ(ranked(items, QStringLiteral("create")),
        QStringList {QStringLiteral("action-New Invoice")});
}

TEST(QuickSearchResults, no_caps_left_gives_nothing)
{
    const QList<SearchItem> items {
        entry(QStringLiteral("a"), SearchKind::client, QStringLiteral("Acme")),
        entry(QStringLiteral("b"), SearchKind::invoice, QStringLiteral("Acme")),
    };
    // Zero and negative caps mean nothing at all, not "no limit", both with and without a query.
    const struct
    {
        const char *name;
        int limit;
        int total;
    } rows[] = {{"limit_0", 0, 30}, {"limit_negative", -1, 30}, {"total_0", 6, 0},
        {"total_negative", 6, -1}};

    for (const auto &row : rows) {
        for (const QString &query : {QString(), QStringLiteral("acme")})
            EXPECT_TRUE(ranked(items, query, row.limit, row.total).isEmpty()) << row.name;
    }
    // Both entries tie on score, date and title, so the single place goes to the one that came
    // first in the input.
    EXPECT_EQ(ranked(items, QStringLiteral("acme"), 1, 1), QStringList {QStringLiteral("a")});
}

TEST(QuickSearchRanking, gives_what_the_plain_ranking_gives)
{
    // The seed makes a run repeatable with the same standard library. Another library may draw
    // other values from the distributions, so expected results are computed and not written down.
    std::mt19937 random(20261214);
    // The bounds are inclusive, hence size - 1; an empty list would make that wrap around.
    const auto pick = [&random](const auto &list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
    };
    const QStringList words {QStringLiteral("Acme"), QStringLiteral("acme"),
        QString::fromUtf16(u"Müller"), QStringLiteral("Item 2"), QStringLiteral("Item 10"),
        QStringLiteral("INV-2024-001"), QStringLiteral("INV2024"), QStringLiteral("Order"),
        QString::fromUtf16(u"Straße"), QStringLiteral("web"), QStringLiteral("Zeta")};
    QList<SearchItem> items;
    for (int i = 0; i < 2000; ++i) {
        const auto kind = SearchKind(std::uniform_int_distribution<int>(0, 6)(random));
        QString title = pick(words);
        if (random() % 2)
            title += u' ' + pick(words);
        // One value in 22 gives an undated entry. Spreading 2000 entries over so few days and
        // titles makes many ties, which is where two rankings are likeliest to differ.
        const int date = std::uniform_int_distribution<int>(-1, 20)(random);
        items.append(entry(QStringLiteral("e%1").arg(i), kind, title, pick(words), pick(words),
            date < 0 ? std::nullopt : day(date)));
    }
    // "zz" occurs in none of the words above and " " adds no word, so queries without matches and
    // queries without words are both drawn.
    const QStringList fragments {QStringLiteral("acme"), QStringLiteral("ACME"),
        QStringLiteral("item"), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("muller"),
        QStringLiteral("2024"), QStringLiteral("-2024"), QStringLiteral("strasse"),
        QStringLiteral("e"), QStringLiteral("zz"), QStringLiteral(" ")};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QuickSearch::Ranking ranking(items, english);
    // The same entries split in two rankings taken as one.
    const QuickSearch::Ranking front(items.mid(0, 1500), english);
    // Where entries tie completely, those of front stood earlier in items, so the merged result
    // has to prefer the first ranking it is given.
    const QuickSearch::Ranking back(items.mid(1500), english);
    // A copy with texts of its own, as an index landing from another thread keeps it, made a
    // few entries at a time as the index lands it.
    BackgroundRead::Copies copies;
    QuickSearch::Ranking copy = ranking.copiedWithoutEntries();
    // Each call copies a few more entries and returns true once the copy is complete, so the loop
    // needs no body.
    while (!ranking.copyEntries(copy, copies, 7)) { }
    ASSERT_EQ(copy.items(), ranking.items());
    for (qsizetype i = 0; i < copy.size(); ++i) {
        EXPECT_EQ(copy.foldedText(i), ranking.foldedText(i));
        const SearchItem &item = ranking.items()[i];
        // Different data pointers show that the copy does not share its texts with the source. An
        // entry with neither title nor subtitle is passed over, having no such text to compare.
        if (!item.title().isEmpty() || !item.subtitle().isEmpty())
            EXPECT_NE(copy.items()[i].textsData(), item.textsData());
    }
    // Each entry is found at its place, by its date and title, as a change finds it.
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_TRUE(copy.holds(items[i], i)) << items[i].id().toStdString();

    int nonEmpty = 0;
    for (int q = 0; q < 200; ++q) {
        QString query;
        const int wordCount = std::uniform_int_distribution<int>(0, 3)(random);
        for (int w = 0; w < wordCount; ++w)
            query += pick(fragments) + u' ';
        // The ranges include a limit of 0 and totals of 0 and -1, so the empty outcome is compared
        // as well.
        const int limit = std::uniform_int_distribution<int>(0, 8)(random);
        const int total = std::uniform_int_distribution<int>(-1, 40)(random);

        const QList<SearchItem> expected
            = QuickSearch::results(items, query, limit, total, english);
        EXPECT_EQ(ranking.results(query, limit, total), expected)
            << query.toStdString() << " limit " << limit << " total " << total;
        EXPECT_EQ(QuickSearch::Ranking::results({&front, &back}, query, limit, total), expected)
            << query.toStdString() << " limit " << limit << " total " << total;
        EXPECT_EQ(copy.results(query, limit, total), expected) << query.toStdString();
        nonEmpty += expected.isEmpty() ? 0 : 1;
    }
    // Guards the test itself: if most queries matched nothing, the comparisons above would pass
    // without showing much.
    EXPECT_GT(nonEmpty, 100);

    // Typed key by key, each query looks among the last one's matches; an entry joining half
    // way through a query is found all the same.
    QuickSearch::Ranking typing = copy;
    QList<SearchItem> typed = items;
    for (int q = 0; q < 20; ++q) {
        QString query;
        for (int w = 0; w < 3; ++w)
            query += pick(fragments) + u' ';
        for (qsizetype end = 1; end <= query.size(); ++end) {
            // A query has at least six characters, three words of one character and a space after
            // each, so the halfway point is reached once in every round. The new title is the
            // query itself, so the entry matches although no earlier prefix could have remembered
            // it.
            if (end == query.size() / 2) {
                typed.append(entry(QStringLiteral("joined%1").arg(q), SearchKind::client,
                    query.trimmed(), {}, {}, day(q)));
                // The place given is the index in typed, so that ties are settled as the plain
                // ranking settles them by input order.
                typing.insert(typed.last(), typed.size() - 1);
            }
            const QString prefix = query.left(end);
            EXPECT_EQ(typing.results(prefix, 6, 30),
                QuickSearch::results(typed, prefix, 6, 30, english))
                << prefix.toStdString();
        }
    }
}

// Entries leaving and joining keep the order a ranking made from the same entries has, with
// many ties of date and title; a copy made before keeps what it held.
// An entry's text keeps the title whole and, of the rest, only pieces that nothing else in
// the text holds; every word is still found, and the entry comes back without its keywords.
TEST(QuickSearchRanking, keeps_each_entrys_text_once)
{
    const SearchItem invoice = entry(QStringLiteral("doc-1"), SearchKind::invoice,
        QStringLiteral("RE-100"), QString::fromUtf8("Acme · €100.00"),
        QString::fromUtf8("Acme 100 100.00 €100.00 Web"));
    const QuickSearch::Ranking ranking({invoice});

    // Of the keywords, Acme, 100, 100.00 and €100.00 already occur in the title or subtitle, so
    // only web is added.
    EXPECT_EQ(ranking.foldedText(0), QString::fromUtf8("re-100 acme · €100.00 web"));
    EXPECT_EQ(ranking.items(), QList<SearchItem> {invoice.withoutKeywords()});
    for (const char *query : {"100", "100.0", "€1", "acme web", "re-1 00.00"})
        EXPECT_EQ(ids(ranking.results(QString::fromUtf8(query), 6, 30)), QStringList {"doc-1"})
            << query;
    // Leaving out repeated pieces must not push the others together, or a word running from one
    // into the next would match.
    EXPECT_TRUE(ranking.results(QStringLiteral("acme100"), 6, 30).isEmpty());
}

// The heap a ranking reports counts what its entries hold.
TEST(QuickSearchRanking, counts_its_entries_texts)
{
    const QString subtitle = QString::fromLatin1("A subtitle long enough to count");
    const auto twoEntries = [&](const QString &second) {
        return QuickSearch::Ranking({entry(QStringLiteral("a"), SearchKind::client, "A", subtitle),
            entry(QStringLiteral("b"), SearchKind::client, "B", second)});
    };
    // Taking the difference of two rankings that differ in one subtitle cancels the fixed costs,
    // whatever they are.
    const qsizetype shorter = twoEntries(QString()).bytes();
    const qsizetype longer = twoEntries(subtitle).bytes();

    EXPECT_GT(shorter, 0);
    // A QString holds two bytes per character, so the 31 characters add at least 62 bytes. It is a
    // lower bound because other stored text may grow too. Both entries are given the same string,
    // and the second one still has to count.
    EXPECT_GE(longer - shorter, 2 * subtitle.size());
}

TEST(QuickSearchRanking, keeps_its_order_as_entries_leave_and_join)
{
    std::mt19937 random(1060);
    // Draws from 0 to n - 1, so n must be at least 1; callers check for an empty list before
    // drawing an index from it.
    const auto below = [&random](qsizetype n) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(random));
    };
    const QStringList titles {"Acme", "acme", "", "Item 2", "Item 10", "Zeta"};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QList<SearchItem> items;
    // Runs parallel to items: places[i] belongs to items[i], and both are changed together
    // throughout.
    std::vector<int64_t> places;
    int64_t next = 0;
    // Places grow by one to three each time, so they stay in order but have gaps, and a place is
    // not an index. With four dates and six titles many entries tie, and the place then decides.
    const auto make = [&] {
        const qsizetype date = below(4);
        items.append(entry(QStringLiteral("e%1").arg(next), SearchKind(below(7)),
            titles[below(titles.size())], {}, {}, date == 0 ? std::nullopt : day(int(date))));
        places.push_back(next);
        next += 1 + below(3);
    };
    for (int i = 0; i < 40; ++i)
        make();
    QuickSearch::Ranking ranking(items, places, english);
    // Taken before any change and compared at the very end, to show that later edits do not reach
    // an earlier copy.
    const QuickSearch::Ranking before = ranking;
    const QList<SearchItem> beforeItems = before.items();
    for (int step = 0; step < 300; ++step) {
        if (below(10) == 0) {
            // Many at once, some of them not in the ranking.
            QList<QuickSearch::Ranking::Placed> removed;
            QList<QuickSearch::Ranking::Placed> added;
            for (qsizetype n = below(6); n > 0 && !items.isEmpty(); --n) {
                const qsizetype at = below(items.size());
                // The entry and its place are copied out before both lists close the gap, after
                // which the index stands for another entry.
                removed.append({items[at], places[size_t(at)]});
                items.remove(at);
                places.erase(places.begin() + at);
            }
            // This entry was never inserted, so update has to pass over it and still carry out the
            // rest of the batch.
            removed.append({entry("none", SearchKind::client, "Acme"), 0});
            for (qsizetype n = 5 + below(6); n > 0; --n) {
                make();
                added.append({items.last(), places.back()});
            }
            ranking.update(removed, added);
        } else if (below(2) == 0 && !items.isEmpty()) {
            const qsizetype at = below(items.size());
            ASSERT_TRUE(ranking.remove(items[at], places[size_t(at)]));
            // The entry is already gone and the place is one off, so nothing may be removed. A
            // temporary copy takes the call, which keeps ranking itself out of it. Both calls read
            // the lists, so the lists are trimmed only afterwards.
            EXPECT_FALSE(QuickSearch::Ranking(ranking).remove(items[at], places[size_t(at)] + 1));
            items.remove(at);
            places.erase(places.begin() + at);
        } else {
            make();
            ranking.insert(items.last(), places.back());
        }
        // A ranking built anew from the surviving entries and places is the reference after every
        // step. The assertions stop at the first difference, so the reported step is the one that
        // caused it.
        const QuickSearch::Ranking fresh(items, places, english);
        ASSERT_EQ(ranking.items(), fresh.items()) << "step " << step;
        for (qsizetype i = 0; i < fresh.size(); ++i)
            ASSERT_EQ(ranking.foldedText(i), fresh.foldedText(i)) << "step " << step;
        // Caps of 3 and 9 are small enough to cut results, so a wrong order also shows up as a
        // wrong choice of entries.
        for (const QString &query : {QString(), QStringLiteral("acme"), QStringLiteral("item 1")})
            ASSERT_EQ(ranking.results(query, 3, 9), fresh.results(query, 3, 9));
    }
    EXPECT_EQ(before.items(), beforeItems);
}

} // namespace
