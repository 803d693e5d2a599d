/*
 * Checks how ClientAlerts turns the state of a ClientsModel into alerts, and that dismissing an
 * alert clears the state behind it. The deletion test builds clients with and without documents
 * from a table of rows and compares wording, buttons and the clients left over. The import tests
 * put their messages straight into the model, so no import has to run.
 */
#include "ui/models/clients/ClientAlerts.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

namespace {

using ::PrintTo;

// Keeps the order of the buttons, so comparing the lists checks their position as well as their
// wording.
QStringList buttonTexts(const PendingAlert &alert)
{
    QStringList texts;
    for (const PendingAlert::Button &button : alert.buttons)
        texts.append(button.text);
    return texts;
}

struct ConfirmationRow
{
    const char *name;
    int pending;
    // How many of the pending clients get a document, counted from the first; the others can be
    // deleted.
    int blocked;
    const char *title;
    const char *message;
    // More than one button means that deletion is offered; a lone Cancel means that every pending
    // client is blocked.
    QStringList buttons;
};

class DeleteConfirmation : public ::testing::TestWithParam<ConfirmationRow>
{
protected:
    // The order matters: the business is inserted into the store, and the model is built from
    // both.
    InMemoryStore m_store;
    Business *const m_business = m_store.insert<Business>();
    ClientsModel m_model {m_store.context(), m_business, QLocale(QLocale::English)};
};

} // namespace

TEST_P(DeleteConfirmation, words_title_message_and_buttons_by_what_can_go)
{
    const ConfirmationRow &row = GetParam();
    QSet<QUuid> pending;
    for (int i = 0; i < row.pending; ++i) {
        auto *client = m_store.insert<Client>();
        client->setName(QStringLiteral("Client %1").arg(i + 1));
        // A document that points to the client is what blocks its deletion.
        if (i < row.blocked)
            m_store.insert<Document>()->setClient(client);
        pending.insert(client->uuid());
    }
    m_model.requestDelete(pending);

    const std::optional<PendingAlert> alert = ClientAlerts::deleteConfirmation(&m_model);

    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, QString::fromUtf8(row.title));
    EXPECT_EQ(alert->message, QString::fromUtf8(row.message));
    EXPECT_EQ(buttonTexts(*alert), row.buttons);
    // Cancel comes last in every row, also where it is the only button.
    EXPECT_EQ(alert->buttons.last().role, PendingAlert::Button::Role::cancel);

    // Any way out empties the list, after the button's action.
    if (alert->buttons.first().action)
        alert->buttons.first().action();
    // Called after the action, as for a real click, so the deletion still finds its pending
    // clients.
    alert->dismiss();
    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
    // With a delete button, only the blocked clients remain: 3 pending and 1 blocked gives 3 - (3
    // - 1) = 1. With Cancel alone nothing is subtracted, so two blocked clients leave 2.
    EXPECT_EQ(m_model.allClients().size(), row.pending - (row.buttons.size() > 1 ? row.pending - row.blocked : 0));
}

// The title counts all pending clients and the button only those that can go: with 3 pending and 1
// blocked they read "Delete 3 clients?" and "Delete 2 Clients". A single client is named instead
// of counted.
const ConfirmationRow kConfirmationRows[] = {
    {"one_free", 1, 0, "Delete “Client 1”?", "This can't be undone.", {"Delete", "Cancel"}},
    {"three_one_blocked", 3, 1, "Delete 3 clients?",
        "1 of them have documents and will be kept. This can't be undone.",
        {"Delete 2 Clients", "Cancel"}},
    {"one_blocked", 1, 1, "Delete “Client 1”?", "“Client 1” has documents, so it can't be deleted.",
        {"Cancel"}},
    {"two_blocked", 2, 2, "Delete 2 clients?",
        "These clients have documents, so they can't be deleted.", {"Cancel"}},
};
INSTANTIATE_TEST_SUITE_P(Table, DeleteConfirmation, ::testing::ValuesIn(kConfirmationRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClientAlerts, nothing_pending_shows_nothing_and_ok_clears_the_failure)
{
    InMemoryStore store;
    ClientsModel model(store.context(), store.insert<Business>(), QLocale(QLocale::English));
    // A fresh model has nothing to tell, so each function returns no alert.
    EXPECT_FALSE(ClientAlerts::deleteConfirmation(&model));
    EXPECT_FALSE(ClientAlerts::importFailure(&model));
    EXPECT_FALSE(ClientAlerts::importNotice(&model));

    model.setImportFailure(QStringLiteral("The file has no rows."));
    const std::optional<PendingAlert> failure = ClientAlerts::importFailure(&model);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, u"Couldn't read that file");
    EXPECT_EQ(failure->message, u"The file has no rows.");
    EXPECT_EQ(buttonTexts(*failure), QStringList({"OK"}));
    // Dismissing sets the failure back to none; otherwise the same alert would be built again.
    failure->dismiss();
    EXPECT_FALSE(model.importFailure());
}

TEST(ClientAlerts, an_import_cut_short_is_told_until_ok)
{
    InMemoryStore store;
    ClientsModel model(store.context(), store.insert<Business>(), QLocale(QLocale::English));
    EXPECT_FALSE(ClientAlerts::cutShortImport(&model));

    // The model's text becomes the alert's message unchanged, under a fixed title.
    model.setCutShortImport(QStringLiteral("The 2 clients imported up to then were kept."));
    const std::optional<PendingAlert> alert = ClientAlerts::cutShortImport(&model);

    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, u"The last client import didn't finish");
    EXPECT_EQ(alert->message, u"The 2 clients imported up to then were kept.");
    EXPECT_EQ(buttonTexts(*alert), QStringList({"OK"}));
    // The notice has a single OK button, and dismissing it is what removes the stored text.
    alert->dismiss();
    EXPECT_FALSE(model.cutShortImport());
}
