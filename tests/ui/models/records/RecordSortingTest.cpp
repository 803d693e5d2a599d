/*
 * Checks how a click on a column heading changes a sort order, and how records are sorted by
 * several keys. The small types here stand in for real records; `compare` is handed to
 * RecordSorting::sort, which calls it for one key at a time.
 */
#include "ui/models/records/RecordSorting.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

enum class Key { name, size };

struct Sort
{
    Key key = Key::name;
    bool ascending = true;
    bool operator==(const Sort &) const = default;
};

using Order = QList<Sort>;

struct Thing
{
    QString name;
    int size = 0;
};

// Always compares ascending; direction is left to the sort. Names go through the collator passed
// in, so the locale decides.
int compare(const Thing &a, const Thing &b, Key key, const QCollator &collator)
{
    if (key == Key::name)
        return collator.compare(a.name, b.name);
    return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
}

struct ClickRow
{
    const char *name;
    Order before;
    Key clicked;
    Order after;
};

// A click on the leading key flips its direction in place. Another key moves to the front,
// ascending, even if it was descending further back, and is not listed twice.
const ClickRow clickRows[] = {
    {"an_empty_order_takes_the_key", {}, Key::size, {{Key::size, true}}},
    {"the_leading_key_flips", {{Key::name, true}, {Key::size, false}}, Key::name,
        {{Key::name, false}, {Key::size, false}}},
    {"a_descending_leading_key_flips_back", {{Key::size, false}}, Key::size,
        {{Key::size, true}}},
    {"a_later_key_moves_first_ascending", {{Key::name, false}, {Key::size, false}}, Key::size,
        {{Key::size, true}, {Key::name, false}}},
};

class HeaderClick : public ::testing::TestWithParam<ClickRow>
{ };

} // namespace

TEST_P(HeaderClick, gives_the_expected_order)
{
    const ClickRow &row = GetParam();

    const Order after = RecordSorting::clicked(row.before, row.clicked);

    EXPECT_EQ(after, row.after);
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderClick, ::testing::ValuesIn(clickRows),
    [](const ::testing::TestParamInfo<ClickRow> &info) { return std::string(info.param.name); });

TEST(RecordSorting, later_keys_break_ties_and_full_ties_keep_their_order)
{
    Thing a {QStringLiteral("Item 10"), 2};
    Thing b {QStringLiteral("item 9"), 2};
    Thing c {QStringLiteral("Item 9"), 1};
    Thing d {QStringLiteral("Item 9"), 1};
    QList<Thing *> things {&a, &b, &c, &d};

    RecordSorting::sort(
        things, Order {{Key::size, false}, {Key::name, true}}, QLocale(QLocale::English), compare);

    // Size descending puts a and b first. Their tie goes to the name, where numbers count by
    // value: 9 comes before 10, so b leads. c and d are equal in both keys and keep their order.
    EXPECT_EQ(things, (QList<Thing *> {&b, &a, &c, &d}));
}
