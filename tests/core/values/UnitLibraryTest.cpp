/*
 * Checks how UnitLibrary combines the built-in units with custom ones and a set of hidden ones,
 * and what it answers for a unit reference. A reference is plain text: a built-in id such as hour,
 * or custom: followed by an upper-case UUID. One fixture library is queried for labels, titles,
 * codes and choices, and a reference that leads nowhere gets a defined answer in each. The last
 * tests cover the static helpers that check unit codes and turn hidden ids into stored text and
 * back.
 */
#include "core/values/UnitLibrary.h"

#include "core/values/Units.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// QUuid keeps the value and not the letter case, so these still give upper-case references. The
// letters in them matter: with digits alone, a lower-cased reference would equal the original and
// the tests for exact case would prove nothing.
const QUuid kVisitID(QStringLiteral("11111111-aaaa-4bbb-8ccc-000000000001"));
const QUuid kVisitsID(QStringLiteral("11111111-aaaa-4bbb-8ccc-000000000002"));
const QUuid kSessionID(QStringLiteral("11111111-aaaa-4bbb-8ccc-000000000003"));
const QUuid kBlankID(QStringLiteral("11111111-aaaa-4bbb-8ccc-000000000004"));

// Custom units in the order the store hands them over (by sortIndex).
class UnitLibraryTest : public ::testing::Test
{
protected:
    static QString ref(const QUuid &id) { return Units::customUnitID(id); }

    // A custom unit is given as id, singular, plural and code. Between them the four cover a
    // missing plural, a missing singular, words with stray blanks and a unit made of blanks only.
    // The second list hides the built-in units hour and day.
    UnitLibrary m_library {
        {
            {kVisitID, QStringLiteral("visit"), QString(), QStringLiteral(" hur\t")},
            {kVisitsID, QString(), QStringLiteral("visits"), QString()},
            {kSessionID, QStringLiteral("  Sitzung\t"), QString(), QStringLiteral("e48")},
            {kBlankID, QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("  ")},
        },
        {QStringLiteral("hour"), QStringLiteral("day")},
    };
};

struct LabelRow
{
    const char *name;
    QString reference;
    // 1000 is one unit, 1500 one and a half.
    int64_t quantityThousandths;
    DocumentLanguage language;
    // Empty where no word is to follow the number.
    QString expected;
};

// French keeps the singular below two, so 1999 gives heure and 2000 gives heures; German zero
// takes the plural, Stunden. A custom unit with only one of its two words uses that word for any
// quantity. Hiding does not affect labels: hour and day are hidden in the fixture and still have
// their words. A reference has to match exactly, so hours or a lower-case UUID gives an empty
// label.
const LabelRow kLabelRows[] = {
    {"hour_de_one", QStringLiteral("hour"), 1000, DocumentLanguage::german,
        QStringLiteral("Stunde")},
    {"hour_de_two", QStringLiteral("hour"), 2000, DocumentLanguage::german,
        QStringLiteral("Stunden")},
    {"hour_de_zero", QStringLiteral("hour"), 0, DocumentLanguage::german,
        QStringLiteral("Stunden")},
    {"hour_de_minus_one", QStringLiteral("hour"), -1000, DocumentLanguage::german,
        QStringLiteral("Stunde")},
    {"hour_fr_one_and_a_half", QStringLiteral("hour"), 1500, DocumentLanguage::french,
        QStringLiteral("heure")},
    {"hour_fr_just_below_two", QStringLiteral("hour"), 1999, DocumentLanguage::french,
        QStringLiteral("heure")},
    {"hour_fr_two", QStringLiteral("hour"), 2000, DocumentLanguage::french,
        QStringLiteral("heures")},
    {"hour_fr_zero", QStringLiteral("hour"), 0, DocumentLanguage::french, QStringLiteral("heure")},
    {"hidden_unit_still_prints", QStringLiteral("day"), 3000, DocumentLanguage::english,
        QStringLiteral("days")},
    {"flat_rate_en_one", QStringLiteral("flatRate"), 1000, DocumentLanguage::english,
        QStringLiteral("flat rate")},
    {"flat_rate_en_many", QStringLiteral("flatRate"), 7000, DocumentLanguage::english,
        QStringLiteral("flat rate")},
    {"km_nl", QStringLiteral("km"), 1000, DocumentLanguage::dutch, QStringLiteral("km")},
    {"custom_singular_only_many", Units::customUnitID(kVisitID), 3000, DocumentLanguage::english,
        QStringLiteral("visit")},
    {"custom_singular_only_one", Units::customUnitID(kVisitID), 1000, DocumentLanguage::german,
        QStringLiteral("visit")},
    {"custom_plural_only_one", Units::customUnitID(kVisitsID), 1000, DocumentLanguage::english,
        QStringLiteral("visits")},
    {"custom_trimmed", Units::customUnitID(kSessionID), 1000, DocumentLanguage::german,
        QStringLiteral("Sitzung")},
    {"custom_french_rule", Units::customUnitID(kSessionID), 1500, DocumentLanguage::french,
        QStringLiteral("Sitzung")},
    {"custom_without_words", Units::customUnitID(kBlankID), 1000, DocumentLanguage::english,
        QString()},
    {"empty_reference", QString(), 1000, DocumentLanguage::english, QString()},
    {"deleted_custom_unit", QStringLiteral("custom:99999999-AAAA-4BBB-8CCC-000000000001"), 1000,
        DocumentLanguage::english, QString()},
    {"lower_case_custom_reference", QStringLiteral("custom:11111111-aaaa-4bbb-8ccc-000000000001"),
        1000, DocumentLanguage::english, QString()},
    {"title_is_not_a_reference", QStringLiteral("hours"), 2000, DocumentLanguage::english,
        QString()},
};

