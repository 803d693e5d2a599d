/*
 * Runs the whole catalog screen against a scratch store and checks that table, search, subtitle,
 * inspector, context menu and delete confirmation stay in step. The model holds what they share:
 * the selection, the pending deletion and whether the inspector is wanted. Tests change it through
 * the widgets or directly and then check that the other parts follow. Records made in the store
 * get their rows when the context reports them, so a test settles before it selects or clicks. The
 * last tests draw the screen with items, empty, and inside the main window.
 */
#include "ui/views/catalog/CatalogView.h"

#include "ui/views/catalog/CatalogInspector.h"
#include "ui/views/catalog/CatalogItemEditor.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include "ui/models/catalog/CatalogTableModel.h"

#include "tests/ui/models/catalog/CatalogTesting.h"
#include "tests/ui/views/catalog/CatalogViewTesting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The host is declared after the store, the navigator and the opener, so it is destroyed before
// them and takes the view along while they still exist. The presenter comes after the host because
// it is built with the host's address.
class CatalogViewTest : public ::testing::Test
{
protected:
    CatalogViewTest()
    {
        host.resize(1000, 620);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view starts without a parent; addWidget() makes it a child of the host, which then
        // owns and deletes it. The member is a plain pointer for that reason.
        view = new CatalogView(catalog.model.get(), &presenter, &navigation.navigator, &opener);
        layout->addWidget(view);
        host.show();
    }

    // Items made in the store reach the screen when the context reports them.
    void settle() { catalog.context()->processPendingChanges(); }

    // Flattens a menu into its texts so that a test can compare entries and order in one step. A
    // separator becomes "---" to keep its place visible in the list.
    QStringList menuTexts(QMenu *menu) const
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }

    CatalogStore catalog;
    ScratchNavigator navigation;
    RecordingOpener opener;
    QWidget host;
    DialogPresenter presenter {&host};
    CatalogView *view = nullptr;
};

} // namespace

TEST_F(CatalogViewTest, an_empty_store_shows_the_empty_state_and_no_inspector)
{
    EXPECT_EQ(view->currentContent(), view->emptyState());
    EXPECT_TRUE(view->subtitle()->text().isEmpty());
    // The model still wants the inspector; the view holds it back because there is no item to
    // show. That is why it appears below without the toggle being clicked.
    EXPECT_TRUE(catalog.model->showsInspector());
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_FALSE(view->inspectorButton()->isEnabled());

    // The button belongs to the empty state and is found by its object name, so renaming that
    // object breaks this test.
    auto *create = view->emptyState()->findChild<QPushButton *>(QStringLiteral("newCatalogItem"));
    ASSERT_NE(create, nullptr);
    create->click();
    settle();

    EXPECT_EQ(view->currentContent(), view->table());
    ASSERT_EQ(catalog.model->selection().size(), 1);
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(view->inspector()->isVisible());
    ASSERT_NE(view->inspector()->editor(), nullptr);
    // Creating an item also selects it, so the inspector opens on the new item without a click on
    // its row.
    EXPECT_EQ(view->inspector()->editor()->itemID(), *catalog.model->selection().cbegin());
    // One item takes the singular; the search test covers the plural.
    EXPECT_EQ(view->subtitle()->text(), u"1 item");
}

TEST_F(CatalogViewTest, a_search_without_matches_shows_no_results_not_the_empty_state)
{
    catalog.item(QStringLiteral("Logo design"));
    catalog.item(QStringLiteral("Hosting"));
    settle();

    QTest::keyClicks(view->searchField(), QStringLiteral("zzz"));

    EXPECT_EQ(view->currentContent(), view->noResults());
    // While a search is active the subtitle counts matches out of all items, here 0 of 2. Clearing
    // the field brings back the plain total.
    EXPECT_EQ(view->subtitle()->text(), u"0 of 2");
    EXPECT_EQ(view->noResults()->titleLabel()->text(), u"No Results for “zzz”");

    view->searchField()->clear();
    EXPECT_EQ(view->currentContent(), view->table());
    EXPECT_EQ(view->subtitle()->text(), u"2 items");
}

