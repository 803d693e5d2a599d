/*
 * Checks how ProgramOptions reads a command line. Most tests write the line as one string, which
 * split() turns into an argument list for ProgramOptions::parse(), and then ask the parsed object
 * whether the run is automated, which value an option took or which usage error came out. Two
 * tables feed the parameterized tests, so a new row there is a new test, named after the row's
 * first field.
 */
#include "app/start/ProgramOptions.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Puts a program name in front, as a real argument list has one. It splits at each single space
// and knows no quotes, so a value in a table row can't contain a space, and two spaces in a row
// would give an empty argument.
QStringList split(const char *line)
{
    QStringList arguments {QStringLiteral("quillmoor")};
    const QString text = QString::fromUtf8(line);
    // Splitting an empty string gives a list holding one empty string, so without this check the
    // no_arguments row would parse two arguments instead of one.
    if (!text.isEmpty())
        arguments += text.split(u' ');
    return arguments;
}

struct AutomatedRow
{
    const char *name;
    const char *arguments;
    bool automated;
};

class AutomatedRun : public ::testing::TestWithParam<AutomatedRow>
{
};

TEST_P(AutomatedRun, is_decided_by_the_command_line)
{
    const ProgramOptions options = ProgramOptions::parse(split(GetParam().arguments));

    EXPECT_EQ(options.isAutomatedRun(), GetParam().automated);
}

// The near-miss row pins exact matching: a capital letter, a missing last letter and a single dash
// each keep an option from counting.
const AutomatedRow kAutomatedRows[] = {
    {"no_arguments", "", false},
    {"unknown_options", "--verbose -platform offscreen", false},
    {"self_check_with_path", "--self-check report.json", true},
    {"self_check_last", "--self-check", true},
    {"render_samples_with_folder", "--render-samples out", true},
    {"screenshots_alone", "--screenshots shots", false},
    {"show_previews", "--show-previews", true},
    {"show_assistants_among_others", "--sample-english --show-assistants", true},
    {"assistant_test_server", "--assistant-test-server", true},
    {"show_mode_as_self_check_value", "--self-check --show-email", true},
    {"near_miss_spelling", "--show-Previews --show-preview -show-time", false},
    {"appearance_alone", "--appearance=dark", false},
};
INSTANTIATE_TEST_SUITE_P(Table, AutomatedRun, ::testing::ValuesIn(kAutomatedRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProgramOptions, every_show_mode_makes_the_run_automated_also_as_argument_zero)
{
    // The first parse has the mode at index 0, with no program name before it; the second has it
    // at index 2, behind a word that is no option.
    for (const QString &mode : ProgramOptions::showModes()) {
        EXPECT_TRUE(ProgramOptions::parse({mode}).isAutomatedRun()) << mode.toStdString();
        EXPECT_TRUE(ProgramOptions::parse({QStringLiteral("quillmoor"), QStringLiteral("x"), mode})
                        .isAutomatedRun());
    }
    EXPECT_EQ(ProgramOptions::showModes().size(), 11);
}

TEST(ProgramOptions, self_check_report_path_is_optional)
{
    EXPECT_EQ(ProgramOptions::parse(split("--self-check r.json")).selfCheckReportPath(),
        QStringLiteral("r.json"));
    // The path is an optional with three outcomes: "r.json" when given, an empty string when the
    // option stands without a value, and no value at all when the option is absent, as the last
    // check shows.
    EXPECT_EQ(ProgramOptions::parse(split("--self-check")).selfCheckReportPath(), QString());
    const ProgramOptions followed = ProgramOptions::parse(split("--self-check --screenshots s"));
    EXPECT_EQ(followed.selfCheckReportPath(), QString());
    EXPECT_EQ(followed.screenshotsFolder(), QStringLiteral("s"));
    EXPECT_TRUE(followed.usageError().isEmpty());
    EXPECT_FALSE(ProgramOptions::parse(split("--show-time")).selfCheckReportPath());
}

struct UsageRow
{
    const char *name;
    const char *arguments;
    const char *error;
};

class MissingValue : public ::testing::TestWithParam<UsageRow>
{
};

TEST_P(MissingValue, is_a_usage_error_not_the_next_option)
{
    const ProgramOptions options = ProgramOptions::parse(split(GetParam().arguments));

    EXPECT_EQ(options.usageError(), QString::fromUtf8(GetParam().error));
}

// An empty error means the line is accepted, which includes an option the program doesn't know.
const UsageRow kUsageRows[] = {
    {"render_samples_last", "--render-samples", "--render-samples needs a folder."},
    {"render_samples_before_option", "--render-samples --show-time",
        "--render-samples needs a folder."},
    {"screenshots_last", "--self-check --screenshots", "--screenshots needs a folder."},
    {"both_values_given", "--render-samples out --screenshots s", ""},
    {"unknown_option_without_value", "--frobnicate", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, MissingValue, ::testing::ValuesIn(kUsageRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProgramOptions, missing_folder_makes_no_sample_rendering)
{
    const ProgramOptions options = ProgramOptions::parse(split("--render-samples"));

    EXPECT_FALSE(options.renderSamplesFolder());
    EXPECT_FALSE(options.isAutomatedRun());
}

TEST(ProgramOptions, print_options_and_first_prefixed_argument)
{
    // The prefix is given twice to show that the earlier argument wins: light, not dark.
    const ProgramOptions options
        = ProgramOptions::parse(split("--print-build-info --appearance=light --appearance=dark"));

    EXPECT_TRUE(options.printBuildInfo());
    EXPECT_FALSE(options.printAssistantTools());
    EXPECT_EQ(options.firstWithPrefix(QStringLiteral("--appearance=")),
        QStringLiteral("--appearance=light"));
    EXPECT_FALSE(options.firstWithPrefix(QStringLiteral("--sample-currency=")));
}

} // namespace