// Adds WithParamInterface instead of deriving from TestWithParam, because the fixture already
// brings in ::testing::Test and a second copy of that base would be ambiguous.
class UnitLabel : public UnitLibraryTest, public ::testing::WithParamInterface<LabelRow>
{
};

TEST_P(UnitLabel, is_the_word_after_the_quantity)
{
    const LabelRow &row = GetParam();

    EXPECT_EQ(m_library.label(row.reference, row.quantityThousandths, row.language), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UnitLabel, ::testing::ValuesIn(kLabelRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UnitLibraryTest, titles)
{
    // Three cases must stay distinct: an empty reference means no unit and has an empty title, a
    // unit whose words are blank is an Untitled unit, and a reference that matches nothing is a
    // Deleted unit. A unit with only a plural is titled by it.
    const struct
    {
        QString reference;
        QString expected;
    } rows[] = {
        {QString(), QString()},
        {QStringLiteral("hour"), QStringLiteral("Hours")},
        {QStringLiteral("m2"), QString::fromUtf16(u"Square meters (m²)")},
        {ref(kVisitID), QStringLiteral("visit")},
        {ref(kVisitsID), QStringLiteral("visits")},
        {ref(kSessionID), QStringLiteral("Sitzung")},
        {ref(kBlankID), QStringLiteral("Untitled unit")},
        {QStringLiteral("hours"), QStringLiteral("Deleted unit")},
        {QStringLiteral("custom:"), QStringLiteral("Deleted unit")},
        {ref(kVisitID).toLower(), QStringLiteral("Deleted unit")},
    };

    for (const auto &row : rows)
        EXPECT_EQ(m_library.title(row.reference), row.expected) << row.reference.toStdString();
}

TEST_F(UnitLibraryTest, codes)
{
    // Custom codes are trimmed and put in upper case, so the fixture's e48 comes out as E48. C62
    // is the answer whenever there is no code to give: for a blank one, an empty reference or a
    // deleted unit. For word it is the unit's own code.
    const struct
    {
        QString reference;
        QString expected;
    } rows[] = {
        {QStringLiteral("hour"), QStringLiteral("HUR")},
        {QStringLiteral("flatRate"), QStringLiteral("LS")},
        {QStringLiteral("word"), QStringLiteral("C62")},
        {ref(kVisitID), QStringLiteral("HUR")},
        {ref(kSessionID), QStringLiteral("E48")},
        {ref(kVisitsID), QStringLiteral("C62")},
        {ref(kBlankID), QStringLiteral("C62")},
        {QString(), QStringLiteral("C62")},
        {QStringLiteral("custom:99999999-AAAA-4BBB-8CCC-000000000001"), QStringLiteral("C62")},
    };

    for (const auto &row : rows)
        EXPECT_EQ(m_library.code(row.reference), row.expected) << row.reference.toStdString();
}

TEST_F(UnitLibraryTest, choices_leave_out_hidden_units_unless_selected)
{
    // The same library is asked twice, once with nothing selected and once with the hidden unit
    // day selected.
    const QList<UnitChoice> none = m_library.choices(QString());
    const QList<UnitChoice> withDay = m_library.choices(u"day");

    // 13 is the fifteen built-in units less the hidden hour and day; the four custom units follow
    // them. The test must stop here on a mismatch, since first() may not be called on an empty
    // list.
    ASSERT_EQ(none.size(), 13 + 4);
    // week leads because hour and day, which precede it in the built-in order, are hidden.
    EXPECT_EQ(none.first(), (UnitChoice {QStringLiteral("week"), QStringLiteral("Weeks"), false}));
    // Custom units keep the order in which they were handed over, and the last field tells them
    // from built-in ones.
    EXPECT_EQ(none.mid(13),
        (QList<UnitChoice> {
            {ref(kVisitID), QStringLiteral("visit"), true},
            {ref(kVisitsID), QStringLiteral("visits"), true},
            {ref(kSessionID), QStringLiteral("Sitzung"), true},
            {ref(kBlankID), QStringLiteral("Untitled unit"), true},
        }));

    // Selecting day brings back day alone, at its built-in place ahead of week, so the count grows
    // by one and hour stays out.
    ASSERT_EQ(withDay.size(), 14 + 4);
    EXPECT_EQ(withDay.first(), (UnitChoice {QStringLiteral("day"), QStringLiteral("Days"), false}));
    EXPECT_EQ(withDay[1].id, u"week");
    EXPECT_TRUE(std::none_of(
        withDay.begin(), withDay.end(), [](const UnitChoice &c) { return c.id == u"hour"; }));
}

TEST_F(UnitLibraryTest, choices_offer_no_entry_for_a_deleted_custom_unit)
{
    const QList<UnitChoice> choices
        = m_library.choices(u"custom:99999999-AAAA-4BBB-8CCC-000000000001");

    // title would call this reference a Deleted unit, but the list gets no such entry, so a caller
    // finds nothing in it that matches the selection.
    EXPECT_EQ(choices, m_library.choices(QString()));
}

TEST(UnitLibrary, accepts_two_or_three_letters_or_digits)
{
    // Either letter case passes; upper case is applied later, when code() is asked.
    for (const char16_t *code : {u"HUR", u"c62", u"LS", u"E48", u"99", u"aB"})
        EXPECT_TRUE(UnitLibrary::isValidCode(QString::fromUtf16(code)));
    // Blanks are not trimmed here, so typed text has to be trimmed beforehand. Only ASCII letters
    // count, which rules out Ü. The case with a line break catches a pattern ending in $, which
    // would also match just before a final line break.
    for (const char16_t *code :
        {u"", u"H", u"HOUR", u"H-1", u" HUR", u"HUR ", u"HÜR", u"H R", u"H\n"})
        EXPECT_FALSE(UnitLibrary::isValidCode(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
}

TEST(UnitLibrary, hidden_ids_are_stored_sorted_and_read_leniently)
{
    // Sorting makes equal sets give equal text, whatever order their ids are held in.
    EXPECT_EQ(UnitLibrary::storedHiddenUnitIDs({QStringLiteral("week"), QStringLiteral("day")}),
        u"day,week");
    EXPECT_EQ(UnitLibrary::storedHiddenUnitIDs({}), QString());
    // An empty id is dropped on writing, otherwise the text would start with a comma.
    EXPECT_EQ(UnitLibrary::storedHiddenUnitIDs({QString(), QStringLiteral("day")}), u"day");

    EXPECT_EQ(UnitLibrary::hiddenUnitIDs(u",day,,week,"),
        (QSet<QString> {QStringLiteral("day"), QStringLiteral("week")}));
    // Splitting empty text at commas gives one empty piece, which must not end up as an id in the
    // set.
    EXPECT_EQ(UnitLibrary::hiddenUnitIDs(u""), QSet<QString>());
}

} // namespace
