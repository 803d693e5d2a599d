/*
 * Checks typing into DayEdit with real key events: a complete date replaces the shown one, an
 * invalid or incomplete one leaves it alone, and Escape drops the typing. A single selected
 * section can still be edited alone. The last test checks that the size hint leaves room for a
 * long written-out date. The widgets need an active window and the focus before keys reach them as
 * they would for a user.
 */
#include "ui/views/widgets/DayEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The date before typing, and the expected result of each row whose text is refused.
const QDate kShown(2026, 3, 7);

// One typed text, the way it is entered and finished, and the date the field must then hold.
struct TypedDayRow
{
    const char *name;
    const char *locale;
    bool home; // the cursor put at the start; otherwise all of the text selected
    const char *typed;
    bool byReturn; // otherwise by leaving the field
    QDate expected;
};

// The locale sets the order: "15.10.26" in German and "10/15/26" in US English are both 15 October
// 2026. "31.02.26" names no real day and "15.10" has no year, so both leave 7 March 2026.
const TypedDayRow kTypedDayRows[] = {
    {"german_all_selected", "de_DE", false, "15.10.26", true, QDate(2026, 10, 15)},
    {"german_from_the_start", "de_DE", true, "15.10.26", false, QDate(2026, 10, 15)},
    {"german_single_digits_and_a_full_year", "de_DE", false, "5.1.2027", false,
        QDate(2027, 1, 5)},
    {"english_month_first", "en_US", false, "10/15/26", true, QDate(2026, 10, 15)},
    {"no_such_day_keeps_the_date", "de_DE", false, "31.02.26", true, kShown},
    {"no_year_keeps_the_date", "de_DE", true, "15.10", false, kShown},
};

class DayEditTyping : public ::testing::TestWithParam<TypedDayRow>
{
};

TEST_P(DayEditTyping, a_typed_date_replaces_the_whole_date)
{
    const TypedDayRow &row = GetParam();
    // Widgets take the default locale when they are built, so it is switched only around their
    // construction and then put back for other tests. This copy has to be made before the switch.
    const QLocale before;
    QLocale::setDefault(QLocale(QString::fromLatin1(row.locale)));
    QWidget window;
    auto *edit = new DayEdit;
    // A second field, so that there is somewhere for the focus to go when a row finishes by
    // leaving.
    auto *elsewhere = new QLineEdit;
    QLocale::setDefault(before);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(elsewhere);
    edit->setDate(kShown);
    window.show();
    QApplication::setActiveWindow(&window);
    // Attached after setDate(), so the initial date is not counted as a change.
    QSignalSpy changes(edit, &QDateEdit::dateChanged);

    edit->setFocus();
    if (row.home)
        QTest::keyClick(edit, Qt::Key_Home);
    else
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromLatin1(row.typed));
    if (row.byReturn)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        elsewhere->setFocus();

    EXPECT_EQ(edit->date(), row.expected);
    // The text must be in the field's own format too, not as it was typed: "5.1.2027" is to be
    // rewritten.
    EXPECT_EQ(edit->text(), edit->locale().toString(row.expected, edit->displayFormat()));
    // Never a half-typed date (QDateEdit itself repeats the date on Return).
    for (const QList<QVariant> &change : std::as_const(changes))
        EXPECT_EQ(change.value(0).toDate(), row.expected);
    // A refused text may cause no signal at all, so one is required only where the date really
    // changes.
    if (row.expected != kShown)
        EXPECT_FALSE(changes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, DayEditTyping, ::testing::ValuesIn(kTypedDayRows),
    [](const auto &info) { return std::string(info.param.name); });

// Escape must restore both the date and its text. After that, typing "21" with the day section
// selected changes 7 March to 21 March, with month and year untouched.
TEST(DayEdit, escape_drops_the_typing_and_a_selected_section_is_edited_as_before)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QWidget window;
    auto *edit = new DayEdit(&window);
    QLocale::setDefault(before);
    edit->setDate(kShown);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("15.1"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->date(), kShown);
    EXPECT_EQ(edit->text(), QStringLiteral("07.03.26"));

    // The day section selected, as a click or Tab leaves it.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Right);
    edit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(edit, QStringLiteral("21"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->date(), QDate(2026, 3, 21));
}

} // namespace

TEST(DayEdit, is_wide_enough_for_the_longest_day_of_its_form)
{
    // QDateEdit measures its first and last days only: 14 September 1752, 31 December 9999.
    DayEdit edit;
    edit.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    edit.setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy"));
    // Joins the longest English weekday and month names with a two-digit day, so a width taken
    // from shorter dates would cut it off.
    edit.setDate(QDate(2025, 9, 24));
    // Takes exactly the size the field asks for, so the last check measures the hint itself.
    edit.resize(edit.sizeHint());
    static_cast<QWidget &>(edit).show();
    QCoreApplication::processEvents();

    const QLineEdit *line = edit.findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"Wednesday, 24 September 2025");
    // Compares the room inside the line edit with the drawn width of the text; anything less would
    // clip the date.
    EXPECT_GE(line->contentsRect().width(), line->fontMetrics().horizontalAdvance(line->text()));
}
