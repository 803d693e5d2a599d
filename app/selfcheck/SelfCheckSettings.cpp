/*
 * Walks the Settings window tab by tab and records whether each tab shows what is expected of it.
 * checkSettings fills the business, opens the window through the menu item on the comma key and
 * goes through tabFamilies(): the navigator switches the tab, the title and tab buttons are
 * checked, checkTabTexts compares the tab's texts, and the tab's own run follows if it has one.
 * The steps share one window, navigator and business, so a change that isn't put back is still
 * there for later tabs. SettingsWalkEnd holds the window across the pauses and ends the walk.
 */
#include "app/selfcheck/SelfCheckBusiness.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/LateFees.h"
#include "core/model/Business.h"
#include "core/values/Percent.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QToolButton>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// The menu bar's first menu stands for the application menu: File holds Settings on Linux.
QMenu *applicationMenu(QMainWindow *window)
{
    if (!window || !window->menuBar())
        return nullptr;
    // QMainWindow::menuBar() makes an empty bar for a window that has none, so a missing menu
    // shows up as an empty list, on which first() must not be called. A first item without a
    // submenu gives null as well, and the caller reports both alike.
    const QList<QAction *> items = window->menuBar()->actions();
    return items.isEmpty() ? nullptr : items.first()->menu();
}

// Finds the item by its key, not its title, so that the caller can check the title separately.
// Modifiers aren't compared. A shortcut of two strokes is passed over, and the count is tested
// first because an item without a shortcut has no keys[0].
QAction *commaItem(const QMenu &menu)
{
    for (QAction *item : menu.actions()) {
        const QKeySequence keys = item->shortcut();
        if (keys.count() == 1 && keys[0].key() == Qt::Key_Comma)
            return item;
    }
    return nullptr;
}

// The visible window titled with a tab, the main window not excluded.
QWidget *tabTitledWindow()
{
    // The window's title is that of the tab it shows. Accepting the title of each tab means a
    // window that opened on the wrong one is still found, and fails as "opens on General" instead
    // of as not open.
    QSet<QString> titles;
    for (const SettingsTab tab : allSettingsTabs)
        titles.insert(title(tab));
    for (QWidget *window : windows()) {
        if (window->isVisible() && titles.contains(window->windowTitle()))
            return window;
    }
    return nullptr;
}

// The row of tab buttons as a screen reader finds it: shown and named.
int namedTabButtons(QWidget *window)
{
    // A window of another class gives a null cast and so a count of 0, which fails the caller's
    // comparison with the number of tabs.
    const auto *settings = qobject_cast<SettingsWindow *>(window);
    int count = 0;
    for (const SettingsTab tab : allSettingsTabs) {
        const QToolButton *button = settings ? settings->tabButton(tab) : nullptr;
        // isVisible() also needs the button's parents to be shown, so a button in a hidden row
        // doesn't count. It says nothing about other windows lying on top.
        if (button && button->isVisible() && !button->accessibleName().isEmpty())
            ++count;
    }
    return count;
}

QString titleDetail(const QWidget *window)
{
    return QStringLiteral("title \"%1\"").arg(window->windowTitle());
}

void checkGeneralTab(QWidget *window, const QStringList &texts)
{
    expectContains(texts, QStringLiteral("(EUR)"), QStringLiteral("General shows your currency"));
    expectContains(texts, QStringLiteral("Show the timer in the system tray"),
        QStringLiteral("General has the time tracking settings"));
    expectContains(texts, QStringLiteral("The exact minute"), QStringLiteral("including rounding"));
    expectContains(texts, QStringLiteral("Notify me when"), QStringLiteral("and the notifications"));
    expectContains(
        texts, QStringLiteral("Lock with your login password"), QStringLiteral("and the lock"));
    // One empty name is enough to fail, and so are fewer than seven switches. listText quotes the
    // names, so an unnamed switch can be seen in the detail as a pair of quotes with nothing
    // between.
    const QStringList names = Accessibility::switchNames(window);
    check(QStringLiteral("General's switches are named for screen readers"),
        names.size() >= 7 && !names.contains(QString()), listText(names));
}

