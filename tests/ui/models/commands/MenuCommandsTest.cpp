#include "ui/models/commands/MenuCommands.h"

#include "tests/ui/models/commands/RecordingTargets.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/update/AppUpdates.h"
#include "tests/ui/models/update/FakeUpdater.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

using MenuCommandsKind = DocumentKind;

// Must stay above kCommandRows, whose expected calls are built from these strings when the program
// starts; variables of one file are initialised in the order they stand. kSel is the uuid of
// kSelected as the log writes it, without braces.
const QUuid kSelected = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000b0}"));
const QString kOpen = QStringLiteral("00000000-0000-0000-0000-00000000000a");
const QString kSel = QStringLiteral("00000000-0000-0000-0000-0000000000b0");

// The lock is absent until a test calls installLock(). The commands are made before it and still
// obey it, since they look up the shared lock when they run.
class MenuCommandsTest : public ::testing::Test
{
protected:
    MenuCommandsTest()
    {
        // A fixed day makes the logged dates predictable, "2026-03-15" in the rows below, and the
        // counter replaces a sound.
        commands.today = [] {
            return QDate(2026, 3, 15);
        };
        commands.beep = [this] {
            ++beeps;
        };
    }
    // Runs before the members are destroyed, so the shared pointer is cleared while the lock it
    // points to still exists.
    ~MenuCommandsTest() override { AppLock::setShared(nullptr); }

    void installLock(bool enabled)
    {
        // Written before the lock is made because the lock looks at it on construction: made with
        // true it starts locked, made with false it starts open.
        settings.setValue(AppLock::Keys::enabled(), enabled);
        lock = std::make_unique<AppLock>(&settings, false);
        AppLock::setShared(lock.get());
    }

    // The order matters: the settings file lies in dir, the navigator and the lock use the
    // settings, and the commands hold pointers to the navigator and the targets. In reverse, users
    // are destroyed before what they use.
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    RecordingTargets targets;
    MenuCommands commands {&navigator, &targets};
    std::unique_ptr<AppLock> lock;
    int beeps = 0;
};

// The state before the command (open, isNew, selected) and what is expected after it (calls,
// section). The navigator starts at the overview, so that section in a row means the command must
// not move.
struct CommandRow
{
    const char *name;
    std::function<void(MenuCommands &)> run;
    std::optional<MenuCommandsKind> open;
    bool isNew;
    bool selected;
    QStringList calls;
    SidebarSection section;
};

