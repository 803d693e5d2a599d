/*
 * Runs AppCommandTargets over a real AppEnvironment in a StartSandbox and reads the outcome back
 * from the catalog, clients and documents models instead of from mocks. The first tests build
 * sandbox, environment and targets themselves, while the fixture tests share one set plus a
 * reference to the documents model. The sandbox has to come first, since the environment is made
 * from its inputs and the targets are given the environment's address. Payment and e-mail sheets
 * are installed through static functions of AppDocumentAlerts, so a test that installs one has to
 * take it away again.
 */
#include "app/start/AppCommandTargets.h"

#include "StartTesting.h"
#include "app/start/AppDocumentAlerts.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/commands/MenuCommands.h"
#include "ui/models/commands/SectionGuard.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/navigation/Navigator.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(AppCommandTargets, new_catalog_item_reaches_the_catalog_model)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    ASSERT_NE(environment.catalog(), nullptr);

    targets.newCatalogItem();

    // The sandbox library starts without items, so the one counted here, selected and with its
    // name field asked for once, comes from the command.
    EXPECT_EQ(environment.catalog()->allItems().size(), 1);
    EXPECT_EQ(environment.catalog()->selection().size(), 1);
    EXPECT_EQ(environment.catalog()->focusNameRequest(), 1);
}

// Installs a record-payment sheet for the test's length.
class InstalledPaymentSheet
{
public:
    InstalledPaymentSheet()
    {
        // Building no sheet is enough here: the tests depend on a function being installed, not on
        // what it returns.
        AppDocumentAlerts::installPaymentSheet([](auto *, auto *, auto *) { return nullptr; });
    }
    // An empty function uninstalls the sheet; left in place, it would make payments look available
    // to tests that run later in this process.
    ~InstalledPaymentSheet() { AppDocumentAlerts::installPaymentSheet({}); }
};

TEST(AppCommandTargets, only_commands_whose_result_shows_are_provided)
{
    using Area = CommandTargets::Area;
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    const AppCommandTargets targets(&environment);

    for (const Area area : {Area::catalog, Area::documents, Area::editor, Area::pdf, Area::clients})
        EXPECT_TRUE(targets.provides(area)) << int(area);
    // Nothing has been installed yet, so a command in these areas would have no visible result.
    for (const Area area : {Area::email, Area::payments})
        EXPECT_FALSE(targets.provides(area)) << int(area);
    const InstalledPaymentSheet sheet;
    EXPECT_TRUE(targets.provides(Area::payments));
    // E-mail needs two things, a way to compose on the model and a sheet to show it. Only the
    // first is set here, so the area stays unavailable until the sheet follows.
    environment.documentsModel()->setEmailComposing(
        [](Document &, Business &, std::optional<ReminderDetails>) { return nullptr; });
    EXPECT_FALSE(targets.provides(Area::email)) << "no sheet to show the e-mail";
    AppDocumentAlerts::installEmailSheet([](auto *, auto, auto *) { return nullptr; });
    EXPECT_TRUE(targets.provides(Area::email));
    // Cleared by hand, as there is no guard object for this sheet. The expectation above doesn't
    // return on failure, so this line is still reached.
    AppDocumentAlerts::installEmailSheet({});
}

TEST(AppCommandTargets, client_commands_reach_the_clients_model)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    ClientsModel *clients = environment.clients();
    ASSERT_NE(clients, nullptr);

    targets.newClient();
    targets.chooseClientImportFile();

    EXPECT_EQ(clients->allClients().size(), 1);
    EXPECT_EQ(clients->focusNameRequest(), 1);
    EXPECT_TRUE(clients->choosingImportFile());
    // The targets pass the function on to the clients model, which is where the next line finds
    // it.
    targets.installStartDocument([](DocumentKind, const QString &) {});
    EXPECT_TRUE(clients->startDocument());
}

// The members depend on each other in this order and are destroyed in reverse. The model reference
// is bound by dereferencing documentsModel(), so the environment must already have a documents
// model when the fixture is built.
class AppCommandTargetsTest : public ::testing::Test
{
protected:
    StartSandbox m_sandbox;
    AppEnvironment m_environment {m_sandbox.inputs({})};
    DocumentsModel &m_model = *m_environment.documentsModel();
    AppCommandTargets m_targets {&m_environment};
};