// The bank details' warnings, the BIC put right, and a late fee chosen and typed in.
QCoro::Task<> checkPaymentsTab(QWidget *window, Business *business, const QStringList &texts)
{
    // Needs a business whose BIC has a wrong length and whose IBAN is correct when the tab is
    // read; the BIC is put right only after this.
    expectContains(texts, QStringLiteral("A BIC has 8 or 11 letters and digits."),
        QStringLiteral("a wrong BIC gets a warning"));
    expectLacks(
        texts, QStringLiteral("check digits don't add up"), QStringLiteral("a correct IBAN gets none"));
    // Eight letters, one of the two lengths the warning names. The value is set on the record, not
    // typed, so the pause lets the window catch up before its texts are read anew. This function
    // leaves the new BIC in place.
    business->setBic(QStringLiteral("DEUTDEFF"));
    co_await sleep(milliseconds(300));
    expectLacks(Accessibility::texts(window), QStringLiteral("A BIC has 8 or 11"),
        QStringLiteral("fixing the BIC clears its warning"));
    // This check and the next use the texts read before the BIC changed and before a late fee was
    // chosen. "Charged from" has to be missing here for its appearance further down to mean
    // something.
    expectContains(texts, QStringLiteral("Days to pay after a reminder: 7"),
        QStringLiteral("Payments has the days to pay after a reminder"));
    expectLacks(texts, QStringLiteral("Charged from"),
        QStringLiteral("and no late fee until you choose one"));

    // The percentage field is looked up after this change and its pause, since the fee rows belong
    // to a chosen late fee.
    LateFees::setKind(*business, LateFeeKind::percentage);
    co_await sleep(milliseconds(300));
    expectContains(Accessibility::texts(window), QStringLiteral("Charged from"),
        QStringLiteral("choosing a late fee asks from which reminder"));
    // The field is looked up by the formatted text for zero percent. If it isn't found nothing is
    // typed, and the check below fails with the value the business still has.
    if (QLineEdit *field = Typing::field(window, Percent::format(0))) {
        Typing::replace(field, QStringLiteral("2,5"));
        endEditing(window);
    }
    // "2,5" with a decimal comma is 2.5 percent, and at 100 basis points to the percent that makes
    // 250. endEditing has taken the focus away, which ends the input; the wait allows for the
    // value arriving later.
    const bool kept = co_await waitUntil([business] { return business->lateFeeBasisPoints() == 250; });
    check(QStringLiteral("a typed late-fee percentage is kept"), kept,
        QString::number(business->lateFeeBasisPoints()));
    // Taken before the late fee is switched off again, because the picture is meant to show the
    // fee rows.
    snapshot(window, QStringLiteral("settings-payments-reminders"));
    LateFees::setKind(*business, LateFeeKind::none);
    // The tab's own picture comes next and must show the fee rows gone.
    co_await sleep(milliseconds(300));
}

// What a tab shows of the sample business and of the earlier families, before its own family.
QCoro::Task<> checkTabTexts(QWidget *window, SettingsTab tab, Business *business)
{
    // Read once for the whole tab. checkPaymentsTab takes the list by reference and pauses in
    // between; the reference stays valid because this coroutine's frame keeps the list until the
    // awaited call is done.
    const QStringList texts = Accessibility::texts(window);
    switch (tab) {
    case SettingsTab::general:
        checkGeneralTab(window, texts);
        break;
    case SettingsTab::business:
        expectContains(texts, QStringLiteral("Northwind Studio"), QStringLiteral("Business shows your name"));
        expectContains(texts, QStringLiteral("Germany"), QStringLiteral("Business shows your country"));
        break;
    case SettingsTab::payments:
        co_await checkPaymentsTab(window, business, texts);
        break;
    case SettingsTab::taxes:
        expectContains(texts, QStringLiteral("19%"), QStringLiteral("Taxes lists the 19% rate"));
        expectContains(texts, QStringLiteral("7%"), QStringLiteral("Taxes lists the 7% rate"));
        break;
    case SettingsTab::units:
        expectContains(texts, QStringLiteral("Square meters (m²)"),
            QStringLiteral("Units lists the built-in units"));
        break;
    case SettingsTab::texts:
        expectContains(texts, QStringLiteral("New invoices"),
            QStringLiteral("Texts has the default invoice texts"));
        expectContains(texts, QStringLiteral("Thanks for the great collaboration!"),
            QStringLiteral("and the preset saved from a document"));
        break;
    case SettingsTab::projects:
        expectContains(texts, QStringLiteral("Relaunch"),
            QStringLiteral("Projects lists the project made in a document"));
        break;
    // The remaining tabs get no text checks here. Because of this default the compiler doesn't
    // warn about a new tab without a case, so one added later passes through unnoticed.
    default:
        break;
    }
}

// Puts the navigator back on General and closes the window on every way out of the walk.
struct SettingsWalkEnd
{
    // Not owned; it has to outlive the walk, as the destructor still calls it.
    Navigator *navigator = nullptr;
    // Becomes null when the window is destroyed during a pause, so neither the loop's tests nor
    // the destructor follow a dangling pointer.
    QPointer<QWidget> window;

    // The tab is reset even when no window was found, so the next opening of Settings doesn't
    // start on the tab where this walk stopped.
    ~SettingsWalkEnd()
    {
        if (navigator)
            navigator->setSettingsTab(SettingsTab::general);
        if (window)
            window->close();
    }
};

