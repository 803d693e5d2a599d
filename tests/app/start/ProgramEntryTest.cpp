/*
 * Checks what the program answers on its command line before it would open a window: the list of
 * assistant tools, the build information and the complaint about a missing value. The first tests
 * call ProgramEntry directly and compare exact text. The others run the built program as a
 * separate process in a sandboxed home and look at its exit code and output. Most of these also
 * list the home's files before and after the run, because such an answer must leave nothing
 * behind.
 */
#include "app/start/ProgramEntry.h"

#include "StartTesting.h"
#include "app/start/ProgramOptions.h"
#include "core/assistant/AssistantActions.h"
#include "core/values/JSON.h"
#include "ui/models/update/AppUpdates.h"

#include <QDirIterator>

#include <cstdio>

namespace {

// Table rows print as their name.
using ::PrintTo;

TEST(ProgramEntry, tool_list_is_one_line_with_two_sorted_keys_per_tool_in_order)
{
    const QList<ProgramEntry::Tool> tools = {
        {QStringLiteral("list_documents"), QStringLiteral("Lists documents/quotes.")},
        {QStringLiteral("create_client"), QStringLiteral("Makes a \"client\".")},
    };

    // Pins the format byte for byte: "description" sorts before "name", the tools keep the order
    // given, the slash stays unescaped while quotes are escaped, and one newline ends the line.
    EXPECT_EQ(ProgramEntry::toolListText(tools),
        QByteArray(R"([{"description":"Lists documents/quotes.","name":"list_documents"},)"
                   R"({"description":"Makes a \"client\".","name":"create_client"}])"
                   "\n"));
    // No tools still give a valid JSON array, not empty output.
    EXPECT_EQ(ProgramEntry::toolListText({}), QByteArray("[]\n"));
}

// Every automated mode is built: none is refused, the assistant modes included.
TEST(ProgramEntry, no_mode_is_refused)
{
    EXPECT_EQ(ProgramEntry::unbuiltModes(), QStringList());
    // The first string takes the place of the program's name, as in argv. An empty optional means
    // there was no refusal.
    EXPECT_EQ(
        ProgramEntry::refuseUnbuiltModes(
            ProgramOptions::parse({QStringLiteral("quillmoor"),
                QStringLiteral("--assistant-test-server"), QStringLiteral("--show-assistants"),
                QStringLiteral("--show-time"), QStringLiteral("--self-check")}),
            stderr),
        std::nullopt);
}

// The real program, started with a home of its own so that anything it writes shows.
class ProgramProcess : public ::testing::Test
{
protected:
    struct Outcome
    {
        // The defaults read as a crash, so an outcome that was never filled in can't pass for a
        // success.
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray out;
        QByteArray err;
    };

    // Blocks until the program ends. After 60 seconds the expectation fails, but the function
    // still returns what it has, and QProcess kills a program still running when it is destroyed.
    // An exit code means something only after a normal exit, so most tests check the status beside
    // it.
    Outcome run(const QStringList &arguments)
    {
        QProcess process;
        // Set before start(), as a process gets its environment when it is launched.
        process.setProcessEnvironment(sandbox.programEnvironment());
        process.start(QStringLiteral(QUILLMOOR_BINARY), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(),
            process.readAllStandardError()};
    }

