/*
 * Builds the application's menus on a bare menu bar and checks the actions they create against one
 * table of names, titles and keys. The table feeds a parameterised test with one case per row, and
 * its length is also the number of command actions expected with all options on. The other tests
 * switch options off: without the store a command's action does not exist at all, while a command
 * whose area has no model exists but is disabled.
 */
#include "ui/views/main/CommandMenus.h"

#include "ui/models/commands/MenuCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Table rows print as their name.
using ::PrintTo;

// What one command must look like. A command added to the menus needs a row, or the count in
// every_command_has_a_distinct_shortcut fails.
struct ShortcutRow
{
    const char *name; // the action's object name
    const char *text;
    const char *keys; // portable text; empty: no shortcut
};

// ⌘ is Ctrl, ⇧ Shift, ⌥ Alt and ⌃ Meta.
const ShortcutRow kShortcutRows[] = {
    {"newInvoice", "New Invoice", "Ctrl+N"},
    {"newQuote", "New Quote", "Ctrl+Meta+N"},
    {"newRecurringInvoice", "New Recurring Invoice", ""},
    {"newClient", "New Client", "Ctrl+Shift+N"},
    {"newCatalogItem", "New Catalog Item", "Ctrl+Alt+N"},
    {"importClients", "Import Clients…", ""},
    {"save", "Save", "Ctrl+S"},
    {"settings", "Settings…", "Ctrl+,"},
    {"toggleSidebar", "Hide Sidebar", "Ctrl+Meta+S"},
    {"addItem", "Add Item", "Ctrl+I"},
    {"addItemFromCatalog", "Add Item from Catalog…", "Ctrl+Shift+K"},
    {"addDiscount", "Add Discount", "Ctrl+Shift+D"},
    {"addFee", "Add Fee", ""},
    {"showPreview", "Show Preview", "Ctrl+Alt+P"},
    {"exportPDF", "Export PDF…", "Ctrl+Shift+E"},
    {"email", "Email…", "Ctrl+Shift+M"},
    {"recordPayment", "Record Payment…", ""},
    {"sendReminder", "Send Reminder…", ""},
    {"revertToSaved", "Revert to Saved", ""},
    {"quickOpen", "Quick Open…", "Ctrl+K"},
    {"go-overview", "Overview", "Ctrl+1"},
    {"go-invoices", "Invoices", "Ctrl+2"},
    {"go-quotes", "Quotes", "Ctrl+3"},
    {"go-recurring", "Recurring", "Ctrl+4"},
    {"go-clients", "Clients", "Ctrl+5"},
    {"go-catalog", "Catalog", "Ctrl+6"},
    {"go-time", "Time", "Ctrl+7"},
    {"go-reports", "Reports", "Ctrl+8"},
    {"lock", "Lock Quillmoor", "Ctrl+Meta+L"},
    {"checkForUpdates", "Check for Updates…", ""},
};

class CommandMenusTest : public ::testing::Test
{
protected:
    QMenuBar menuBar;
    // No test here triggers an action, so the commands get by with null pointers.
    MenuCommands commands {nullptr, nullptr};
};

class CommandMenuShortcuts : public CommandMenusTest,
                             public ::testing::WithParamInterface<ShortcutRow>
{
};

TEST_P(CommandMenuShortcuts, carry_their_title_and_keys)
{
    // Both options are on because the rows include store commands and Quick Open.
    CommandMenus menus(&menuBar, &commands, {.storeCommands = true, .quickOpen = true});

    const QAction *action = menus.action(QString::fromUtf8(GetParam().name));

    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(GetParam().text));
    // Both sides go through QKeySequence, so a row may list its modifiers in another order than Qt
    // writes them.
    const QKeySequence expected(QString::fromUtf8(GetParam().keys), QKeySequence::PortableText);
    // Keys that parsed to nothing would otherwise pass for a command that has no shortcut.
    EXPECT_EQ(expected.isEmpty(), *GetParam().keys == '\0');
    EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText),
        expected.toString(QKeySequence::PortableText));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandMenuShortcuts, ::testing::ValuesIn(kShortcutRows), [](const auto &info) {
        std::string name = info.param.name;
        // GoogleTest allows only letters, digits and underscores in these names, so go-overview
        // becomes go_overview.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(CommandMenusTest, every_command_has_a_distinct_shortcut)
{
    CommandMenus menus(&menuBar, &commands, {.storeCommands = true, .quickOpen = true});

    QStringList seen;
    for (const QAction *action : menus.commandActions()) {
        // Commands without keys all give the same empty text and would count as duplicates.
        if (action->shortcut().isEmpty())
            continue;
        const QString keys = action->shortcut().toString(QKeySequence::PortableText);
        EXPECT_FALSE(seen.contains(keys)) << keys.toStdString();
        seen << keys;
    }
    // Fails for a command that has no row, which the test per row cannot notice.
    EXPECT_EQ(menus.commandActions().size(), std::size(kShortcutRows));
}

TEST_F(CommandMenusTest, without_the_store_only_settings_the_go_menu_and_quit_remain)
{
    CommandMenus menus(&menuBar, &commands, {.storeCommands = false, .quickOpen = false});

    EXPECT_EQ(menus.action(QStringLiteral("newInvoice")), nullptr);
    EXPECT_EQ(menus.action(QStringLiteral("save")), nullptr);
    EXPECT_EQ(menus.action(QStringLiteral("addItem")), nullptr);
    EXPECT_EQ(menus.action(QStringLiteral("quickOpen")), nullptr);
    EXPECT_NE(menus.action(QStringLiteral("settings")), nullptr) << "settings need no store";
    // Without Quick Open the Go menu starts with the sections.
    const QMenu *go = menuBar.findChild<QMenu *>(QStringLiteral("goMenu"));
    ASSERT_NE(go, nullptr);
    // Stops here on an empty menu, since first() needs at least one action.
    ASSERT_FALSE(go->actions().isEmpty());
    EXPECT_EQ(go->actions().first()->text(), "Overview");
    // Quit has no row in the table; it is looked up among the children of the menu bar.
    EXPECT_NE(menuBar.findChild<QAction *>(QStringLiteral("quit")), nullptr);
}

TEST_F(CommandMenusTest, items_of_a_model_not_built_in_show_disabled)
{
    CommandMenus::Options options {.storeCommands = true, .quickOpen = false};
    // Says which areas have a model behind them: here the catalog and documents, and no other.
    options.provides = [](CommandTargets::Area area) {
        return area == CommandTargets::Area::catalog || area == CommandTargets::Area::documents;
    };
    CommandMenus menus(&menuBar, &commands, options);

    for (const char *name : {"newCatalogItem", "newInvoice", "newQuote", "save"})
        EXPECT_TRUE(menus.action(QString::fromUtf8(name))->isEnabled()) << name;
    // The lookup is dereferenced unchecked: these items must still exist, only greyed out.
    for (const char *name : {"addItem", "addItemFromCatalog", "addDiscount", "addFee",
             "showPreview", "exportPDF", "email", "recordPayment", "sendReminder",
             "revertToSaved", "newClient", "importClients"})
        EXPECT_FALSE(menus.action(QString::fromUtf8(name))->isEnabled()) << name;
    EXPECT_TRUE(menus.action(QStringLiteral("go-catalog"))->isEnabled());
    EXPECT_TRUE(menus.action(QStringLiteral("lock"))->isEnabled());
}

} // namespace
