/*
 * Checks the rules behind a line's menu, its drag and drop, its unit choices and the place where
 * new lines go, without building a widget. LineRules is called with lines of an open invoice, and
 * the results are compared as text: menuText() flattens a menu to one string, and open.order()
 * lists titles with sub-lines indented by two spaces. Tests that change the order go step by step,
 * each expectation building on the moves before it.
 */
#include "ui/views/editor/LineRules.h"

#include "tests/ui/views/editor/LinesTesting.h"

#include "core/values/UnitLibrary.h"

#include <gtest/gtest.h>

namespace {

// The menu in one line: titles in order, "-" for a separator, "(off)" after a disabled item.
QString menuText(const LineItem &line)
{
    QStringList items;
    // An entry without an action is a separator, so its title and enabled state aren't looked at.
    for (const LineRules::MenuEntry &entry : LineRules::menu(line))
        items.append(entry.action ? entry.title + (entry.enabled ? "" : "(off)") : "-");
    return items.join(QLatin1Char('|'));
}

// A, B (with B1, B2, B3), C (with C1) and D.
class LineRulesTest : public ::testing::Test
{
protected:
    LineRulesTest()
    {
        for (const char *title : {"B1", "B2", "B3"})
            open.addSubLine(open.line("B"), QString::fromLatin1(title));
        open.addSubLine(open.line("C"), QStringLiteral("C1"));
    }

    LineItem *line(const char *title) const { return open.line(QString::fromLatin1(title)); }

