/*
 * Finds the application's windows, menus and scroll areas for the checks, and records pictures and
 * text expectations. The window lookups all build on windows(), whose order decides which
 * candidate wins when several match. menuItem() goes from the main window through its menu bar to
 * an action. It reports a failed lookup through check(), as the text expectations report their
 * results, while the window lookups just return null. The one piece of shared state is the
 * screenshots folder, which starts empty and so leaves snapshot() switched off.
 */
#include "app/selfcheck/SelfCheck.h"

#include "core/values/Identity.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/views/widgets/AccessibleToggle.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollBar>
#include <QWindow>

namespace SelfCheck {

namespace {

// A function-local static is constructed on first use, and the returned reference lets the setter
// and the readers share one string.
QString &screenshots()
{
    static QString folder;
    return folder;
}

QStringList actionTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            titles.append(actionTitle(action));
    }
    return titles;
}

// A scroll area's document must be this much taller than its view before it is scrolled.
constexpr int scrollSlack = 200;

} // namespace

// Takes its order from the QWindow list and maps each entry back to its widget. A widget that has
// no native window yet has a null handle and is left out. One that was shown and then hidden can
// still be listed, which is why the callers test isVisible() themselves.
QList<QWidget *> windows()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    QList<QWidget *> ordered;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        for (QWidget *widget : widgets) {
            if (widget->windowHandle() == window) {
                ordered.append(widget);
                break;
            }
        }
    }
    return ordered;
}

QList<QMainWindow *> mainWindows()
{
    QList<QMainWindow *> found;
    for (QWidget *widget : windows()) {
        if (auto *main = qobject_cast<QMainWindow *>(widget); main && main->isVisible())
            found.append(main);
    }
    return found;
}

QMainWindow *mainWindow()
{
    const QList<QMainWindow *> found = mainWindows();
    return found.isEmpty() ? nullptr : found.first();
}

// The parent's top-level window is compared with the argument itself, so the argument must be a
// top-level window; a child widget matches nothing.
QWidget *sheet(QWidget *window)
{
    for (QWidget *widget : windows()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal
            && dialog->parentWidget() && dialog->parentWidget()->window() == window)
            return dialog;
    }
    return nullptr;
}

QWidget *popover()
{
    for (QWidget *widget : windows()) {
        // windowType() is compared for equality, so an open QMenu counts as well, while a tool
        // tip, whose type has further bits set, doesn't.
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            return widget;
    }
    return nullptr;
}

QWidget *settingsWindow()
{
    // The title may be the general one or that of any settings tab, so all of them are accepted.
    QStringList accepted {Identity::productName() + QStringLiteral(" Settings")};
    for (const SettingsTab tab : allSettingsTabs)
        accepted.append(title(tab));
    QMainWindow *main = mainWindow();
    const QString mainTitle = main ? main->windowTitle() : QString();
    for (QWidget *widget : windows()) {
        // The main window's title could equal a tab's title, so both that title and any
        // QMainWindow are ruled out.
        if (widget->isVisible() && accepted.contains(widget->windowTitle())
            && widget->windowTitle() != mainTitle && !qobject_cast<QMainWindow *>(widget))
            return widget;
    }
    return nullptr;
}

void resize(QWidget *window, QSize contentSize)
{
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget()) {
        // The menu bar and the frame come on top of the content.
        const QSize extra = main->size() - main->centralWidget()->size();
        // For example, a 1200×828 window around a 1200×800 central widget has an extra of 0×28, so
        // asking for 1000×600 gives a window of 1000×628.
        main->resize(contentSize + extra);
        return;
    }
    if (window)
        window->resize(contentSize);
}

// Every title comparison and listing here goes through this one conversion, so callers must pass
// titles in the form it returns.
QString actionTitle(const QAction *action)
{
    return AccessibleToggle::withoutMnemonic(action->text());
}

QMenu *menuBarMenu(QMainWindow *window, const QString &title)
{
    if (!window || !window->menuBar())
        return nullptr;
    for (QAction *top : window->menuBar()->actions()) {
        if (top->menu() && actionTitle(top) == title)
            return top->menu();
    }
    return nullptr;
}

// Success records no check; a missing menu or item records a failed one and gives nullopt. The
// first item with the title wins. The position in the result counts separators: in New, separator,
// Save, the index of Save is 2.
std::optional<MenuItem> menuItem(const QString &item, const QString &menu)
{
    QMenu *found = menuBarMenu(mainWindow(), menu);
    if (!found) {
        check(QStringLiteral("the %1 menu exists").arg(menu), false, QString());
        return std::nullopt;
    }
    // Items update their enabled state as the menu opens.
    emit found->aboutToShow();
    // Read after the signal, since its handlers may add or remove actions as well as enable them.
    const QList<QAction *> actions = found->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (!actions[i]->isSeparator() && actionTitle(actions[i]) == item)
            return MenuItem {found, actions[i], i};
    }
    check(QStringLiteral("%1 › %2 exists").arg(menu, item), false,
        actionTitles(found).join(QStringLiteral(", ")));
    return std::nullopt;
}

void setScreenshotsFolder(const QString &folder)
{
    screenshots() = folder;
}

QString screenshotsFolder()
{
    return screenshots();
}

// Does nothing until a folder has been set. The folder is created on demand, and a picture that
// can't be taken is skipped without recording a failed check.
void snapshot(QWidget *window, const QString &name)
{
    const QString folder = screenshots();
    if (folder.isEmpty() || !window)
        return;
    const QPixmap picture = window->grab();
    if (picture.isNull() || !QDir().mkpath(folder))
        return;
    (void)picture.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

void expectContains(const QStringList &texts, const QString &text, const QString &name)
{
    // Every text contains the empty one: a looked-up text that came back empty proves nothing.
    if (text.isEmpty()) {
        check(name, false, QStringLiteral("nothing to look for"));
        return;
    }
    // A case-sensitive substring is enough; the whole text need not match.
    const bool found = std::any_of(
        texts.begin(), texts.end(), [&text](const QString &each) { return each.contains(text); });
    // The count covers all texts but at most 40 are listed: with 55 it says 55 and shows the first
    // 40. Passing all values to one arg() call keeps a "%1" inside a looked-up text from being
    // substituted in turn.
    const QString detail = found ? QString()
                                 : QStringLiteral("\"%1\" not among %2 texts: %3")
                                       .arg(text, QString::number(texts.size()),
                                           texts.mid(0, 40).join(QStringLiteral(" | ")));
    check(name, found, detail);
}

// An empty list of texts passes, so the result means something only when texts were actually
// collected.
void expectLacks(const QStringList &texts, const QString &text, const QString &name)
{
    const bool found = std::any_of(
        texts.begin(), texts.end(), [&text](const QString &each) { return each.contains(text); });
    check(name, !found, QStringLiteral("\"%1\" is shown").arg(text));
}

void scrollToBottom(QWidget *window)
{
    if (!window)
        return;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        QScrollBar *bar = area->verticalScrollBar();
        // The range has to exceed the slack: 200 stays where it is, 201 is scrolled. Nested areas
        // are visited too, as findChildren() is recursive.
        if (bar && bar->maximum() - bar->minimum() > scrollSlack)
            bar->setValue(bar->maximum());
    }
}

} // namespace SelfCheck