TEST_F(CatalogViewTest, selecting_rows_drives_the_inspector)
{
    CatalogItem *a = catalog.item(QStringLiteral("A"));
    CatalogItem *b = catalog.item(QStringLiteral("B"));
    const CatalogItem *c = catalog.item(QStringLiteral("C"));
    settle();
    EXPECT_EQ(view->inspector()->currentView(), view->inspector()->noSelectionView());

    // The rows stand in the order A, B, C, so row 0 is a and row 1 is b.
    view->table()->selectRow(0);
    ASSERT_NE(view->inspector()->editor(), nullptr);
    EXPECT_EQ(view->inspector()->editor()->item(), a);
    EXPECT_EQ(catalog.model->selection(), QSet<QUuid>({a->uuid()}));

    view->table()->selectRow(1);
    EXPECT_EQ(view->inspector()->editor()->item(), b);

    view->table()->selectAll();
    // With more than one row selected the inspector swaps the editor for a summary whose title and
    // buttons carry the number of items.
    EXPECT_EQ(view->inspector()->currentView(), view->inspector()->severalView());
    EXPECT_EQ(view->inspector()->severalView()->titleLabel()->text(), u"3 Items Selected");
    EXPECT_EQ(view->inspector()->duplicateButton()->text(), u"Duplicate 3 Items");
    EXPECT_EQ(view->inspector()->deleteButton()->text(), u"Delete 3 Items…");

    view->inspector()->duplicateButton()->click();
    // The copies need rows before the table can select them, so the context has to report them
    // first.
    settle();
    // Three items and their three copies make 6. The selection moves to the copies, so it still
    // counts 3 but no longer contains c.
    EXPECT_EQ(catalog.model->allItems().size(), 6);
    EXPECT_EQ(catalog.model->selection().size(), 3);
    EXPECT_FALSE(catalog.model->selection().contains(c->uuid()));
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 3);
}

TEST_F(CatalogViewTest, a_selected_item_deleted_elsewhere_shows_no_item_selected)
{
    CatalogItem *item = catalog.item(QStringLiteral("Logo"));
    settle();
    catalog.model->setSelection({item->uuid()});
    ASSERT_NE(view->inspector()->editor(), nullptr);

    // Deletes the record behind the model's back, as a change from elsewhere would, while its
    // editor is open.
    catalog.context()->deleteObject(item);
    settle();

    EXPECT_EQ(view->inspector()->currentView(), view->inspector()->noSelectionView());
    // The model keeps the ID of the deleted item in its selection. The inspector must therefore go
    // by the items it can still find, not by the number of selected IDs.
    EXPECT_EQ(catalog.model->selection().size(), 1);
}

TEST_F(CatalogViewTest, the_context_menu_acts_on_the_clicked_rows)
{
    catalog.item(QStringLiteral("A"));
    catalog.item(QStringLiteral("B"));
    catalog.item(QStringLiteral("C"));
    settle();

    // The caller owns the returned menu, hence the unique_ptr. Nothing is selected yet, so the
    // menu speaks for the one row it was asked for.
    const std::unique_ptr<QMenu> one(view->contextMenu(0));
    ASSERT_TRUE(one);
    EXPECT_EQ(menuTexts(one.get()), QStringList({"Duplicate", "---", "Delete Item…"}));

    view->table()->selectAll();
    // Row 1 is part of the selection, so the menu covers all three selected rows and not just the
    // clicked one.
    const std::unique_ptr<QMenu> three(view->contextMenu(1));
    EXPECT_EQ(menuTexts(three.get()), QStringList({"Duplicate 3 Items", "---", "Delete 3 Items…"}));

    // A row of -1 is what QTableView::rowAt() gives for a point below the last row; there is
    // nothing to act on, so no menu is made.
    EXPECT_EQ(view->contextMenu(-1), nullptr);

    // Delete is the last entry, after the separator. Triggering it fills the pending deletion and
    // leaves the confirming to the dialog.
    three->actions().last()->trigger();
    EXPECT_EQ(catalog.model->pendingDeletion().size(), 3);
}

TEST_F(CatalogViewTest, the_confirmation_deletes_only_on_delete_and_escape_keeps_the_items)
{
    CatalogItem *logo = catalog.item(QStringLiteral("Logo refresh"));
    settle();
    view->table()->selectRow(0);

    view->table()->setFocus();
    QTest::keyClick(view->table(), Qt::Key_Delete);
    // The dialog is already there when keyClick() returns and the test keeps running beside it, so
    // it must not be opened with a call that blocks until it is closed.
    auto *box = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Delete “Logo refresh”?");

    QTest::keyClick(box, Qt::Key_Escape);
    // Escape has to clear the request in the model as well as close the box; the item stays.
    EXPECT_TRUE(catalog.model->pendingDeletion().isEmpty());
    EXPECT_TRUE(catalog.exists(logo));

    catalog.model->requestDelete({logo->uuid()});
    // The second request brings up a new dialog, so the pointer from the first round is fetched
    // again rather than reused.
    box = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == u"Delete")
            button->click();
    }
    // The deletion reaches the table when it is reported, and with the last item gone the empty
    // state returns.
    settle();
    EXPECT_FALSE(catalog.exists(logo));
    EXPECT_EQ(view->currentContent(), view->emptyState());
}

