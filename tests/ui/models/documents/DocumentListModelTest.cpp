/*
 * Runs the document list against a store, with a clock and a search timer that the test controls,
 * and compares its cells, counts, order and change signals with the expected ones. The usual path
 * is to make documents in store, build a list over the shared DocumentsModel, change something and
 * call settle, after which the rows must be up to date. DocumentsModel holds the search, filter
 * and sort order, so a change there reaches the lists built on it. Typed search text applies once
 * the test fires searchTimer.
 */
#include "ui/models/documents/DocumentListModel.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/store/Autosaver.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>
#include <memory>

using DocumentTesting::at;

namespace {

// Fixed so that texts such as "Mar 1, 2025" and "€100.00" do not depend on the machine's settings.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

class DocumentListModelTest : public ::testing::Test
{
protected:
    // The business is saved first, so it is not among the pending changes a test settles later.
    // Its currency gives the euro amounts in the expected cells.
    DocumentListModelTest()
    {
        Business *business = store.context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        auto timer = std::make_unique<ManualTimer>();
        // Taken before the timer moves into the model, which owns it from then on. The pointer is
        // good as long as model lives.
        searchTimer = timer.get();
        // The clock is a callback that reads now when called, so a test moves the day by assigning
        // now.
        model = std::make_unique<DocumentsModel>(store.context(), business, nullptr,
            [this] { return now; }, DocumentTesting::berlinCalendar(), std::move(timer));
    }

