/*
 * Checks how PlainText wraps text in an isolate, U+2068 before and U+2069 after, so that its
 * writing direction stays contained. A row holds an input and the exact result, and one test feeds
 * both isolated and needsIsolation from it.
 */
#include "core/values/PlainText.h"

#include <gtest/gtest.h>

namespace {

struct IsolationRow
{
    const char *name;
    QString text;
    QString isolated;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// IsolationRow.
void PrintTo(const IsolationRow &row, std::ostream *out)
{
    *out << row.name;
}

// Open marks are closed innermost first: U+202C ends an embedding or override, U+2069 ends an
// isolate. In A, U+2067, B, U+202E, C the override gets U+202C, the inner isolate U+2069, and the
// wrapper then its own U+2069.
const IsolationRow kIsolations[] = {
    {"left_to_right_text_stays_as_it_is", QStringLiteral("Acme GmbH, 20095 (2)"),
        QStringLiteral("Acme GmbH, 20095 (2)")},
    {"arabic", QStringLiteral("\u0634\u0631\u0643\u0629"),
        QStringLiteral("\u2068\u0634\u0631\u0643\u0629\u2069")},
    {"hebrew_after_latin", QStringLiteral("Dan \u05d3\u05e0\u05d9"),
        QStringLiteral("\u2068Dan \u05d3\u05e0\u05d9\u2069")},
    {"arabic_indic_digits", QStringLiteral("\u0661\u0662"),
        QStringLiteral("\u2068\u0661\u0662\u2069")},
    {"right_to_left_letter_beyond_the_basic_plane", QStringLiteral("x\U00010900"),
        QStringLiteral("\u2068x\U00010900\u2069")},
    {"an_override_left_open", QStringLiteral("ABC\u202eDEF"),
        QStringLiteral("\u2068ABC\u202eDEF\u202c\u2069")},
    {"embeddings_closed_and_left_open", QStringLiteral("\u202bA\u202aB\u202cC"),
        QStringLiteral("\u2068\u202bA\u202aB\u202cC\u202c\u2069")},
    {"a_pop_that_closes_nothing", QStringLiteral("A\u202cB"), QStringLiteral("\u2068AB\u2069")},
    {"an_isolate_closed_inside", QStringLiteral("A\u2067B\u2069C"),
        QStringLiteral("\u2068A\u2067B\u2069C\u2069")},
    {"an_override_in_an_isolate_left_open", QStringLiteral("A\u2067B\u202eC"),
        QStringLiteral("\u2068A\u2067B\u202eC\u202c\u2069\u2069")},
    {"an_isolate_end_that_would_close_the_field_early", QStringLiteral("A\u2069\u202eB"),
        QStringLiteral("\u2068A\u202eB\u202c\u2069")},
};

class PlainTextIsolation : public ::testing::TestWithParam<IsolationRow>
{
};

} // namespace

// Outside text set beside other text is isolated when it could reorder it, and only then; what
// it leaves open is closed inside, and an end that closes nothing it opened is left out.
TEST_P(PlainTextIsolation, isolates_what_could_reorder_the_text_beside_it)
{
    const IsolationRow &row = GetParam();

    EXPECT_EQ(PlainText::isolated(row.text), row.isolated);
    // The expected flag follows from the row: text that comes back unchanged is text that needed
    // no isolation.
    EXPECT_EQ(PlainText::needsIsolation(row.text), row.text != row.isolated);
}

INSTANTIATE_TEST_SUITE_P(Table, PlainTextIsolation, ::testing::ValuesIn(kIsolations),
    [](const auto &info) { return std::string(info.param.name); });
