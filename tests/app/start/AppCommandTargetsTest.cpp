#include "app/start/AppCommandTargets.h"

#include "StartTesting.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "core/store/Store.h"
#include "core/model/Client.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"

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

    EXPECT_EQ(environment.catalog()->allItems().size(), 1);
    EXPECT_EQ(environment.catalog()->selection().size(), 1);
    EXPECT_EQ(environment.catalog()->focusNameRequest(), 1);
}

TEST(AppCommandTargets, only_areas_with_a_screen_are_provided)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    const AppCommandTargets targets(&environment);

    EXPECT_TRUE(targets.provides(CommandTargets::Area::catalog));
    EXPECT_FALSE(targets.provides(CommandTargets::Area::documents));
    EXPECT_TRUE(targets.provides(CommandTargets::Area::clients));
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
    // Documents can't be shown where they'd be made yet, so the screen gets no hook.
    targets.installStartDocument([](DocumentKind, const QString &) {});
    EXPECT_FALSE(clients->startDocument());
}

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
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(m_targets.openDocumentKind(), DocumentKind::quote);
    EXPECT_EQ(m_targets.openDocumentID(), session->document()->uuid());
    EXPECT_TRUE(m_targets.openDocumentIsNew());
    EXPECT_TRUE(m_targets.openDocumentHasChanges());
    m_targets.togglePreview();
    EXPECT_TRUE(m_targets.showsPreviewWithOpenDocument());
    m_targets.save();
    EXPECT_FALSE(m_targets.openDocumentIsNew());
    EXPECT_FALSE(m_targets.openDocumentHasChanges());
    m_targets.closeDocument();
    EXPECT_FALSE(m_targets.hasOpenDocument());
    EXPECT_FALSE(m_targets.showsPreviewWithOpenDocument());
}

TEST_F(AppCommandTargetsTest, a_document_for_a_client_finds_it_by_its_object_id)
{
    Client *client = m_environment.clients()->newClient();
    client->setName(QStringLiteral("Acme"));

    m_targets.newDocument(DocumentKind::invoice, client->objectID().uriRepresentation());
    ASSERT_NE(m_model.session(), nullptr);
    ASSERT_NE(m_model.session()->document()->client(), nullptr);
    EXPECT_EQ(m_model.session()->document()->client()->uuid(), client->uuid());

    m_targets.closeDocument();
    m_targets.newDocument(DocumentKind::quote, QStringLiteral("x-quillmoor://gone/Client/p99"));
    ASSERT_NE(m_model.session(), nullptr);
    EXPECT_EQ(m_model.session()->document()->client(), nullptr);
}

TEST_F(AppCommandTargetsTest, editing_commands_reach_the_open_session)
{
    m_targets.addItem();
    m_targets.addFee();
    m_targets.addPercentageDiscount();
    m_targets.requestCatalogItem();
    EXPECT_EQ(m_model.catalogRequest(), 1) << "the request is the editor's to ignore";

    DocumentSession *session = m_model.newDocument(DocumentKind::invoice);
    m_targets.addItem();
    m_targets.addFee();
    m_targets.addPercentageDiscount();

    EXPECT_EQ(session->document()->sortedItems().size(), 2);
    EXPECT_EQ(session->document()->sortedFees().size(), 1);
    EXPECT_EQ(session->document()->sortedDiscounts().size(), 1);
    m_targets.save();
    session->document()->setTitle(QStringLiteral("Edited"));
    m_targets.revertOpenDocument();
    EXPECT_EQ(session->document()->title(), QString());
    EXPECT_FALSE(m_targets.openDocumentHasChanges());
}

TEST_F(AppCommandTargetsTest, the_guard_parks_behind_unsaved_changes)
{
    m_model.newDocument(DocumentKind::invoice);
    int runs = 0;

    m_targets.requestClose([&runs] { ++runs; });

    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(m_model.hasPendingLeave());
    m_model.resolvePendingLeave(false);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m_targets.hasOpenDocument());
}

TEST_F(AppCommandTargetsTest, a_single_selection_counts_only_while_its_document_exists)
{
    auto session = DocumentSession::newDocument(
        DocumentKind::invoice, nullptr, m_environment.store()->viewContext(), m_model.now());
    session->save();
    const QUuid saved = session->document()->uuid();

    m_model.setSelection({saved});
    EXPECT_EQ(m_targets.singleSelectedDocument(), saved);
    m_model.setSelection({saved, QUuid::createUuid()});
    EXPECT_FALSE(m_targets.singleSelectedDocument());
    m_model.setSelection({QUuid::createUuid()});
    EXPECT_FALSE(m_targets.singleSelectedDocument());
}

} // namespace