// The digit after newDocument goes with the kind: 0 for an invoice, 1 for a quote, 3 for a
// recurring invoice; the space at the end is part of the logged text. A new document asks to close
// even with nothing open, while a new client does so only when there is a document to leave. Where
// both a document is open and one is selected, the expected call shows which of them wins.
const CommandRow kCommandRows[] = {
    {"new_invoice", [](MenuCommands &c) { c.newDocument(MenuCommandsKind::invoice); }, {}, false, false,
        {"requestClose", "newDocument 0 "}, SidebarSection::invoices},
    {"new_quote", [](MenuCommands &c) { c.newDocument(MenuCommandsKind::quote); }, {}, false, false,
        {"requestClose", "newDocument 1 "}, SidebarSection::quotes},
    {"new_recurring_invoice", [](MenuCommands &c) { c.newDocument(MenuCommandsKind::recurring); },
        MenuCommandsKind::invoice, false, false, {"requestClose", "newDocument 3 "}, SidebarSection::recurring},
    {"new_client", [](MenuCommands &c) { c.newClient(); }, {}, false, false, {"newClient"},
        SidebarSection::clients},
    {"new_catalog_item", [](MenuCommands &c) { c.newCatalogItem(); }, {}, false, false,
        {"newCatalogItem"}, SidebarSection::catalog},
    {"import_clients", [](MenuCommands &c) { c.importClients(); }, {}, false, false,
        {"chooseClientImportFile"}, SidebarSection::clients},
    {"save", [](MenuCommands &c) { c.save(); }, MenuCommandsKind::invoice, false, false, {"save"},
        SidebarSection::overview},
    {"add_item", [](MenuCommands &c) { c.addItem(); }, MenuCommandsKind::invoice, false, false, {"addItem"},
        SidebarSection::overview},
    {"add_item_from_catalog", [](MenuCommands &c) { c.addItemFromCatalog(); }, {}, false, false,
        {"requestCatalogItem"}, SidebarSection::overview},
    {"add_discount_to_open_document", [](MenuCommands &c) { c.addDiscount(); }, MenuCommandsKind::quote, false,
        false, {"addPercentageDiscount"}, SidebarSection::overview},
    {"add_discount_without_document", [](MenuCommands &c) { c.addDiscount(); }, {}, false, false,
        {}, SidebarSection::overview},
    {"add_fee_to_open_document", [](MenuCommands &c) { c.addFee(); }, MenuCommandsKind::invoice, false, false,
        {"addFee"}, SidebarSection::overview},
    {"add_fee_without_document", [](MenuCommands &c) { c.addFee(); }, {}, false, false, {},
        SidebarSection::overview},
    {"show_preview", [](MenuCommands &c) { c.togglePreview(); }, MenuCommandsKind::invoice, false, false,
        {"togglePreview"}, SidebarSection::overview},
    {"export_pdf_open_document_wins_over_selection", [](MenuCommands &c) { c.exportPDF(); },
        MenuCommandsKind::invoice, false, true, {"exportOpenDocument"}, SidebarSection::overview},
    {"export_pdf_single_selection", [](MenuCommands &c) { c.exportPDF(); }, {}, false, true,
        {"exportDocument " + kSel}, SidebarSection::overview},
    {"export_pdf_without_document_or_single_selection", [](MenuCommands &c) { c.exportPDF(); }, {},
        false, false, {}, SidebarSection::overview},
    {"email_open_document_wins_over_selection", [](MenuCommands &c) { c.email(); }, MenuCommandsKind::invoice,
        false, true, {"emailOpenDocument"}, SidebarSection::overview},
    {"email_single_selection", [](MenuCommands &c) { c.email(); }, {}, false, true,
        {"startEmail " + kSel}, SidebarSection::overview},
    {"email_without_document_or_single_selection", [](MenuCommands &c) { c.email(); }, {}, false,
        false, {}, SidebarSection::overview},
    {"record_payment_for_open_document", [](MenuCommands &c) { c.recordPayment(); }, MenuCommandsKind::invoice,
        false, true, {"recordPayment 2026-03-15 " + kOpen}, SidebarSection::overview},
    {"record_payment_for_single_selection", [](MenuCommands &c) { c.recordPayment(); }, {}, false,
        true, {"recordPayment 2026-03-15 " + kSel}, SidebarSection::overview},
    {"record_payment_without_target", [](MenuCommands &c) { c.recordPayment(); }, {}, false, false,
        {}, SidebarSection::overview},
    {"remind_open_document", [](MenuCommands &c) { c.sendReminder(); }, MenuCommandsKind::invoice, false, true,
        {"remindOpenDocument"}, SidebarSection::overview},
    {"remind_single_selection", [](MenuCommands &c) { c.sendReminder(); }, {}, false, true,
        {"remind 2026-03-15 " + kSel}, SidebarSection::overview},
    {"remind_without_target", [](MenuCommands &c) { c.sendReminder(); }, {}, false, false, {},
        SidebarSection::overview},
    {"revert_saved_document", [](MenuCommands &c) { c.revertToSaved(); }, MenuCommandsKind::invoice, false,
        false, {"revertOpenDocument"}, SidebarSection::overview},
    {"revert_never_saved_document_does_nothing", [](MenuCommands &c) { c.revertToSaved(); },
        MenuCommandsKind::invoice, true, false, {}, SidebarSection::overview},
    {"revert_without_document", [](MenuCommands &c) { c.revertToSaved(); }, {}, false, false, {},
        SidebarSection::overview},
    {"quick_open", [](MenuCommands &c) { c.toggleQuickOpen(); }, {}, false, false,
        {"setQuickOpenPresented 1"}, SidebarSection::overview},
    {"go_to_quotes", [](MenuCommands &c) { c.goTo(SidebarSection::quotes); }, {}, false, false, {},
        SidebarSection::quotes},
    {"go_to_reports", [](MenuCommands &c) { c.goTo(SidebarSection::reports); }, {}, false, false,
        {}, SidebarSection::reports},
};

// MenuCommandsTest is a gtest fixture already, so the parameter comes in by WithParamInterface;
// TestWithParam would bring a second Test base.
class MenuCommandRows : public MenuCommandsTest, public ::testing::WithParamInterface<CommandRow>
{
};

TEST_P(MenuCommandRows, act_on_their_targets)
{
    const CommandRow &row = GetParam();
    targets.openKind = row.open;
    targets.isNew = row.isNew;
    if (row.selected)
        targets.selected = kSelected;

    row.run(commands);

    EXPECT_EQ(targets.calls, row.calls);
    EXPECT_EQ(navigator.section(), row.section);
}

