/*
 * Tests the clients screen as a whole: a ClientsView in a shown window, a presenter that holds the
 * dialog now open, and a model over an in-memory store. The tests act by key, click or model call,
 * then compare the table, header, inspector, selection and dialog. Changes made to records reach
 * the screen once the context has processed them, so settle() stands between a change and its
 * check. Reading a large library or file and sorting many rows finish on later turns of the event
 * loop and are awaited under a deadline. Tests that ask for the application's focus widget
 * activate the window first.
 */
#include "ui/views/clients/ClientsView.h"

#include "ui/views/clients/ClientImportSheet.h"
#include "ui/views/clients/ClientInspector.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/TabOrder.h"

#include "ui/models/clients/ClientsTableModel.h"
#include "ui/models/navigation/Navigator.h"

#include "core/model/Document.h"
#include "tests/support/FocusEvents.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/clients/ClientViewTesting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Separators become "---", so comparing one list checks the entries, their order and their
// grouping together.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Finds the button by its exact label. If none matches nothing is clicked, and the checks after
// the call show it.
void clickButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            button->click();
    }
}

class ClientsViewTest : public ::testing::Test
{
protected:
    ClientsViewTest()
    {
        host.resize(1100, 640);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout puts the view under the host, which owns and deletes it; the member only
        // points to it.
        view = new ClientsView(clients.model.get(), &presenter);
        layout->addWidget(view);
        host.show();
    }

    // Clients made in the store reach the screen when the context reports them.
    void settle() { clients.store.context()->processPendingChanges(); }

    // The client is in the store when this returns but reaches the screen with the next settle(),
    // so several can be made and reported together.
    Client *client(const QString &name, const QString &email = QString())
    {
        Client *made = clients.client(name);
        made->setEmail(email);
        return made;
    }

    // Declared first so that it is destroyed last: the host deletes the view, and the view still
    // refers to this model until then.
    ClientStore clients;
    QWidget host;
    DialogPresenter presenter {&host};
    ClientsView *view = nullptr;
};

} // namespace

TEST_F(ClientsViewTest, an_empty_store_shows_the_empty_state_and_its_buttons_work)
{
    EXPECT_EQ(view->currentContent(), view->emptyState());
    EXPECT_TRUE(view->header()->subtitle().isEmpty());
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_FALSE(view->inspectorButton()->isEnabled());
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), u"No Clients Yet");
    // Read out, it is told apart from the header's New Client beside it.
    EXPECT_EQ(view->emptyState()->findChild<QPushButton *>(QStringLiteral("emptyNewClient"))
                  ->accessibleName(),
        QStringLiteral("Add Your First Client"));
    EXPECT_EQ(view->newClientButton()->accessibleName(), QStringLiteral("New Client"));

    view->emptyState()->findChild<QPushButton *>(QStringLiteral("emptyImport"))->click();
    EXPECT_TRUE(clients.model->choosingImportFile());
    // The chooser doesn't block: the click returns with the dialog open and current, so the test
    // can look at it and dismiss it.
    auto *chooser = qobject_cast<QFileDialog *>(presenter.current());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    chooser->reject();
    // Dismissing the chooser must also clear the model's flag; both the flag and the presenter's
    // current dialog are checked, as they could drift apart.
    EXPECT_FALSE(clients.model->choosingImportFile());
    EXPECT_EQ(clients.model->importSession(), nullptr);
    EXPECT_EQ(presenter.current(), nullptr);

    view->emptyState()->findChild<QPushButton *>(QStringLiteral("emptyNewClient"))->click();
    settle();
    EXPECT_EQ(view->currentContent(), view->table());
    EXPECT_EQ(view->header()->subtitle(), u"1 client");
    EXPECT_TRUE(view->inspector()->isVisible());
    EXPECT_TRUE(view->inspectorButton()->isEnabled());
    // The new client is selected straight away, which is why the inspector beside the table has
    // something to show.
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 1);
}