TEST_F(AppCommandTargetsTest, describe_the_open_document_and_follow_it)
{
    QSignalSpy changed(&m_targets, &CommandTargets::openDocumentChanged);
    EXPECT_FALSE(m_targets.hasOpenDocument());
    EXPECT_FALSE(m_targets.openDocumentKind());

    m_targets.newDocument(DocumentKind::quote, QString());
    DocumentSession *session = m_model.session();

    ASSERT_NE(session, nullptr);
    // At least one signal is asked for, not exactly one, so opening may announce itself in several
    // steps.
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(m_targets.openDocumentKind(), DocumentKind::quote);
    EXPECT_EQ(m_targets.openDocumentID(), session->document()->uuid());
    EXPECT_TRUE(m_targets.openDocumentIsNew());
    // A new document counts as changed before anyone edits it, although leaving it untouched asks
    // no question. The two rules are separate.
    EXPECT_TRUE(m_targets.openDocumentHasChanges());
    m_targets.togglePreview();
    EXPECT_TRUE(m_targets.showsPreviewWithOpenDocument());
    m_targets.save();
    EXPECT_FALSE(m_targets.openDocumentIsNew());
    EXPECT_FALSE(m_targets.openDocumentHasChanges());
    m_targets.closeDocument();
    EXPECT_FALSE(m_targets.hasOpenDocument());
    // The preview was still on when the document closed, so this shows that closing alone ends it.
    EXPECT_FALSE(m_targets.showsPreviewWithOpenDocument());
}

TEST_F(AppCommandTargetsTest, a_document_for_a_client_not_yet_saved_finds_it_by_its_object_id)
{
    Client *client = m_environment.clients()->newClient();
    client->setName(QStringLiteral("Acme"));

    // The client is only in the context and was never saved, so the lookup has to work with the
    // object ID it has at this moment.
    m_targets.newDocument(DocumentKind::invoice, client->objectID().uriRepresentation());
    ASSERT_NE(m_model.session(), nullptr);
    ASSERT_NE(m_model.session()->document()->client(), nullptr);
    EXPECT_EQ(m_model.session()->document()->client()->uuid(), client->uuid());

    m_targets.closeDocument();
}

TEST_F(AppCommandTargetsTest, editing_commands_reach_the_open_session)
{
    // No document is open yet. The editing commands must do nothing harmful, while the catalog
    // request is still counted.
    m_targets.addItem();
    m_targets.addFee();
    m_targets.addPercentageDiscount();
    m_targets.requestCatalogItem();
    EXPECT_EQ(m_model.catalogRequest(), 1) << "the request is the editor's to ignore";

    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    m_targets.addItem();
    m_targets.addFee();
    m_targets.addPercentageDiscount();

    // addItem ran once with this session open, yet two are counted, as a new invoice already has
    // an item of its own.
    EXPECT_EQ(session->document()->sortedItems().size(), 2);
    EXPECT_EQ(session->document()->sortedFees().size(), 1);
    EXPECT_EQ(session->document()->sortedDiscounts().size(), 1);
    // Saving first gives the revert a state to return to: the document as saved, with its title
    // still empty.
    m_targets.save();
    session->document()->setTitle(QStringLiteral("Edited"));
    m_targets.revertOpenDocument();
    EXPECT_EQ(session->document()->title(), QString());
    EXPECT_FALSE(m_targets.openDocumentHasChanges());
}

TEST_F(AppCommandTargetsTest, the_guard_parks_behind_unsaved_changes)
{
    m_model.newDocument(DocumentKind::invoice);
    m_model.session()->document()->setTitle(QStringLiteral("Draft"));
    int runs = 0;

    // The function is kept and not run, because the edited title makes the leave wait for an
    // answer.
    m_targets.requestClose([&runs] { ++runs; });

    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(m_model.hasPendingLeave());
    // With false as the answer the leave goes through: the document closes and the kept function
    // runs once, taking runs from 0 to 1.
    m_model.resolvePendingLeave(false);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m_targets.hasOpenDocument());
}

