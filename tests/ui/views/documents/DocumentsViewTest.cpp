/*
 * Drives one documents model and checks what two section views, one for invoices and one for
 * quotes, show in response. Opening a document in the model starts a session; the view that owns
 * its kind asks the editor maker for a screen and shows it, while the other keeps its list.
 * Closing the session brings the list back. The tests also cover who deletes replaced widgets.
 */
#include "ui/views/documents/DocumentsView.h"

#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/SectionPlaceholder.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

// The Invoices and Quotes sections over one documents model; their editors are labels
// naming the session's document.
class DocumentsViewTest : public ::testing::Test
{
protected:
    DocumentsViewTest()
    {
        Business *business = store.context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        // The clock is pinned to 15 March 2025 and the timer is a manual one, so the outcome
        // doesn't depend on the real date or on waiting.
        model = std::make_unique<DocumentsModel>(store.context(), business, nullptr,
            [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
            std::make_unique<ManualTimer>());
        invoices = std::make_unique<DocumentsView>(model.get(), DocumentKind::invoice, maker());
        quotes = std::make_unique<DocumentsView>(model.get(), DocumentKind::quote, maker());
    }

    DocumentsView::EditorMaker maker()
    {
        // Both widgets are made without a parent and the fixture never deletes them; the view that
        // receives them has to. The counter shows how many editors were asked for across both
        // views.
        return [this](DocumentSession *session) {
            ++made;
            auto *screen = new QLabel(title(session->document()->kind()));
            return DocumentsView::Editor {screen, new QLabel(QStringLiteral("header"))};
        };
    }

    // Members are destroyed in reverse order: the views go before the model whose raw pointer they
    // were given, and the model before the store. Keep this order.
    InMemoryStore store;
    std::unique_ptr<DocumentsModel> model;
    int made = 0;
    std::unique_ptr<DocumentsView> invoices;
    std::unique_ptr<DocumentsView> quotes;
};

TEST_F(DocumentsViewTest, the_owning_section_shows_the_editor_and_the_others_keep_their_list)
{
    EXPECT_TRUE(qobject_cast<SectionPlaceholder *>(invoices->currentPage()));
    EXPECT_EQ(invoices->listHeader()->title(), u"Invoices");

    model->newDocument(DocumentKind::quote);

    ASSERT_NE(quotes->editor(), nullptr);
    EXPECT_EQ(quotes->currentPage(), quotes->editor());
    // The static cast holds because the maker builds each editor screen as a QLabel.
    EXPECT_EQ(static_cast<QLabel *>(quotes->editor())->text(), u"Quote");
    EXPECT_EQ(invoices->editor(), nullptr);
    EXPECT_EQ(invoices->currentPage(), invoices->list());

    model->close();

    EXPECT_EQ(quotes->editor(), nullptr);
    EXPECT_EQ(quotes->currentPage(), quotes->list());
}

TEST_F(DocumentsViewTest, credit_notes_open_with_the_invoices_and_each_session_gets_a_new_editor)
{
    model->newDocument(DocumentKind::invoice);
    ASSERT_TRUE(model->save());
    // A QPointer turns null when its widget is destroyed, so the old editor can be checked after
    // it is gone.
    const QPointer<QWidget> first = invoices->editor();
    const QUuid invoice = model->session()->document()->uuid();
    ASSERT_EQ(made, 1);

    // No events are processed between this call and the checks, so an editor merely queued with
    // deleteLater would still be alive and fail them.
    model->createCreditNote(*model->document(invoice));

    EXPECT_EQ(made, 2);
    EXPECT_TRUE(first.isNull()) << "the editor of the closed session is gone at once";
    ASSERT_NE(invoices->editor(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(invoices->editor())->text(), u"Credit Note");
    EXPECT_EQ(quotes->editor(), nullptr);
}

TEST_F(DocumentsViewTest, the_list_slot_takes_a_widget_in_the_placeholder_s_place)
{
    const QPointer<QWidget> placeholder = invoices->list();
    auto *list = new QLabel(QStringLiteral("list"));

    // The view deletes the widget it replaces, so pointers to the earlier list must not be kept.
    invoices->setList(list);

    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(invoices->list(), list);
    EXPECT_EQ(invoices->currentPage(), list);
    // A round trip through an editor must return to the new list, not only show it right after
    // setList.
    model->newDocument(DocumentKind::invoice);
    model->close();
    EXPECT_EQ(invoices->currentPage(), list);
}