// A library too large to read in one turn: until its first rows are read the screen shows
// the table and how many clients there are, never "No Clients Yet" nor "No Results".
TEST(ClientsViewLargeLibrary, the_screen_counts_the_clients_before_their_rows_are_read)
{
    // The fixture isn't used because it makes its view over an empty store. Here the clients have
    // to be stored before the view is built, so that it meets a large library at once.
    ClientStore clients;
    // A hundred more than the model reads in one turn, so some reading is left when the view is
    // shown.
    const int count = ClientsTableModel::readAtOnce + 100;
    for (int i = 0; i < count; ++i)
        clients.client(QStringLiteral("Client %1").arg(i));
    clients.store.context()->save();
    clients.store.context()->processPendingChanges();
    QWidget host;
    host.resize(1100, 640);
    auto *layout = new QVBoxLayout(&host);
    DialogPresenter presenter {&host};
    auto *view = new ClientsView(clients.model.get(), &presenter);
    layout->addWidget(view);
    host.show();
    auto *rows = qobject_cast<ClientsTableModel *>(view->table()->model());
    ASSERT_NE(rows, nullptr);
    // These two set the scene: reading is under way and there are no rows yet, so the count in the
    // header can't come from the rows of the table.
    ASSERT_TRUE(rows->reading());
    ASSERT_EQ(rows->rowCount(), 0);
    const QString counted = QStringLiteral("%1 clients").arg(count);
    EXPECT_EQ(view->currentContent(), view->table());
    EXPECT_EQ(view->header()->subtitle(), counted);

    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (rows->reading() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_FALSE(rows->reading()) << "the reading never ended";
    EXPECT_EQ(rows->rowCount(), count);
    EXPECT_EQ(view->currentContent(), view->table());
    EXPECT_EQ(view->header()->subtitle(), counted);
}

TEST_F(ClientsViewTest, a_search_without_matches_shows_no_results_and_counts)
{
    for (int i = 1; i <= 12; ++i)
        client(QStringLiteral("Client %1").arg(i));
    settle();
    EXPECT_EQ(view->header()->subtitle(), u"12 clients");

    QTest::keyClicks(view->searchField(), QStringLiteral("zzz"));
    EXPECT_EQ(view->currentContent(), view->noResults());
    EXPECT_EQ(view->header()->subtitle(), u"0 of 12");

    // Blanks alone filter nothing, so the table is back with its 12 rows. The field isn't empty,
    // though, so the header keeps the "of" form instead of "12 clients".
    view->searchField()->setText(QStringLiteral("  "));
    EXPECT_EQ(view->currentContent(), view->table());
    EXPECT_EQ(view->header()->subtitle(), u"12 of 12");
    EXPECT_EQ(view->header()->subtitleLabel()->accessibleName(), u"12 of 12");
}

TEST_F(ClientsViewTest, header_clicks_sort_country_by_code)
{
    // Chosen so that the orders differ: Dansk comes first by its own name and by its country's,
    // Denmark before Germany, but DE comes before DK. Deutsch in the first row therefore proves a
    // sort by code.
    client(QStringLiteral("Dansk"))->setCountryCode(QStringLiteral("DK"));
    client(QStringLiteral("Deutsch"))->setCountryCode(QStringLiteral("DE"));
    settle();

    QHeaderView *columns = view->table()->horizontalHeader();
    // The section's position in the viewport takes scrolling into account; ten pixels further in
    // lands on the heading and not on the edge used for resizing.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
        QPoint(columns->sectionViewportPosition(ClientsTableModel::country) + 10, 5));

    EXPECT_EQ(view->table()->model()->index(0, ClientsTableModel::name).data().toString(), u"Deutsch");
    EXPECT_EQ(columns->sortIndicatorSection(), int(ClientsTableModel::country));
}

TEST_F(ClientsViewTest, the_context_menu_offers_by_rows_and_email)
{
    client(QStringLiteral("Acme"), QStringLiteral("hi@acme.test"));
    client(QStringLiteral("Bolt"));
    client(QStringLiteral("Cobalt"));
    settle();

    // The rows are in order of name: Acme 0, Bolt 1, Cobalt 2. The caller owns the returned menu,
    // hence the unique_ptr.
    const std::unique_ptr<QMenu> withEmail(view->contextMenu(0));
    EXPECT_EQ(menuTexts(withEmail.get()),
        QStringList({"New Invoice", "New Quote", "---", "Copy Email Address", "---",
            "Delete Client…"}));
    // Nothing can show a new document yet: present, but disabled.
    EXPECT_FALSE(withEmail->actions().at(0)->isEnabled());
    // Separators count as actions, so Copy Email Address is at 3.
    withEmail->actions().at(3)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"hi@acme.test");

    const std::unique_ptr<QMenu> without(view->contextMenu(1));
    // Without an email both the copy entry and the separator that set it off are gone, so no two
    // separators meet.
    EXPECT_EQ(menuTexts(without.get()),
        QStringList({"New Invoice", "New Quote", "---", "Delete Client…"}));

    // Row 2 is now part of a selection of three, so the menu is about all three, and the entries
    // meant for one client are left out.
    view->table()->selectAll();
    const std::unique_ptr<QMenu> three(view->contextMenu(2));
    EXPECT_EQ(menuTexts(three.get()), QStringList({"Delete 3 Clients…"}));
    // A row of -1 means no row, and there is no menu for it.
    EXPECT_EQ(view->contextMenu(-1), nullptr);
}

