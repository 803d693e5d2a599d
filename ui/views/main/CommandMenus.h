#pragma once

#include "ui/models/commands/CommandTargets.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class MenuCommands;
class QAction;
class QMenu;
class QMenuBar;

// The app's own menus over the menu commands: File (new items, Save, Quit), View, Document, Go
// and Help. Items are never disabled or hidden by state: the commands decide whether to act. Only an
// item whose model isn't built in yet is shown disabled (and the window's lock item while the
// lock is off, see LockShortcut; and every item but Quit while the app is locked, see RootView).
class CommandMenus : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The new-item group, Save and the Document menu need the store's models.
        bool storeCommands = true;
        // "Quick Open…" leads the Go menu when the palette exists.
        bool quickOpen = false;
        // Whether an area's model is built in; all are when unset.
        std::function<bool(CommandTargets::Area)> provides;
    };

    // Fills `menuBar`; `commands` is not owned and must outlive the menus.
    CommandMenus(
        QMenuBar *menuBar, MenuCommands *commands, Options options, QObject *parent = nullptr);

    // Every item that runs a command, in menu order (Quit excluded).
    [[nodiscard]] const QList<QAction *> &commandActions() const { return m_actions; }
    // The item with the object name, or null.
    [[nodiscard]] QAction *action(const QString &objectName) const;
    // File ▸ Quit, which emits quitRequested.
    [[nodiscard]] QAction *quitAction() const { return m_quit; }
    // Empty, after the File menu, for the window to fill with its editing commands.
    [[nodiscard]] QMenu *editMenu() const { return m_editMenu; }

signals:
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Command = std::function<void(MenuCommands &)>;

    QAction *addAction(QMenu *menu, const QString &objectName, const QString &text,
        const QKeySequence &shortcut, Command command);
    // An item of an area's model, disabled while that model is missing.
    QAction *addAction(QMenu *menu, CommandTargets::Area area, const QString &objectName,
        const QString &text, const QKeySequence &shortcut, Command command);

    const QPointer<MenuCommands> m_commands;
    const std::function<bool(CommandTargets::Area)> m_provides;
    QList<QAction *> m_actions;
    // The Go menu's sections, by item.
    QHash<const QAction *, SidebarSection> m_sections;
    QMenu *m_editMenu = nullptr;
    QAction *m_quit = nullptr;
};
