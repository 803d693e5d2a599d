/*
 * Carries out the menu items by checking the app lock and then forwarding to CommandTargets, the
 * Navigator or a shared service. Commands that act on documents, clients or the catalog start with
 * prepared(), which must succeed before m_targets is used. Those that would replace the open
 * document or leave its section hand the rest of their work to requestClose() as a continuation,
 * so it runs only after unsaved changes are settled. Commands that don't need the targets check
 * blocked() alone.
 */
#include "ui/models/commands/MenuCommands.h"

#include "ui/models/lock/AppLock.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/models/update/AppUpdating.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

// `beep` starts empty, so it is tested before use. The QPointer members turn null when the
// navigator or the targets are destroyed, which is why the commands check them on every call.
MenuCommands::MenuCommands(Navigator *navigator, CommandTargets *targets, QObject *parent)
    : QObject(parent)
    , today([] { return QDate::currentDate(); })
    , m_navigator(navigator)
    , m_targets(targets)
{ }

bool MenuCommands::blocked() const
{
    return AppLock::blocks();
}

// Callers dereference m_targets without a check of their own once this returns true.
bool MenuCommands::prepared()
{
    if (blocked() || !m_targets)
        return false;
    m_targets->commitPendingEdit();
    return true;
}

// Call only after prepared() has returned true, since m_targets is dereferenced at once.
void MenuCommands::showThen(SidebarSection section, std::function<void(CommandTargets &)> act)
{
    const std::optional<DocumentKind> kind = m_targets->openDocumentKind();
    // True only when the open document's own section is on screen and the command goes elsewhere.
    // With a quote open, New Client from the quotes section gives true; from the catalog section
    // it gives false and the command runs directly.
    const bool leavesDocument = m_navigator && kind
        && m_navigator->section() == CommandTargets::section(*kind)
        && section != CommandTargets::section(*kind);
    if (!leavesDocument) {
        if (m_navigator)
            m_navigator->setSection(section);
        act(*m_targets);
        return;
    }
    // Setting the section directly would make a connected SectionGuard switch back and park only
    // the navigation, while `act` ran without waiting for the answer. The continuation may run
    // much later, so it captures QPointers and tests them again.
    m_targets->requestClose(
        [navigator = m_navigator, targets = m_targets, section, act = std::move(act)] {
            if (navigator)
                navigator->setSection(section);
            if (targets)
                act(*targets);
        });
}

// Goes through requestClose() even when the section stays the same, because the new document takes
// the open one's place.
void MenuCommands::newDocument(DocumentKind kind)
{
    if (!prepared())
        return;
    // The section changes only once the open document's changes are saved or discarded, so
    // cancelling leaves the user where they were.
    m_targets->requestClose([navigator = m_navigator, targets = m_targets, kind] {
        if (navigator)
            navigator->setSection(CommandTargets::section(kind));
        if (targets)
            targets->newDocument(kind, QString());
    });
}

void MenuCommands::newClient()
{
    if (!prepared())
        return;
    showThen(SidebarSection::clients, [](CommandTargets &targets) { targets.newClient(); });
}

void MenuCommands::newCatalogItem()
{
    if (!prepared())
        return;
    showThen(SidebarSection::catalog, [](CommandTargets &targets) { targets.newCatalogItem(); });
}

void MenuCommands::importClients()
{
    if (!prepared())
        return;
    showThen(SidebarSection::clients, [](CommandTargets &targets) { targets.chooseClientImportFile(); });
}

void MenuCommands::save()
{
    if (!prepared())
        return;
    m_targets->save();
}

void MenuCommands::openSettings()
{
    if (blocked())
        return;
    if (const QPointer<SettingsOpener> opener = SettingsOpener::shared())
        opener->openSettings();
}

void MenuCommands::addItem()
{
    if (!prepared())
        return;
    m_targets->addItem();
}

void MenuCommands::addItemFromCatalog()
{
    if (!prepared())
        return;
    m_targets->requestCatalogItem();
}

