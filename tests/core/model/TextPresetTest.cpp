/*
 * Checks how text presets are stored, listed, titled and created. Records go into an in-memory
 * store, and the results are read back through the record's own accessors and through
 * TextPreset::all. The title rule runs from a table, one test per row. The creation tests first
 * set up presets with known sort indexes, because saveNew picks the next index from what its
 * context already holds.
 */
#include "core/model/TextPreset.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(TextPreset, attributes_round_trip_through_their_accessors)
{
    // The raw kind 101 must come back unchanged: the fallback to intro belongs to kind(), not to
    // the stored number.
    expectRoundTrip<TextPreset>({
        ACCESSOR(TextPreset, uuid, setUuid, uuid(0)),
        ACCESSOR(TextPreset, kindRaw, setKindRaw, qint16(101)),
        ACCESSOR(TextPreset, title, setTitle, text(2)),
        ACCESSOR(TextPreset, text, setText, text(3)),
        ACCESSOR(TextPreset, sortIndex, setSortIndex, qint32(100004)),
    });
}

TEST(TextPreset, reads_an_unknown_kind_as_intro_and_lists_one_kind_in_order)
{
    InMemoryStore store;
    auto preset = [&](qint16 kindRaw, qint32 index) {
        TextPreset *record = store.insert<TextPreset>();
        record->setKindRaw(kindRaw);
        record->setSortIndex(index);
        return record;
    };
    // The later index goes in first, so a list in insertion order would fail.
    TextPreset *closingLater = preset(1, 9);
    TextPreset *closing = preset(1, 3);
    TextPreset *unknown = preset(2, 0);
    TextPreset *intro = preset(0, 1);

    EXPECT_EQ(unknown->kind(), TextPresetKind::intro);
    EXPECT_EQ(closing->kind(), TextPresetKind::outro);
    EXPECT_EQ(TextPreset::all(TextPresetKind::outro, store.context()),
        QList<TextPreset *>({closing, closingLater}));
    // The unknown record is missing here although its kind() says intro: all() goes by the stored
    // number, and 2 is not 0.
    EXPECT_EQ(
        TextPreset::all(TextPresetKind::intro, store.context()), QList<TextPreset *>({intro}));
    intro->setKind(TextPresetKind::outro);
    EXPECT_EQ(intro->kindRaw(), 1);
}

namespace {

struct TitleRow
{
    const char *name;
    QString text;
    QString title;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TitleRow. It prints the row's name in place of the raw bytes of the struct.
void PrintTo(const TitleRow &row, std::ostream *out)
{
    *out << row.name;
}

const QString k40 = QString(40, u'a');
// A family emoji joined by zero-width joiners and an "e" with two combining marks: one
// character each as the user sees it.
const QString kFamily = QStringLiteral("👨‍👩‍👧");
const QString kMarked = QStringLiteral("e\u0301\u0323");

QString repeated(const QString &character, int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += character;
    return result;
}

// The ellipsis comes on top of the 40 characters. In the mixed row, 20 families and 21 marked
// letters make 41 characters as seen, so one letter goes, although the text holds 20 * 8 + 21 * 3
// = 223 UTF-16 units.
const TitleRow kTitleRows[] = {
    {"empty", QString(), QString()},
    {"exactly_40", k40 + QStringLiteral("\nmore"), k40},
    {"41_cut_with_ellipsis", k40 + u'b', k40 + u'…'},
    {"emoji_and_marks_count_as_seen", repeated(kFamily, 20) + repeated(kMarked, 21),
        repeated(kFamily, 20) + repeated(kMarked, 20) + u'…'},
    {"forty_marked_stay_whole", repeated(kMarked, 40), repeated(kMarked, 40)},
    {"leading_empty_lines_skipped", QStringLiteral("\n\nThank you\nBye"),
        QStringLiteral("Thank you")},
    {"a_line_of_spaces_is_a_line", QStringLiteral("   \nThank you"), QStringLiteral("   ")},
};

class TextPresetTitle : public ::testing::TestWithParam<TitleRow>
{
};

} // namespace

TEST_P(TextPresetTitle, is_the_first_non_empty_line_cut_to_40_characters)
{
    EXPECT_EQ(TextPreset::titleFor(GetParam().text), GetParam().title);
}

// Row names become part of the test names, so they must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, TextPresetTitle, ::testing::ValuesIn(kTitleRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextPreset, saves_a_new_preset_last_of_its_kind_at_once)
{
    InMemoryStore store;
    TextPreset *closing = store.insert<TextPreset>();
    closing->setKind(TextPresetKind::outro);
    closing->setSortIndex(7);
    TextPreset *intro = store.insert<TextPreset>();
    intro->setKind(TextPresetKind::intro);
    intro->setSortIndex(2);
    store.context()->save();

    // The intro index continues from 2, giving 3 and then 4, while outro goes from 7 to 8. The
    // text keeps its white space; the title loses the line break but keeps the leading space.
    TextPreset *first = TextPreset::saveNew(TextPresetKind::intro, QStringLiteral(" Hi\n"), store.context());
    TextPreset *second = TextPreset::saveNew(TextPresetKind::intro, QStringLiteral("Again"), store.context());
    TextPreset *onlyClosing = TextPreset::saveNew(TextPresetKind::outro, QStringLiteral("Bye"), store.context());

    // There is no save after the calls above, so a clean context shows that saveNew saved by
    // itself.
    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_EQ(store.reloaded(first)->text(), QStringLiteral(" Hi\n"));
    EXPECT_EQ(store.reloaded(first)->title(), QStringLiteral(" Hi"));
    EXPECT_EQ(first->sortIndex(), 3);
    EXPECT_EQ(second->sortIndex(), 4);
    EXPECT_EQ(onlyClosing->sortIndex(), 8);
    EXPECT_EQ(TextPreset::all(TextPresetKind::intro, store.context()),
        QList<TextPreset *>({intro, first, second}));
    EXPECT_EQ(TextPreset::all(TextPresetKind::outro, store.context()),
        QList<TextPreset *>({closing, onlyClosing}));
}

TEST(TextPreset, the_first_preset_of_a_kind_gets_index_0)
{
    InMemoryStore store;
    // An outro at 5 must not push the first intro to 6, as indexes are counted within one kind.
    TextPreset *other = store.insert<TextPreset>();
    other->setKind(TextPresetKind::outro);
    other->setSortIndex(5);

    EXPECT_EQ(TextPreset::saveNew(TextPresetKind::intro, QStringLiteral("x"), store.context())
                  ->sortIndex(),
        0);
}
