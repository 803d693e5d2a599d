/*
 * Checks the switches handed to the web engine: root gets --no-sandbox, other users don't, and
 * switches already asked for are kept. The table calls EngineStart::switches directly, while the
 * last test runs prepare and reads the environment variable it leaves behind.
 */
#include "ui/pdf/EngineStart.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

struct SwitchesRow
{
    const char *name;
    uid_t effectiveUid;
    const char *requested;
    const char *expected;
};

// Spaces around the requested switches are dropped, but those between them stay, as the second
// row's double space shows.
const SwitchesRow kSwitches[] = {
    {"root_starts_without_the_sandbox", 0, "", "--no-sandbox"},
    {"root_keeps_the_switches_asked_for", 0, " --disable-gpu  --lang=de ",
        "--disable-gpu  --lang=de --no-sandbox"},
    {"root_asking_for_no_sandbox_gets_it_once", 0, "--disable-gpu --no-sandbox",
        "--disable-gpu --no-sandbox"},
    {"a_user_keeps_the_sandbox", 1000, "", ""},
    {"a_user_keeps_the_switches_asked_for", 1000, "--disable-gpu", "--disable-gpu"},
};

class EngineStartSwitches : public ::testing::TestWithParam<SwitchesRow>
{
};

} // namespace

TEST_P(EngineStartSwitches, are_the_requested_ones_and_no_sandbox_for_root)
{
    const SwitchesRow &row = GetParam();

    const QByteArray switches = EngineStart::switches(row.effectiveUid, row.requested);

    EXPECT_EQ(switches, QByteArray(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, EngineStartSwitches, ::testing::ValuesIn(kSwitches),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EngineStart, prepares_the_environment_the_engine_reads_only_for_root)
{
    {
        const ScopedEnvironment flags("QTWEBENGINE_CHROMIUM_FLAGS", {}, false);

        EngineStart::prepare(1000);

        // For an ordinary user the variable must stay unset, which is not the same as set to an
        // empty string.
        EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
    }
    {
        const ScopedEnvironment flags("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");

        EngineStart::prepare(0);
        // The second call reads what the first one wrote, so it would show a --no-sandbox added
        // twice.
        EngineStart::prepare(0);

        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu --no-sandbox");
    }
}
