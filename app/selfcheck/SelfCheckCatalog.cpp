/*
 * Walks the Catalog screen from its empty state through a new item, prices, tax rates, a copy, a
 * search and a deletion, then walks the units tab of the settings. Each step changes a field, a
 * record or the model, sleeps so the window can follow, and reads the screen or the records back.
 * Records needed after a wait are mostly kept as IDs and looked up again, since they may be gone
 * by then. checkCatalog needs an empty catalog and leaves "Logo design" and "Website hosting";
 * checkUnitsTab builds on the second, so it has to run later.
 */
#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/CustomUnit.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/values/Money.h"
#include "core/values/TaxPresets.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/navigation/Navigator.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Serves as the detail of a check, so a failure shows which items were there instead.
QString catalogItemNames(const CatalogModel &catalog)
{
    QStringList names;
    for (const CatalogItem *item : catalog.allItems())
        names.append(item->name());
    return names.join(QStringLiteral(", "));
}

QString catalogItemCount(const CatalogModel &catalog)
{
    return QStringLiteral("%1 items").arg(catalog.allItems().size());
}

// Compares the whole name, case included, and takes the first match; null when there is none.
CatalogItem *catalogItemNamed(const CatalogModel &catalog, const QString &name)
{
    for (CatalogItem *item : catalog.allItems()) {
        if (item->name() == name)
            return item;
    }
    return nullptr;
}

// Editing ends as when the user leaves the field, which commits what was typed.
void leaveField(QLineEdit *field)
{
    // Qt ignores clearFocus on a field that doesn't have the focus, so nothing is committed unless
    // the cursor is in it.
    if (field)
        field->clearFocus();
}

// The quotes make an empty text or stray spaces visible in a check's detail.
QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// What the family records, in the order a passing run records it.
QStringList catalogChecks()
{
    // Failures such as "the price field can be typed in" are left out, because a passing run never
    // records them.
    return {
        QStringLiteral("Go › Catalog shows the Catalog screen"),
        QStringLiteral("an empty catalog says how to start"),
        QStringLiteral("File › New Catalog Item is Ctrl+Alt+N"),
        QStringLiteral("the cursor is in its name"),
        QStringLiteral("typing names the item"),
        QStringLiteral("a typed price is read right"),
        QStringLiteral("and shown formatted"),
        QStringLiteral("nonsense doesn't change the price"),
        QStringLiteral("the list shows the unit"),
        QStringLiteral("the editor sums the price up per unit"),
        QStringLiteral("with no tax rates, it offers to add some"),
        QStringLiteral("with rates, it uses your default"),
        QStringLiteral("the list shows the tax as soon as rates exist"),
        QStringLiteral("saved without pressing Save"),
        QStringLiteral("Duplicate makes a selected copy"),
        QStringLiteral("a changed tax rate shows in the list"),
        QStringLiteral("search finds an item"),
        QStringLiteral("and hides the rest"),
        QStringLiteral("Delete asks first"),
        QStringLiteral("pressing Delete deletes"),
        QStringLiteral("the item is gone"),
        QStringLiteral("the rest stays"),
    };
}

} // namespace

