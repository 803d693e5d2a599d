/*
 * Runs a DocumentList over a real DocumentsModel, alone in nearly every test and once inside a
 * DocumentsView. The tests insert documents, build the list, then act either on the widgets
 * (signals, key events, menu actions) or on the model, and check that the other side followed.
 * Selection, filter, sort order, open session and pending deletion live in the model; the list
 * shows them and sends the user's changes back. Two things are under the test's control: a preview
 * that only keeps count, and a timer that holds a typed search back until it is fired.
 */
#include "ui/views/documents/DocumentList.h"

#include "ui/views/documents/DocumentSummaryBar.h"
#include "ui/views/documents/DocumentsView.h"

#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PreviewPresenting.h"
#include "ui/pdf/PDFDragItem.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <utility>

using DocumentTesting::at;

namespace {

// Stands in for the preview window. show() does nothing, so a test sets showing itself to pretend
// that a preview is open; close() clears it and counts the call.
class FakePreview : public PreviewPresenting
{
public:
    // Tickets start at 1 and rise with each request, so no two are alike.
    int64_t request() override { return ++tickets; }
    void show(const QString &, int64_t) override { }
    void close() override { ++closes; showing = false; }
    [[nodiscard]] bool isShowing() const override { return showing; }

    int64_t tickets = 0;
    int closes = 0;
    bool showing = false;
};

// Holds the store, one EUR business and the model. Tests add documents with invoice() and then
// build the widget with list().
class DocumentListTest : public ::testing::Test
{
protected:
    DocumentListTest()
    {
        business = store.context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        // Today is fixed at 10 March 2025: the default due date of 15 March lies ahead, one of 1
        // March has passed. The model takes over the timer, while the plain pointer stays behind
        // for tests to fire it.
        model = std::make_unique<DocumentsModel>(store.context(), business, nullptr,
            [] { return at(2025, 3, 10); }, DocumentTesting::berlinCalendar(),
            std::unique_ptr<DelayTimer>(timer));
        model->setPreviewPresenting(&preview);
    }

    // Amounts are in minor units, so the default 10000 is 100.00. The total is set straight on the
    // document, without any items to add up. Nothing is saved here; tests that need saved
    // documents do it themselves.
    Document *invoice(const QString &number, DocumentStatus status = DocumentStatus::draft,
        int64_t total = 10000, const QString &clientName = {})
    {
        Document *document = store.document(DocumentKind::invoice, status);
        document->setNumber(number);
        document->setCachedTotalMinorUnits(total);
        document->setIssueDate(at(2025, 3, 1));
        document->setDueDate(at(2025, 3, 15));
        if (!clientName.isEmpty()) {
            // Each call makes a new client, even for a name used before.
            auto *client = store.context()->insertNew<Client>();
            client->setName(clientName);
            document->setClient(client);
        }
        return document;
    }

    std::unique_ptr<DocumentList> list(DocumentKind kind = DocumentKind::invoice)
    {
        auto made = std::make_unique<DocumentList>(model.get(), kind);
        // The fixed height matters to the scrolling test: 60 rows don't fit into 520 pixels.
        made->resize(900, 520);
        return made;
    }

