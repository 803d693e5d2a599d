/*
 * Connects Quick Open to the models through closures that carry their own copies of one set of
 * weak pointers. A chosen record first goes to the documents model's requestClose, whose callback
 * then routes it by kind: documents open in the editor, clients and catalog items become the
 * selection, and a project becomes an invoice filter. Actions that create a document pass through
 * requestClose too, while the others act directly.
 */
#include "app/start/QuickOpenSetup.h"

#include "core/documents/DocumentFilter.h"
#include "core/model/Document.h"
#include "core/search/SearchItem.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/commands/CommandTargets.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/time/TimeTracker.h"

#include <QPointer>

namespace QuickOpenSetup {

namespace {

// The closures outlive the call to install, so they keep this copy rather than a reference to its
// argument. Each QPointer turns null when its model is destroyed, so test it before use.
struct Held
{
    explicit Held(const Models &models)
        : navigator(models.navigator)
        , clients(models.clients)
        , catalog(models.catalog)
        , documents(models.documents)
        , tracker(models.tracker)
    { }

    void show(SidebarSection section) const
    {
        if (navigator)
            navigator->setSection(section);
    }

    QPointer<Navigator> navigator;
    QPointer<ClientsModel> clients;
    QPointer<CatalogModel> catalog;
    QPointer<DocumentsModel> documents;
    QPointer<TimeTracker> tracker;
};

// Where a chosen record goes once the open document has been let go.
void route(const Held &held, SearchKind kind, const QUuid &id)
{
    switch (kind) {
    case SearchKind::action:
        return;
    case SearchKind::invoice:
    case SearchKind::quote:
    case SearchKind::recurring:
        // Tested again although the caller did so, because this runs from the requestClose
        // callback, possibly after the model has gone.
        if (!held.documents)
            return;
        // An id that finds no document leaves both the editor and the section as they are.
        if (Document *document = held.documents->document(id)) {
            // Opened before its section shows, so that the focus goes straight to the editor,
            // not first to the list that would show there.
            held.documents->open(*document);
            held.show(CommandTargets::section(document->kind()));
        }
        return;
    case SearchKind::client:
        held.show(SidebarSection::clients);
        // The section has switched even when this model is gone; only the selection is skipped.
        if (held.clients)
            held.clients->setSelection({id});
        return;
    case SearchKind::catalogItem:
        held.show(SidebarSection::catalog);
        if (held.catalog)
            held.catalog->setSelection({id});
        return;
    case SearchKind::project: {
        if (held.documents) {
            // Starts from a default filter, so the project is the only criterion set here.
            DocumentFilter filter;
            filter.projectID = id;
            held.documents->setFilter(filter, DocumentKind::invoice);
        }
        held.show(SidebarSection::invoices);
        return;
    }
    }
}

} // namespace

void install(QuickOpen *quickOpen, const Models &models)
{
    const Held held(models);

    quickOpen->setOpenRecord([held](const SearchItem &item) {
        // The id is optional and dereferenced below, so an item without one must stop here.
        // Without a documents model even a client or catalog item goes nowhere, since routing
        // happens only in the requestClose callback.
        if (!item.recordID() || item.kind() == SearchKind::action || !held.documents)
            return;
        // Kind and id are copied out because the callback may run after the item reference has
        // ended.
        held.documents->requestClose(
            [held, kind = item.kind(), id = *item.recordID()] { route(held, kind, id); });
    });

    // Returns the closure for one kind: newDocument(DocumentKind::quote) gives an action that asks
    // to close the open document, then shows the quote's section and creates the quote. The inner
    // closure copies its captures again, as it may run after the outer one has returned.
    const auto newDocument = [held](DocumentKind kind) {
        return [held, kind] {
            if (!held.documents)
                return;
            held.documents->requestClose([held, kind] {
                held.show(CommandTargets::section(kind));
                if (held.documents)
                    held.documents->newDocument(kind);
            });
        };
    };
    quickOpen->addAction(QStringLiteral("New Invoice"), QStringLiteral("doc.text"),
        QStringLiteral("create add"), newDocument(DocumentKind::invoice));
    quickOpen->addAction(QStringLiteral("New Quote"), QStringLiteral("doc.richtext"),
        QStringLiteral("create add offer estimate"), newDocument(DocumentKind::quote));
    quickOpen->addAction(QStringLiteral("New Recurring Invoice"), QStringLiteral("repeat"),
        QStringLiteral("create add subscription retainer"), newDocument(DocumentKind::recurring));
    quickOpen->addAction(QStringLiteral("New Client"), QStringLiteral("person.badge.plus"),
        QStringLiteral("create add customer"), [held] {
            held.show(SidebarSection::clients);
            if (held.clients)
                held.clients->newClient();
        });
    quickOpen->addAction(QStringLiteral("New Catalog Item"), QStringLiteral("shippingbox"),
        QStringLiteral("create add product service"), [held] {
            held.show(SidebarSection::catalog);
            if (held.catalog)
                held.catalog->newItem();
        });
    quickOpen->addAction(QStringLiteral("Start or Stop Timer"), QStringLiteral("timer"),
        QStringLiteral("time track clock"), [held] {
            if (!held.tracker)
                return;
            // The state is read when the action runs, so one entry serves for both starting and
            // stopping.
            if (held.tracker->running())
                held.tracker->stop();
            else
                held.tracker->start(nullptr, nullptr, QString());
        });
    // Seven actions are registered outside this loop, so the header's total of fifteen holds while
    // allSidebarSections has eight entries.
    for (const SidebarSection section : allSidebarSections) {
        quickOpen->addAction(QStringLiteral("Go to ") + title(section), systemImage(section),
            QStringLiteral("show open view"), [held, section] { held.show(section); });
    }
    quickOpen->addAction(QStringLiteral("Settings…"), QStringLiteral("gearshape"),
        QStringLiteral("preferences options"), [] {
            // Looked up when the action runs, so an opener that appears after install is still
            // found.
            if (const QPointer<SettingsOpener> opener = SettingsOpener::shared())
                opener->openSettings();
        });
}

} // namespace QuickOpenSetup