// Goes through the same rows in the same state as the test above, so a command added to the table
// is checked for the lock as well.
TEST_P(MenuCommandRows, do_nothing_while_locked)
{
    const CommandRow &row = GetParam();
    installLock(true);
    ASSERT_TRUE(lock->isLocked());
    targets.openKind = row.open;
    targets.isNew = row.isNew;
    if (row.selected)
        targets.selected = kSelected;

    row.run(commands);

    EXPECT_TRUE(targets.calls.isEmpty()) << targets.calls.join(u',').toStdString();
    EXPECT_EQ(navigator.section(), SidebarSection::overview);
    // The key must be missing altogether: the lock has to stop a command before the navigator
    // stores a section.
    EXPECT_FALSE(settings.contains(Navigator::defaultsKey));
}

INSTANTIATE_TEST_SUITE_P(Table, MenuCommandRows, ::testing::ValuesIn(kCommandRows),
    [](const auto &info) { return info.param.name; });

// Asking to close parks the rest of the command. Until parked() runs, as after the user's answer,
// neither the section nor the list of documents may change; otherwise a cancelled question would
// leave the user somewhere else.
TEST_F(MenuCommandsTest, new_document_waits_for_the_unsaved_changes_answer)
{
    targets.openKind = MenuCommandsKind::invoice;
    targets.hasChanges = true;

    commands.newDocument(MenuCommandsKind::quote);

    EXPECT_EQ(targets.calls, QStringList {"requestClose"});
    EXPECT_EQ(navigator.section(), SidebarSection::overview);
    ASSERT_TRUE(targets.parked);

    targets.parked();

    EXPECT_EQ(navigator.section(), SidebarSection::quotes);
    EXPECT_EQ(targets.calls.last(), QStringLiteral("newDocument 1 "));
}

struct SectionCommand
{
    const char *name;
    std::function<void(MenuCommands &)> run;
    QString call;
    SidebarSection section;
};

// The three commands that go to a section of their own, listed apart because with an unsaved
// document open they too must ask first.
const SectionCommand kSectionCommands[] = {
    {"new_client", [](MenuCommands &c) { c.newClient(); }, "newClient", SidebarSection::clients},
    {"new_catalog_item", [](MenuCommands &c) { c.newCatalogItem(); }, "newCatalogItem",
        SidebarSection::catalog},
    {"import_clients", [](MenuCommands &c) { c.importClients(); }, "chooseClientImportFile",
        SidebarSection::clients},
};

class SectionCommands : public MenuCommandsTest,
                        public ::testing::WithParamInterface<SectionCommand>
{
};

TEST_P(SectionCommands, leave_an_unsaved_document_only_once_the_question_lets_them)
{
    const SectionCommand &row = GetParam();
    navigator.setSection(SidebarSection::invoices);
    targets.openKind = MenuCommandsKind::invoice;
    targets.hasChanges = true;

    row.run(commands);
    // Cancel: the parked step is dropped.
    targets.parked = {};

    // The log holds the question alone, so the command's own call wasn't made ahead of the answer,
    // and dropping the parked step leaves the section at invoices.
    EXPECT_EQ(targets.calls, QStringList {"requestClose"});
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);

    // A cancelled question must not block the next one: the same command asks again and parks a
    // new step, which this time is run.
    row.run(commands);
    ASSERT_TRUE(targets.parked);
    targets.parked();

    EXPECT_EQ(targets.calls.last(), row.call);
    EXPECT_EQ(navigator.section(), row.section);
}

INSTANTIATE_TEST_SUITE_P(Table, SectionCommands, ::testing::ValuesIn(kSectionCommands),
    [](const auto &info) { return info.param.name; });

TEST_F(MenuCommandsTest, commands_on_the_open_document_commit_the_pending_edit_first)
{
    // Installed switched off and then switched on in the settings. Made with true, the lock would
    // start locked and the commands below would all be refused.
    installLock(false);
    settings.setValue(AppLock::Keys::enabled(), true);
    // "lock" has to stay last: once it has run the app is locked, and a command after it would log
    // nothing.
    const std::pair<const char *, std::function<void()>> rows[] = {
        {"save", [this] { commands.save(); }},
        {"export", [this] { commands.exportPDF(); }},
        {"email", [this] { commands.email(); }},
        {"preview", [this] { commands.togglePreview(); }},
        {"payment", [this] { commands.recordPayment(); }},
        {"reminder", [this] { commands.sendReminder(); }},
        {"revert", [this] { commands.revertToSaved(); }},
        {"new document", [this] { commands.newDocument(MenuCommandsKind::quote); }},
        {"new client", [this] { commands.newClient(); }},
        {"go to", [this] { commands.goTo(SidebarSection::reports); }},
        {"lock", [this] { commands.lockApp(); }},
    };
    for (const auto &[name, run] : rows) {
        SCOPED_TRACE(name);
        // Set again on each round because a command may have closed the document or changed the
        // log. recordsCommits makes commitPendingEdit appear in the log, which the other tests
        // leave out.
        targets.openKind = MenuCommandsKind::invoice;
        targets.recordsCommits = true;
        targets.calls.clear();

        run();

        ASSERT_FALSE(targets.calls.isEmpty());
        // The edit still in a field must reach the document before anything else happens, or a
        // save, an export or an email would go out without it.
        EXPECT_EQ(targets.calls.first(), QStringLiteral("commitPendingEdit"));
    }
    EXPECT_TRUE(lock->isLocked());
}

