/*
 * Checks when CheckedField shows its warning and what text it hands to the check function. Blank
 * text stays quiet without the check being asked; other text reaches the check untrimmed, and the
 * warning follows its answer. A value given at construction is judged at once.
 */
#include "ui/views/widgets/CheckedField.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// One typed text, whether it warns, and what the check was given.
struct Row
{
    const char *name;
    const char *text;
    bool warns;
    const char *checked; // what the check saw; nullptr when it was not asked
};

const Row kRows[] = {
    {"empty_never_warns", "", false, nullptr},
    {"spaces_never_warn", "   ", false, nullptr},
    {"invalid_text_warns", "not an address", true, "not an address"},
    {"valid_text_is_quiet", "a@b.example", false, "a@b.example"},
    {"check_sees_the_leading_space", " a@b.example", true, " a@b.example"},
};

class CheckedFieldWarning : public ::testing::TestWithParam<Row>
{
};

TEST_P(CheckedFieldWarning, warns_while_the_check_fails)
{
    const Row &row = GetParam();
    // An optional, so that a check never asked (nullopt) differs from one asked about an empty
    // string.
    std::optional<QString> seen;
    CheckedField field(
        QStringLiteral("E-mail"), QString(), QStringLiteral("name@example.com"),
        [&seen](const QString &text) {
            seen = text;
            return !text.contains(QLatin1Char(' ')) && text.contains(QLatin1Char('@'));
        },
        QStringLiteral("This doesn't look like an e-mail address."));
    // Forgets anything the check saw during construction, so only the setText() below counts.
    seen.reset();

    field.lineEdit()->setText(QString::fromUtf8(row.text));

    EXPECT_EQ(field.showsWarning(), row.warns);
    EXPECT_EQ(seen, row.checked ? std::optional(QString::fromUtf8(row.checked)) : std::nullopt);
    EXPECT_EQ(field.text(), QString::fromUtf8(row.text));
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedFieldWarning, ::testing::ValuesIn(kRows),
    [](const auto &info) { return std::string(info.param.name); });

// The check here rejects everything, so the stored "bad" must warn without any edit.
TEST(CheckedField, labels_and_prompts_its_field)
{
    CheckedField field(
        QStringLiteral("IBAN"), QStringLiteral("bad"), QStringLiteral("DE89…"),
        [](const QString &) { return false; }, QStringLiteral("Not a valid IBAN."));

    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("IBAN"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("DE89…"));
    EXPECT_TRUE(field.showsWarning()) << "a stored invalid value is marked at once";
}

} // namespace
