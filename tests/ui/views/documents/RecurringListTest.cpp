/*
 * Exercises the list of recurring invoice templates, its row menu and deletion, and the banner
 * that names invoices made from them. The widgets share one DocumentsModel, which holds the
 * session, selection, pending deletion and made invoices, so tests act on a widget and check the
 * model or the other way round. Records are written straight to the store, and settle() has to run
 * before a list is expected to reflect them.
 */
#include "ui/views/documents/RecurringList.h"

#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/MadeByRecurringBanner.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/RecurringListModel.h"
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

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <memory>

using DocumentTesting::at;

namespace {

// Separators are left out and disabled actions get " (off)", so one comparison covers wording,
// order and state. Positions here match those in actions() only up to the first separator.
QStringList recurringMenuTexts(const QMenu &menu)
{
    QStringList result;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            result.append(
                action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return result;
}

class RecurringListTest : public ::testing::Test
{
protected:
    RecurringListTest()
    {
        Business *business = store.context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        // Today is fixed at 10 March 2025, three weeks before the next issue date that recurring()
        // sets, so no template is due yet.
        model = std::make_unique<DocumentsModel>(
            store.context(), business, nullptr, [] { return at(2025, 3, 10); },
            DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
    }

    // An active monthly template, due on 1 April 2025.
    Document *recurring(const QString &title, const QString &clientName = {})
    {
        Document *document = store.document(DocumentKind::recurring, DocumentStatus::draft);
        document->setTitle(title);
        // Minor units: 950.00 in the business's currency.
        document->setCachedTotalMinorUnits(95000);
        document->setNextIssueDate(at(2025, 4, 1));
        // Without a name the template has no client at all, rather than one with an empty name.
        if (!clientName.isEmpty()) {
            auto *client = store.context()->insertNew<Client>();
            client->setName(clientName);
            document->setClient(client);
        }
        return document;
    }

    Document *invoice(const QString &number)
    {
        Document *document = store.document(DocumentKind::invoice, DocumentStatus::draft);
        document->setNumber(number);
        return document;
    }

    // Call after changing records and before reading a widget. The context goes first, so events
    // posted while it handles its changes are delivered by the same call.
    void settle()
    {
        store.context()->processPendingChanges();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<RecurringList> list()
    {
        auto made = std::make_unique<RecurringList>(model.get());
        // A fixed size keeps the layout in the grabbed images the same from run to run.
        made->resize(900, 360);
        return made;
    }

    // Replaces the selection with whole rows, from the first column to the last. ClearAndSelect
    // drops what was selected before, so {0, 1} followed by {0} leaves row 0 alone.
    static void selectRows(RecurringList &list, std::initializer_list<int> rows)
    {
        QItemSelection selection;
        for (const int row : rows) {
            selection.select(list.rows()->index(row, 0),
                list.rows()->index(row, RecurringListModel::columnCount_ - 1));
        }
        list.table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    // Declared before the model so that it is destroyed after it; the model works on this store's
    // context.
    DocumentStore store;
    std::unique_ptr<DocumentsModel> model;
};

} // namespace

TEST_F(RecurringListTest, without_templates_invites_to_set_one_up)
{
    const auto view = list();
    ScreenGrab::grab(*view, QStringLiteral("recurring-list-empty.png"));

    EXPECT_EQ(view->currentContent(), view->emptyState());
    EXPECT_EQ(view->header()->subtitle(), QString());
    EXPECT_EQ(view->newButton()->text(), QStringLiteral("New Recurring Invoice"));
    const auto buttons = view->emptyState()->findChildren<QPushButton *>();
    // Asserted rather than expected, since first() on an empty list is invalid.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->accessibleName(),
        QStringLiteral("Set Up Your First Recurring Invoice"));
    // The button must open a session on a recurring template, not on an ordinary invoice.
    buttons.first()->click();
    ASSERT_TRUE(model->session());
    EXPECT_EQ(model->session()->document()->kind(), DocumentKind::recurring);
}

TEST_F(RecurringListTest, the_menu_acts_on_one_template_and_makes_pauses_and_opens)
{
    // The checks below address rows by number and rely on the order Rent 0, Retainer 1, Support 2.
    Document *rent = recurring(QStringLiteral("Rent"), QStringLiteral("Acme Properties"));
    Document *paused = recurring(QStringLiteral("Retainer"));
    paused->setIsPaused(true);
    Document *ended = recurring(QStringLiteral("Support"));
    // A template without a next issue date has ended: it can still be opened or deleted, but its
    // menu offers neither making an invoice nor pausing.
    ended->setNextIssueDate(std::nullopt);
    settle();
    const auto view = list();
    view->show();
    ScreenGrab::grab(*view, QStringLiteral("recurring-list.png"));
    EXPECT_EQ(view->currentContent(), view->table());
    EXPECT_EQ(view->header()->subtitle(), QStringLiteral("3 recurring invoices"));

    // The caller owns the returned menu, and null means there is none for that row, hence the
    // unique_ptr and the assertion before use.
    const std::unique_ptr<QMenu> over(view->menu(2));
    ASSERT_TRUE(over);
    EXPECT_EQ(recurringMenuTexts(*over),
        QStringList({QStringLiteral("Open"), QStringLiteral("Create Invoice Now (off)"),
            QStringLiteral("Pause (off)"), QStringLiteral("Delete\u2026")}));
    const std::unique_ptr<QMenu> resting(view->menu(1));
    ASSERT_TRUE(resting);
    EXPECT_EQ(recurringMenuTexts(*resting),
        QStringList({QStringLiteral("Open"), QStringLiteral("Create Invoice Now"),
            QStringLiteral("Resume"), QStringLiteral("Delete\u2026")}));
    // Action 2 is Resume in the texts just checked; triggering it must clear the paused flag on
    // the record itself.
    resting->actions().at(2)->trigger();
    EXPECT_FALSE(paused->isPaused());

    // With several rows selected, a menu asked for on one of them is refused, as its actions work
    // on a single template.
    selectRows(*view, {0, 1});
    EXPECT_EQ(model->selection().size(), 2);
    EXPECT_FALSE(std::unique_ptr<QMenu>(view->menu(0)));
    // An unselected row is the menu's own.
    const std::unique_ptr<QMenu> single(view->menu(2));
    EXPECT_TRUE(single);

    // A row of -1, meaning no row, gives no menu either.
    EXPECT_FALSE(std::unique_ptr<QMenu>(view->menu(-1)));
    // Back to one selected row, so row 0 has a menu again.
    selectRows(*view, {0});
    const std::unique_ptr<QMenu> make(view->menu(0));
    ASSERT_TRUE(make);
    // Action 1 is Create Invoice Now. It opens the new invoice in a session and raises the
    // template's count from 0 to 1.
    make->actions().at(1)->trigger();
    settle();
    ASSERT_TRUE(model->session());
    EXPECT_EQ(model->session()->document()->kind(), DocumentKind::invoice);
    EXPECT_EQ(rent->recurrenceCount(), 1);
}

TEST_F(RecurringListTest, delete_takes_only_the_selected_templates_shown_and_keeps_made_invoices)
{
    Document *rent = recurring(QStringLiteral("Rent"));
    recurring(QStringLiteral("Hosting"));
    Document *other = invoice(QStringLiteral("INV-1"));
    settle();
    const auto view = list();
    Document *made = model->createInvoiceNow(rent->uuid(), at(2025, 3, 10));
    ASSERT_TRUE(made);
    // The id is kept so the invoice can be looked up again after its template is deleted.
    const QUuid madeID = made->uuid();
    model->close();
    settle();

    // The selection is shared by the whole model and also holds an ordinary invoice here. Only the
    // two templates shown in this list may be put up for deletion, so 2 of the 3 ids count.
    model->setSelection({view->rows()->uuid(0), view->rows()->uuid(1), other->uuid()});
    view->deleteSelection();
    ASSERT_EQ(model->pendingDeletion().size(), 2);
    EXPECT_EQ(view->rows()->deleteTitle(), QStringLiteral("Delete 2 recurring invoices?"));
    model->cancelDelete();
    settle();
    EXPECT_EQ(view->rows()->rowCount(), 2);

    // Cancelling kept the selection, so deletion can be asked for again without selecting anew.
    view->deleteSelection();
    model->confirmDelete();
    settle();
    EXPECT_EQ(view->rows()->rowCount(), 0);
    EXPECT_EQ(view->currentContent(), view->emptyState());
    // Neither the invoice made from Rent nor the unrelated selected one may go with the templates.
    EXPECT_TRUE(model->document(madeID));
    EXPECT_TRUE(model->document(other->uuid()));
}

TEST_F(RecurringListTest, the_banner_names_made_invoices_in_order_until_dismissed)
{
    const QUuid one = invoice(QStringLiteral("INV-7"))->uuid();
    const QUuid two = invoice(QStringLiteral("INV-8"))->uuid();
    const QUuid three = invoice(QStringLiteral("INV-9"))->uuid();
    settle();
    MadeByRecurringBanner banner(model.get());
    banner.resize(700, 60);
    EXPECT_TRUE(banner.isHidden());

    model->setMadeByRecurring({one});
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.message(),
        QStringLiteral("1 invoice was made from your recurring invoices: INV-7."));
    model->setMadeByRecurring({one, three});
    EXPECT_EQ(banner.message(),
        QStringLiteral("2 invoices were made from your recurring invoices: INV-7, INV-9."));
    // The message follows the order given, not that of number or creation: INV-9 comes before
    // INV-7.
    model->setMadeByRecurring({three, one, two});
    EXPECT_EQ(banner.message(),
        QStringLiteral("3 invoices were made from your recurring invoices: INV-9, INV-7, INV-8."));
    ScreenGrab::grab(banner, QStringLiteral("made-by-recurring-banner.png"));

    // An unrelated id is selected first to show that the button replaces the selection instead of
    // adding to it; the second click shows that it doesn't toggle.
    model->setSelection({QUuid::createUuid()});
    banner.selectButton()->click();
    EXPECT_EQ(model->selection(), QSet<QUuid>({one, two, three}));
    banner.selectButton()->click();
    EXPECT_EQ(model->selection(), QSet<QUuid>({one, two, three}));

    // The banner follows the store: a deleted invoice drops out of both the count and the names,
    // and once none is left the banner hides itself.
    store.context()->deleteObject(model->document(one));
    settle();
    EXPECT_EQ(banner.message(),
        QStringLiteral("2 invoices were made from your recurring invoices: INV-9, INV-8."));
    store.context()->deleteObject(model->document(two));
    store.context()->deleteObject(model->document(three));
    settle();
    EXPECT_TRUE(banner.isHidden());

    // The first id belongs to an invoice already deleted. The banner still shows, because INV-10
    // exists.
    model->setMadeByRecurring({one, invoice(QStringLiteral("INV-10"))->uuid()});
    EXPECT_FALSE(banner.isHidden());
    // Dismissing clears the list in the model, not just this widget's visibility.
    banner.dismissButton()->click();
    EXPECT_TRUE(model->madeByRecurring().isEmpty());
    EXPECT_TRUE(banner.isHidden());
}

TEST_F(RecurringListTest, the_quote_list_takes_no_banner)
{
    DocumentList quotes(model.get(), DocumentKind::quote);
    const QPointer<MadeByRecurringBanner> banner = new MadeByRecurringBanner(model.get());
    // The list for quotes deletes a banner handed to it, so a caller must not use its pointer
    // afterwards. The QPointer makes that visible.
    quotes.setBanner(banner);
    EXPECT_TRUE(banner.isNull());
}
