#include "app/start/DocumentScreens.h"

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"

#include <QAction>
#include <QCoreApplication>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

TEST(DocumentScreens, new_invoice_from_the_menu_shows_its_editor_which_saves_and_undoes)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    RootView window(environment.navigator(), &targets);
    const QList<DocumentsView *> views
        = DocumentScreens::install(window, environment.documentsModel(), {});
    ASSERT_EQ(views.size(), 3);
    window.show();
    auto menu = [&](const char *name) {
        QAction *action = window.menus()->action(QString::fromLatin1(name));
        EXPECT_TRUE(action && action->isEnabled()) << name;
        if (action)
            action->trigger();
        QCoreApplication::processEvents();
    };

    menu("newInvoice");

    EXPECT_EQ(environment.navigator()->section(), SidebarSection::invoices);
    EXPECT_EQ(window.currentScreen(), views[0]);
    auto *editor = qobject_cast<DocumentEditor *>(views[0]->editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window.header(SidebarSection::invoices), views[0]->header());
    EXPECT_EQ(static_cast<QStackedWidget *>(views[0]->header())->currentWidget(), editor->header());
    EXPECT_TRUE(editor->header()->title().startsWith(u"Invoice "));
    Document *document = environment.documentsModel()->session()->document();
    ASSERT_EQ(document->sortedItems().size(), 1);

    menu("addItem");
    EXPECT_EQ(document->sortedItems().size(), 2);
    window.editCommands()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(document->sortedItems().size(), 1) << "the window's undo manager took the line back";

    menu("save");
    EXPECT_EQ(editor->header()->subtitle(), u"Saved");
    EXPECT_EQ(views[1]->editor(), nullptr) << "the quotes keep their list";
    environment.documentsModel()->close();
    auto *invoices = qobject_cast<DocumentList *>(views[0]->list());
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(views[0]->currentPage(), invoices);
    EXPECT_EQ(views[0]->listHeader()->subtitle(), u"1 invoice");
    EXPECT_NE(qobject_cast<DocumentList *>(views[1]->list()), nullptr);
    EXPECT_EQ(qobject_cast<DocumentList *>(views[2]->list()), nullptr);
}

} // namespace