TEST_F(MenuCommandsTest, quick_open_toggles_and_is_absent_without_a_palette)
{
    // The second call closes what the first opened, so the command goes by the palette's present
    // state and doesn't simply open it.
    commands.toggleQuickOpen();
    commands.toggleQuickOpen();
    EXPECT_EQ(targets.calls, (QStringList {"setQuickOpenPresented 1", "setQuickOpenPresented 0"}));

    targets.calls.clear();
    targets.quickOpen = false;
    commands.toggleQuickOpen();
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST_F(MenuCommandsTest, lock_command_locks_an_enabled_lock_and_beeps_otherwise)
{
    commands.lockApp();
    EXPECT_EQ(beeps, 1) << "no shared lock";

    // A lock that exists but is switched off can't be used, so the command beeps just as it does
    // without a shared lock.
    installLock(false);
    commands.lockApp();
    EXPECT_EQ(beeps, 2) << "lock switched off";
    EXPECT_FALSE(lock->isLocked());

    // The lock reads the setting when asked to lock: switching it on takes effect without making a
    // new AppLock.
    settings.setValue(AppLock::Keys::enabled(), true);
    commands.lockApp();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(lock->isLocked());

    // Locked: the command itself is refused too, and no beep sounds.
    commands.lockApp();
    EXPECT_EQ(beeps, 2);
}

TEST_F(MenuCommandsTest, sidebar_toggle_asks_the_window_unless_locked)
{
    // The commands don't change the sidebar themselves; they emit a signal, so a refused command
    // shows as a count that stays at 1.
    QSignalSpy asked(&commands, &MenuCommands::sidebarToggleRequested);

    commands.toggleSidebar();
    EXPECT_EQ(asked.count(), 1);

    installLock(true);
    commands.toggleSidebar();
    EXPECT_EQ(asked.count(), 1);
}

class CountingOpener : public SettingsOpener
{
public:
    void openSettings() override { ++opened; }
    int opened = 0;
};

TEST_F(MenuCommandsTest, settings_open_without_models_unless_locked)
{
    CountingOpener opener;
    SettingsOpener::setShared(&opener);
    // Without targets the settings must still open, since the command needs only the shared
    // opener. The lock applies all the same.
    MenuCommands withoutModels(&navigator, nullptr);

    withoutModels.openSettings();
    EXPECT_EQ(opener.opened, 1);

    installLock(true);
    withoutModels.openSettings();
    EXPECT_EQ(opener.opened, 1);
    // The opener is a local of this test, so the shared pointer must not outlive it.
    SettingsOpener::setShared(nullptr);
}

// With null targets the commands that need models return without touching the section: newClient()
// doesn't go to the clients either. goTo() needs only the navigator and still works.
TEST(MenuCommandsWithoutModels, change_only_the_section)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    Navigator navigator(&settings);
    MenuCommands commands(&navigator, nullptr);

    commands.newDocument(MenuCommandsKind::invoice);
    commands.newClient();
    commands.save();
    commands.email();
    commands.toggleQuickOpen();
    EXPECT_EQ(navigator.section(), SidebarSection::overview);

    commands.goTo(SidebarSection::time);
    EXPECT_EQ(navigator.section(), SidebarSection::time);
}

TEST_F(MenuCommandsTest, check_for_updates_asks_the_shared_updater_once_unless_locked)
{
    commands.checkForUpdates(); // no updater: nothing happens

    // The updater is set after the commands were made and is found all the same, because the
    // shared pointer is read on each call. It is local, hence the reset at the end.
    FakeUpdater updater;
    AppUpdates::setShared(&updater);
    commands.checkForUpdates();
    EXPECT_EQ(updater.checks, 1);

    installLock(true);
    lock->lock();
    commands.checkForUpdates();
    EXPECT_EQ(updater.checks, 1);
    AppUpdates::setShared(nullptr);
}

} // namespace