TEST_F(CatalogViewTest, double_click_shows_the_inspector_and_the_toggle_hides_it)
{
    catalog.item(QStringLiteral("Logo"));
    settle();
    EXPECT_EQ(view->inspectorButton()->toolTip(), u"Hide the item details");

    view->inspectorButton()->click();
    EXPECT_FALSE(catalog.model->showsInspector());
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_EQ(view->inspectorButton()->toolTip(), u"Show the item details");

    const QRect cell = view->table()->visualRect(view->table()->model()->index(0, 0));
    // visualRect() is in viewport coordinates and the viewport receives the mouse events, so both
    // clicks go there. The single click comes first because an item view takes a double click only
    // on the cell that was pressed before.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(catalog.model->showsInspector());
    EXPECT_TRUE(view->inspector()->isVisible());

    view->inspectorButton()->click();
    // Return on the selected row does the same as the double click, after the toggle has hidden
    // the inspector again.
    QTest::keyClick(view->table(), Qt::Key_Return);
    EXPECT_TRUE(catalog.model->showsInspector());
}

TEST_F(CatalogViewTest, new_item_help_names_the_menu_shortcut)
{
    // The expected text is built from the key sequence in its native form, because the platform
    // decides how it is written: Ctrl+Alt+N on Linux, symbols on macOS.
    EXPECT_EQ(view->newItemButton()->toolTip(),
        QStringLiteral("New Catalog Item (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N).toString(QKeySequence::NativeText)));
    EXPECT_EQ(view->searchField()->placeholderText(), u"Search Catalog");
}

TEST_F(CatalogViewTest, screen_is_drawn)
{
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    const TaxRate *reduced = catalog.rate(QStringLiteral("Reduced"), 700);
    CatalogItem *logo = catalog.item(QStringLiteral("Logo design"), 80000);
    logo->setDetails(QStringLiteral("Three drafts, vector files and a style sheet"));
    catalog.item(QStringLiteral("Design work"), 8000, QStringLiteral("hour"));
    catalog.item(QStringLiteral("Book: Brand basics"), 2400, QStringLiteral("piece"))
        ->setTaxRateID(reduced->uuid());
    catalog.item(QStringLiteral("Hosting"), 1500, QStringLiteral("month"))
        ->setCurrencyCode(QStringLiteral("USD"));
    // A row with neither name nor price, so the picture also covers what the table shows in place
    // of a name.
    catalog.item(QString(), 0)->setDetails(QStringLiteral("Draft without a name"));
    settle();
    // Selected after settling, when the row for this item exists.
    catalog.model->setSelection({logo->uuid()});

    EXPECT_TRUE(CatalogViewTesting::hasSeveralColours(
        CatalogViewTesting::grab(host, QStringLiteral("catalog-screen.png"))));

    // The other two states of the inspector, nothing selected and several selected, are drawn as
    // well, without a check of their colours.
    catalog.model->setSelection({});
    CatalogViewTesting::grab(host, QStringLiteral("catalog-screen-none.png"));
    view->table()->selectAll();
    CatalogViewTesting::grab(host, QStringLiteral("catalog-screen-several.png"));
}

TEST(CatalogViewEmpty, screen_is_drawn_empty)
{
    CatalogStore catalog;
    QWidget host;
    DialogPresenter presenter(&host);
    auto *layout = new QVBoxLayout(&host);
    // Navigator and opener are null here: the empty screen has to build and draw without either of
    // them.
    layout->addWidget(new CatalogView(catalog.model.get(), &presenter, nullptr, nullptr));
    host.resize(1000, 620);
    host.show();

    EXPECT_TRUE(CatalogViewTesting::hasSeveralColours(
        CatalogViewTesting::grab(host, QStringLiteral("catalog-empty.png"))));
}

TEST(CatalogViewInWindow, takes_the_catalog_section_of_the_main_window)
{
    CatalogStore catalog;
    ScratchNavigator navigation;
    catalog.rate(QStringLiteral("Standard"), 1900, true);
    CatalogItem *logo = catalog.item(QStringLiteral("Logo design"), 80000);
    logo->setDetails(QStringLiteral("Three drafts, vector files and a style sheet"));
    catalog.item(QStringLiteral("Design work"), 8000, QStringLiteral("hour"));
    catalog.item(QStringLiteral("Hosting"), 1500, QStringLiteral("month"));
    catalog.context()->processPendingChanges();
    // The selection is made before the view exists, so the view has to start from it instead of
    // hearing of a change.
    catalog.model->setSelection({logo->uuid()});

    RootView window(&navigation.navigator, nullptr);
    // The view gets the window's own presenter, so its dialogs go through the main window.
    auto *view
        = new CatalogView(catalog.model.get(), window.presenter(), &navigation.navigator, nullptr);
    // The screen is registered for its section first; choosing that section in the navigator then
    // makes the window show it.
    window.setScreen(SidebarSection::catalog, view);
    navigation.navigator.setSection(SidebarSection::catalog);
    window.show();

    EXPECT_EQ(window.currentScreen(), view);
    EXPECT_TRUE(CatalogViewTesting::hasSeveralColours(
        CatalogViewTesting::grab(window, QStringLiteral("catalog-window.png"))));
}