// Needs a catalog without items and a context without tax rates: the empty screen is checked
// first, the new item must be the only one, and the offer to add rates is expected before any
// exist.
QCoro::Task<> checkCatalog(Subjects subjects)
{
    declare(catalogChecks());
    CatalogModel *const catalog = subjects.catalog;
    Context *const context = catalog ? catalog->context() : nullptr;
    Business *const business = catalog ? catalog->business() : nullptr;
    if (!context || !business)
        co_return;
    // Turns null when the window is destroyed. Other code runs during each wait, so the window is
    // tested again before it is next used.
    const QPointer<QMainWindow> window = subjects.window;
    AppEnvironment *const environment = subjects.scene.environment;
    // Without a navigator the section stays as it is, and the title check below shows whether
    // Catalog came up.
    if (environment && environment->navigator())
        environment->navigator()->setSection(SidebarSection::catalog);
    co_await sleep(milliseconds(500));
    if (!window)
        co_return;

    check(QStringLiteral("Go › Catalog shows the Catalog screen"),
        window->windowTitle() == QStringLiteral("Catalog"),
        QStringLiteral("title ") + quoted(window->windowTitle()));
    expectContains(Accessibility::texts(window), QStringLiteral("Your Catalog Is Empty"),
        QStringLiteral("an empty catalog says how to start"));
    snapshot(window, QStringLiteral("catalog-empty"));

    const std::optional<MenuItem> command
        = lookUpMenuItem(window, QStringLiteral("New Catalog Item"), QStringLiteral("File"));
    if (!command)
        co_return;
    shortcutCheck(QStringLiteral("File › New Catalog Item is Ctrl+Alt+N"), command->action,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    // Items update their enabled state as the menu opens.
    emit command->menu->aboutToShow();
    // QAction ignores trigger while disabled, so the enabled state has to be brought up to date
    // first, or no item would be made.
    command->action->trigger();
    co_await sleep(milliseconds(600));
    if (!window)
        co_return;

    const QList<CatalogItem *> created = catalog->allItems();
    // None means the command did nothing, several that the catalog wasn't empty. Either way the
    // new item can't be told apart, so the walk ends.
    if (created.size() != 1) {
        check(QStringLiteral("New Catalog Item adds an item"), false, catalogItemCount(*catalog));
        co_return;
    }
    // Two identities for one item: the ObjectID finds the record in the context, the UUID is what
    // the model's selection and duplicate take.
    const ObjectID itemID = created.first()->objectID();
    const QUuid itemUuid = created.first()->id();
    // Looks the record up at every call and gives null once it is gone, so each use tests it
    // first.
    const auto item = [context, itemID] {
        return liveRecord<CatalogItem>(context, itemID);
    };

    // Typing needs a line edit; with anything else the item stays unnamed and the next check
    // fails.
    if (auto *name = qobject_cast<QLineEdit *>(cursorInNameCheck(window)))
        Typing::insert(name, QStringLiteral("Logo design"));
    co_await sleep(milliseconds(300));
    check(QStringLiteral("typing names the item"),
        item() && item()->name() == QStringLiteral("Logo design"),
        item() ? item()->name() : QString());

    const QString currency
        = item() ? item()->effectiveCurrencyCode(*business).toUpper() : QString();
    // The price field is found by its text, which for a new item is zero in the item's own
    // currency and the default locale.
    const QString zeroText = Money(0, currency).editingText(QLocale());
    const QPointer<QLineEdit> price = window ? Typing::field(window, zeroText) : nullptr;
    if (!price) {
        // The unit is still set here, so the checks on hours can go on. The price stays unset,
        // which the check of the copy's price will show as well.
        check(QStringLiteral("the price field can be typed in"), false,
            QStringLiteral("no field showing ") + quoted(zeroText));
        if (item())
            item()->setUnit(QStringLiteral("hour"));
        co_await sleep(milliseconds(400));
    } else {
        // The comma groups thousands and the point marks decimals: 1,250.50 with two decimals is
        // 125050 minor units.
        Typing::replace(price, QStringLiteral("1,250.50"));
        leaveField(price);
        co_await sleep(milliseconds(400));
        const qint64 minor = item() ? item()->unitPriceMinorUnits() : 0;
        check(
            QStringLiteral("a typed price is read right"), minor == 125050, QString::number(minor));
        // Built from the expected amount rather than the stored one, so a wrongly read price can't
        // confirm itself. The check after the nonsense input uses it too.
        const QString expected = Money(125050, currency).editingText(QLocale());
        const QString shown = price ? price->text() : QString();
        check(QStringLiteral("and shown formatted"), shown == expected, quoted(shown));

        if (price) {
            // A text without digits can't be read as an amount, so leaving the field has to bring
            // back both the stored price and its formatted text.
            Typing::replace(price, QStringLiteral("lots"));
            leaveField(price);
        }
        co_await sleep(milliseconds(400));
        const qint64 kept = item() ? item()->unitPriceMinorUnits() : 0;
        const QString after = price ? price->text() : QString();
        check(QStringLiteral("nonsense doesn't change the price"),
            kept == 125050 && after == expected, QString::number(kept) + u' ' + quoted(after));
        if (item())
            item()->setUnit(QStringLiteral("hour"));
        co_await sleep(milliseconds(400));
    }
    if (!window)
        co_return;

    // Read from the table alone, so the unit shown in the editor can't pass for the one in the
    // list.
    expectContains(Accessibility::tableTexts(window), QStringLiteral("Hours"),
        QStringLiteral("the list shows the unit"));
    // Taken before the rates are added further down, as the offer to add some is expected only
    // while there are none.
    const QStringList editorTexts = Accessibility::texts(window);
    expectContains(editorTexts, QStringLiteral("per hour"),
        QStringLiteral("the editor sums the price up per unit"));
    expectContains(editorTexts, QStringLiteral("Add Tax Rates…"),
        QStringLiteral("with no tax rates, it offers to add some"));

    QList<ObjectID> rateIDs;
    try {
        for (const TaxRate *rate : TaxRate::append(TaxPresets::rates(u"DE"), false, context))
            rateIDs.append(rate->objectID());
    } catch (const std::exception &) {
        // No rates: the checks after this show what that means on screen.
        rateIDs.clear();
    }
    // Gives the second of the rates just added, or null when fewer than two were made or it has
    // been deleted. It reads rateIDs by reference, so it must not outlive this task.
    const auto secondRate = [context, &rateIDs] {
        return rateIDs.size() >= 2 ? liveRecord<TaxRate>(context, rateIDs.at(1)) : nullptr;
    };
    co_await sleep(milliseconds(500));
    if (!window)
        co_return;

    // The item was never given a rate of its own, so the default one is expected in its editor.
    expectContains(Accessibility::texts(window), QStringLiteral("Default (Standard 19%)"),
        QStringLiteral("with rates, it uses your default"));
    expectContains(Accessibility::tableTexts(window), QStringLiteral("19%"),
        QStringLiteral("the list shows the tax as soon as rates exist"));

    // Nothing in this walk calls save, so the app itself has to clear the context's changes within
    // the wait.
    const bool saved = co_await waitUntil([context] { return !context->hasChanges(); });
    check(QStringLiteral("saved without pressing Save"), saved,
        QStringLiteral("still unsaved after 3 s"));

    snapshot(window, QStringLiteral("catalog-item"));
    catalog->duplicate({itemUuid});
    co_await sleep(milliseconds(500));
    if (!window)
        co_return;

    // The copy has to be the whole selection, not just part of it, and must carry the price typed
    // earlier.
    CatalogItem *copy = catalogItemNamed(*catalog, QStringLiteral("Logo design Copy"));
    check(QStringLiteral("Duplicate makes a selected copy"),
        copy && catalog->selection() == QSet<QUuid> {copy->id()}
            && copy->unitPriceMinorUnits() == 125050,
        catalogItemNames(*catalog));
    const ObjectID copyID = copy ? copy->objectID() : ObjectID();
    const QUuid copyUuid = copy ? copy->id() : QUuid();
    if (copy) {
        // Puts the copy on the second rate while the other items stay on the default, so a change
        // to that rate has a row to show up in. Without the rate, the copy gets a null ID.
        const TaxRate *rate = secondRate();
        copy->setTaxRateID(rate ? rate->uuid() : QUuid());
        copy->setName(QStringLiteral("Logo refresh"));
    }

    CatalogItem *hosting = catalog->newItem();
    hosting->setName(QStringLiteral("Website hosting"));
    hosting->setUnit(QStringLiteral("month"));
    hosting->setUnitPriceMinorUnits(1500);
    catalog->setSelection({itemUuid});
    co_await sleep(milliseconds(500));
    if (!window)
        co_return;

    snapshot(window, QStringLiteral("catalog-list"));
    // Basis points are hundredths of a percent, so 800 is 8%; the 700 set after the check is 7%.
    if (TaxRate *rate = secondRate())
        rate->setBasisPoints(800);
    co_await sleep(milliseconds(400));
    if (!window)
        co_return;

    expectContains(Accessibility::tableTexts(window), QStringLiteral("8%"),
        QStringLiteral("a changed tax rate shows in the list"));
    if (TaxRate *rate = secondRate())
        rate->setBasisPoints(700);
    catalog->setSearchText(QStringLiteral("hosting"));
    co_await sleep(milliseconds(400));
    if (!window)
        co_return;

    const QStringList found = Accessibility::tableTexts(window);
    expectContains(
        found, QStringLiteral("Website hosting"), QStringLiteral("search finds an item"));
    expectLacks(found, QStringLiteral("Logo refresh"), QStringLiteral("and hides the rest"));
    // Cleared before the copy is selected for deletion, because the search hides it.
    catalog->setSearchText(QString());

    // Without the copy there is nothing to delete: the first item and the hosting one are the two
    // expected, and the deletion checks are skipped.
    if (!liveRecord<CatalogItem>(context, copyID)) {
        check(QStringLiteral("the rest stays"), catalog->allItems().size() == 2,
            catalogItemCount(*catalog));
        co_return;
    }
    catalog->setSelection({copyUuid});
    // Meant to ask, not to delete: the copy should go only once the sheet's button is pressed.
    catalog->requestDelete({copyUuid});
    co_await sleep(milliseconds(600));
    if (!window)
        co_return;

    if (QWidget *confirmation = sheet(window)) {
        expectContains(Accessibility::texts(confirmation), QStringLiteral("Delete “Logo refresh”?"),
            QStringLiteral("Delete asks first"));
        // The search for the button is limited to the sheet, so a Delete elsewhere in the window
        // isn't pressed by mistake.
        check(QStringLiteral("pressing Delete deletes"),
            Accessibility::press(QStringLiteral("Delete"), confirmation),
            QStringLiteral("no Delete button"));
        co_await sleep(milliseconds(800));
    } else {
        // The walk goes on, so the checks below still tell whether the item vanished without a
        // question.
        check(QStringLiteral("Delete asks first"), false, QStringLiteral("no confirmation sheet"));
    }

    check(QStringLiteral("the item is gone"),
        !catalogItemNamed(*catalog, QStringLiteral("Logo refresh")), catalogItemNames(*catalog));
    // Three items less the deleted copy leave two.
    check(QStringLiteral("the rest stays"), catalog->allItems().size() == 2,
        catalogItemCount(*catalog));
}

// Uses the running app's catalog; without an environment the catalog is null and the other
// overload returns at once.
QCoro::Task<> checkUnitsTab(QWidget *settingsWindow, Business *business)
{
    AppEnvironment *const environment = AppEnvironment::shared();
    co_await checkUnitsTab(
        settingsWindow, business, environment ? environment->catalog() : nullptr);
}

// Expects "Website hosting" in the catalog and no hidden units on the business. The unit it makes
// is deleted again on the way, which leaves that item without a unit.
QCoro::Task<> checkUnitsTab(QWidget *settingsWindow, Business *business, CatalogModel *catalog)
{
    Context *const context = business ? business->managedObjectContext() : nullptr;
    if (!context || !catalog)
        co_return;
    const QPointer<QWidget> window = settingsWindow;

    CustomUnit *unit = CustomUnit::create(context);
    unit->setSingular(QStringLiteral("Session"));
    unit->setPlural(QStringLiteral("Sessions"));
    // Four characters, one more than the rule allows, to bring up the warning.
    unit->setCode(QStringLiteral("HURX"));
    const ObjectID unitID = unit->objectID();
    CatalogItem *hosting = catalogItemNamed(*catalog, QStringLiteral("Website hosting"));
    const ObjectID itemID = hosting ? hosting->objectID() : ObjectID();
    // Puts exactly one item on the new unit, which the "1 catalog item uses it" text in the
    // confirmation depends on.
    if (hosting)
        hosting->setUnit(unit->unitID());
    co_await sleep(milliseconds(600));
    if (!window)
        co_return;

    const QStringList texts = Accessibility::texts(window);
    expectContains(texts, QStringLiteral("Sessions"), QStringLiteral("your units are listed"));
    expectContains(texts, QStringLiteral("A UN/ECE code has 2 or 3 letters or digits, e.g. HUR."),
        QStringLiteral("a wrong code gets a warning"));
    // Three characters fit the rule, so the unit is valid from here on.
    if (CustomUnit *made = liveRecord<CustomUnit>(context, unitID))
        made->setCode(QStringLiteral("E48"));
    snapshot(window, QStringLiteral("settings-units-yours"));

    // The button's name is built from the unit's singular, "Session".
    check(QStringLiteral("its delete button can be pressed"),
        Accessibility::press(QStringLiteral("Delete Session"), window),
        QStringLiteral("no delete button"));
    co_await sleep(milliseconds(700));
    if (!window)
        co_return;

    if (QWidget *confirmation = sheet(window)) {
        expectContains(Accessibility::texts(confirmation),
            QStringLiteral("1 catalog item uses it and will have no unit."),
            QStringLiteral("deleting a unit in use says what happens"));
        (void)Accessibility::press(QStringLiteral("Delete Unit"), confirmation);
        co_await sleep(milliseconds(700));
        if (!window)
            co_return;
    } else {
        // Recorded only when no sheet came up; the checks of the unit and its item run either way.
        check(QStringLiteral("deleting a unit in use asks first"), false,
            QStringLiteral("no confirmation"));
    }

    check(QStringLiteral("the unit is deleted"), !liveRecord<CustomUnit>(context, unitID),
        QStringLiteral("still there"));
    const CatalogItem *item = liveRecord<CatalogItem>(context, itemID);
    // The item must end up with an empty unit rather than the ID of one that no longer exists. A
    // missing item fails too.
    check(QStringLiteral("and the item has no unit"), item && item->unit().isEmpty(),
        item ? item->unit() : QStringLiteral("no item"));

    // The roles limit the match to something that can be pressed, not a plain label with the same
    // text.
    check(QStringLiteral("Minutes can be switched off"),
        Accessibility::press(
            QStringLiteral("Minutes"), window, {QAccessible::CheckBox, QAccessible::Button}),
        QStringLiteral("no checkbox"));
    co_await sleep(milliseconds(400));

    // Compares the whole set, so another hidden unit would fail it too. The stored setting isn't
    // enough: the choices built from it must also lack "minute".
    bool hidden = business->hiddenUnitIDs() == QSet<QString> {QStringLiteral("minute")};
    if (hidden) {
        const QList<UnitChoice> choices = CustomUnit::library(context, *business).choices(u"");
        hidden = std::none_of(choices.begin(), choices.end(),
            [](const UnitChoice &choice) { return choice.id == QStringLiteral("minute"); });
    }
    check(QStringLiteral("a hidden unit leaves the menus"), hidden, business->hiddenUnits());

    // Shows all units again whatever the check found, so that later steps start with none hidden.
    business->setHiddenUnitIDs({});
    co_await sleep(milliseconds(400));
}

} // namespace SelfCheck
