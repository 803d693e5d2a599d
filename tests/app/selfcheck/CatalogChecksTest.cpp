/*
 * Tests for the self-check routines that look after the catalog: finding a menu item by its names,
 * the early ends of the catalog family, and the checks of the Units tab in the settings window.
 * The checks a run records sit in one shared list behind SelfCheck::checks(), so fixtures and
 * loops clear it before a run and the tests read it afterwards. The families are coroutines, and
 * QCoro::waitFor runs each to its end before anything is compared. Several tests set up a state in
 * which a family must fail, and pin which check fails and with what detail.
 */
#include "app/selfcheck/SelfCheck.h"
#include "app/selfcheck/SelfCheckShared.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/CustomUnit.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/UnitSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

QStringList checkNames()
{
    // Keeps the order of recording, so comparing with a whole list also pins the sequence in which
    // a family works.
    QStringList names;
    for (const SelfCheck::Check &check : SelfCheck::checks())
        names.append(check.name);
    return names;
}

// Finds the first check recorded under `name`, or null when there is none, which lets a test prove
// that a step was not reached. The pointer leads into the recorded list, so it must be used before
// the list is cleared or grows.
const SelfCheck::Check *checkNamed(const QString &name)
{
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        if (check.name == name)
            return &check;
    }
    return nullptr;
}

// A window whose File menu holds a command, a separator and the item to look up.
class CatalogMenuLookup : public ::testing::Test
{
protected:
    CatalogMenuLookup()
    {
        SelfCheck::clearChecks();
        QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("New Client"));
        // The separator is an action of the menu too, so it takes index 1 and the item after it is
        // found at index 2.
        file->addSeparator();
        // The ampersand marks a mnemonic. The tests ask for "New Catalog Item" in "File", so the
        // lookup has to match names without these marks.
        item = file->addAction(QStringLiteral("New &Catalog Item"));
    }
    ~CatalogMenuLookup() override { SelfCheck::clearChecks(); }

    QMainWindow window;
    QAction *item = nullptr;
};