TEST_F(ClientsViewTest, new_invoice_goes_to_the_installed_hook)
{
    Client *acme = client(QStringLiteral("Acme"));
    settle();
    std::optional<std::pair<DocumentKind, Client *>> started;
    // Installing a hook is what enables the two document entries, which are disabled without one.
    clients.model->setStartDocument(
        [&](DocumentKind kind, Client *made) { started.emplace(kind, made); });

    const std::unique_ptr<QMenu> menu(view->contextMenu(0));
    ASSERT_TRUE(menu->actions().at(1)->isEnabled());
    // Action 1 is New Quote, so the hook must receive the kind quote together with the client of
    // row 0. The optional would stay empty if the hook were never called.
    menu->actions().at(1)->trigger();

    ASSERT_TRUE(started);
    EXPECT_EQ(started->first, DocumentKind::quote);
    EXPECT_EQ(started->second, acme);
}

TEST_F(ClientsViewTest, delete_asks_and_cancel_keeps_a_client_with_documents)
{
    Client *kept = client(QStringLiteral("Kept"));
    // A document that refers to the client is what keeps it from being deleted.
    clients.store.insert<Document>()->setClient(kept);
    Client *gone = client(QStringLiteral("Gone"));
    settle();

    view->table()->selectAll();
    view->table()->setFocus();
    QTest::keyClick(view->table(), Qt::Key_Delete);
    auto *box = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Delete 2 clients?");
    // Confirming deletes those of the two that can go: Gone is deleted, Kept stays because of its
    // document, and the request is cleared either way.
    clickButton(box, QStringLiteral("Delete"));
    settle();

    EXPECT_TRUE(gone->isDeleted());
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_TRUE(clients.model->pendingDeletion().isEmpty());

    clients.model->requestDelete({kept->uuid()});
    box = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_NE(box, nullptr);
    // For a client that can't be deleted there is nothing to choose, so the box has one button. Qt
    // makes a message box's only button answer Escape, which is how the next line closes it.
    ASSERT_EQ(box->buttons().size(), 1);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(clients.model->pendingDeletion().isEmpty());
    EXPECT_EQ(presenter.current(), nullptr);

    // Nothing selected: an empty request, no dialog.
    clients.model->setSelection({});
    QTest::keyClick(view->table(), Qt::Key_Delete);
    EXPECT_EQ(presenter.current(), nullptr);
}

TEST_F(ClientsViewTest, inspector_follows_the_toggle_double_click_and_return)
{
    client(QStringLiteral("Acme"));
    settle();
    EXPECT_EQ(view->inspectorButton()->toolTip(), u"Hide the client details");

    view->inspectorButton()->click();
    EXPECT_FALSE(clients.model->showsInspector());
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_EQ(view->inspectorButton()->toolTip(), u"Show the client details");

    // The cell is looked up after the inspector was hidden, since that can change the width of the
    // table.
    const QRect cell = view->table()->visualRect(view->table()->model()->index(0, 1));
    // A double click by hand starts with a single one, so both are sent in that order.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(view->inspector()->isVisible());

    // Hidden again first, so that the next check shows Return opening the inspector, not what the
    // double click left behind.
    view->inspectorButton()->click();
    QTest::keyClick(view->table(), Qt::Key_Return);
    EXPECT_TRUE(clients.model->showsInspector());
    EXPECT_GE(view->inspector()->width(), ClientsView::inspectorMinimumWidth);
    EXPECT_LE(view->inspector()->width(), ClientsView::inspectorMaximumWidth);
}

