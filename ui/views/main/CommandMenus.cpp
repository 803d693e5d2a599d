/*
 * Fills the menu bar and turns each triggered item into a call on one MenuCommands object. The
 * constructor adds items through two addAction overloads, which name an action, give it its key,
 * connect it and append it to m_actions; the overload with an area also decides, once, whether the
 * item is enabled. action() searches that same list. Go items are recorded in m_sections as well,
 * so that the event filter can tell which section a click or key in that menu is about to open.
 * Quit stays outside all this and only emits quitRequested.
 */
#include "ui/views/main/CommandMenus.h"

#include "ui/models/commands/MenuCommands.h"
#include "ui/views/widgets/MenuChoice.h"
#include "ui/views/widgets/QuietFocus.h"

#include "core/values/Identity.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

// The options take effect only while this runs: m_provides is asked once for each item of an area,
// so a model that appears later doesn't enable its item.
CommandMenus::CommandMenus(
    QMenuBar *menuBar, MenuCommands *commands, Options options, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_provides(options.provides)
{
    using Area = CommandTargets::Area;
    // Binds the kind by value, as the command it returns runs long after the constructor has
    // ended.
    auto newDocument = [](DocumentKind kind) {
        return [kind](MenuCommands &commands) {
            commands.newDocument(kind);
        };
    };

    QMenu *file = menuBar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    // Without the store commands File starts at Settings, and action("save") and its neighbours
    // return null rather than a disabled item.
    if (options.storeCommands) {
        addAction(file, Area::documents, QStringLiteral("newInvoice"), tr("New Invoice"),
            QKeySequence(Qt::CTRL | Qt::Key_N), newDocument(DocumentKind::invoice));
        // On macOS Qt reads CTRL as the Command key and META as Control; elsewhere META is the
        // Windows or Super key.
        addAction(file, Area::documents, QStringLiteral("newQuote"), tr("New Quote"),
            QKeySequence(Qt::CTRL | Qt::META | Qt::Key_N), newDocument(DocumentKind::quote));
        addAction(file, Area::documents, QStringLiteral("newRecurringInvoice"),
            tr("New Recurring Invoice"), {}, newDocument(DocumentKind::recurring));
        file->addSeparator();
        // A member function pointer works as a Command because std::function applies it to its
        // argument: command(*m_commands) becomes m_commands->newClient().
        addAction(file, Area::clients, QStringLiteral("newClient"), tr("New Client"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), &MenuCommands::newClient);
        addAction(file, Area::catalog, QStringLiteral("newCatalogItem"), tr("New Catalog Item"),
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), &MenuCommands::newCatalogItem);
        file->addSeparator();
        addAction(file, Area::clients, QStringLiteral("importClients"), tr("Import Clients…"), {},
            &MenuCommands::importClients);
        file->addSeparator();
        addAction(file, Area::documents, QStringLiteral("save"), tr("Save"),
            QKeySequence(Qt::CTRL | Qt::Key_S), &MenuCommands::save);
        file->addSeparator();
    }
    // The settings need no document, so the item is there even when the store failed.
    QAction *settings = addAction(file, QStringLiteral("settings"), tr("Settings…"),
        QKeySequence(Qt::CTRL | Qt::Key_Comma), &MenuCommands::openSettings);
    // On macOS the role moves the item to the application menu, whatever its translated text says.
    settings->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    // Quitting hides nothing and changes no data, so it works on the lock screen too.
    QAction *quit = file->addAction(tr("Quit"));
    // Made on the menu directly, so Quit is missing from commandActions() and action("quit") finds
    // nothing; callers reach it through quitAction().
    quit->setObjectName(QStringLiteral("quit"));
    // Some platforms' themes name no key for quitting; Ctrl+Q quits there too.
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    quit->setShortcuts(
        quitKeys.isEmpty() ? QList<QKeySequence> {QKeySequence(Qt::CTRL | Qt::Key_Q)} : quitKeys);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &CommandMenus::quitRequested);
    m_quit = quit;

    // Added at this point because addMenu() appends: the order of the calls is the order on the
    // bar.
    m_editMenu = menuBar->addMenu(tr("&Edit"));
    m_editMenu->setObjectName(QStringLiteral("editMenu"));

    QMenu *view = menuBar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // The window names the item after what it would do ("Show Sidebar" while hidden).
    addAction(view, QStringLiteral("toggleSidebar"), tr("Hide Sidebar"),
        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S), &MenuCommands::toggleSidebar);

    // The store option is tested a second time because the Document menu has to be added after
    // View and before Go.
    if (options.storeCommands) {
        QMenu *document = menuBar->addMenu(tr("&Document"));
        document->setObjectName(QStringLiteral("documentMenu"));
        addAction(document, Area::editor, QStringLiteral("addItem"), tr("Add Item"),
            QKeySequence(Qt::CTRL | Qt::Key_I), &MenuCommands::addItem);
        addAction(document, Area::editor, QStringLiteral("addItemFromCatalog"),
            tr("Add Item from Catalog…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
            &MenuCommands::addItemFromCatalog);
        addAction(document, Area::editor, QStringLiteral("addDiscount"), tr("Add Discount"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), &MenuCommands::addDiscount);
        addAction(document, Area::editor, QStringLiteral("addFee"), tr("Add Fee"), {},
            &MenuCommands::addFee);
        document->addSeparator();
        addAction(document, Area::editor, QStringLiteral("showPreview"), tr("Show Preview"),
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), &MenuCommands::togglePreview);
        // Areas differ within this menu, so Export PDF can be disabled while the editor items
        // above it are enabled.
        addAction(document, Area::pdf, QStringLiteral("exportPDF"), tr("Export PDF…"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &MenuCommands::exportPDF);
        addAction(document, Area::email, QStringLiteral("email"), tr("Email…"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), &MenuCommands::email);
        document->addSeparator();
        addAction(document, Area::payments, QStringLiteral("recordPayment"), tr("Record Payment…"),
            {}, &MenuCommands::recordPayment);
        addAction(document, Area::email, QStringLiteral("sendReminder"), tr("Send Reminder…"),
            {}, &MenuCommands::sendReminder);
        document->addSeparator();
        addAction(document, Area::editor, QStringLiteral("revertToSaved"), tr("Revert to Saved"),
            {}, &MenuCommands::revertToSaved);
    }

    QMenu *go = menuBar->addMenu(tr("&Go"));
    go->setObjectName(QStringLiteral("goMenu"));
    // The separator goes with the item, or a Go menu without Quick Open would start with one.
    if (options.quickOpen) {
        addAction(go, QStringLiteral("quickOpen"), tr("Quick Open…"),
            QKeySequence(Qt::CTRL | Qt::Key_K), &MenuCommands::toggleQuickOpen);
        go->addSeparator();
    }
    for (const SidebarSection section : allSidebarSections) {
        const QString name = QStringLiteral("go-%1").arg(rawValue(section));
        // Portable text is parsed the same way in every language. If shortcutKey() gave 3, the
        // sequence would be Ctrl+3.
        const QKeySequence shortcut(
            QStringLiteral("Ctrl+%1").arg(shortcutKey(section)), QKeySequence::PortableText);
        QAction *item = addAction(go, name, title(section), shortcut,
            [section](MenuCommands &commands) { commands.goTo(section); });
        // Only section items get an entry; Quick Open and Lock have none, and the event filter
        // leaves the focus alone for them.
        m_sections.insert(item, section);
    }
    // The filter sees the menu's events before the menu does, which is what lets it act before the
    // menu closes and the item runs.
    go->installEventFilter(this);
    go->addSeparator();
    addAction(go, QStringLiteral("lock"), tr("Lock %1").arg(Identity::productName()),
        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_L), &MenuCommands::lockApp);

    // Always enabled; without an updater (automated runs) the command does nothing.
    QMenu *help = menuBar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    addAction(help, QStringLiteral("checkForUpdates"), tr("Check for Updates…"), {},
        &MenuCommands::checkForUpdates);
}