    // Every file and folder the program left in its home.
    QStringList leftovers() const
    {
        QStringList found;
        // Hidden entries are included, since settings and caches often go into dot folders.
        QDirIterator it(sandbox.path(QString()),
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }

    // GoogleTest makes a new fixture for each test, so nothing one run leaves behind shows in the
    // next. Tests compare with a list taken beforehand and needn't assume that the home starts
    // empty.
    StartSandbox sandbox;
};

struct PrintRow
{
    // Becomes part of the test's name, so GoogleTest allows only letters, digits and underscores
    // here, and no name twice.
    const char *name;
    const char *arguments;
    int exitCode;
    const char *out;
};

class PrintOption : public ProgramProcess, public ::testing::WithParamInterface<PrintRow>
{
};

TEST_P(PrintOption, answers_and_ends_before_anything_is_made)
{
    const QStringList before = leftovers();

    // Split at each space, so "--self-check --print-assistant-tools" gives two arguments; a single
    // argument can't contain a space in this table.
    const Outcome outcome = run(QString::fromUtf8(GetParam().arguments).split(u' '));

    EXPECT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
    // For a null `out` the expected list is built in the test's own process. This shows that the
    // program prints that list and nothing else, not that the list itself is right.
    EXPECT_EQ(outcome.out,
        GetParam().out ? QByteArray(GetParam().out)
                       : ProgramEntry::toolListText(ProgramEntry::assistantTools()));
    EXPECT_EQ(leftovers(), before);
}

// A null `out` stands for the tool list.
const PrintRow kPrintRows[] = {
    {"tools", "--print-assistant-tools", 0, nullptr},
    {"both_gives_tools_only", "--print-build-info --print-assistant-tools", 0, nullptr},
    {"tools_in_an_automated_run", "--self-check --print-assistant-tools", 0, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Table, PrintOption, ::testing::ValuesIn(kPrintRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgramProcess, tool_list_names_and_describes_the_eighteen_tools_in_order)
{
    const Outcome outcome = run({QStringLiteral("--print-assistant-tools")});

    ASSERT_EQ(outcome.exitCode, 0);
    const std::optional<JSON> printed = JSON::tryParsing(outcome.out);
    ASSERT_TRUE(printed && printed->array());
    const JSON::Array pairs = *printed->array();
    const QList<AssistantTool> &tools = AssistantActions::tools();
    // Both sizes are asserted before the loop, which uses one index for the two lists.
    ASSERT_EQ(pairs.size(), 18);
    ASSERT_EQ(tools.size(), 18);
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pairs[i].object());
        EXPECT_EQ(pairs[i].object()->keys(),
            QStringList({QStringLiteral("description"), QStringLiteral("name")}));
        EXPECT_EQ(pairs[i][QStringLiteral("name")]->string(), tools[i].name);
        EXPECT_EQ(pairs[i][QStringLiteral("description")]->string(), tools[i].description);
    }
    // The loop compares with the app's own tool table, so a wrong text there would go unnoticed.
    // The first tool is therefore also compared with a text written out here.
    EXPECT_EQ(pairs[0].encoded(),
        QByteArray(
            R"({"description":"Your business details, defaults (currency, language, )"
            R"(payment terms, tax rates), the next numbers, and what's missing for )"
            R"(legally complete invoices. Call this first.","name":"get_business_profile"})"));
}

TEST_F(ProgramProcess, build_info_names_the_version_and_the_update_checker)
{
    const QStringList before = leftovers();

    const Outcome outcome = run({QStringLiteral("--print-build-info")});

    // Known from the build's feed option, not from the code under test.
    constexpr bool builtIn = QUILLMOOR_TEST_CHECKS_BUILT_IN;
    EXPECT_EQ(outcome.status, QProcess::NormalExit);
    // A build without the update checker still prints both lines, but ends with 1, so a script can
    // tell from the exit code alone.
    EXPECT_EQ(outcome.exitCode, builtIn ? 0 : 1);
    EXPECT_EQ(outcome.out,
        "Quillmoor " + AppUpdates::version().toUtf8() + ", release\nUpdate checker: "
            + (builtIn ? "loaded\n" : "missing\n"));
    EXPECT_EQ(leftovers(), before);
}

TEST_F(ProgramProcess, missing_option_value_exits_with_2_and_says_why)
{
    const QStringList before = leftovers();

    // The option that follows must not be taken for the folder: "--show-time" stays an option and
    // --render-samples has no value.
    const Outcome outcome
        = run({QStringLiteral("--render-samples"), QStringLiteral("--show-time")});

    EXPECT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, QByteArray("quillmoor: --render-samples needs a folder.\n"));
    // The complaint goes to the error stream only, so a caller reading the output gets nothing to
    // mistake for an answer.
    EXPECT_TRUE(outcome.out.isEmpty());
    EXPECT_EQ(leftovers(), before);
}

} // namespace