// Keys on the row that shows the focus frame but isn't selected: Space selects it, Return
// selects and opens it, arrows move within the table and Tab moves on to the next control.
TEST_F(ClientsViewTest, keys_act_on_the_focused_row_and_tab_leaves_the_table)
{
    TabOrder::Keeper keeper; // as the program installs it
    client(QStringLiteral("Acme"));
    client(QStringLiteral("Brell"));
    settle();
    // The inspector starts hidden so that the test can tell Space, which only selects, from
    // Return, which also opens it.
    view->inspectorButton()->click();
    ASSERT_FALSE(clients.model->showsInspector());
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTableView *table = view->table();
    const auto focusOnUnselected = [&](int row) {
        // The focus comes first, because taking it may move the current row to the selection.
        // Clear then makes the row current and empties the selection in one step. The ASSERT_
        // below leaves only this lambda, not the test.
        table->setFocus();
        table->selectionModel()->setCurrentIndex(
            table->model()->index(row, 1), QItemSelectionModel::Clear);
        ASSERT_FALSE(table->selectionModel()->isRowSelected(row, {}));
    };
    const auto selectedNames = [&] {
        QStringList names;
        // Asks for each selected row's index in column 1, which holds the name.
        for (const QModelIndex &index : table->selectionModel()->selectedRows(1))
            names << index.data().toString();
        return names;
    };

    focusOnUnselected(1);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(selectedNames(), QStringList {u"Brell"_qs});
    EXPECT_FALSE(clients.model->showsInspector());

    // The other row this time, so the selection has to move from Brell to Acme and can't be a
    // leftover of the Space key.
    focusOnUnselected(0);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(selectedNames(), QStringList {u"Acme"_qs});
    EXPECT_TRUE(clients.model->showsInspector());

    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), table) << "arrows stay in the table";
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table) << "Tab leaves the table";
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The inspector is visible by now, opened by Return above, so it can take the focus from the
    // table.
    EXPECT_TRUE(view->inspector()->isAncestorOf(QApplication::focusWidget()))
        << "Tab goes on to the inspector beside it, not to "
        << QApplication::focusWidget()->accessibleName().toStdString();
}

// A selection made elsewhere (a new client, an import) while the table lacks the focus, or
// hides, moves no focus frame: Qt tells a reader a table's new current row as focused even so,
// taking the reader away from where they are. The frame comes to the selection with the focus.
TEST_F(ClientsViewTest, a_selection_made_elsewhere_moves_the_focus_frame_only_with_the_focus)
{
    const Client *acme = client(QStringLiteral("Acme"));
    const Client *brell = client(QStringLiteral("Brell"));
    settle();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The focus is put outside the table before the watching starts, so the events of this move
    // aren't counted.
    view->searchField()->setFocus();
    FocusEvents focus;
    focus.watch(*view->table());

    // Two cases in a row: a selection while the table is visible but without the focus, then
    // another while the whole view is hidden. Showing the view again must not report a focused row
    // either.
    clients.model->setSelection({brell->uuid()});
    view->hide();
    clients.model->setSelection({acme->uuid()});
    view->show();

    EXPECT_EQ(focus.astray, QStringList());
    view->table()->setFocus();
    // value(0) gives an invalid index with row -1 if nothing is selected, instead of reading past
    // the list. Two invalid indexes would compare equal here, which the isValid() check after it
    // rules out.
    EXPECT_EQ(view->table()->currentIndex().row(),
        view->table()->selectionModel()->selectedRows().value(0).row());
    EXPECT_TRUE(view->table()->currentIndex().isValid());
}

