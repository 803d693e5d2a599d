/*
 * Carries out the application's commands by forwarding them to the models that the environment
 * hands out. The models are looked up again on each call instead of being stored, so a missing
 * environment or model turns a command into a no-op and a query into an empty answer. provides()
 * tells which areas have what they need, and the email and payment commands test for their sheet
 * again before acting. Changes travel the other way as signals: those of the documents model and
 * of quick open are passed on as CommandTargets signals. The quick open flag is switched
 * separately, through its setter.
 */
#include "app/start/AppCommandTargets.h"

#include "app/start/AppDocumentAlerts.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/search/QuickOpen.h"

AppCommandTargets::AppCommandTargets(AppEnvironment *environment, QObject *parent)
    : CommandTargets(parent)
    , m_environment(environment)
{
    // The connections are made only here, so the environment must already have its documents model
    // when this object is constructed.
    if (DocumentsModel *model = documents()) {
        // Three signals feed one, so a listener has to query the state again and can't tell which
        // part changed. The list compiles only while the signals share one signature.
        for (const auto signal : {&DocumentsModel::sessionChanged,
                 &DocumentsModel::hasUnsavedChangesChanged, &DocumentsModel::showsPreviewChanged}) {
            connect(model, signal, this, &CommandTargets::openDocumentChanged);
        }
    }
}

// The flag alone isn't enough: the environment must also have a quick open model at the time of
// the call.
bool AppCommandTargets::hasQuickOpen() const
{
    return m_hasQuickOpen && m_environment && m_environment->quickOpen();
}

void AppCommandTargets::setHasQuickOpen(bool has)
{
    if (has == m_hasQuickOpen)
        return;
    m_hasQuickOpen = has;
    // The condition groups as (has && m_environment), so switching off looks up no palette.
    // Switching off also leaves an earlier connection in place, and UniqueConnection keeps a later
    // switch on from adding a second one that would emit each change twice.
    if (QuickOpen *palette = has && m_environment ? m_environment->quickOpen() : nullptr) {
        connect(palette, &QuickOpen::isPresentedChanged, this,
            &CommandTargets::quickOpenPresentedChanged, Qt::UniqueConnection);
    }
}

bool AppCommandTargets::quickOpenIsPresented() const
{
    // hasQuickOpen() has to come first, because it tests the pointers that the rest of the
    // expression dereferences.
    return hasQuickOpen() && m_environment->quickOpen()->isPresented();
}

void AppCommandTargets::setQuickOpenPresented(bool presented)
{
    // The lock prevents presenting only; dismissing goes through even while it blocks.
    if (!hasQuickOpen() || (presented && AppLock::blocks()))
        return;
    m_environment->quickOpen()->setPresented(presented);
}

DocumentsModel *AppCommandTargets::documents() const
{
    return m_environment ? m_environment->documentsModel() : nullptr;
}

ClientsModel *AppCommandTargets::clients() const
{
    return m_environment ? m_environment->clients() : nullptr;
}

bool AppCommandTargets::provides(Area area) const
{
    switch (area) {
    case Area::catalog:
        return m_environment && m_environment->catalog();
    case Area::documents:
        return documents() != nullptr;
    case Area::payments:
        return documents() && AppDocumentAlerts::hasPaymentSheet();
    case Area::email:
        // Email needs more than payments do: the model must also report that it can email, in
        // addition to the sheet being there.
        return documents() && documents()->canEmail() && AppDocumentAlerts::hasEmailSheet();
    case Area::editor:
    case Area::pdf:
        // The documents sections show the open document in its editor.
        return documents() != nullptr;
    case Area::clients:
        return clients() != nullptr;
    }
    // Reached only for a value outside the enumerators above. With no default case, the compiler
    // can warn when a new area is left out of the switch.
    return false;
}

// The guard for every use of documents()->session() in this class: the methods that dereference
// the session call this first.
bool AppCommandTargets::hasOpenDocument() const
{
    const DocumentsModel *model = documents();
    return model && model->session();
}

std::optional<DocumentKind> AppCommandTargets::openDocumentKind() const
{
    if (!hasOpenDocument())
        return std::nullopt;
    return documents()->session()->document()->kind();
}

std::optional<QUuid> AppCommandTargets::openDocumentID() const
{
    if (!hasOpenDocument())
        return std::nullopt;
    return documents()->session()->document()->uuid();
}

bool AppCommandTargets::openDocumentHasChanges() const
{
    const DocumentsModel *model = documents();
    return model && model->hasUnsavedChanges();
}

bool AppCommandTargets::openDocumentIsNew() const
{
    return hasOpenDocument() && documents()->session()->isNew();
}

bool AppCommandTargets::showsPreviewWithOpenDocument() const
{
    return hasOpenDocument() && documents()->showsPreview();
}

// Gives an id only if exactly one is selected and the model can still find its document, so a
// selected id without a document counts as no selection.
std::optional<QUuid> AppCommandTargets::singleSelectedDocument() const
{
    const DocumentsModel *model = documents();
    if (!model || model->selection().size() != 1)
        return std::nullopt;
    // The size test above guarantees that there is a first element to dereference.
    const QUuid id = *model->selection().constBegin();
    if (!model->document(id))
        return std::nullopt;
    return id;
}

void AppCommandTargets::commitPendingEdit()
{
    if (DocumentsModel *model = documents())
        model->commitPendingEdit();
}

// Without a documents model the continuation is dropped and never runs, so a caller can't rely on
// it being called.
void AppCommandTargets::requestClose(Continuation then)
{
    if (DocumentsModel *model = documents())
        model->requestClose(std::move(then));
}