    OpenLines open;
};

TEST_F(LineRulesTest, the_menu_shows_what_the_line_allows)
{
    // The rows cover first, middle and last places on both levels. A has no item above to go under
    // and can't move up, D is last and can't move down, and C1 is an only child, so both its moves
    // are off.
    const struct
    {
        const char *line;
        const char *menu;
    } rows[] = {
        {"A", "Add Item Below|Add Sub-item|-|Move Up(off)|Move Down|-|Delete"},
        {"D", "Add Item Below|Add Sub-item|Make Sub-item of Item Above|-|Move Up|Move Down(off)|-|Delete"},
        {"C1", "Add Item Below|Make Item|-|Move Up(off)|Move Down(off)|-|Delete"},
        {"B", "Add Item Below|Add Sub-item|-|Move Up|Move Down|-|Delete Item and Sub-items"},
        {"B1", "Add Item Below|Make Item|-|Move Up(off)|Move Down|-|Delete"},
        {"B2", "Add Item Below|Make Item|-|Move Up|Move Down|-|Delete"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(menuText(*line(row.line)), QString::fromLatin1(row.menu)) << row.line;
}

TEST_F(LineRulesTest, menu_actions_place_lines_as_their_titles_say)
{
    // B2 leaves its parent and lands after the whole block of B, behind B3 and not between B1 and
    // B3.
    LineRules::perform(LineRules::Action::makeItem, *line("B2"), *open.session(), *open.model);
    EXPECT_EQ(open.order(),
        QStringList({"A", "B", "  B1", "  B3", "B2", "C", "  C1", "D"}));
    // Sort indexes start at 0 under each parent: B3 had 2 behind B1 and B2, and closes the gap at
    // 1.
    EXPECT_EQ(line("B3")->sortIndex(), 1) << "the remaining sub-lines are renumbered";

    LineItem *below = LineRules::perform(
        LineRules::Action::addBelow, *line("C1"), *open.session(), *open.model);
    below->setTitle(QStringLiteral("new"));
    // The five titles skipped are A, B, B1, B3 and B2, already checked above.
    EXPECT_EQ(open.order().mid(5), QStringList({"C", "  C1", "new", "D"}))
        << "a sub-line's 'Add Item Below' goes after its parent";
    EXPECT_EQ(open.model->focusTarget(), below->uuid());

    LineItem *sub = LineRules::perform(
        LineRules::Action::addSubItem, *line("A"), *open.session(), *open.model);
    EXPECT_EQ(sub->parent(), line("A"));
    EXPECT_EQ(sub->vatBasisPoints(), line("A")->vatBasisPoints());

    // The menu turns this action off for D, but perform() can still be called with it and must
    // leave the order as it is.
    LineRules::perform(LineRules::Action::moveDown, *line("D"), *open.session(), *open.model);
    EXPECT_EQ(open.order().last(), "D") << "clamped at the end";
}

TEST_F(LineRulesTest, deleting_the_focused_line_or_its_parent_clears_the_focused_line)
{
    open.model->setFocusedLine(line("B2"));
    LineRules::perform(LineRules::Action::remove, *line("C"), *open.session(), *open.model);
    EXPECT_EQ(open.model->focusedLine(), line("B2")) << "another line keeps it";

    // B goes with B1, B2 and B3, so the focused B2 disappears through its parent and the model
    // must let go of it.
    LineRules::perform(LineRules::Action::remove, *line("B"), *open.session(), *open.model);

    EXPECT_EQ(open.model->focusedLine(), nullptr);
    EXPECT_EQ(open.order(), QStringList({"A", "D"}));
}

TEST_F(LineRulesTest, drops_move_within_one_level_only)
{
    // Gives the text a drag of that line would carry, which is all that drop() learns about the
    // dragged line.
    const auto textOf = [this](const char *title) { return LineRules::dragText(*line(title)); };
    const struct
    {
        const char *name;
        const char *target;
        QString text;
        bool accepted;
    } rows[] = {
        {"onto itself", "A", textOf("A"), false},
        {"sub-line onto a top-level line", "A", textOf("B1"), false},
        {"onto another parent's sub-line", "C1", textOf("B1"), false},
        {"text that is no uuid", "A", QStringLiteral("Logo design"), false},
        {"a uuid of no line", "A", QUuid::createUuid().toString(), false},
    };
    for (const auto &row : rows) {
        const std::optional<LineRules::Drop> drop = LineRules::drop(*line(row.target), row.text);
        EXPECT_EQ(drop.has_value(), row.accepted) << row.name;
    }

    // The dragged line takes the target's place. Moving down, A lands behind C at index 2; moving
    // up, D lands before B at index 1.
    const struct
    {
        const char *dragged;
        const char *target;
        QStringList order;
    } moves[] = {
        {"A", "C", {"B", "C", "A", "D"}},
        {"D", "B", {"A", "D", "B", "C"}},
    };
    for (const auto &move : moves) {
        // A new invoice for each move, so the second starts from A, B, C, D again and not from the
        // first one's result.
        OpenLines fresh;
        const LineItem *target = fresh.line(QString::fromLatin1(move.target));
        // Upper case, as any uuid text reads.
        const auto drop = LineRules::drop(
            *target, LineRules::dragText(*fresh.line(QString::fromLatin1(move.dragged))).toUpper());
        ASSERT_TRUE(drop);
        fresh.session()->move(drop->moved, drop->position);
        EXPECT_EQ(fresh.order(), move.order) << move.dragged << " onto " << move.target;
    }

    // B3 takes the place of B1, which pushes B1 and B2 down by one.
    auto drop = LineRules::drop(*line("B1"), textOf("B3"));
    ASSERT_TRUE(drop) << "among sub-lines of one parent";
    open.session()->move(drop->moved, drop->position);
    EXPECT_EQ(open.order().mid(1, 4), QStringList({"B", "  B3", "  B1", "  B2"}));
}

TEST_F(LineRulesTest, a_unit_the_library_lacks_is_offered_with_the_line_s_own_word)
{
    LineItem *a = line("A");
    a->setUnit(QStringLiteral("hour"));
    const UnitLibrary units = open.session()->units();

    QList<UnitChoice> choices = LineRules::unitChoices(*a, units);
    EXPECT_EQ(choices.first().title, QStringLiteral("\u2013"));
    EXPECT_TRUE(choices.first().id.isEmpty());
    // The one beyond the library's own choices is the dash at the top, whose id is empty.
    EXPECT_EQ(choices.size(), units.choices(u"hour").size() + 1) << "no extra for a known unit";

    // An id the library doesn't have. The words set on the line itself are then the one source for
    // a title, and the extra choice comes last.
    a->setUnit(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    a->setUnitSingular(QStringLiteral("Sprint"));
    a->setUnitPlural(QStringLiteral("Sprints"));
    choices = LineRules::unitChoices(*a, units);
    EXPECT_EQ(choices.last(),
        (UnitChoice {QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"), "Sprint"}));
    // 3000 thousandths are a quantity of 3, so the plural word is used; before, at a quantity of
    // 1, it was the singular.
    a->setQuantityThousandths(3000);
    EXPECT_EQ(LineRules::unitChoices(*a, units).last().title, "Sprints");
}

TEST_F(LineRulesTest, additions_follow_the_top_level_line_of_the_focused_one)
{
    EXPECT_EQ(LineRules::referenceLine(nullptr), nullptr);
    EXPECT_EQ(LineRules::referenceLine(line("C")), line("C"));
    // B2 is a sub-line, so its parent B is the reference and an addition goes behind the whole
    // block.
    EXPECT_EQ(LineRules::referenceLine(line("B2")), line("B"));
}

} // namespace