TEST_F(ClientsViewTest, toolbar_texts_and_help)
{
    EXPECT_EQ(view->header()->title(), u"Clients");
    EXPECT_EQ(view->searchField()->placeholderText(), u"Search Clients");
    EXPECT_EQ(view->importButton()->toolTip(), u"Import clients from a CSV file");
    // The shortcut is formatted as native text because its spelling differs by platform; on macOS,
    // for one, modifiers are symbols.
    EXPECT_EQ(view->newClientButton()->toolTip(),
        QStringLiteral("New Client (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText)));
}

TEST_F(ClientsViewTest, ok_clears_the_read_failure_for_good)
{
    clients.model->beginImport(QStringLiteral("/nonexistent/clients.csv"));
    // The failure of a missing file is known when beginImport() returns, so the box is there
    // without turning the event loop.
    auto *box = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Couldn't read that file");

    clickButton(box, QStringLiteral("OK"));

    // The button has to clear the model's failure as well as close the box, as the dialog only
    // shows what the model holds.
    EXPECT_FALSE(clients.model->importFailure());
    EXPECT_EQ(presenter.current(), nullptr);
}

TEST_F(ClientsViewTest, importing_a_file_selects_the_new_clients)
{
    client(QStringLiteral("Existing Studio"), QStringLiteral("studio@existing.example"));
    settle();

    view->importButton()->click();
    auto *chooser = qobject_cast<QFileDialog *>(presenter.current());
    ASSERT_NE(chooser, nullptr);
    chooser->selectFile(QStringLiteral(QUILLMOOR_FIXTURES "/clients/clients.csv"));
    // QFileDialog makes accept() protected, QDialog has it public. The cast gets past that, and
    // being virtual the call still runs the file dialog's own version.
    static_cast<QDialog *>(chooser)->accept();

    // The sheet takes the chooser's place within the accept() call, so no waiting is needed for a
    // file this small.
    auto *sheet = qobject_cast<ClientImportSheet *>(presenter.current());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(clients.model->choosingImportFile());
    EXPECT_EQ(sheet->importButton()->text(), u"Import 3 Clients");
    ScreenGrab::grab(*sheet, QStringLiteral("clients-import-sheet.png"));

    sheet->importButton()->click();
    settle();

    EXPECT_EQ(clients.model->importSession(), nullptr);
    EXPECT_EQ(presenter.current(), nullptr);
    // Three new clients are selected and the one that was there isn't, while the header counts all
    // four.
    EXPECT_EQ(clients.model->selection().size(), 3);
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 3);
    EXPECT_EQ(view->header()->subtitle(), u"4 clients");
}

TEST_F(ClientsViewTest, the_header_says_a_large_file_is_read_until_its_sheet_opens)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.csv"));
    {
        // The block ends the file's life before the import starts; its destructor closes it and
        // writes out what is still buffered.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Name,Email\n");
        // Adds rows until the file is just over the size the model still reads in place, so the
        // limit can change without touching this test.
        for (int row = 0; file.size() <= ClientsModel::readInPlace; ++row)
            file.write(QByteArray("Firm ") + QByteArray::number(row) + ",firm" + QByteArray::number(row)
                + "@example.com\n");
    }
    ASSERT_FALSE(view->readingBar()->isVisible());

    clients.model->beginImport(path);

    // Checked before the event loop turns, so the bar must be shown by beginImport() itself and
    // not on a later turn.
    EXPECT_TRUE(view->readingBar()->isVisible()) << "nothing shows that the file is read";
    EXPECT_EQ(view->readingBar()->accessibleName(), u"Reading large.csv…");
    const QDeadlineTimer deadline(60'000);
    while (!clients.model->importSession() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(clients.model->importSession(), nullptr);
    EXPECT_FALSE(view->readingBar()->isVisible());
}

TEST_F(ClientsViewTest, screen_is_drawn)
{
    Client *acme = client(QStringLiteral("Acme GmbH"), QStringLiteral("jana@acme.example"));
    acme->setNumber(QStringLiteral("C-0001"));
    acme->setCity(QStringLiteral("Berlin"));
    acme->setCountryCode(QStringLiteral("DE"));
    // A client with no name, a person known by email only, so the picture also covers a row that
    // has no name to show.
    Client *ada = client(QString(), QStringLiteral("ada@example.org"));
    ada->setKind(ClientKind::person);
    ada->setNumber(QStringLiteral("C-0002"));
    ada->setCity(QStringLiteral("London"));
    ada->setCountryCode(QStringLiteral("GB"));
    Client *nord = client(QStringLiteral("Nordlicht ApS"), QStringLiteral("hej@nordlicht.example"));
    nord->setNumber(QStringLiteral("C-0010"));
    nord->setCity(QStringLiteral("Aarhus"));
    nord->setCountryCode(QStringLiteral("DK"));
    settle();
    // With one client selected the inspector is drawn filled in, next to the table.
    clients.model->setSelection({acme->uuid()});

    EXPECT_TRUE(ScreenGrab::hasSeveralColours(
        ScreenGrab::grab(host, QStringLiteral("clients-screen.png"))));
}

TEST(ClientsViewEmpty, screen_is_drawn_empty_in_the_window)
{
    ClientStore clients;
    QTemporaryDir folder;
    // The settings live in a file in the temporary folder, so the test neither reads nor changes
    // those of the user.
    QSettings settings(folder.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    Navigator navigator(&settings);
    // Set before the window is made, so it comes up on the clients section and the view becomes
    // the current screen.
    navigator.setSection(SidebarSection::clients);
    RootView window(&navigator, nullptr);
    auto *view = new ClientsView(clients.model.get(), window.presenter());
    window.setScreen(SidebarSection::clients, view, view->header());
    window.show();

    EXPECT_EQ(window.currentScreen(), view);
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(
        ScreenGrab::grab(window, QStringLiteral("clients-empty-window.png"))));

    // The same window is pictured twice, first with the empty state, then with a client in the
    // table, which covers the change from one to the other.
    clients.client(QStringLiteral("Acme GmbH"))->setCity(QStringLiteral("Berlin"));
    clients.store.context()->processPendingChanges();
    ScreenGrab::grab(window, QStringLiteral("clients-window.png"));
    EXPECT_EQ(view->header()->subtitle(), u"1 client");
}

namespace {

// Turns the event loop until `done`, for at most 10 s.
bool await(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more instead of reporting the deadline, so a condition that came true in the last
    // turn still counts.
    return done();
}

QList<int> selectedRows(const QTableView *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order of rows, so they are sorted to be compared with a
    // fixed list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

TEST_F(ClientsViewTest, new_client_in_a_long_list_gets_its_row_selected_in_place)
{
    for (int i = 0; i < 200; ++i)
        client(QStringLiteral("Firm %1").arg(i));
    settle();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTableView *table = view->table();
    // The new row goes to the top, so the table is scrolled to the far end first. Otherwise the
    // row would be in view without any scrolling.
    table->scrollToBottom();
    // Made after the 200 firms have settled, so a reset while they were loading isn't counted. A
    // new client must come in as an inserted row, because a reset would lose the place in the
    // list.
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);

    view->newClientButton()->click();
    settle();
    QCoreApplication::processEvents();

    ASSERT_EQ(clients.model->selection().size(), 1);
    const QUuid made = *clients.model->selection().cbegin();
    EXPECT_EQ(resets.count(), 0) << "the table was read again";
    EXPECT_EQ(table->model()->rowCount(), 201);
    // Unnamed, ahead of every firm.
    EXPECT_EQ(table->model()->index(0, 0).data(ClientsTableModel::uuidRole).toUuid(), made);
    EXPECT_EQ(selectedRows(table), QList<int>({0}));
    // Touching the visible part is enough; the row needn't be in view to its full height.
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(table->model()->index(0, 0))))
        << "the new row isn't scrolled to";
    const QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->isVisible());
    EXPECT_FALSE(focused->objectName().isEmpty());
}