void AppCommandTargets::closeDocument()
{
    if (DocumentsModel *model = documents())
        model->close();
}

// An empty client id means a document without a client. An id that is given but leads to no usable
// client creates nothing at all, so the user doesn't get a document that silently lacks the client
// asked for.
void AppCommandTargets::newDocument(DocumentKind kind, const QString &clientObjectID)
{
    DocumentsModel *model = documents();
    if (!model)
        return;
    if (clientObjectID.isEmpty()) {
        model->newDocument(kind);
        return;
    }
    Context *context = model->context();
    const std::optional<ObjectID> id = context->store()->managedObjectID(clientObjectID);
    Client *client = nullptr;
    try {
        // The id may be unknown to the store or may belong to an object of another type; both end
        // as a null client.
        client = id ? dynamic_cast<Client *>(context->existingObject(*id)) : nullptr;
    } catch (const StoreError &) {
        // Unreadable counts as gone.
    }
    // An object can still be found after it was marked as deleted, so this is tested separately
    // from null.
    if (client && !client->isDeleted())
        model->newDocument(kind, client);
}

void AppCommandTargets::save()
{
    if (DocumentsModel *model = documents())
        model->save();
}

void AppCommandTargets::addItem()
{
    if (DocumentsModel *model = documents())
        model->addItem();
}

void AppCommandTargets::requestCatalogItem()
{
    if (DocumentsModel *model = documents())
        model->requestCatalog();
}

void AppCommandTargets::addPercentageDiscount()
{
    // Discounts and fees are edits to the session, so both need an open document, unlike
    // addItem(), which leaves that decision to the model.
    if (hasOpenDocument())
        documents()->session()->addDiscount(Totals::DiscountKind::percentage);
}

void AppCommandTargets::addFee()
{
    if (!hasOpenDocument())
        return;
    DocumentsModel *model = documents();
    // The fee is added inside tryEdit(), unlike the discount above. The lambda captures the model
    // and asks it for the session when it runs, instead of holding on to a session pointer.
    model->tryEdit([model] { model->session()->addFee(); });
}

void AppCommandTargets::togglePreview()
{
    if (hasOpenDocument())
        documents()->setShowsPreview(!documents()->showsPreview());
}

void AppCommandTargets::exportOpenDocument()
{
    if (DocumentsModel *model = documents())
        model->exportOpenDocument();
}

void AppCommandTargets::exportDocument(const QUuid &document)
{
    DocumentsModel *model = documents();
    const Document *found = model ? model->document(document) : nullptr;
    // An unknown id and a recurring document are both ignored without a message.
    if (found && found->kind() != DocumentKind::recurring)
        model->exportDocuments({document});
}

// Only the sheet is tested here and in the other email commands; canEmail() is consulted in
// provides().
void AppCommandTargets::emailOpenDocument()
{
    DocumentsModel *model = documents();
    if (model && AppDocumentAlerts::hasEmailSheet())
        model->emailOpenDocument();
}

void AppCommandTargets::startEmail(const QUuid &document)
{
    DocumentsModel *model = documents();
    if (model && AppDocumentAlerts::hasEmailSheet())
        model->email(document);
}

void AppCommandTargets::remindOpenDocument()
{
    DocumentsModel *model = documents();
    if (model && AppDocumentAlerts::hasEmailSheet())
        model->remindOpenDocument();
}

void AppCommandTargets::remind(const QUuid &document, const QDate &today)
{
    DocumentsModel *model = documents();
    // The model expects a moment, not a date, and its own calendar converts it, so the day begins
    // where that calendar says it does. recordPayment() does the same.
    if (model && AppDocumentAlerts::hasEmailSheet())
        model->remind(document, model->calendar().startOfDay(today));
}

void AppCommandTargets::recordPayment(const QUuid &document, const QDate &today)
{
    DocumentsModel *model = documents();
    if (model && AppDocumentAlerts::hasPaymentSheet())
        model->recordPayment(document, model->calendar().startOfDay(today));
}

void AppCommandTargets::revertOpenDocument()
{
    // Discarding happens on the session directly, so an open document is required first.
    if (hasOpenDocument())
        documents()->session()->discard();
}

void AppCommandTargets::newClient()
{
    // The menu command has switched to the clients section already.
    if (ClientsModel *model = clients())
        model->newClient();
}

void AppCommandTargets::chooseClientImportFile()
{
    // Only sets a flag on the model; no file dialog is opened from here.
    if (ClientsModel *model = clients())
        model->setChoosingImportFile(true);
}

// Gives the clients model a way to start a document for a client. An empty function clears the
// handler, as does a missing documents model; that is tested once, at installation, so call this
// again if availability changes.
void AppCommandTargets::installStartDocument(StartDocument start)
{
    ClientsModel *model = clients();
    if (!model)
        return;
    if (!start || !provides(Area::documents)) {
        model->setStartDocument({});
        return;
    }
    // The handler owns the moved-in function. It passes the client on as its URI string, not as a
    // pointer, and a null client becomes an empty string, the same convention that newDocument()
    // reads as no client.
    model->setStartDocument([start = std::move(start)](DocumentKind kind, Client *client) {
        start(kind, client ? client->objectID().uriRepresentation() : QString());
    });
}

void AppCommandTargets::newCatalogItem()
{
    // The menu command has switched to the catalog section already.
    if (CatalogModel *catalog = m_environment ? m_environment->catalog() : nullptr)
        catalog->newItem();
}

#include "moc_AppCommandTargets.cpp"
