#include "app/selfcheck/SelfCheckAssistants.h"

#include "core/assistant/AssistantAccess.h"
#include "tests/app/selfcheck/AssistantsTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/assistant/AssistantSettings.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// The family against the app's assistant side in this process; the approval seam and the
// check list are put back afterwards.
class AssistantsFamily : public ::testing::Test
{
protected:
    ~AssistantsFamily() override
    {
        AssistantsModel::askApproval() = {};
        SelfCheck::approvalsAsked().clear();
        SelfCheck::clearChecks();
    }

    void run(AssistantsLink &link)
    {
        SelfCheck::Subjects subjects;
        subjects.business = link.store.business();
        Navigator navigator {&link.settings};
        home = AssistantsModel::home();
        SelfCheck::clearChecks();
        QCoro::waitFor(SelfCheck::checkAssistants(subjects, &link.model, &link.server, &navigator));
    }

    static QStringList names(bool passed)
    {
        QStringList found;
        for (const SelfCheck::Check &check : SelfCheck::checks()) {
            if (check.passed == passed)
                found.append(check.name);
        }
        return found;
    }

    QString home;
};

// Through the built relay and the real socket, as the app's own run does it: every check of
// the set-up and the handshake passes, and the family leaves the user's home and the switch as
// they were.
TEST_F(AssistantsFamily, an_assistant_connects_through_the_relay_and_sees_every_tool)
{
    AssistantsLink link {QStringLiteral(QUILLMOOR_RELAY)};
    link.server.start();

    run(link);

    EXPECT_EQ(names(false), QStringList());
    EXPECT_EQ(names(true),
        QStringList({QStringLiteral("assistants are off until you turn them on"),
            QStringLiteral("Add to Claude adds Quillmoor and keeps the rest"),
            QStringLiteral("and turns assistants on, saying what's next"),
            QStringLiteral("Claude Code gets a command to paste"),
            QStringLiteral("the helper is inside the app"),
            QStringLiteral("an assistant connects through the helper"),
            QStringLiteral("and sees the tools")}));
    const QString greeting = SelfCheck::checks().at(5).detail;
    EXPECT_TRUE(greeting.startsWith(QStringLiteral("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{")))
        << greeting.toStdString();
    EXPECT_EQ(link.server.refused(), 0);
    EXPECT_EQ(AssistantsModel::home(), home);
    EXPECT_EQ(link.runtimeEntries(), QStringList());
    EXPECT_FALSE(link.model.enabled());
    EXPECT_EQ(link.model.access(), AssistantAccess::drafts);
}

// Without the relay the family ends after six records, wherever the settings started; the
// temporary home goes and the user's is back either way.
TEST_F(AssistantsFamily, without_the_relay_it_ends_early_and_leaves_nothing_behind)
{
    struct Row
    {
        bool on;
        AssistantAccess access;
        QStringList failed;
    };
    const QStringList missing {
        QStringLiteral("the helper is inside the app"), QStringLiteral("the helper starts")};
    const QList<Row> rows {
        {false, AssistantAccess::drafts, missing},
        {true, AssistantAccess::drafts,
            QStringList {QStringLiteral("assistants are off until you turn them on")} + missing},
        {false, AssistantAccess::everything,
            QStringList {QStringLiteral("assistants are off until you turn them on")} + missing},
    };
    for (const Row &row : rows) {
        QTemporaryDir nowhere;
        const QString relay = nowhere.filePath(QStringLiteral("quillmoor-mcp"));
        AssistantsLink link {relay};
        link.model.setEnabled(row.on);
        link.model.setAccess(row.access);

        run(link);

        EXPECT_EQ(names(false), row.failed);
        EXPECT_EQ(SelfCheck::checks().size(), 6);
        EXPECT_EQ(SelfCheck::checks().last().detail, relay);
        EXPECT_EQ(AssistantsModel::home(), home);
        EXPECT_EQ(link.runtimeEntries(), QStringList());
    }
}

TEST(AssistantsChecks, the_ai_tab_has_its_switch_apps_and_levels)
{
    AssistantsLink link {QStringLiteral(QUILLMOOR_RELAY)};
    Navigator navigator {&link.settings};
    SettingsWindow window(&navigator, link.store.business());
    window.setModelPane(
        SettingsTab::assistants, new AssistantSettings(&link.model, window.presenter()));
    navigator.setSettingsTab(SettingsTab::assistants);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SelfCheck::clearChecks();

    QCoro::waitFor(SelfCheck::checkAssistantsTab(&window));

    QStringList names;
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
        names.append(check.name);
    }
    EXPECT_EQ(names,
        QStringList({QStringLiteral("Assistants has its switch"),
            QStringLiteral("and sets up Claude"), QStringLiteral("and Claude Code"),
            QStringLiteral("and how much they may do")}));
    SelfCheck::clearChecks();
}

} // namespace