TEST_F(ClientsViewTest, a_sort_of_many_rows_away_from_the_window_keeps_the_client_the_user_is_on)
{
    for (int i = 0; i < 30; ++i)
        client(QStringLiteral("Firm %1").arg(i));
    settle();
    auto *rows = qobject_cast<ClientsTableModel *>(view->table()->model());
    ASSERT_NE(rows, nullptr);
    // Thirty rows are well over a limit of 5, so the sort goes the way of large tables without the
    // need to make thousands of clients.
    rows->setArrangedAtOnce(5);
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTableView *table = view->table();
    table->setFocus();
    const QModelIndex twelve = table->model()->index(12, ClientsTableModel::name);
    // Row 12 holds "Firm 12" because the numbers in names are compared as numbers. Letter by
    // letter, the order 0, 1, 10, 11, 12 would put it in row 4.
    ASSERT_EQ(twelve.data().toString(), u"Firm 12");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(twelve).center());
    ASSERT_EQ(clients.model->selection().size(), 1);
    const QUuid chosen = *clients.model->selection().cbegin();

    QHeaderView *columns = table->horizontalHeader();
    // The rows are already in ascending order of name, so a click on that heading turns them round
    // and puts "Firm 29" first.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
        QPoint(columns->sectionViewportPosition(ClientsTableModel::name) + 10, 5));
    ASSERT_TRUE(await([&] {
        return table->model()->index(0, ClientsTableModel::name).data().toString() == u"Firm 29";
    })) << "the rows never showed in the other order";

    EXPECT_EQ(clients.model->selection(), QSet<QUuid>({chosen}));
    // Turned round, row 12 of 30 becomes 29 - 12 = 17. The selection, the current row and the
    // focus must all have followed the client and not stayed at row 12.
    EXPECT_EQ(selectedRows(table), QList<int>({17}));
    EXPECT_EQ(table->currentIndex().row(), 17);
    EXPECT_TRUE(table->hasFocus());
}
