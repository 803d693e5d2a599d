#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class MenuCommands;
class QAction;
class QMenu;
class QMenuBar;

// The app's own menus over the menu commands: File (new items, Save, Quit), View, Document and
// Go.
// Items are never disabled or hidden by state: the commands decide whether to act.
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
    };

    // Fills `menuBar`; `commands` is not owned and must outlive the menus.
    CommandMenus(
        QMenuBar *menuBar, MenuCommands *commands, Options options, QObject *parent = nullptr);

    // Every item that runs a command, in menu order (Quit excluded).
    [[nodiscard]] const QList<QAction *> &commandActions() const { return m_actions; }
    // The item with the object name, or null.
    [[nodiscard]] QAction *action(const QString &objectName) const;

signals:
    void quitRequested();

private:
    using Command = std::function<void(MenuCommands &)>;

    QAction *addAction(QMenu *menu, const QString &objectName, const QString &text,
        const QKeySequence &shortcut, Command command);

    const QPointer<MenuCommands> m_commands;
    QList<QAction *> m_actions;
};
