#include "app/start/DocumentScreens.h"

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/RecurringListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/documents/RecurringList.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/Sidebar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <functional>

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
    EXPECT_EQ(qobject_cast<DocumentList *>(views[1]->list()), nullptr)
        << "the quotes' list is made when they first show";
    environment.navigator()->setSection(SidebarSection::quotes);
    EXPECT_NE(qobject_cast<DocumentList *>(views[1]->list()), nullptr);
    EXPECT_EQ(qobject_cast<DocumentList *>(views[2]->list()), nullptr);
}

// Start-up makes only the shown section's list. With every list up, a change that no row shows
// (a client's phone) reads nothing from the store, and a renamed client shows in every list
// once the autosaver wrote it.
TEST(DocumentScreens, lists_are_made_when_shown_and_follow_only_what_they_show)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    Context *context = environment.documentsModel()->context();
    auto *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Acme"));
    for (const DocumentKind kind :
        {DocumentKind::invoice, DocumentKind::quote, DocumentKind::recurring}) {
        auto *document = context->insertNew<Document>();
        document->setKind(kind);
        document->setClient(client);
    }
    environment.store()->save();
    environment.navigator()->setSection(SidebarSection::invoices);
    RootView window(environment.navigator(), &targets);
    const QList<DocumentsView *> views
        = DocumentScreens::install(window, environment.documentsModel(), {});
    window.show();
    QCoreApplication::processEvents();
    auto *invoices = qobject_cast<DocumentList *>(views[0]->list());
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(qobject_cast<DocumentList *>(views[1]->list()), nullptr);
    EXPECT_EQ(qobject_cast<RecurringList *>(views[2]->list()), nullptr);
    for (const SidebarSection section : {SidebarSection::quotes, SidebarSection::recurring})
        environment.navigator()->setSection(section);
    auto *quotes = qobject_cast<DocumentList *>(views[1]->list());
    auto *recurring = qobject_cast<RecurringList *>(views[2]->list());
    ASSERT_NE(quotes, nullptr);
    ASSERT_NE(recurring, nullptr);
    environment.navigator()->setSection(SidebarSection::invoices);
    const auto settle = [context] {
        context->processPendingChanges();
        QCoreApplication::processEvents();
    };
    settle();

    const quint64 before = environment.store()->statementCount();
    client->setPhone(QStringLiteral("+43 1 234"));
    settle();
    EXPECT_EQ(environment.store()->statementCount(), before) << "a phone edit reads nothing";

    client->setName(QStringLiteral("Borealis"));
    settle();
    environment.autosaver()->saveNow();
    settle();
    EXPECT_FALSE(context->hasChanges());
    for (const DocumentList *list : {invoices, quotes}) {
        EXPECT_EQ(list->rows()->index(0, DocumentListModel::client).data().toString(),
            QStringLiteral("Borealis"));
    }
    EXPECT_EQ(recurring->rows()->index(0, RecurringListModel::name)
                  .data(RecurringListModel::captionRole)
                  .toString(),
        QStringLiteral("Borealis"));
    ScreenGrab::grab(window, QStringLiteral("document-screens-invoices.png"));
}

// The Delete key and Edit ▸ Delete in the app's window, menus shown and live: outside a text
// field they ask about the selection of the screen on display, once; in a text field they
// delete a character.
TEST(DocumentScreens, delete_outside_a_text_field_asks_about_the_screens_selection_once)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    DocumentsModel *documents = environment.documentsModel();
    AppDocumentAlerts alerts(documents);
    RootView window(environment.navigator(), &targets);
    for (const AppDocumentAlerts::Trigger &trigger : alerts.alerts())
        window.presenter()->addAlert(trigger);
    QObject::connect(
        &alerts, &AppDocumentAlerts::changed, window.presenter(), &DialogPresenter::refresh);
    const QList<DocumentsView *> views = DocumentScreens::install(window, documents, {});
    ASSERT_NE(documents->newDocument(DocumentKind::invoice), nullptr);
    ASSERT_TRUE(documents->save());
    const QUuid invoice = documents->session()->document()->uuid();
    documents->close();
    environment.navigator()->setSection(SidebarSection::invoices);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *list = qobject_cast<DocumentList *>(views[0]->list());
    ASSERT_NE(list, nullptr);

    const auto questions = [] {
        QList<QMessageBox *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                shown.append(box);
        }
        return shown;
    };
    const auto pressDelete = [](QWidget *widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(widget, Qt::Key_Delete);
    };
    struct Case
    {
        const char *name;
        SidebarSection section;
        std::function<void()> press;
        bool asks;
    };
    const QList<Case> cases {
        {"a selected row", SidebarSection::invoices, [&] { pressDelete(list->table()); }, true},
        {"the sidebar", SidebarSection::invoices, [&] { pressDelete(window.sidebar()->list()); },
            true},
        {"a button", SidebarSection::invoices, [&] { pressDelete(list->newButton()); }, true},
        {"the menu bar", SidebarSection::invoices,
            [&] {
                QMenu *edit = window.menus()->editMenu();
                window.menuBar()->setActiveAction(edit->menuAction());
                ASSERT_TRUE(edit->isVisible());
                QAction *item = window.editCommands()->deleteAction();
                QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(item).center());
            },
            true},
        {"the empty area below the rows", SidebarSection::invoices,
            [&] {
                QWidget *area = list->table()->viewport();
                QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, area->height() - 5));
                pressDelete(list->table());
            },
            false},
        {"the overview's sidebar", SidebarSection::overview,
            [&] { pressDelete(window.sidebar()->list()); }, false},
        {"the recurring list", SidebarSection::recurring,
            [&] { pressDelete(window.sidebar()->list()); }, false},
    };
    for (const Case &row : cases) {
        environment.navigator()->setSection(row.section);
        documents->setSelection({invoice});
        // Back from the closed question, as the window manager does.
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();

        row.press();
        QCoreApplication::processEvents();

        const QList<QMessageBox *> shown = questions();
        ASSERT_EQ(shown.size(), row.asks ? 1 : 0) << row.name;
        if (row.asks) {
            EXPECT_TRUE(shown.first()->text().startsWith(u"Delete Invoice ")) << row.name;
            shown.first()->reject();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(documents->pendingDeletion().isEmpty()) << row.name;
        EXPECT_NE(documents->document(invoice), nullptr) << row.name;
    }

    environment.navigator()->setSection(SidebarSection::invoices);
    QLineEdit *search = list->searchField();
    search->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(search, QStringLiteral("abc"));
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), u"bc");
    search->setCursorPosition(1);
    window.editCommands()->deleteAction()->trigger();
    EXPECT_EQ(search->text(), u"b") << "the menu item deletes in the field as the key does";
    EXPECT_TRUE(questions().isEmpty());
}

} // namespace