void MenuCommands::addDiscount()
{
    // The order matters: prepared() rules out null targets and commits the typed text before the
    // open document is looked at.
    if (!prepared() || !m_targets->hasOpenDocument())
        return;
    m_targets->addPercentageDiscount();
}

void MenuCommands::addFee()
{
    if (!prepared() || !m_targets->hasOpenDocument())
        return;
    m_targets->addFee();
}

void MenuCommands::togglePreview()
{
    if (!prepared())
        return;
    m_targets->togglePreview();
}

void MenuCommands::exportPDF()
{
    if (!prepared())
        return;
    // An open document takes precedence over the list's selection; with neither, nothing happens.
    if (m_targets->hasOpenDocument()) {
        m_targets->exportOpenDocument();
        return;
    }
    if (const std::optional<QUuid> selected = m_targets->singleSelectedDocument())
        m_targets->exportDocument(*selected);
}

void MenuCommands::email()
{
    if (!prepared())
        return;
    if (m_targets->hasOpenDocument()) {
        m_targets->emailOpenDocument();
        return;
    }
    if (const std::optional<QUuid> selected = m_targets->singleSelectedDocument())
        m_targets->startEmail(*selected);
}

void MenuCommands::recordPayment()
{
    if (!prepared())
        return;
    // The choice depends on whether a document is open, not on whether it has an identifier: an
    // open document without one does nothing rather than fall back to the selection.
    const std::optional<QUuid> document = m_targets->hasOpenDocument()
        ? m_targets->openDocumentID()
        : m_targets->singleSelectedDocument();
    if (document)
        m_targets->recordPayment(*document, today());
}

void MenuCommands::sendReminder()
{
    if (!prepared())
        return;
    if (m_targets->hasOpenDocument()) {
        m_targets->remindOpenDocument();
        return;
    }
    if (const std::optional<QUuid> selected = m_targets->singleSelectedDocument())
        m_targets->remind(*selected, today());
}

void MenuCommands::revertToSaved()
{
    if (!prepared())
        return;
    // A document that was never saved has no saved state to return to.
    if (m_targets->hasOpenDocument() && !m_targets->openDocumentIsNew())
        m_targets->revertOpenDocument();
}

void MenuCommands::toggleSidebar()
{
    if (blocked())
        return;
    emit sidebarToggleRequested();
}

void MenuCommands::toggleQuickOpen()
{
    // Skips prepared(), so showing or hiding the palette doesn't commit the field being edited.
    if (blocked() || !m_targets || !m_targets->hasQuickOpen())
        return;
    m_targets->setQuickOpenPresented(!m_targets->quickOpenIsPresented());
}

bool MenuCommands::leavesFor(SidebarSection section) const
{
    return !blocked() && m_navigator && m_navigator->section() != section;
}

// Still navigates when there are no targets, so it doesn't use prepared(). It doesn't ask about
// unsaved changes itself; SectionGuard does that in response to the section change.
void MenuCommands::goTo(SidebarSection section)
{
    if (blocked() || !m_navigator)
        return;
    if (m_targets)
        m_targets->commitPendingEdit();
    m_navigator->setSection(section);
}

void MenuCommands::checkForUpdates()
{
    if (blocked())
        return;
    if (const QPointer<AppUpdating> updates = AppUpdates::shared())
        updates->checkForUpdates();
}

void MenuCommands::lockApp()
{
    if (blocked())
        return;
    const QPointer<AppLock> lock = AppLock::shared();
    if (lock && lock->enabled()) {
        // Committed before locking, because prepared() refuses to commit anything once the lock
        // blocks.
        if (m_targets)
            m_targets->commitPendingEdit();
        lock->lock();
        return;
    }
    // Reached when there is no lock or it is turned off: the beep tells the user that nothing was
    // locked.
    if (beep)
        beep();
}

#include "moc_MenuCommands.cpp"
