/*
 * Runs a RecurringListModel on top of a real DocumentsModel and checks what a view would read from
 * it: cells, subtitle, menus and delete titles. Tests change records in the store, let the context
 * and the event loop pass the change on, and only then read the list. The last test opens a store
 * on a temporary folder and has a second writer change the same library, so its rows must follow
 * changes that did not start in the app's own context.
 */
#include "ui/models/documents/RecurringListModel.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Store.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/OtherWriter.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using DocumentTesting::at;

namespace {

// Fixed, so that expected texts such as "Apr 1, 2025" and "€120.00" do not depend on the locale of
// the machine running the tests.
const QLocale kRecurringLocale(QLocale::English, QLocale::UnitedStates);

class RecurringListModelTest : public ::testing::Test
{
protected:
    // Builds the chain from the bottom up: business, documents model, list, tester. Each of the
    // last three is given a raw pointer to the one before it, so the order can't change.
    RecurringListModelTest()
    {
        Business *business = store.context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        // The clock reads `now` at each call instead of copying it.
        model = std::make_unique<DocumentsModel>(
            store.context(), business, nullptr, [this] { return now; },
            DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
        list = std::make_unique<RecurringListModel>(model.get(), kRecurringLocale);
        // Fatal mode ends the run at the first broken model rule, for example rows that change
        // without the matching begin and end signals.
        tester = std::make_unique<QAbstractItemModelTester>(
            list.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // An active monthly template on the 1st, next due on 1 April 2025.
    Document *recurring(const QString &title, int64_t total = 12000)
    {
        Document *document = store.document(DocumentKind::recurring, DocumentStatus::draft);
        document->setTitle(title);
        document->setCachedTotalMinorUnits(total);
        // Later than the fixture's `now` of 10 March, so the template isn't due yet.
        document->setNextIssueDate(at(2025, 4, 1));
        return document;
    }

    // Call after editing records and before reading the list. The context's pending changes go
    // first, so that whatever they queue is run by the event loop right after.
    void settle()
    {
        store.context()->processPendingChanges();
        QCoreApplication::processEvents();
    }

    // The display texts of one row in column order, so that a test can compare the whole row at
    // once.
    [[nodiscard]] QStringList cells(int row) const
    {
        QStringList result;
        for (int column = 0; column < RecurringListModel::columnCount_; ++column)
            result.append(list->index(row, column).data().toString());
        return result;
    }

    // Declared before the model, whose clock reads it. Members are destroyed in reverse order, so
    // the tester, the list and the model each go before what they point at.
    QDateTime now = at(2025, 3, 10);
    DocumentStore store;
    std::unique_ptr<DocumentsModel> model;
    std::unique_ptr<RecurringListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(RecurringListModelTest, counts_templates_in_the_subtitle_and_ignores_invoices)
{
    // Without templates the subtitle is empty, not "0 recurring invoices".
    EXPECT_EQ(list->subtitle(), QString());
    EXPECT_EQ(list->rowCount(), 0);

    recurring(QStringLiteral("Rent"));
    // If invoices were counted, the subtitle would already say 2 here.
    store.document(DocumentKind::invoice, DocumentStatus::draft);
    settle();
    EXPECT_EQ(list->subtitle(), QStringLiteral("1 recurring invoice"));

    recurring(QStringLiteral("Hosting"));
    settle();
    EXPECT_EQ(list->subtitle(), QStringLiteral("2 recurring invoices"));
    EXPECT_EQ(list->rowCount(), 2);
}

TEST_F(RecurringListModelTest, rows_show_name_client_schedule_next_date_progress_state_and_amount)
{
    Client *client = store.context()->insertNew<Client>();
    client->setName(QStringLiteral("Acme"));
    Document *rent = recurring(QStringLiteral("Rent"));
    rent->setClient(client);
    // An end after 6 with 2 made reads "2 of 6". The other two templates set no end count and show
    // the bare number.
    rent->setRecurrenceEndRaw(rawValue(RecurrenceEnd::afterCount));
    rent->setRecurrenceEndCount(6);
    rent->setRecurrenceCount(2);
    // A title of nothing but whitespace is shown as "Untitled Recurring Invoice", though sorting
    // still uses the stored text.
    Document *blank = recurring(QStringLiteral("  \t"));
    blank->setIsPaused(true);
    blank->setRecurrenceCount(2);
    Document *ended = recurring(QStringLiteral("Support"));
    // Having no next date is what makes this template read "Ended"; it isn't paused.
    ended->setNextIssueDate(std::nullopt);
    settle();

    // By stored title: the blank one first.
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(cells(1),
        QStringList({QStringLiteral("Rent\nAcme"), QStringLiteral("Every month on the 1st"),
            QStringLiteral("Apr 1, 2025"), QStringLiteral("2 of 6"), QStringLiteral("Active"),
            QStringLiteral("€120.00")}));
    EXPECT_EQ(cells(2),
        QStringList({QStringLiteral("Support\nNo client"), QStringLiteral("Every month on the 1st"),
            QStringLiteral("\u2013"), QStringLiteral("0"), QStringLiteral("Ended"),
            QStringLiteral("€120.00")}));
    // The paused template still has 1 April stored as its next date, yet the cell shows the dash,
    // as for an ended one.
    EXPECT_EQ(cells(0),
        QStringList({QStringLiteral("Untitled Recurring Invoice\nNo client"),
            QStringLiteral("Every month on the 1st"), QStringLiteral("\u2013"), QStringLiteral("2"),
            QStringLiteral("Paused"), QStringLiteral("€120.00")}));
    EXPECT_TRUE(list->index(0, RecurringListModel::nextInvoice)
                    .data(RecurringListModel::secondaryRole)
                    .toBool());

    // Pausing changes the menu's wording only: an invoice can still be created by hand from a
    // paused template.
    const auto paused = list->menu({blank->uuid()});
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->pauseTitle, QStringLiteral("Resume"));
    EXPECT_TRUE(paused->canCreate);
    // An ended template keeps the title "Pause", but neither pausing nor creating is offered.
    const auto over = list->menu({ended->uuid()});
    ASSERT_TRUE(over);
    EXPECT_EQ(over->pauseTitle, QStringLiteral("Pause"));
    EXPECT_FALSE(over->canCreate);
    EXPECT_FALSE(over->canPause);
}

// A name and a client of right-to-left letters keep their order when heard together.
TEST_F(RecurringListModelTest, the_name_and_client_heard_together_are_isolated)
{
    Client *client = store.context()->insertNew<Client>();
    client->setName(u"סטודיו עיצוב ירושלים"_qs);
    recurring(u"שכירות"_qs)->setClient(client);
    settle();

    ASSERT_EQ(list->rowCount(), 1);
    // U+2068 opens an isolate and U+2069 closes it. Wrapped like this, neither part can affect the
    // direction of the comma or of the other part.
    EXPECT_EQ(list->index(0, RecurringListModel::name).data(Qt::AccessibleTextRole).toString(),
        u"\u2068שכירות\u2069, \u2068סטודיו עיצוב ירושלים\u2069"_qs);
}

TEST_F(RecurringListModelTest, menus_need_one_template_that_resolves)
{
    const QUuid rent = recurring(QStringLiteral("Rent"))->uuid();
    const QUuid hosting = recurring(QStringLiteral("Hosting"))->uuid();
    const QUuid invoice = store.document(DocumentKind::invoice, DocumentStatus::draft)->uuid();
    settle();

    // A menu needs exactly one ID, and it must belong to a recurring document. Two templates, an
    // empty selection, an invoice's ID and an unknown ID all give none.
    EXPECT_TRUE(list->menu({rent}));
    EXPECT_FALSE(list->menu({rent, hosting}));
    EXPECT_FALSE(list->menu({}));
    EXPECT_FALSE(list->menu({invoice}));
    EXPECT_FALSE(list->menu({QUuid::createUuid()}));
}

TEST_F(RecurringListModelTest, the_delete_title_names_one_template_or_counts_them)
{
    Document *blank = recurring(QStringLiteral(" "));
    Document *rent = recurring(QStringLiteral("Rent"));
    // The title is built from the documents passed in, not from the list's rows, so no settle() is
    // needed.
    EXPECT_EQ(RecurringListModel::deleteTitle({blank}),
        QStringLiteral("Delete \"Untitled Recurring Invoice\"?"));
    EXPECT_EQ(RecurringListModel::deleteTitle({blank, rent}),
        QStringLiteral("Delete 2 recurring invoices?"));
}

TEST_F(RecurringListModelTest, a_renamed_template_moves_and_an_edit_keeps_the_rows)
{
    Document *alpha = recurring(QStringLiteral("Alpha"));
    recurring(QStringLiteral("Beta"));
    settle();
    ASSERT_EQ(list->uuid(0), alpha->uuid());

    // A reset would make views drop their selection and scroll position, so a plain edit has to
    // arrive without one.
    int resets = 0;
    QObject::connect(list.get(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    alpha->setCachedTotalMinorUnits(500);
    settle();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(
        list->index(0, RecurringListModel::amount).data().toString(), QStringLiteral("€5.00"));

    // "Gamma" sorts after "Beta", which takes the template from row 0 to row 1.
    alpha->setTitle(QStringLiteral("Gamma"));
    settle();
    EXPECT_EQ(list->uuid(1), alpha->uuid());
}

// A template another computer made, changed and removed reaches the open list without a
// restart, loaded here or not.
TEST(RecurringListFromElsewhere, follows_what_another_writer_inserts_changes_and_deletes)
{
    // Declared first so that the folder is removed last, after both writers are gone.
    QTemporaryDir folder;
    Store app(DataModel::model(), Store::Location::directory(folder.path()));
    auto *business = app.viewContext()->insertNew<Business>();
    business->setCurrencyCode(QStringLiteral("EUR"));
    app.save();
    DocumentsModel documents(app.viewContext(), business, nullptr, [] { return at(2025, 3, 10); },
        DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
    RecurringListModel list(&documents, kRecurringLocale);
    OtherWriter other(app, folder.path());
    // Reads the name through lineRole, which leaves out the client line that the display text
    // carries.
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < list.rowCount(); ++row)
            shown.append(list.index(row, RecurringListModel::name)
                             .data(RecurringListModel::lineRole)
                             .toString());
        return shown;
    };

    auto *rent = other.context()->insertNew<Document>();
    rent->setKind(DocumentKind::recurring);
    rent->setTitle(QStringLiteral("Rent"));
    rent->setCurrencyCode(QStringLiteral("EUR"));
    rent->setNextIssueDate(at(2025, 4, 1));
    other.save();
    // The other writer's save arrives only after some delay, so the test waits for the rows; on a
    // timeout it prints the names shown.
    EXPECT_TRUE(OtherWriter::waitUntil([&] { return names() == QStringList {"Rent"}; }))
        << names().join(u',').toStdString();

    // The list has already shown this template, so the new title must replace one that was read
    // before.
    rent->setTitle(QStringLiteral("Office rent"));
    other.save();
    EXPECT_TRUE(OtherWriter::waitUntil([&] { return names() == QStringList {"Office rent"}; }))
        << names().join(u',').toStdString();

    other.context()->deleteObject(rent);
    other.save();
    EXPECT_TRUE(OtherWriter::waitUntil([&] { return names().isEmpty(); }))
        << names().join(u',').toStdString();
}