    static void selectRows(DocumentList &list, std::initializer_list<int> rows)
    {
        QItemSelection selection;
        for (const int row : rows) {
            // Each row is selected from the first to the last column, because selectedRows() only
            // reports rows whose columns are all selected.
            selection.select(list.rows()->index(row, 0),
                list.rows()->index(row, DocumentListModel::columnCount_ - 1));
        }
        // Replaces whatever was selected before, in a single change. It goes through the selection
        // model, as a user's selection would.
        list.table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    static void pressSpace(DocumentList &list)
    {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Sent straight to the table, so it needs neither focus nor an active window, and it is
        // handled before sendEvent() returns.
        QCoreApplication::sendEvent(list.table(), &space);
    }

    // The store and the preview are declared before the model, which points to both and so has to
    // be destroyed first.
    DocumentStore store;
    Business *business = nullptr;
    ManualTimer *timer = new ManualTimer; // owned by the model
    FakePreview preview;
    std::unique_ptr<DocumentsModel> model;
};

// ---------------------------------------------------------------- screens

TEST_F(DocumentListTest, without_documents_only_the_empty_state_shows)
{
    const auto quotes = list(DocumentKind::quote);
    ScreenGrab::grab(*quotes, QStringLiteral("document-list-quotes-empty.png"));

    EXPECT_EQ(quotes->currentContent(), quotes->emptyState());
    EXPECT_EQ(quotes->emptyState()->titleLabel()->text(), QStringLiteral("No Quotes Yet"));
    // Asks whether the bar would show if the list did; isVisible() would be false anyway for a
    // list that isn't on screen.
    EXPECT_FALSE(quotes->summaryBar()->isVisibleTo(quotes.get()));
    EXPECT_EQ(quotes->header()->subtitle(), QString());
    EXPECT_EQ(quotes->searchField()->placeholderText(), QStringLiteral("Search Quotes"));
    // The shortcut is spelled by Qt in the platform's own way, as the same keys read differently
    // on macOS and elsewhere.
    EXPECT_EQ(quotes->newButton()->toolTip(),
        QStringLiteral("New Quote (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_N).toString(QKeySequence::NativeText)));

    // Exactly one button, so the click below can't hit another one. It has to open a quote, the
    // kind this list was built for.
    const auto buttons = quotes->emptyState()->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.first()->click();
    ASSERT_NE(model->session(), nullptr);
    EXPECT_EQ(model->session()->document()->kind(), DocumentKind::quote);
}

TEST_F(DocumentListTest, the_empty_states_button_reads_out_apart_from_the_headers)
{
    const std::pair<DocumentKind, QString> cases[] {
        {DocumentKind::invoice, QStringLiteral("Create Your First Invoice")},
        {DocumentKind::quote, QStringLiteral("Create Your First Quote")}};
    for (const auto &[kind, name] : cases) {
        const auto view = list(kind);
        const auto buttons = view->emptyState()->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.first()->accessibleName(), name);
        // The header's button is read out with the very words the other one displays. Without its
        // own accessible name, a screen reader would announce two buttons alike.
        EXPECT_EQ(view->newButton()->accessibleName(), buttons.first()->text());
    }
}

TEST_F(DocumentListTest, a_filter_that_hides_everything_offers_to_clear_it)
{
    invoice(QStringLiteral("INV-1"));
    const auto invoices = list();
    DocumentFilter paid;
    paid.status = DocumentFilter::Status::paid;

    model->setFilter(paid, DocumentKind::invoice);

    // noMatches() is the page for a filter that hides everything; a search without hits has its
    // own, noResults().
    EXPECT_EQ(invoices->currentContent(), invoices->noMatches());
    EXPECT_EQ(invoices->noMatches()->titleLabel()->text(), QStringLiteral("No Matching Invoices"));
    // Shown against all invoices of the list: the draft is counted in the 1 but doesn't pass the
    // paid filter. The summary counts the shown rows only.
    EXPECT_EQ(invoices->header()->subtitle(), QStringLiteral("0 of 1"));
    EXPECT_EQ(invoices->summaryBar()->texts(), QStringList {"0 invoices"});
    invoices->noMatches()->findChild<QPushButton *>()->click();
    EXPECT_TRUE(model->filter(DocumentKind::invoice).isEmpty());
    EXPECT_EQ(invoices->currentContent(), invoices->table());
}

TEST_F(DocumentListTest, a_search_names_what_was_typed_once_it_applies)
{
    invoice(QStringLiteral("INV-1"));
    invoice(QStringLiteral("INV-2"));
    const auto invoices = list();
    DocumentFilter paid;
    paid.status = DocumentFilter::Status::paid;
    model->setFilter(paid, DocumentKind::invoice);

    // Both invoices are drafts, so the paid filter already hides them. The typed text waits in the
    // model's timer until fire().
    invoices->searchField()->setText(QStringLiteral("zebra"));
    // Typed, not yet applied: the filter's message gives way at once.
    EXPECT_EQ(invoices->currentContent(), invoices->noResults());
    model->setFilter(DocumentFilter(), DocumentKind::invoice);
    EXPECT_EQ(invoices->currentContent(), invoices->table());
    // Without the filter both rows are back, as the search hasn't been applied. The text in the
    // field already counts as narrowing, hence "2 of 2" and not "2 invoices".
    EXPECT_EQ(invoices->header()->subtitle(), QStringLiteral("2 of 2"));
    // Now the search applies: neither number contains "zebra", so 0 of 2 are left.
    timer->fire();

    EXPECT_EQ(invoices->currentContent(), invoices->noResults());
    EXPECT_EQ(invoices->noResults()->titleLabel()->text(), QStringLiteral("No Results for “zebra”"));
    EXPECT_EQ(invoices->header()->subtitle(), QStringLiteral("0 of 2"));
}

TEST_F(DocumentListTest, an_invoice_list_shows_its_rows_and_summary)
{
    invoice(QStringLiteral("INV-2025-001"), DocumentStatus::paid, 120000, QStringLiteral("Acme GmbH"))
        ->setCachedPaidMinorUnits(120000);
    Document *partly = invoice(
        QStringLiteral("INV-2025-002"), DocumentStatus::sent, 80000, QStringLiteral("Bäckerei Müller"));
    // Paid in part: 80000 less 30000 leaves 50000 open.
    partly->setCachedPaidMinorUnits(30000);
    Document *late = invoice(QStringLiteral("INV-2025-003"), DocumentStatus::sent, 45000,
        QStringLiteral("Northwind Traders"));
    // Due nine days before the fixed today, so this one is overdue.
    late->setDueDate(at(2025, 3, 1));
    Document *credit = invoice(QStringLiteral("INV-2025-004"), DocumentStatus::draft, -12000);
    // invoice() always inserts an invoice, so the kind is changed afterwards. Credit notes share
    // the list with invoices and are counted among the five.
    credit->setKind(DocumentKind::creditNote);
    Document *drafted = invoice(QStringLiteral("INV-2025-005"), DocumentStatus::draft, 9900,
        QStringLiteral("Contoso"));
    drafted->setMadeBy(QStringLiteral("Claude"));
    drafted->setCurrencyCode(QStringLiteral("USD"));
    const auto invoices = list();
    invoices->show();

    const QImage image = ScreenGrab::grab(*invoices, QStringLiteral("document-list-invoices.png"));

    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
    EXPECT_EQ(invoices->currentContent(), invoices->table());
    EXPECT_EQ(invoices->header()->subtitle(), QStringLiteral("5 invoices"));
    // The euro total is 120000 + 80000 + 45000 - 12000 = 233000. The dollar invoice gets a sum of
    // its own, as currencies aren't added together. Open is 50000 + 45000 = 95000: the paid
    // invoice adds nothing, and neither do the two drafts.
    EXPECT_EQ(invoices->summaryBar()->texts(),
        (QStringList {"5 invoices", "€2,330.00", "$99.00", "Open:", "€950.00"}));
    for (int column = 0; column < DocumentListModel::columnCount_; ++column) {
        EXPECT_GE(invoices->table()->columnWidth(column), DocumentList::columnWidths[column].minimum)
            << column;
    }
}

// ---------------------------------------------------------------- selection and identity

TEST_F(DocumentListTest, selection_follows_the_model_both_ways)
{
    Document *first = invoice(QStringLiteral("INV-1"));
    Document *second = invoice(QStringLiteral("INV-2"));
    const auto invoices = list();

    model->setSelection({first->uuid()});
    // Taken before the next selection replaces it. The indexes can still be read below, because
    // selecting doesn't move any rows.
    const QModelIndexList shown = invoices->table()->selectionModel()->selectedRows();
    // The other direction: both rows are selected in the table, and the model must end up with
    // both IDs.
    selectRows(*invoices, {0, 1});

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(invoices->rows()->uuid(shown.first().row()), first->uuid());
    EXPECT_EQ(model->selection(), (QSet<QUuid> {first->uuid(), second->uuid()}));
}

TEST_F(DocumentListTest, a_new_identity_scrolls_to_the_top_and_keeps_the_selection)
{
    for (int i = 1; i <= 60; ++i)
        invoice(QStringLiteral("INV-%1").arg(i));
    const auto invoices = list();
    invoices->show();
    QScrollBar *scroll = invoices->table()->verticalScrollBar();
    const QUuid picked = invoices->rows()->uuid(40);
    // Lets the shown table lay itself out, so that the scroll bar has a range before the selection
    // scrolls to row 40.
    QApplication::processEvents();
    model->setSelection({picked});
    // If the table hadn't left the top, the check for 0 after sorting would prove nothing.
    ASSERT_GT(scroll->value(), 0);

    invoices->rows()->sortByColumn(DocumentListModel::total);

    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(model->selection(), QSet<QUuid> {picked});
    const QModelIndexList shown = invoices->table()->selectionModel()->selectedRows();
    ASSERT_EQ(shown.size(), 1);
    // The selection is kept by ID and not by row number, so the same document stays selected
    // wherever the new order puts it.
    EXPECT_EQ(invoices->rows()->uuid(shown.first().row()), picked);
}

TEST_F(DocumentListTest, header_clicks_sort_through_the_model_and_show_its_order)
{
    invoice(QStringLiteral("INV-1"));
    const auto invoices = list();
    QHeaderView *header = invoices->table()->horizontalHeader();

    // The client column doesn't sort: the click leaves the arrow on the number column, where it
    // was from the start.
    emit header->sectionClicked(DocumentListModel::client);
    EXPECT_EQ(header->sortIndicatorSection(), int(DocumentListModel::number));
    emit header->sectionClicked(DocumentListModel::date);

    // The first click on the date column sorts it descending; the false here goes with the
    // descending arrow below.
    EXPECT_EQ(model->sortOrder(), (QList<DocumentSort> {{DocumentSort::Key::date, false}}));
    EXPECT_EQ(header->sortIndicatorSection(), int(DocumentListModel::date));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// ---------------------------------------------------------------- keys, opening, dragging

TEST_F(DocumentListTest, space_previews_one_row_or_closes_a_showing_preview)
{
    invoice(QStringLiteral("INV-1"));
    invoice(QStringLiteral("INV-2"));
    const auto invoices = list();

    selectRows(*invoices, {0, 1});
    // Two rows can't be previewed, which the return value reports. Results are collected here and
    // compared at the end.
    const bool twoRows = invoices->previewSelection();
    preview.showing = true;
    // Both rows are still selected, so this shows that space closes an open preview without regard
    // to the selection.
    pressSpace(*invoices);
    const bool closed = !preview.showing;
    selectRows(*invoices, {0});
    const bool oneRow = invoices->previewSelection();

    EXPECT_FALSE(twoRows);
    EXPECT_TRUE(closed);
    EXPECT_EQ(preview.closes, 1);
    EXPECT_TRUE(oneRow);
}

TEST_F(DocumentListTest, opening_two_rows_opens_the_first)
{
    invoice(QStringLiteral("INV-1"));
    invoice(QStringLiteral("INV-2"));
    const auto invoices = list();
    // The model has a single session, so of the two selected rows only one can open.
    selectRows(*invoices, {1, 0});

    invoices->openSelection();

    ASSERT_NE(model->session(), nullptr);
    EXPECT_EQ(model->session()->document()->number(), QStringLiteral("INV-2"));
}

TEST_F(DocumentListTest, a_dragged_row_carries_its_pdf_by_the_file_name_pattern)
{
    invoice(QStringLiteral("INV-7"), DocumentStatus::sent, 10000, QStringLiteral("Acme"));
    store.context()->save();
    const auto invoices = list();

    const std::unique_ptr<PDFDragItem> item = invoices->dragItem(0);

    ASSERT_NE(item, nullptr);
    // Built from the kind, the number and the client's name, without a file extension.
    EXPECT_EQ(item->suggestedName(), QStringLiteral("Invoice INV-7 - Acme"));
    // There is no row 5, and a missing row gives no item instead of an empty one.
    EXPECT_EQ(invoices->dragItem(5), nullptr);
}

TEST_F(DocumentListTest, a_dragged_row_that_cant_be_printed_says_why)
{
    // A private-use letter: no font has it.
    invoice(QStringLiteral("INV-8"), DocumentStatus::sent, 10000,
        QStringLiteral("Acme ") + QString::fromUcs4(U"\U0010FFFD"));
    store.context()->save();
    const auto invoices = list();
    // Making the item succeeds even for this invoice. The PDF is only asked for through data(), so
    // that is where the failure comes up.
    const std::unique_ptr<PDFDragItem> item = invoices->dragItem(0);
    ASSERT_NE(item, nullptr);

    // What a drop target does at the drop.
    const QByteArray dropped = item->data(QStringLiteral("text/uri-list"));

    EXPECT_TRUE(dropped.isEmpty());
    // A drop target just gets empty data, so the reason has to reach the user through the model.
    // This must hold before the text is read below.
    ASSERT_TRUE(model->exportFailure().has_value()) << "the drop failed without a word";
    EXPECT_TRUE(model->exportFailure()->contains(QStringLiteral("can't be printed")))
        << model->exportFailure()->toStdString();
}

// ---------------------------------------------------------------- in its section

TEST_F(DocumentListTest, fills_its_section_and_gives_way_to_the_editor_of_a_document_it_opens)
{
    invoice(QStringLiteral("INV-1"));
    store.context()->save();
    // A plain label takes the place of the editor, which is enough to tell which page the section
    // shows.
    DocumentsView section(model.get(), DocumentKind::invoice, [](DocumentSession *) {
        return DocumentsView::Editor {new QLabel(QStringLiteral("editor")), nullptr};
    });
    // Given the section's header, the list puts its subtitle and search field there, which is why
    // both are looked up in section.listHeader().
    auto *invoices = new DocumentList(model.get(), DocumentKind::invoice, section.listHeader());
    section.setList(invoices);
    selectRows(*invoices, {0});

    const QString subtitle = section.listHeader()->subtitle();
    const QLineEdit *search = section.listHeader()->findChild<QLineEdit *>();
    emit invoices->table()->doubleClicked(invoices->rows()->index(0, 0));
    // The cast gives null if the list is still the current page; the text then stays empty and the
    // comparison below fails without a crash. It is read before close() takes the editor away.
    const auto *editor = qobject_cast<QLabel *>(section.currentPage());
    const QString opened = editor ? editor->text() : QString();
    model->close();

    EXPECT_EQ(subtitle, QStringLiteral("1 invoice"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search Invoices"));
    EXPECT_EQ(opened, QStringLiteral("editor"));
    EXPECT_EQ(section.currentPage(), invoices);
}

} // namespace

// ---------------------------------------------------------------- context menu and deletion

namespace {

// Puts order, grouping and enabled state into one list, so a single comparison covers the whole
// menu.
QStringList menuTexts(const QMenu &menu)
{
    QStringList result;
    for (const QAction *action : menu.actions()) {
        result << (action->isSeparator() ? QStringLiteral("—")
                                         : action->text() + (action->isEnabled() ? "" : " (off)"));
    }
    return result;
}

} // namespace

TEST_F(DocumentListTest, the_context_menu_applies_to_the_clicked_row_or_the_shown_selection)
{
    Document *first = invoice(QStringLiteral("INV-1"));
    Document *second = invoice(QStringLiteral("INV-2"));
    Document *hidden = invoice(QStringLiteral("INV-3"), DocumentStatus::paid);
    const auto invoices = list();
    DocumentFilter drafts;
    drafts.status = DocumentFilter::Status::drafts;
    model->setFilter(drafts, DocumentKind::invoice);
    // The model accepts the ID of a paid invoice that the drafts filter hides. shownSelection()
    // leaves it out, so three selected IDs become two.
    model->setSelection({first->uuid(), second->uuid(), hidden->uuid()});
    const int firstRow = invoices->rows()->row(first->uuid());
    const int secondRow = invoices->rows()->row(second->uuid());
    ASSERT_EQ(invoices->rows()->row(hidden->uuid()), -1);

    // A click on a selected row means the whole shown selection. A click on any other row means
    // that row alone, as firstRow shows below once only the second invoice is selected.
    EXPECT_EQ(invoices->contextIDs(firstRow), invoices->shownSelection());
    const QList<QUuid> selected = invoices->shownSelection();
    EXPECT_EQ(QSet<QUuid>(selected.cbegin(), selected.cend()),
        (QSet<QUuid> {first->uuid(), second->uuid()}));
    // No such row, so there is nothing for a menu to apply to.
    EXPECT_TRUE(invoices->contextIDs(99).isEmpty());
    model->setSelection({second->uuid()});
    EXPECT_EQ(invoices->contextIDs(firstRow), (QList<QUuid> {first->uuid()}));
    EXPECT_EQ(invoices->contextIDs(secondRow), (QList<QUuid> {second->uuid()}));

    // Commands whose screens aren't there yet show, disabled.
    const std::unique_ptr<QMenu> one(invoices->contextMenu({first->uuid()}));
    ASSERT_TRUE(one);
    ScreenGrab::grab(*one, QStringLiteral("document-list-context-menu.png"));
    EXPECT_EQ(menuTexts(*one),
        (QStringList {"Open", "Preview (off)", "Email… (off)", "Record Payment… (off)", "—",
            "Duplicate", "Create Credit Note", "—", "Mark as Sent", "Mark as Paid", "—",
            "Export PDF… (off)", "—", "Delete…"}));
    EXPECT_EQ(invoices->contextMenu({}), nullptr);

    const std::unique_ptr<QMenu> two(invoices->contextMenu({first->uuid(), second->uuid()}));
    // "Delete…" is last and deletes nothing yet: it only puts both IDs up for confirmation, which
    // cancelDelete() withdraws so that the test can go on with them.
    two->actions().last()->trigger();
    EXPECT_EQ(model->pendingDeletion().size(), 2);
    model->cancelDelete();
    // The menu for several documents is shorter: "Mark as Paid" is at index 1 here but at index 9
    // in the menu for one.
    two->actions()[1]->trigger(); // "Mark as Paid" on both
    EXPECT_EQ(first->status(), DocumentStatus::paid);
    EXPECT_EQ(second->status(), DocumentStatus::paid);
}

TEST_F(DocumentListTest, the_delete_keys_ask_about_the_shown_selection_only)
{
    Document *shown = invoice(QStringLiteral("INV-1"));
    Document *searchedAway = invoice(QStringLiteral("INV-2"));
    const auto invoices = list();
    model->setSelection({shown->uuid(), searchedAway->uuid()});
    // Narrows the list to INV-1 once the timer fires, while the model's selection keeps both IDs.
    invoices->searchField()->setText(QStringLiteral("INV-1"));
    timer->fire();
    ASSERT_EQ(invoices->rows()->rowCount(), 1);

    // Both keys have to work, as the delete key on Mac keyboards sends Backspace. Cancelling after
    // each round makes the second key start with nothing pending.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(invoices->table(), &press);
        EXPECT_EQ(model->pendingDeletion(), (QList<QUuid> {shown->uuid()})) << key;
        model->cancelDelete();
    }

    // Only a document that the search hides is selected now, so there is nothing to ask about: the
    // call returns false and leaves no deletion pending.
    model->setSelection({searchedAway->uuid()});
    EXPECT_FALSE(invoices->deleteSelection());
    EXPECT_TRUE(model->pendingDeletion().isEmpty());
}