TEST_F(AppCommandTargetsTest, file_new_invoice_starts_an_invoice_and_leaving_its_section_asks)
{
    Navigator *navigator = m_environment.navigator();
    navigator->setSection(SidebarSection::overview);
    // The guard is made after the section is set to overview, so that first change doesn't pass
    // through it.
    SectionGuard guard(navigator, &m_targets);
    MenuCommands commands(navigator, &m_targets);
    AppDocumentAlerts alerts(&m_model);

    commands.newDocument(DocumentKind::invoice);
    ASSERT_TRUE(m_targets.hasOpenDocument());
    EXPECT_EQ(navigator->section(), SidebarSection::invoices);
    const QString number = m_model.session()->document()->number();
    // Untouched, it would close without a question.
    m_model.session()->document()->setTitle(QStringLiteral("Draft"));
    navigator->setSection(SidebarSection::clients);

    EXPECT_EQ(navigator->section(), SidebarSection::invoices) << "back until answered";
    // The list holds functions, each giving an alert or nothing, so the second pair of parentheses
    // asks the first one what it would show now.
    const std::optional<PendingAlert> question = alerts.alerts().first()();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, "Save changes to Invoice " + number + "?");
}

TEST_F(AppCommandTargetsTest, a_client_id_text_starts_a_document_only_while_it_names_a_client)
{
    Context *context = m_environment.store()->viewContext();
    auto *client = context->insertNew<Client>();
    context->save();
    const QString text = client->objectID().uriRepresentation();

    m_targets.newDocument(DocumentKind::quote, text);
    ASSERT_TRUE(m_targets.hasOpenDocument());
    EXPECT_EQ(m_model.session()->document()->client()->uuid(), client->uuid());
    // Closed before the client is deleted, so the last check can only be met by the two calls
    // below opening nothing.
    m_model.close();
    context->deleteObject(client);
    context->save();
    m_targets.newDocument(DocumentKind::quote, text);
    // This text has the form of an object ID but names another store, while the one before named a
    // client that is now deleted.
    m_targets.newDocument(DocumentKind::quote, QStringLiteral("x-quillmoor://other/Client/p1"));

    EXPECT_FALSE(m_targets.hasOpenDocument());
}

TEST_F(AppCommandTargetsTest, recording_a_payment_waits_for_its_sheet)
{
    // The session is made directly on the context and not through the model, so no document is
    // open. Saving it lets the command find the invoice by its uuid.
    auto session = DocumentSession::newDocument(
        DocumentKind::invoice, nullptr, m_environment.store()->viewContext(), m_model.now());
    session->save();
    const QUuid invoice = session->document()->uuid();

    m_targets.recordPayment(invoice, QDate(2025, 3, 15));
    EXPECT_EQ(m_model.paymentDraft(), nullptr);
    const InstalledPaymentSheet sheet;
    m_targets.recordPayment(invoice, QDate(2025, 3, 15));

    ASSERT_NE(m_model.paymentDraft(), nullptr);
    // The command takes a plain date and the draft holds a moment: the start of 15 March 2025 in
    // the model's own calendar.
    EXPECT_EQ(m_model.paymentDraft()->date(), m_model.calendar().startOfDay(QDate(2025, 3, 15)));
}

TEST_F(AppCommandTargetsTest, a_single_selection_counts_only_while_its_document_exists)
{
    auto session = DocumentSession::newDocument(
        DocumentKind::invoice, nullptr, m_environment.store()->viewContext(), m_model.now());
    session->save();
    const QUuid saved = session->document()->uuid();

    m_model.setSelection({saved});
    EXPECT_EQ(m_targets.singleSelectedDocument(), saved);
    // Two IDs are no single selection, even though only one of them belongs to a document.
    m_model.setSelection({saved, QUuid::createUuid()});
    EXPECT_FALSE(m_targets.singleSelectedDocument());
    // One ID alone isn't enough either when no document has it.
    m_model.setSelection({QUuid::createUuid()});
    EXPECT_FALSE(m_targets.singleSelectedDocument());
}

} // namespace
