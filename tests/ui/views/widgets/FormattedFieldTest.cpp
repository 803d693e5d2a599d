/*
 * Checks how a field that shows a whole number as money or as a percentage turns typed text into
 * that number and back. The table types over a starting value and commits with Return: text that
 * parses within range becomes the new value, other text brings the old one back. The remaining
 * tests set the value or the format from code and look at the text and the change signal.
 */
#include "ui/views/widgets/FormattedField.h"

#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/PercentStyle.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Fixed, so that the money texts expected here don't depend on the locale of the machine.
const QLocale kFormattedFieldUS(QLocale::English, QLocale::UnitedStates);

struct CommitRow
{
    const char *name;
    bool money; // otherwise percent
    // Minor units for money (500 shows as 5.00), hundredths of a percent otherwise (1900 shows as
    // 19%).
    qint64 start;
    const char *typed;
    qint64 value;
    const char *shown;
};

const CommitRow kCommitRows[] = {
    {"money_commits_a_parsed_amount", true, 500, "12.5", 1250, "12.50"},
    {"money_keeps_its_value_for_words", true, 500, "twelve", 500, "5.00"},
    {"money_keeps_its_value_for_empty_text", true, 500, "", 500, "5.00"},
    {"money_reads_grouping", true, 0, "$1,000", 100000, "1,000.00"},
    {"percent_commits_parsed_points", false, 1900, "7,5", 750, "7.5%"},
    {"percent_keeps_its_value_beyond_100", false, 1900, "250", 1900, "19%"},
    {"percent_keeps_its_value_for_words", false, 1900, "lots", 1900, "19%"},
};

class FormattedFieldCommit : public ::testing::TestWithParam<CommitRow>
{
};

TEST_P(FormattedFieldCommit, commits_on_return_or_keeps_the_old_value)
{
    const CommitRow &row = GetParam();
    FormattedField field(row.money ? FormattedField::money(MoneyStyle(QStringLiteral("usd"), kFormattedFieldUS))
                                   : FormattedField::percent(PercentStyle()));
    field.setValue(row.start);
    QSignalSpy changed(&field, &FormattedField::valueChanged);

    field.selectAll();
    QTest::keyClicks(&field, QString::fromUtf8(row.typed));
    // Typing an empty text sends no key, so Backspace deletes the selected text; without it Return
    // would meet the old text untouched.
    if (QString::fromUtf8(row.typed).isEmpty())
        QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(changed.count(), 0) << "nothing commits while typing";
    QTest::keyClick(&field, Qt::Key_Return);

    EXPECT_EQ(field.value(), row.value);
    EXPECT_EQ(field.text(), QString::fromUtf8(row.shown));
    // A text that was refused leaves the value as it was, which must not signal.
    EXPECT_EQ(changed.count(), row.value == row.start ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, FormattedFieldCommit, ::testing::ValuesIn(kCommitRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FormattedField, shows_values_set_from_outside_and_signals_only_changes)
{
    FormattedField field(FormattedField::money(MoneyStyle(QStringLiteral("USD"), kFormattedFieldUS)));
    QSignalSpy changed(&field, &FormattedField::valueChanged);

    field.setValue(-250);
    // The same value again is no change, so the count below stays at one.
    field.setValue(-250);

    EXPECT_EQ(field.text(), QStringLiteral("-2.50"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(FormattedField, a_new_currency_shows_the_same_minor_units_anew)
{
    FormattedField field(FormattedField::money(MoneyStyle(QStringLiteral("USD"), kFormattedFieldUS)));
    field.setValue(1250);

    // The number stays and only its reading changes: 1250 is 12.50 in dollars but 1,250 in yen,
    // which has no decimals.
    field.setFormat(FormattedField::money(MoneyStyle(QStringLiteral("JPY"), kFormattedFieldUS)));

    EXPECT_EQ(field.value(), 1250);
    EXPECT_EQ(field.text(), QStringLiteral("1,250"));
}

} // namespace