    std::unique_ptr<DocumentListModel> list(DocumentKind kind = DocumentKind::invoice)
    {
        auto made = std::make_unique<DocumentListModel>(model.get(), kind, kLocale);
        // The tester watches the list's signals and ends the process when they are inconsistent.
        // There is one tester: a second call to list replaces it, and lists built directly are not
        // watched.
        tester = std::make_unique<QAbstractItemModelTester>(
            made.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return made;
    }

    // Amounts are in minor units, so the default 10000 shows as €100.00. The due date of 15 March
    // lies after now, 10 March, so a sent invoice is not overdue unless a test changes one of the
    // two.
    Document *invoice(const QString &number, DocumentStatus status = DocumentStatus::draft,
        int64_t total = 10000)
    {
        Document *document = store.document(DocumentKind::invoice, status);
        document->setNumber(number);
        document->setCachedTotalMinorUnits(total);
        document->setIssueDate(at(2025, 3, 1));
        document->setDueDate(at(2025, 3, 15));
        return document;
    }

    // What the change notices of this turn bring to the list.
    void settle()
    {
        // The context's notices go out first, and the event loop then delivers what they queued.
        // In the other order that work would still be waiting when the test reads the rows.
        store.context()->processPendingChanges();
        QCoreApplication::processEvents();
    }

    // Lists the numbers from top to bottom, so one comparison covers both content and order. The
    // display text can have a second line such as "Credit note", so lineRole is read instead.
    [[nodiscard]] static QStringList numbers(const DocumentListModel &rows)
    {
        QStringList result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result.append(rows.index(row, DocumentListModel::number).data(DocumentListModel::lineRole).toString());
        return result;
    }

    // Lies between the two due dates used for invoices here, 5 March (past due) and 15 March (not
    // yet due).
    QDateTime now = at(2025, 3, 10);
    // Declared before model and so destroyed after it, since the model works on this store's
    // context.
    DocumentStore store;
    std::unique_ptr<DocumentsModel> model;
    ManualTimer *searchTimer = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// ---------------------------------------------------------------- cells

struct CellsRow
{
    const char *name;
    // Changes the default invoice before the list is built, so a row tests what a first read
    // shows.
    std::function<void(Document &, DocumentStore &)> prepare;
    // The display text of No., Status, Client, Date, Due and Total, lines joined by "\n".
    QStringList cells;
    // The tone of the due cell; the overdue row is the one that sets it to alert.
    DocumentListModel::Tone dueTone = DocumentListModel::Tone::secondary;
};

// Has to stand in the namespace of CellsRow, where the test library finds it by argument lookup
// when it prints a row.
void PrintTo(const CellsRow &row, std::ostream *out)
{
    *out << row.name;
}

Client *clientNamed(DocumentStore &store, const QString &name)
{
    auto *client = store.context()->insertNew<Client>();
    client->setName(name);
    return client;
}

// Adds one more reminder per call and leaves earlier ones in place, so two calls give a document
// both levels.
void remind(DocumentStore &store, Document &document, ReminderLevel level)
{
    auto *reminder = store.context()->insertNew<Reminder>();
    reminder->setReminderLevel(level);
    reminder->setDocument(&document);
}

// Second lines come from the amounts and reminders. With a total of 10000 and 2000 paid, 8000 is
// open, shown as "€80.00 due". A late fee of 500 makes 10500, shown as "€105.00 due", while the
// first line keeps the plain total. The paid invoice has no second line, in spite of its reminder.
const CellsRow kCellsRows[] {
    {"no client, no dates",
        [](Document &document, DocumentStore &) {
            // Absent dates give empty cells, unlike the absent client, which gets a placeholder
            // text.
            document.setIssueDate(std::nullopt);
            document.setDueDate(std::nullopt);
        },
        {"INV-1", "Draft", "No client", "", "", "€100.00"}},
    {"sent and partly paid",
        [](Document &document, DocumentStore &store) {
            // The stored status is just sent; "Partly Paid" follows from a paid amount between
            // zero and the total.
            document.setStatus(DocumentStatus::sent);
            document.setCachedPaidMinorUnits(2000);
            // The spaces around the name are there to show that the cell trims them.
            document.setClient(clientNamed(store, QStringLiteral("  Acme GmbH ")));
        },
        {"INV-1", "Partly Paid", "Acme GmbH", "Mar 1, 2025", "Mar 15, 2025",
            "€100.00\n€80.00 due"}},
    {"sent with a late fee, no payment, past due, second reminder",
        [](Document &document, DocumentStore &store) {
            document.setStatus(DocumentStatus::sent);
            document.setCachedLateFeesMinorUnits(500);
            // Five days before now, which turns the sent invoice into "Overdue" and gives its due
            // date the alert tone.
            document.setDueDate(at(2025, 3, 5));
            // Both levels end up on the document, and the cell names the second.
            remind(store, document, ReminderLevel::first);
            remind(store, document, ReminderLevel::second);
        },
        {"INV-1", "Overdue\n2nd reminder", "No client", "Mar 1, 2025", "Mar 5, 2025",
            "€100.00\n€105.00 due"},
        DocumentListModel::Tone::alert},
    {"paid after reminders",
        [](Document &document, DocumentStore &store) {
            // Paid ends both the due mark and the reminder line, though the date has passed and a
            // final reminder exists.
            document.setStatus(DocumentStatus::paid);
            document.setCachedPaidMinorUnits(10000);
            document.setDueDate(at(2025, 3, 5));
            remind(store, document, ReminderLevel::final);
        },
        {"INV-1", "Paid", "No client", "Mar 1, 2025", "Mar 5, 2025", "€100.00"}},
    {"a credit note",
        [](Document &document, DocumentStore &) {
            // The kind adds the caption under the number, and the negative total keeps its sign:
            // -2500 shows as -€25.00.
            document.setKind(DocumentKind::creditNote);
            document.setCachedTotalMinorUnits(-2500);
        },
        {"INV-1\nCredit note", "Draft", "No client", "Mar 1, 2025", "Mar 15, 2025", "-€25.00"}},
    {"an assistant-made draft",
        [](Document &document, DocumentStore &) { document.setMadeBy(QStringLiteral("Claude")); },
        {"INV-1", "Draft", "No client", "Mar 1, 2025", "Mar 15, 2025", "€100.00"}},
};

class DocumentListCells : public DocumentListModelTest,
                          public ::testing::WithParamInterface<CellsRow>
{ };

TEST_P(DocumentListCells, show_both_lines_of_each_cell)
{
    const CellsRow &row = GetParam();
    Document *document = invoice(QStringLiteral("INV-1"));
    row.prepare(*document, store);
    const auto rows = list();

    ASSERT_EQ(rows->rowCount(), 1);
    QStringList cells;
    // Display text joins a cell's lines, so one string per column covers both. The expected cells
    // stand in column order.
    for (int column = 0; column < DocumentListModel::columnCount_; ++column)
        cells.append(rows->index(0, column).data().toString());
    EXPECT_EQ(cells, row.cells);
    EXPECT_EQ(rows->index(0, DocumentListModel::due).data(DocumentListModel::toneRole).toInt(),
        int(row.dueTone));
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentListCells, ::testing::ValuesIn(kCellsRows),
    [](const auto &info) {
        // Test names may hold letters, digits and underscores, so "no client, no dates" becomes
        // "no_client__no_dates". Row names must still differ after this.
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST_F(DocumentListModelTest, accessible_text_reads_the_marks_and_captions)
{
    Document *document = invoice(QStringLiteral("INV-7"), DocumentStatus::sent);
    document->setKind(DocumentKind::creditNote);
    document->setMadeBy(QStringLiteral("Claude"));
    Document *unnamed = invoice(QStringLiteral("INV-8"));
    const auto rows = list();

    // Rows are looked up by uuid, so the test does not depend on the order of the two documents.
    const QModelIndex number = rows->index(rows->row(document->uuid()), DocumentListModel::number);
    const QModelIndex client = rows->index(rows->row(unnamed->uuid()), DocumentListModel::client);

    // The display text leaves out who made the document, so here it is put into words between the
    // number and the caption.
    EXPECT_EQ(number.data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("INV-7, Made with Claude, Credit note"));
    EXPECT_EQ(number.data(Qt::ToolTipRole).toString(), QStringLiteral("Made with Claude"));
    EXPECT_EQ(number.data(DocumentListModel::madeByRole).toString(), QStringLiteral("Claude"));
    // With no client set, the cell holds a placeholder, which takes the secondary tone.
    EXPECT_EQ(client.data(DocumentListModel::toneRole).toInt(),
        int(DocumentListModel::Tone::secondary));
}

// Names of right-to-left letters keep the words around them in place: the client's name, the
// number and the assistant's name are isolated where a cell's lines are joined, and the
// assistant's name in the tooltip.
TEST_F(DocumentListModelTest, accessible_text_isolates_right_to_left_names)
{
    const QString studio = u"סטודיו עיצוב ירושלים"_qs;
    Document *document = invoice(u"ח-7"_qs, DocumentStatus::sent);
    document->setKind(DocumentKind::creditNote);
    document->setMadeBy(u"עוזר"_qs);
    document->setClient(clientNamed(store, studio));
    const auto rows = list();

    const int row = rows->row(document->uuid());
    const QString number = rows->index(row, DocumentListModel::number)
                               .data(Qt::AccessibleTextRole)
                               .toString();
    const QString client = rows->index(row, DocumentListModel::client)
                               .data(Qt::AccessibleTextRole)
                               .toString();

    // U+2068 opens an isolate that takes its direction from its own first strong letter, and
    // U+2069 closes it, so the commas and English words keep their order.
    EXPECT_EQ(number, u"\u2068ח-7\u2069, Made with \u2068עוזר\u2069, Credit note"_qs);
    EXPECT_EQ(rows->index(row, DocumentListModel::number).data(Qt::ToolTipRole).toString(),
        u"Made with \u2068עוזר\u2069"_qs);
    // Just the start is compared, since what follows the name is not this test's matter.
    EXPECT_TRUE(client.startsWith(u"\u2068"_qs + studio + u"\u2069"_qs)) << client.toStdString();
}

TEST_F(DocumentListModelTest, quotes_list_only_quotes_with_their_valid_until_date)
{
    // Belongs to the other kind, so it must stay out of the quotes list.
    invoice(QStringLiteral("INV-1"));
    Document *quote = store.document(DocumentKind::quote, DocumentStatus::sent);
    quote->setNumber(QStringLiteral("Q-1"));
    quote->setValidUntil(at(2025, 3, 1));
    const auto rows = list(DocumentKind::quote);

    EXPECT_EQ(numbers(*rows), QStringList {"Q-1"});
    EXPECT_EQ(rows->headerData(DocumentListModel::due, Qt::Horizontal, Qt::DisplayRole),
        QStringLiteral("Valid Until"));
    EXPECT_EQ(rows->index(0, DocumentListModel::due).data().toString(), QStringLiteral("Mar 1, 2025"));
    // An expired quote's date is not marked.
    EXPECT_EQ(rows->index(0, DocumentListModel::due).data(DocumentListModel::toneRole).toInt(),
        int(DocumentListModel::Tone::secondary));
}

// ---------------------------------------------------------------- counts

struct SubtitleRow
{
    // The rows left by the search and filter, against total, the rows there are without them.
    qsizetype shown;
    qsizetype total;
    bool searchedOrFiltered;
    DocumentKind kind;
    const char *expected;
};

// With no search or filter, the text is the total with a noun, singular for 1. With one, it is "3
// of 14", and keeps that form when both numbers are equal. A total of 0 gives an empty text in
// both cases, and 1200 has no thousands separator.
TEST(DocumentListSubtitle, counts_the_list_or_what_it_shows)
{
    const SubtitleRow rows[] {
        {0, 0, false, DocumentKind::invoice, ""},
        {0, 0, true, DocumentKind::quote, ""},
        {14, 14, false, DocumentKind::invoice, "14 invoices"},
        {1, 1, false, DocumentKind::invoice, "1 invoice"},
        {3, 3, false, DocumentKind::quote, "3 quotes"},
        {3, 14, true, DocumentKind::invoice, "3 of 14"},
        {14, 14, true, DocumentKind::invoice, "14 of 14"},
        {1200, 1200, false, DocumentKind::invoice, "1200 invoices"},
    };
    for (const SubtitleRow &row : rows) {
        EXPECT_EQ(DocumentListModel::subtitle(row.shown, row.total, row.searchedOrFiltered, row.kind),
            QString::fromUtf8(row.expected))
            << row.expected;
    }
}

TEST_F(DocumentListModelTest, subtitle_follows_the_typed_search_before_it_applies)
{
    for (int i = 1; i <= 14; ++i)
        invoice(QStringLiteral("INV-%1").arg(i));
    const auto rows = list();
    QSignalSpy counts(rows.get(), &DocumentListModel::countsChanged);

    // searchTimer is not fired, so the text is typed but not yet applied. The subtitle already
    // changes its form, while its count is still that of the full list; an applied search would
    // drop INV-2 and others.
    model->setSearchText(QStringLiteral("INV-1"));

    EXPECT_EQ(rows->subtitle(), QStringLiteral("14 of 14"));
    // At least one, as the exact number of notices is left open.
    EXPECT_GE(counts.size(), 1);
}

// ---------------------------------------------------------------- following the store

TEST_F(DocumentListModelTest, follows_inserts_deletes_and_status_changes_without_a_reset)
{
    Document *first = invoice(QStringLiteral("INV-1"));
    Document *second = invoice(QStringLiteral("INV-2"));
    // Saved and listed before the spies start, so the counts below cover the three changes alone.
    store.context()->save();
    const auto rows = list();
    QSignalSpy resets(rows.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(rows.get(), &QAbstractItemModel::dataChanged);

    invoice(QStringLiteral("INV-3"));
    // Settling after each change keeps the three apart; settled together they could arrive as one
    // update, and the steps would not be tested one by one.
    settle();
    store.context()->deleteObject(first);
    settle();
    second->setStatus(DocumentStatus::sent);
    settle();

    EXPECT_EQ(numbers(*rows), (QStringList {"INV-3", "INV-2"}));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    // A reset would give the right rows too, but views lose their selection on it.
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(rows->index(1, DocumentListModel::status).data().toString(), QStringLiteral("Sent"));
}

// Only the changed documents are read again: the rows must still be those of a new list, for
// changes saved or not, a document whose uuid changed and one made twice.
TEST_F(DocumentListModelTest, rows_read_again_after_document_changes_match_a_new_list)
{
    Document *changed = invoice(QStringLiteral("INV-1"));
    Document *deleted = invoice(QStringLiteral("INV-2"));
    Document *renumbered = invoice(QStringLiteral("INV-3"));
    Document *twin = invoice(QStringLiteral("INV-4"));
    invoice(QStringLiteral("INV-5"), DocumentStatus::sent);
    store.context()->save();
    const auto rows = list();
    // Puts the uuid and the text of each column into one string per row, so a difference in a
    // single cell shows in the comparison.
    const auto allRows = [](const DocumentListModel &table) {
        QStringList result;
        for (int row = 0; row < table.rowCount(); ++row) {
            QString text = table.uuid(row).toString();
            for (int column = 0; column < DocumentListModel::columnCount_; ++column)
                text += u'|' + table.index(row, column).data().toString();
            result.append(text);
        }
        return result;
    };

    changed->setStatus(DocumentStatus::sent);
    store.context()->deleteObject(deleted);
    Document *added = invoice(QStringLiteral("INV-6"));
    // This round is settled without a save, so the rows must be read from unsaved changes.
    settle();
    // Changes a document that the list first saw in the round before, this time followed by a
    // save.
    added->setCachedTotalMinorUnits(777);
    // The list must drop the row under the old uuid as well as show the new one; otherwise INV-3
    // would appear twice.
    renumbered->setUuid(QUuid::createUuid());
    store.context()->save();
    settle();
    // Gives two documents one uuid, so a lookup by uuid alone can't tell them apart. Both must
    // have their row.
    invoice(QStringLiteral("INV-7"))->setUuid(twin->uuid());
    settle();

    // Built after the changes, so it starts from nothing and shows what the older list must have
    // arrived at.
    DocumentListModel fresh(model.get(), DocumentKind::invoice, kLocale);
    EXPECT_EQ(allRows(*rows), allRows(fresh));
    // Written out as well, because two lists wrong in the same way would still be equal. INV-2 is
    // absent, as it was deleted.
    EXPECT_EQ(numbers(*rows), (QStringList {"INV-7", "INV-6", "INV-5", "INV-4", "INV-3", "INV-1"}));
    EXPECT_EQ(rows->index(1, DocumentListModel::total).data(DocumentListModel::lineRole),
        fresh.index(1, DocumentListModel::total).data(DocumentListModel::lineRole));
}

// The table's rows point into the fetched rows: a row on its way out still reads as it was
// while it is reported gone, and only rows whose values changed are reported changed.
TEST_F(DocumentListModelTest, a_row_going_reads_as_it_was_and_only_changed_rows_are_reported)
{
    invoice(QStringLiteral("INV-1"));
    Document *gone = invoice(QStringLiteral("INV-2"));
    Document *repriced = invoice(QStringLiteral("INV-3"));
    invoice(QStringLiteral("INV-4"));
    store.context()->save();
    const auto rows = list();
    // Filled during rowsAboutToBeRemoved, when the row must still answer with its old values
    // although its document is already deleted.
    QStringList goingNumbers;
    QObject::connect(rows.get(), &QAbstractItemModel::rowsAboutToBeRemoved,
        [&](const QModelIndex &, int first, int last) {
            // The signal's last row belongs to the range.
            for (int row = first; row <= last; ++row)
                goingNumbers.append(rows->index(row, DocumentListModel::number).data().toString());
        });
    QSignalSpy changed(rows.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(rows.get(), &QAbstractItemModel::modelReset);

    // Both changes are settled in one turn, so the removal and the new price have to be told apart
    // in a single update.
    store.context()->deleteObject(gone);
    repriced->setCachedTotalMinorUnits(4200);
    settle();

    EXPECT_EQ(goingNumbers, QStringList {"INV-2"});
    EXPECT_EQ(numbers(*rows), (QStringList {"INV-4", "INV-3", "INV-1"}));
    ASSERT_EQ(changed.size(), 1);
    // INV-3 stands at row 1 both before the removal (INV-4, INV-3, INV-2, INV-1) and after it. The
    // range starts and ends there, so its unchanged neighbours are not reported.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(rows->index(1, DocumentListModel::total).data().toString(), QStringLiteral("€42.00"));
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(DocumentListModelTest, a_row_moved_by_a_change_keeps_its_persistent_index)
{
    Document *draft = invoice(QStringLiteral("INV-1"));
    invoice(QStringLiteral("INV-2"), DocumentStatus::sent);
    const auto rows = list();
    // Draft sorts before sent and sent before paid, so INV-1 starts on top and drops below INV-2
    // once it is paid.
    rows->sortByColumn(DocumentListModel::status);
    ASSERT_EQ(numbers(*rows), (QStringList {"INV-1", "INV-2"}));
    // Views keep selection and the current cell in persistent indexes, which follow a moved row if
    // the model updates them. This one has to go from row 0 to row 1 with its invoice.
    const QPersistentModelIndex kept = rows->index(0, DocumentListModel::client);

    draft->setStatus(DocumentStatus::paid);
    settle();

    EXPECT_EQ(numbers(*rows), (QStringList {"INV-2", "INV-1"}));
    EXPECT_EQ(kept.row(), 1);
    EXPECT_EQ(kept.column(), int(DocumentListModel::client));
}

TEST_F(DocumentListModelTest, a_client_renamed_elsewhere_shows_in_its_rows)
{
    Document *document = invoice(QStringLiteral("INV-1"));
    Client *client = clientNamed(store, QStringLiteral("Acme"));
    document->setClient(client);
    store.context()->save();
    const auto rows = list();

    // The document itself is not changed, so the list has to notice through the client.
    client->setName(QStringLiteral("Acme Ltd"));
    store.context()->save();
    settle();

    EXPECT_EQ(rows->index(0, DocumentListModel::client).data().toString(), QStringLiteral("Acme Ltd"));
}

// The client and project editors write the main context at each keystroke and the autosaver
// saves a while later: the rows read the new names at once and keep them after the save, and
// the search finds them; a change no row shows reads nothing.
TEST_F(DocumentListModelTest, renamed_client_and_project_show_before_and_after_the_autosave)
{
    Client *client = clientNamed(store, QStringLiteral("Acme"));
    auto *project = store.context()->insertNew<Project>();
    project->setName(QStringLiteral("Website"));
    invoice(QStringLiteral("INV-1"))->setClient(client);
    invoice(QStringLiteral("INV-2"))->setProject(project);
    invoice(QStringLiteral("INV-3"));
    Document *quote = store.document(DocumentKind::quote, DocumentStatus::draft);
    quote->setNumber(QStringLiteral("Q-1"));
    quote->setClient(client);
    store.context()->save();
    const auto invoices = list();
    // Shares the model with the invoices list, so one rename and one search must reach both.
    DocumentListModel quotes(model.get(), DocumentKind::quote, kLocale);
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *autosave = timer.get();
    // With a manual timer the autosave happens when the test fires it, which separates the state
    // before the save from the state after.
    Autosaver autosaver(store.store(), std::chrono::seconds(1), std::move(timer));
    const auto clients = [](const DocumentListModel &rows) {
        QStringList result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result.append(rows.index(row, DocumentListModel::client).data().toString());
        return result;
    };
    // Types a search, applies it and returns the invoices found, then the quotes. The search stays
    // set afterwards, so a later check of the full lists needs found("") first.
    const auto found = [&](const char *search) {
        model->setSearchText(QString::fromUtf8(search));
        searchTimer->fire();
        return numbers(*invoices) + numbers(quotes);
    };

    // Counts the statements the store has run; an unchanged count shows that no rows were read.
    const quint64 before = store.store()->statementCount();
    client->setPhone(QStringLiteral("+43 1 234"));
    settle();
    EXPECT_EQ(store.store()->statementCount(), before) << "a phone edit reads no rows";

    client->setName(QStringLiteral("Acme Ltd"));
    project->setName(QStringLiteral("Relaunch"));
    settle();
    // The rows run INV-3, INV-2, INV-1, and INV-1 is the one with the client.
    EXPECT_EQ(clients(*invoices), (QStringList {"No client", "No client", "Acme Ltd"}));
    // The project has no column of its own, so the search is what shows that its new name was
    // read.
    EXPECT_EQ(found("relaunch"), QStringList {"INV-2"});
    // Still waiting, so the results above came from names not yet saved.
    EXPECT_TRUE(autosave->isWaiting());
    autosave->fire();
    settle();

    EXPECT_FALSE(store.context()->hasChanges());
    // Clears the search, so the client columns below are read from full lists.
    EXPECT_EQ(found(""), (QStringList {"INV-3", "INV-2", "INV-1", "Q-1"}));
    EXPECT_EQ(clients(*invoices), (QStringList {"No client", "No client", "Acme Ltd"}));
    EXPECT_EQ(clients(quotes), QStringList {"Acme Ltd"});
    EXPECT_EQ(found("acme ltd"), (QStringList {"INV-1", "Q-1"}));
    EXPECT_EQ(found("relaunch"), QStringList {"INV-2"});
    // The old project name must leave the search text too, or the invoice would be found under
    // both.
    EXPECT_EQ(found("website"), QStringList());
}

// Released, a list shows and reads nothing, whatever changes; taken back, it reads the rows
// once, with those changes, as a new list would, under the search typed meanwhile.
TEST_F(DocumentListModelTest, a_released_list_reads_nothing_until_taken_back)
{
    Client *client = clientNamed(store, QStringLiteral("Acme"));
    invoice(QStringLiteral("INV-1"))->setClient(client);
    invoice(QStringLiteral("INV-2"), DocumentStatus::sent);
    store.context()->save();
    const auto rows = list();
    QSignalSpy counts(rows.get(), &DocumentListModel::countsChanged);

    rows->setReleased(true);
    EXPECT_TRUE(rows->isReleased());
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(rows->totalCount(), 0);
    EXPECT_EQ(counts.size(), 1);
    client->setName(QStringLiteral("Acme Ltd"));
    invoice(QStringLiteral("INV-3"));
    store.context()->save();
    // Taken after the save, so the save's own statements are not counted.
    const quint64 before = store.store()->statementCount();
    // A search, its timer, the pending notices and an explicit refresh each give the released list
    // an occasion to read.
    model->setSearchText(QStringLiteral("inv"));
    searchTimer->fire();
    settle();
    rows->refresh();
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(store.store()->statementCount(), before) << "nothing read while released";

    rows->setReleased(false);
    EXPECT_FALSE(rows->isReleased());
    // The search "inv" was typed while the list was released and matches regardless of case; INV-3
    // was added in that time.
    EXPECT_EQ(numbers(*rows), (QStringList {"INV-3", "INV-2", "INV-1"}));
    EXPECT_EQ(rows->index(2, DocumentListModel::client).data().toString(), QStringLiteral("Acme Ltd"));
    // Compares the row data itself with that of a new list, not just the texts of the cells.
    EXPECT_EQ(rows->allRows(), DocumentListModel(model.get(), DocumentKind::invoice, kLocale).allRows());
}

// Released, a list keeps its rows packed: taken back with nothing changed it reads nothing;
// changes made meanwhile (a client renamed, a document changed, added or deleted, saved or
// not) show as a new list would show them, under the search typed meanwhile.
TEST_F(DocumentListModelTest, a_released_list_takes_its_rows_back_with_the_changes_meanwhile)
{
    Client *client = clientNamed(store, QStringLiteral("Acme"));
    invoice(QStringLiteral("INV-1"))->setClient(client);
    Document *second = invoice(QStringLiteral("INV-2"), DocumentStatus::sent);
    Document *third = invoice(QStringLiteral("INV-3"));
    store.context()->save();
    const auto rows = list();
    // A copy from before the release, to compare with what unpacking gives back.
    const QList<DocumentRow> before = rows->allRows();
    rows->setReleased(true);
    settle();
    // Counted after the release has settled, so the difference below is the cost of taking the
    // rows back.
    quint64 statements = store.store()->statementCount();

    rows->setReleased(false);

    EXPECT_EQ(store.store()->statementCount(), statements) << "nothing read";
    EXPECT_EQ(numbers(*rows), (QStringList {"INV-3", "INV-2", "INV-1"}));
    EXPECT_EQ(rows->allRows(), before);
    // The search text and sort key are checked by name, so the test does not depend on whether ==
    // compares them. If they were lost, search and sorting would suffer while the cells still
    // looked right.
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rows->allRows()[i].foldedSearchText, before[i].foldedSearchText);
        EXPECT_EQ(rows->allRows()[i].numberSortKey, before[i].numberSortKey);
    }

    rows->setReleased(true);
    // A rename, an edit, a deletion and a new invoice are saved together; INV-5 comes after the
    // save, so unsaved changes are covered as well.
    client->setName(QStringLiteral("Acme Ltd"));
    second->setTitle(QStringLiteral("Relaunch"));
    store.context()->deleteObject(third);
    invoice(QStringLiteral("INV-4"))->setClient(client);
    store.context()->save();
    invoice(QStringLiteral("INV-5"));
    settle();
    // Matches INV-1 and INV-4 through their client, two of the four invoices left.
    model->setSearchText(QStringLiteral("acme"));
    searchTimer->fire();
    settle();
    // An applied search must not bring rows back into a released list.
    EXPECT_EQ(rows->rowCount(), 0);

    rows->setReleased(false);

    EXPECT_EQ(numbers(*rows), (QStringList {"INV-4", "INV-1"}));
    EXPECT_EQ(rows->index(1, DocumentListModel::client).data().toString(), QStringLiteral("Acme Ltd"));
    const DocumentListModel fresh(model.get(), DocumentKind::invoice, kLocale);
    QList<DocumentRow> got = rows->allRows();
    QList<DocumentRow> expected = fresh.allRows();
    // Both lists are sorted by number before the comparison, so it concerns content and not order.
    const auto byNumber = [](const DocumentRow &a, const DocumentRow &b) { return a.number < b.number; };
    std::sort(got.begin(), got.end(), byNumber);
    std::sort(expected.begin(), expected.end(), byNumber);
    EXPECT_EQ(got, expected);
}

TEST_F(DocumentListModelTest, a_document_made_twice_elsewhere_shows_twice_until_cleaned_up)
{
    Document *original = invoice(QStringLiteral("INV-1"));
    Document *twin = invoice(QStringLiteral("INV-1"));
    twin->setUuid(original->uuid());
    const auto rows = list();

    // Two documents share one uuid now. The change to the twin must update its row without
    // dropping the other or merging the two.
    twin->setStatus(DocumentStatus::sent);
    settle();

    EXPECT_EQ(rows->rowCount(), 2);
    // Either row is a right answer for a shared uuid, so the test asks just that one is found.
    EXPECT_GE(rows->row(original->uuid()), 0);
}

// Another writer (a sync import) saves documents the main context never loaded: new ones,
// changed ones and removed ones show as they are without a restart.
TEST_F(DocumentListModelTest, another_writers_documents_show_loaded_here_or_not)
{
    // A second context on the same store plays the other writer. The main context has to learn of
    // its documents through the store.
    const std::unique_ptr<Context> other = store.store()->newContext();
    const auto make = [&](const char *number) {
        auto *document = other->insertNew<Document>();
        document->setKind(DocumentKind::invoice);
        document->setNumber(QString::fromLatin1(number));
        document->setIssueDate(at(2025, 3, 1));
        return document;
    };
    Document *changed = make("INV-1");
    Document *removed = make("INV-2");
    other->save();
    const auto rows = list();
    ASSERT_EQ(rows->rowCount(), 2);
    // Makes sure of the starting point: with the document already loaded in the main context, the
    // test would cover a different case.
    ASSERT_FALSE(store.context()->registeredObject(changed->objectID()));

    // A change, a removal and an insertion go into one save, so the list hears of them together.
    changed->setNumber(QStringLiteral("INV-1a"));
    other->deleteObject(removed);
    make("INV-3");
    other->save();
    settle();

    // Hides the fixture's function of the same name within this test.
    QStringList numbers;
    for (int row = 0; row < rows->rowCount(); ++row)
        numbers.append(rows->index(row, DocumentListModel::number).data().toString());
    // Sorted because the order of the rows is not in question here.
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"INV-1a", "INV-3"}));
}

// A great many documents from another writer at once (an import that added a whole library)
// are read with everything else, not one by one into the main context.
TEST_F(DocumentListModelTest, another_writers_great_many_documents_show_without_being_made_here)
{
    invoice(QStringLiteral("INV-1"));
    store.context()->save();
    const auto rows = list();
    const std::unique_ptr<Context> other = store.store()->newContext();
    QList<Document *> added;
    // The 600 documents are made before a single save, so the list learns of them at once.
    for (int i = 0; i < 600; ++i) {
        auto *document = other->insertNew<Document>();
        document->setKind(DocumentKind::invoice);
        document->setNumber(QStringLiteral("IMP-%1").arg(i));
        added.append(document);
    }

    other->save();
    settle();

    // The 600 added here and INV-1.
    EXPECT_EQ(rows->rowCount(), 601);
    // Stops at the first failure instead of reporting up to 600. A null result shows that the list
    // got its row without creating the object in the main context.
    for (const Document *document : std::as_const(added))
        ASSERT_EQ(store.context()->registeredObject(document->objectID()), nullptr);
}

TEST_F(DocumentListModelTest, a_new_identity_resets_the_rows_once)
{
    invoice(QStringLiteral("INV-1"));
    invoice(QStringLiteral("INV-2"));
    const auto rows = list();
    QSignalSpy identity(rows.get(), &DocumentListModel::identityChanged);
    QSignalSpy resets(rows.get(), &QAbstractItemModel::modelReset);

    // Setting the same sort order changes nothing, and a filter for quotes does not concern this
    // list, so of these three calls the invoice filter alone may reset the rows.
    model->setSortOrder(model->sortOrder());
    DocumentFilter drafts;
    drafts.status = DocumentFilter::Status::drafts;
    model->setFilter(drafts, DocumentKind::invoice);
    model->setFilter(drafts, DocumentKind::quote);

    EXPECT_EQ(identity.size(), 1);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(rows->identity().filter, drafts);
}

TEST_F(DocumentListModelTest, the_day_changing_moves_statuses)
{
    invoice(QStringLiteral("INV-1"), DocumentStatus::sent);
    const auto rows = list();
    QSignalSpy changed(rows.get(), &QAbstractItemModel::dataChanged);
    ASSERT_EQ(rows->index(0, DocumentListModel::status).data().toString(), QStringLiteral("Sent"));

    // Still 10 March: with the day unchanged, no row may be reported.
    rows->checkDay();
    EXPECT_EQ(changed.size(), 0);
    // One minute into 16 March, the day after the due date. No document has changed, so the new
    // status comes from the clock alone.
    now = at(2025, 3, 16, 0, 1);
    rows->checkDay();

    EXPECT_EQ(rows->index(0, DocumentListModel::status).data().toString(), QStringLiteral("Overdue"));
    EXPECT_EQ(rows->index(0, DocumentListModel::due).data(DocumentListModel::toneRole).toInt(),
        int(DocumentListModel::Tone::alert));
    EXPECT_EQ(changed.size(), 1);
}

// ---------------------------------------------------------------- sorting

TEST_F(DocumentListModelTest, header_clicks_write_the_sort_order)
{
    // Plain text order would put INV-10 before INV-9; the expected order compares the digits as
    // numbers.
    invoice(QStringLiteral("INV-10"));
    invoice(QStringLiteral("INV-9"));
    const auto rows = list();

    rows->sortByColumn(DocumentListModel::number);
    const QStringList ascending = numbers(*rows);
    // The client column does not sort: the order stays number, ascending, as the copy taken next
    // shows.
    rows->sortByColumn(DocumentListModel::client);
    const QList<DocumentSort> afterClient = model->sortOrder();
    // The first click on the total sorts descending, whereas the first click on the number sorted
    // ascending.
    rows->sortByColumn(DocumentListModel::total);

    EXPECT_EQ(ascending, (QStringList {"INV-9", "INV-10"}));
    EXPECT_EQ(afterClient, (QList<DocumentSort> {{DocumentSort::Key::number, true}}));
    EXPECT_EQ(model->sortOrder(), (QList<DocumentSort> {{DocumentSort::Key::total, false}}));
}

TEST_F(DocumentListModelTest, date_sorts_a_document_without_issue_date_by_its_creation)
{
    Document *early = invoice(QStringLiteral("A"));
    early->setIssueDate(at(2025, 1, 1));
    Document *late = invoice(QStringLiteral("B"));
    late->setIssueDate(at(2025, 3, 1));
    Document *undated = invoice(QStringLiteral("C"));
    undated->setIssueDate(std::nullopt);
    // Set by hand between the other two issue dates, so the order does not depend on when the test
    // runs.
    undated->setCreatedAt(at(2025, 2, 1));
    const auto rows = list();

    // The first click on the date puts the newest on top: 1 March, then 1 February from the
    // creation date, then 1 January.
    rows->sortByColumn(DocumentListModel::date);

    EXPECT_EQ(numbers(*rows), (QStringList {"B", "C", "A"}));
}

} // namespace