TEST_F(CatalogMenuLookup, records_nothing_when_found_and_one_failed_exists_when_missing)
{
    const std::optional<SelfCheck::MenuItem> found = SelfCheck::lookUpMenuItem(
        &window, QStringLiteral("New Catalog Item"), QStringLiteral("File"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->action, item);
    EXPECT_EQ(found->index, 2);
    // A lookup that succeeds leaves no check behind; only a miss is recorded.
    EXPECT_TRUE(SelfCheck::checks().isEmpty());

    // One wrong item in a menu that exists, then the right item in a menu that doesn't. Both end
    // in the same form of check, such as "Edit › New Catalog Item exists".
    for (const auto &[menu, name] :
        {std::pair {"File", "New Catalog Entry"}, std::pair {"Edit", "New Catalog Item"}}) {
        SCOPED_TRACE(menu);
        // Without this the second round would see the first round's failed check as well, and the
        // comparison with a list of one would fail.
        SelfCheck::clearChecks();
        EXPECT_FALSE(
            SelfCheck::lookUpMenuItem(&window, QString::fromUtf8(name), QString::fromUtf8(menu)));
        EXPECT_EQ(SelfCheck::checks(),
            (QList<SelfCheck::Check> {{QStringLiteral("%1 › %2 exists")
                                           .arg(QString::fromUtf8(menu), QString::fromUtf8(name)),
                false, QString()}}));
    }
}

// The family's two guards over a stand-in window: each ends it with one failed check.
TEST(CatalogFamilyGuards, a_missing_command_or_a_second_item_ends_the_family)
{
    // Each case names the menu's only command, whether an item is there beforehand, and the check
    // the family must end on.
    const struct
    {
        const char *command;
        bool itemBefore;
        SelfCheck::Check last;
    } cases[] {
        {"New Catalog Entry", false,
            {QStringLiteral("File › New Catalog Item exists"), false, QString()}},
        {"New Catalog Item", true,
            {QStringLiteral("New Catalog Item adds an item"), false, QStringLiteral("2 items")}},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.command);
        SelfCheck::clearChecks();
        SettingsStore store;
        // Declared after the store it works on, so it is destroyed first.
        CatalogModel catalog {store.context(), store.business()};
        // With this item in place, the one the command adds is the second, hence "2 items" in the
        // expected detail.
        if (one.itemBefore)
            CatalogItem::create(store.context())->setName(QStringLiteral("Earlier"));
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Catalog"));
        window.setCentralWidget(new QWidget);
        QAction *command
            = window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(one.command);
        command->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
        // Does the main window's part: triggering the command makes the model add an item.
        QObject::connect(command, &QAction::triggered, &catalog, [&catalog] { catalog.newItem(); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SelfCheck::Subjects subjects;
        subjects.catalog = &catalog;
        subjects.window = &window;

        // Blocks until the family has ended, so the local objects that `subjects` points to
        // outlive it.
        QCoro::waitFor(SelfCheck::checkCatalog(subjects));

        // first() and last() need a list that isn't empty, so the test stops here if nothing was
        // recorded.
        ASSERT_FALSE(SelfCheck::checks().isEmpty());
        EXPECT_EQ(SelfCheck::checks().first().name,
            QStringLiteral("Go › Catalog shows the Catalog screen"));
        EXPECT_TRUE(SelfCheck::checks().first().passed);
        EXPECT_EQ(SelfCheck::checks().last(), one.last);
        // The count proves that nothing follows the failed check: the missing command ends the
        // family at its third check, the second item at its fourth.
        EXPECT_EQ(SelfCheck::checks().size(), one.itemBefore ? 4 : 3);
    }
    SelfCheck::clearChecks();
}

// The real settings window on the Units tab over an in-memory store, with the catalog model the
// family reads the items from.
class UnitsTabChecks : public ::testing::Test
{
protected:
    UnitsTabChecks()
    {
        SelfCheck::clearChecks();
        // The family's own pictures, for looking at them.
        SelfCheck::setScreenshotsFolder(QString::fromLocal8Bit(qgetenv("QUILLMOOR_GRAB_DIR")));
        navigator.setSettingsTab(SettingsTab::units);
        window.show();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and can't
        // be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The recorded checks and the screenshots folder both outlive the fixture, so both are reset
    // for the tests that follow.
    ~UnitsTabChecks() override
    {
        SelfCheck::clearChecks();
        SelfCheck::setScreenshotsFolder({});
    }

    CatalogItem *addItem(const QString &name, const QString &unit)
    {
        CatalogItem *item = CatalogItem::create(store.context());
        item->setName(name);
        item->setUnit(unit);
        return item;
    }

    void run()
    {
        SettingsTesting::settle();
        QCoro::waitFor(SelfCheck::checkUnitsTab(&window, store.business(), &catalog));
    }

    // Asks the store and not the window, so a unit that has only left the list on screen would
    // still be counted.
    [[nodiscard]] QList<CustomUnit *> customUnits() const
    {
        return store.context()->fetchAs<CustomUnit>({});
    }

    // The order of these members matters: the settings file lies in `dir`, the navigator reads
    // `settings`, and the catalog and the window use the store. They are destroyed in reverse, the
    // window first.
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    SettingsStore store;
    CatalogModel catalog {store.context(), store.business()};
    SettingsWindow window {&navigator, store.business()};
};

TEST_F(UnitsTabChecks, a_unit_in_use_is_listed_warned_deleted_after_asking_and_minutes_hidden)
{
    CatalogItem *hosting = addItem(QStringLiteral("Website hosting"), QStringLiteral("month"));

    run();

    EXPECT_EQ(checkNames(),
        (QStringList {QStringLiteral("your units are listed"),
            QStringLiteral("a wrong code gets a warning"),
            QStringLiteral("its delete button can be pressed"),
            QStringLiteral("deleting a unit in use says what happens"),
            QStringLiteral("the unit is deleted"), QStringLiteral("and the item has no unit"),
            QStringLiteral("Minutes can be switched off"),
            QStringLiteral("a hidden unit leaves the menus")}));
    for (const SelfCheck::Check &check : SelfCheck::checks())
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    // The item began with "month", so an empty unit shows that the deletion reached the item
    // itself and not only the list of units.
    EXPECT_EQ(hosting->unit(), QString());
    EXPECT_TRUE(customUnits().isEmpty());
    // The family hides Minutes on its way, and has to show it again before it ends.
    EXPECT_TRUE(store.business()->hiddenUnitIDs().isEmpty());
}

TEST_F(UnitsTabChecks, without_the_hosting_item_the_unit_goes_without_asking)
{
    addItem(QStringLiteral("Logo design"), QStringLiteral("hour"));

    run();

    // Stops the test before the next line would dereference a null pointer.
    ASSERT_TRUE(checkNamed(QStringLiteral("deleting a unit in use asks first")));
    EXPECT_EQ(*checkNamed(QStringLiteral("deleting a unit in use asks first")),
        (SelfCheck::Check {QStringLiteral("deleting a unit in use asks first"), false,
            QStringLiteral("no confirmation")}));
    // No confirmation appeared, so there is no text to judge and this check isn't recorded at all.
    EXPECT_FALSE(checkNamed(QStringLiteral("deleting a unit in use says what happens")));
    ASSERT_TRUE(checkNamed(QStringLiteral("the unit is deleted")));
    // The deletion still goes through, at once, since no item uses the unit.
    EXPECT_TRUE(checkNamed(QStringLiteral("the unit is deleted"))->passed);
    EXPECT_EQ(*checkNamed(QStringLiteral("and the item has no unit")),
        (SelfCheck::Check {
            QStringLiteral("and the item has no unit"), false, QStringLiteral("no item")}));
    EXPECT_TRUE(customUnits().isEmpty());
}

TEST_F(UnitsTabChecks, another_hidden_unit_fails_the_menus_check_and_the_end_shows_every_unit)
{
    addItem(QStringLiteral("Website hosting"), QStringLiteral("month"));
    // Hidden before the run, so when the family hides "minute" two units are hidden, and the
    // check's detail reads "minute,month".
    store.business()->setHiddenUnitIDs({QStringLiteral("month")});
    SettingsTesting::settle();

    run();

    ASSERT_TRUE(checkNamed(QStringLiteral("a hidden unit leaves the menus")));
    EXPECT_EQ(*checkNamed(QStringLiteral("a hidden unit leaves the menus")),
        (SelfCheck::Check {QStringLiteral("a hidden unit leaves the menus"), false,
            QStringLiteral("minute,month")}));
    // The family ends by clearing the whole list, so "month" is shown again too, though the test
    // had hidden it.
    EXPECT_TRUE(store.business()->hiddenUnitIDs().isEmpty());
    // Lets the pane catch up with the business before its switches are read.
    SettingsTesting::settle();
    auto *pane = qobject_cast<UnitSettings *>(window.pane(SettingsTab::units));
    ASSERT_TRUE(pane);
    for (const QString &id : {QStringLiteral("minute"), QStringLiteral("month")}) {
        ASSERT_TRUE(pane->visibilitySwitch(id));
        EXPECT_TRUE(pane->visibilitySwitch(id)->isChecked()) << id.toStdString();
    }
}

} // namespace