// What the family records, in the order a passing run records it.
QStringList settingsChecks()
{
    // These names have to match the recorded ones letter for letter. Some are put together during
    // the walk: for Taxes, "Settings › " plus the tab's title plus " shows every tab". Renaming a
    // check or a tab therefore means changing this list too, and moving a check means moving its
    // entry.
    return {
        QStringLiteral("the File menu has Settings… Ctrl+,"),
        QStringLiteral("Settings opens on General"),
        QStringLiteral("Settings › General shows"),
        QStringLiteral("Settings › General shows every tab"),
        QStringLiteral("General shows your currency"),
        QStringLiteral("General has the time tracking settings"),
        QStringLiteral("including rounding"),
        QStringLiteral("and the notifications"),
        QStringLiteral("and the lock"),
        QStringLiteral("General's switches are named for screen readers"),
        QStringLiteral("Settings › Business shows"),
        QStringLiteral("Settings › Business shows every tab"),
        QStringLiteral("Business shows your name"),
        QStringLiteral("Business shows your country"),
        QStringLiteral("Settings › Payments shows"),
        QStringLiteral("Settings › Payments shows every tab"),
        QStringLiteral("a wrong BIC gets a warning"),
        QStringLiteral("a correct IBAN gets none"),
        QStringLiteral("fixing the BIC clears its warning"),
        QStringLiteral("Payments has the days to pay after a reminder"),
        QStringLiteral("and no late fee until you choose one"),
        QStringLiteral("choosing a late fee asks from which reminder"),
        QStringLiteral("a typed late-fee percentage is kept"),
        QStringLiteral("Settings › Taxes shows"),
        QStringLiteral("Settings › Taxes shows every tab"),
        QStringLiteral("Taxes lists the 19% rate"),
        QStringLiteral("Taxes lists the 7% rate"),
        QStringLiteral("Settings › Numbering shows"),
        QStringLiteral("Settings › Numbering shows every tab"),
        QStringLiteral("Numbering previews the next invoice number"),
        QStringLiteral("a new format is saved"),
        QStringLiteral("the preview follows the new format and keeps counting"),
        QStringLiteral("and shows it"),
        QStringLiteral("a broken format explains itself"),
        QStringLiteral("a broken format is never saved"),
        QStringLiteral("the format can be put back"),
        QStringLiteral("Settings › Units shows"),
        QStringLiteral("Settings › Units shows every tab"),
        QStringLiteral("Units lists the built-in units"),
        QStringLiteral("your units are listed"),
        QStringLiteral("a wrong code gets a warning"),
        QStringLiteral("its delete button can be pressed"),
        QStringLiteral("deleting a unit in use says what happens"),
        QStringLiteral("the unit is deleted"),
        QStringLiteral("and the item has no unit"),
        QStringLiteral("Minutes can be switched off"),
        QStringLiteral("a hidden unit leaves the menus"),
        QStringLiteral("Settings › Texts shows"),
        QStringLiteral("Settings › Texts shows every tab"),
        QStringLiteral("Texts has the default invoice texts"),
        QStringLiteral("and the preset saved from a document"),
        QStringLiteral("Settings › Projects shows"),
        QStringLiteral("Settings › Projects shows every tab"),
        QStringLiteral("Projects lists the project made in a document"),
        QStringLiteral("Settings › Templates shows"),
        QStringLiteral("Settings › Templates shows every tab"),
        QStringLiteral("Templates has the accent color"),
        QStringLiteral("and what to show"),
        QStringLiteral("Templates previews a sample invoice"),
        QStringLiteral("the sample has its client"),
        QStringLiteral("changing the design redraws the preview"),
        QStringLiteral("Settings › Email shows"),
        QStringLiteral("Settings › Email shows every tab"),
        QStringLiteral("Email has placeholders to insert"),
        QStringLiteral("and starts from the default text"),
        QStringLiteral("and shows an example with the placeholders filled in"),
        QStringLiteral("a changed subject is kept as yours"),
        QStringLiteral("the example follows"),
        QStringLiteral("and it says it's your text"),
        QStringLiteral("a changed message is kept as yours"),
        QStringLiteral("and the editor still shows what you typed"),
        QStringLiteral("Restore Default brings back the default"),
        QStringLiteral("and the editor shows it again"),
        QStringLiteral("Settings › Sync shows"),
        QStringLiteral("Settings › Sync shows every tab"),
        QStringLiteral("Sync has its switch"),
        QStringLiteral("and says to choose a sync folder"),
        QStringLiteral("and what turning it on does"),
        QStringLiteral("Settings › Backups shows"),
        QStringLiteral("Settings › Backups shows every tab"),
        QStringLiteral("Backups says where backups go"),
        QStringLiteral("Backups has Back up automatically every day"),
        QStringLiteral("Backups has Back Up Now"),
        QStringLiteral("Backups has Restore from a File…"),
        QStringLiteral("Backups has Export All Data…"),
        QStringLiteral("Backups has Import from an Export…"),
        QStringLiteral("Settings › AI shows"),
        QStringLiteral("Settings › AI shows every tab"),
        QStringLiteral("Assistants has its switch"),
        QStringLiteral("and sets up Claude"),
        QStringLiteral("and Claude Code"),
        QStringLiteral("and how much they may do"),
    };
}

} // namespace

