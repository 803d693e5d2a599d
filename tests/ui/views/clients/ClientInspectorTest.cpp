/*
 * Checks which view the inspector shows as the model's selection changes: a placeholder for none,
 * an editor for one client, and a count with a delete button for several. The tests never tell the
 * inspector anything directly; they change the selection or the store and then read what it shows.
 */
#include "ui/views/clients/ClientInspector.h"

#include "ui/views/clients/ClientEditor.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include "core/store/Context.h"
#include "tests/ui/views/clients/ClientViewTesting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEST(ClientInspector, shows_nothing_one_editor_per_client_or_the_count)
{
    ClientStore clients;
    Client *a = clients.client(QStringLiteral("A"));
    Client *b = clients.client(QStringLiteral("B"));
    Client *c = clients.client(QStringLiteral("C"));
    ClientInspector inspector(clients.model.get());
    inspector.resize(360, 700);
    inspector.show();

    EXPECT_EQ(inspector.currentView(), inspector.noSelectionView());
    EXPECT_EQ(inspector.noSelectionView()->titleLabel()->text(), u"No Client Selected");
    EXPECT_EQ(inspector.noSelectionView()->descriptionLabel()->text(),
        u"Select a client to see and edit their details.");

    clients.model->setSelection({a->uuid()});
    const ClientEditor *first = inspector.editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->client(), a);
    clients.model->setSelection({b->uuid()});
    ASSERT_NE(inspector.editor(), nullptr);
    EXPECT_EQ(inspector.editor()->client(), b);
    // Selecting a client must not pull the focus into the name field, or browsing would turn into
    // editing.
    EXPECT_NE(inspector.focusWidget(), inspector.editor()->nameField());

    clients.model->setSelection({a->uuid(), b->uuid(), c->uuid()});
    EXPECT_EQ(inspector.currentView(), inspector.severalView());
    EXPECT_EQ(inspector.severalView()->titleLabel()->text(), u"3 Clients Selected");
    EXPECT_EQ(inspector.deleteButton()->text(), u"Delete 3 Clients…");
    // The button only files a request: the three clients wait in pendingDeletion and aren't
    // deleted by the click.
    inspector.deleteButton()->click();
    EXPECT_EQ(clients.model->pendingDeletion().size(), 3);
}

TEST(ClientInspector, a_deleted_selected_client_shows_no_selection)
{
    ClientStore clients;
    Client *a = clients.client(QStringLiteral("A"));
    ClientInspector inspector(clients.model.get());
    clients.model->setSelection({a->uuid()});
    ASSERT_NE(inspector.editor(), nullptr);

    // The selection isn't changed by hand here. The inspector has to notice the deletion once the
    // context reports its pending changes.
    clients.store.context()->deleteObject(a);
    clients.store.context()->processPendingChanges();

    EXPECT_EQ(inspector.currentView(), inspector.noSelectionView());
}
