/*
 * Drives the main window through its Go menu and records whether the title follows.
 * checkMainWindow declares its checks, sizes and activates the window, compares the menu's entries
 * with a list built from allSidebarSections, then triggers three sections in turn and reads the
 * title after each. The waits let the event loop work, and the window is held by a QPointer
 * because it may be gone afterwards.
 */
#include "app/selfcheck/SelfCheck.h"

#include "core/values/Identity.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

namespace SelfCheck {

namespace {

// A shortcut in the words the app's texts use, modifiers in the order Ctrl, Shift, Alt, Meta
// ("Ctrl+Meta+L"); Qt's own text puts Meta first.
QString shortcutWords(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return {};
    // Only the first chord counts. With Ctrl+Meta+L the loop adds “Ctrl” and “Meta”, and the bare
    // key adds “L”.
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QStringList parts;
    for (const auto &[modifier, word] :
        {std::pair {Qt::ControlModifier, "Ctrl"}, std::pair {Qt::ShiftModifier, "Shift"},
            std::pair {Qt::AltModifier, "Alt"}, std::pair {Qt::MetaModifier, "Meta"}}) {
        if (modifiers.testFlag(modifier))
            parts.append(QLatin1String(word));
    }
    parts.append(QKeySequence(combination.key()).toString(QKeySequence::PortableText));
    return parts.join(u'+');
}

// "Overview Ctrl+1": the title, and the shortcut where it has one.
QString goEntry(const QAction *action)
{
    const QString keys = shortcutWords(action->shortcut());
    return keys.isEmpty() ? actionTitle(action) : actionTitle(action) + u' ' + keys;
}

// Built from allSidebarSections, so a section added there is expected here without an edit. Order
// counts, since the two lists are compared whole.
QStringList expectedGoEntries()
{
    QStringList entries {QStringLiteral("Quick Open… Ctrl+K")};
    for (const SidebarSection section : allSidebarSections)
        entries.append(title(section) + QStringLiteral(" Ctrl+") + shortcutKey(section));
    entries.append(QStringLiteral("Lock %1 Ctrl+Meta+L").arg(Identity::productName()));
    return entries;
}

QString titleDetail(const QWidget *window)
{
    return QStringLiteral("title \"%1\"").arg(window->windowTitle());
}

// What the family records, in the order a passing run records it.
QStringList mainWindowChecks()
{
    return {
        QStringLiteral("one main window is open"),
        QStringLiteral("the window starts on Overview"),
        QStringLiteral("the Go menu lists every section with its shortcut"),
        QStringLiteral("Go › Reports shows Reports"),
        QStringLiteral("Go › Clients shows Clients"),
        QStringLiteral("Go › Overview shows Overview"),
    };
}

} // namespace

QCoro::Task<> checkMainWindow()
{
    // Declared before the first early return, so that endFamily() can report the checks that
    // weren't reached.
    declare(mainWindowChecks());
    const QList<QMainWindow *> found = mainWindows();
    check(QStringLiteral("one main window is open"), found.size() == 1,
        QStringLiteral("%1 windows").arg(found.size()));
    if (found.isEmpty())
        co_return;

    // The window can go while a family waits; every step after a wait looks again.
    const QPointer<QMainWindow> window = found.first();
    resize(window, QSize(1180, 760));
    window->raise();
    window->activateWindow();
    co_await sleep(std::chrono::milliseconds(300));
    if (!window)
        co_return;
    check(QStringLiteral("the window starts on Overview"),
        window->windowTitle() == QStringLiteral("Overview"), titleDetail(window));

    QMenu *const go = menuBarMenu(window, QStringLiteral("Go"));
    QStringList entries;
    // Without a Go menu the list stays empty and the comparison fails, so the missing menu is
    // recorded.
    if (go) {
        for (const QAction *action : go->actions()) {
            if (!action->isSeparator())
                entries.append(goEntry(action));
        }
    }
    check(QStringLiteral("the Go menu lists every section with its shortcut"),
        entries == expectedGoEntries(), entries.join(QStringLiteral(", ")));

    // With the window starting on Overview, this order makes each step change the title.
    for (const SidebarSection section :
        {SidebarSection::reports, SidebarSection::clients, SidebarSection::overview}) {
        const QPointer<QMenu> menu = window ? menuBarMenu(window, QStringLiteral("Go")) : nullptr;
        if (!menu)
            break;
        const QString name = title(section);
        const QList<QAction *> actions = menu->actions();
        const auto item = std::find_if(actions.begin(), actions.end(),
            [&name](const QAction *action) { return actionTitle(action) == name; });
        // No check is recorded for a missing entry; its declared name then fails as not reached.
        if (item == actions.end())
            continue;
        // trigger() doesn't open the menu, so the signal an opening menu sends is sent by hand.
        emit menu->aboutToShow();
        (*item)->trigger();
        co_await sleep(std::chrono::milliseconds(400));
        if (!window)
            co_return;
        check(QStringLiteral("Go › %1 shows %1").arg(name), window->windowTitle() == name,
            titleDetail(window));
    }

    snapshot(window, QStringLiteral("main-window"));
}

} // namespace SelfCheck