QCoro::Task<> checkSettings(Subjects subjects)
{
    // Comes before the first early return, so the names are declared even when there is no
    // business or navigator to check with.
    declare(settingsChecks());
    Business *const business = subjects.business;
    AppEnvironment *const environment = subjects.scene.environment;
    Navigator *const navigator = environment ? environment->navigator() : nullptr;
    if (!business || !navigator)
        co_return;
    // Done before the window opens, so that the first reading of the tabs already finds the filled
    // business.
    fillSampleBusiness(business);

    const QString menuCheck = QStringLiteral("the File menu has Settings… Ctrl+,");
    QMenu *const menu = applicationMenu(subjects.window);
    if (!menu) {
        check(menuCheck, false, QStringLiteral("no app menu"));
        co_return;
    }
    // Without a comma item the check fails with the titles the menu does have, and the walk ends
    // before a window is opened.
    QAction *const item = commaItem(*menu);
    if (!item) {
        QStringList titles;
        for (const QAction *each : menu->actions())
            titles.append(actionTitle(each));
        check(menuCheck, false, titles.join(QStringLiteral(", ")));
        co_return;
    }
    const QString itemTitle = actionTitle(item);
    // The item was found by its key, so this is where its title counts. Comparing the beginning
    // lets the ellipsis after "Settings" pass.
    check(menuCheck, itemTitle.startsWith(u"Settings"), itemTitle);
    // As before a click: the menu brings its items up to date, then the item acts.
    emit menu->aboutToShow();
    // trigger() does nothing on a disabled action. In that case the search below finds no window,
    // unless Settings was open already.
    item->trigger();
    co_await sleep(milliseconds(800));

    // Made before the test for a window, so that the early return below puts the navigator back
    // too.
    SettingsWalkEnd end {navigator, tabTitledWindow()};
    // A plain pointer for the calls below. Unlike end.window it doesn't turn null, so the loop
    // asks end.window after switching tabs and again before taking the picture.
    QWidget *const window = end.window;
    if (!window) {
        QStringList titles;
        for (const QWidget *each : windows())
            titles.append(each->windowTitle());
        // This name isn't in settingsChecks(), because a passing run doesn't record it.
        check(QStringLiteral("Settings opens"), false, titles.join(QStringLiteral(", ")));
        co_return;
    }
    // Qt gives the keyboard focus to widgets of the active window, and steps such as endEditing
    // depend on the focus being in this one.
    window->raise();
    window->activateWindow();
    check(QStringLiteral("Settings opens on General"),
        window->windowTitle() == title(SettingsTab::general), titleDetail(window));

    const QString tabCount = QString::number(allSettingsTabs.size());
    for (const TabFamily &family : tabFamilies()) {
        // Switches through the navigator, not by pressing a tab button; the pause gives the window
        // time to follow before its title is read.
        navigator->setSettingsTab(family.tab);
        co_await sleep(milliseconds(500));
        if (!end.window)
            co_return;
        const QString tabTitle = title(family.tab);
        const QString prefix = QStringLiteral("Settings › ") + tabTitle;
        check(prefix + QStringLiteral(" shows"), window->windowTitle() == tabTitle,
            titleDetail(window));
        const int named = namedTabButtons(window);
        // Asked again on each tab, since the whole row has to stay reachable whichever page is
        // showing. A single hidden or unnamed button fails it.
        check(prefix + QStringLiteral(" shows every tab"),
            named == qsizetype(allSettingsTabs.size()),
            QStringLiteral("%1 of %2 visible").arg(named).arg(tabCount));
        // The texts come before the tab's own run, which may change what the tab shows.
        co_await checkTabTexts(window, family.tab, business);
        if (family.run)
            co_await family.run(window, subjects);
        // The run has pauses of its own in which the window can go away; without this test the
        // picture would be taken through a dangling pointer.
        if (!end.window)
            co_return;
        // The Templates family takes its own picture.
        if (family.tab != SettingsTab::templates || !family.run)
            snapshot(window, QStringLiteral("settings-") + rawValue(family.tab));
    }
}

} // namespace SelfCheck
