#pragma once

#include "ui/models/commands/CommandTargets.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

class Navigator;

// The actions of the app's own menu items: new documents, clients and catalog items, saving,
// settings, the Document menu and the Go menu. Every action first consults the shared app lock and does
// nothing while it is locked. Actions whose model is missing reach the targets' defaults and
// have no effect. Main thread only.
class MenuCommands : public QObject
{
    Q_OBJECT

public:
    // Neither is owned; `targets` may be null when the store's models don't exist.
    MenuCommands(Navigator *navigator, CommandTargets *targets, QObject *parent = nullptr);

    // The day passed to payments and reminders; the current date unless replaced.
    std::function<QDate()> today;
    // Sounds the system beep; the views set it, tests record it.
    std::function<void()> beep;

    // File menu.
    void newDocument(DocumentKind kind);
    void newClient();
    void newCatalogItem();
    void importClients();
    void save();
    // Shows the settings window or brings it forward; works without the store too.
    void openSettings();

    // Document menu.
    void addItem();
    void addItemFromCatalog();
    void addDiscount();
    void addFee();
    void togglePreview();
    void exportPDF();
    void email();
    void recordPayment();
    void sendReminder();
    void revertToSaved();

    // View menu: asks the window to hide or show its sidebar, which is the window's own state.
    void toggleSidebar();

    // Go menu.
    void toggleQuickOpen();
    void goTo(SidebarSection section);
    // Whether goTo(section) would show another section now.
    [[nodiscard]] bool leavesFor(SidebarSection section) const;
    void lockApp();
    // Help menu: asks the app's updater for a check; nothing without one (automated runs).
    void checkForUpdates();

signals:
    void sidebarToggleRequested();

private:
    [[nodiscard]] bool blocked() const;
    // False while locked or without targets; otherwise commits the focused field's pending
    // edit first, so that the command sees what was typed.
    [[nodiscard]] bool prepared();
    // Shows `section`, then runs `act`. Leaving the open document's section passes the
    // unsaved-changes guard first: Cancel leaves everything as it was, and `act` runs only
    // once the document is saved or discarded.
    void showThen(SidebarSection section, std::function<void(CommandTargets &)> act);

    const QPointer<Navigator> m_navigator;
    const QPointer<CommandTargets> m_targets;
};