// Goes through the items in the order they were added and returns the first match. Items left out
// by the options give null, so callers have to check.
QAction *CommandMenus::action(const QString &objectName) const
{
    for (QAction *action : m_actions) {
        if (action->objectName() == objectName)
            return action;
    }
    return nullptr;
}

// The area alone tells this overload from the one below, which does the building and connecting.
QAction *CommandMenus::addAction(QMenu *menu, CommandTargets::Area area, const QString &objectName,
    const QString &text, const QKeySequence &shortcut, Command command)
{
    QAction *action = addAction(menu, objectName, text, shortcut, std::move(command));
    // An unset function is tested first because calling an empty std::function throws; the item is
    // then enabled.
    action->setEnabled(!m_provides || m_provides(area));
    return action;
}

QAction *CommandMenus::addAction(QMenu *menu, const QString &objectName, const QString &text,
    const QKeySequence &shortcut, Command command)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(objectName);
    // An empty sequence, passed as {} above, leaves the item without a key.
    action->setShortcut(shortcut);
    // The connection ends with this object, its context. The QPointer is checked at each trigger,
    // so an item does nothing once the commands are gone. The command is moved into the lambda,
    // and the parameter must not be used after this.
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] {
        if (m_commands)
            command(*m_commands);
    });
    // Holds a plain pointer: the menu that made the action owns it.
    m_actions.append(action);
    return action;
}

// Only clears the focus on the way; the event itself is passed on, and the menu still handles it.
bool CommandMenus::eventFilter(QObject *watched, QEvent *event)
{
    // A menu closes, handing the focus back to where it was, before its item runs: a section
    // chosen here would have a reader hear the control of the screen that goes, again, before
    // the next screen's. The window lets go of it first; the section change hands it on.
    auto *menu = qobject_cast<QMenu *>(watched);
    const QAction *chosen = menu ? MenuChoice::chosen(*menu, *event) : nullptr;
    // Looking up a null item is harmless: no null key is ever inserted, so it gives cend().
    const auto section = m_sections.constFind(chosen);
    // The order matters: the iterator may be dereferenced only after the cend() test, and
    // leavesFor() called only while the commands exist.
    if (chosen && section != m_sections.cend() && m_commands
        && m_commands->leavesFor(*section)) {
        // A menu is a popup and so its own window(). Its parent, the menu bar, leads to the main
        // window, whose focusWidget() still names the widget the focus would return to.
        QWidget *window = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
        if (QWidget *focus = window ? window->focusWidget() : nullptr)
            QuietFocus::clear(*focus);
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_CommandMenus.cpp"
