/*
 * Checks the time screen as a whole: header, table or empty state, filters, timer bar, and the
 * sheets and alerts that a presenter opens for it. The tests act on buttons, pickers or the
 * tracker, call settle() to run the posted refreshes and let the presenter catch up, then look at
 * the current dialog and the tracker's state. Invoicing runs from the tracker's selection through
 * a sheet into the documents model, which shares the store, business and clock with the tracker.
 * The last test builds its own tracker and screen over a store that can be made to fail.
 */
#include "ui/views/time/TimeView.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/time/TimeEntryDraft.h"
#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/time/TimeEntrySheet.h"
#include "ui/views/time/TimeInvoiceSheet.h"
#include "ui/views/time/TimeTable.h"
#include "ui/views/time/TimerBar.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "tests/core/model/FailingStore.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/time/TimeTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The time screen in a window with its presenter, over the real documents model.
class TimeViewTest : public ::testing::Test
{
protected:
    // The initialiser list relies on the order of the members: the directory must exist before the
    // settings file gets its path, and the settings before the navigator reads them. The documents
    // model comes last, in the body, because it needs the finished tracker and the saved default
    // tax rate belongs in the store first.
    TimeViewTest()
        : settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , navigator(&settings)
    {
        time.store.insert<TaxRate>()->setIsDefault(true);
        time.context()->save();
        documents = std::make_unique<DocumentsModel>(
            time.context(), time.business, &navigator, [this] { return time.clock; },
            time.tracker->calendar(), std::make_unique<ManualTimer>());
    }

    // Builds the screen on the first call and returns the same one afterwards, so a test can
    // prepare entries before anything reads them. It also creates the presenter, so settle() and
    // dialog(), which use that pointer unchecked, may only be called after it.
    TimeView &view()
    {
        if (!m_view) {
            presenter = new DialogPresenter(&window);
            m_view = new TimeView(
                time.tracker.get(), documents.get(), time.context(), presenter,
                [this] { return time.clock; }, &window);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(m_view);
            window.resize(1000, 600);
            window.show();
            QCoreApplication::processEvents();
        }
        return *m_view;
    }

    // Runs posted work: the tracker's refreshes and the presenter's dialogs.
    void settle()
    {
        // The order matters: the tracker's refreshes run first, so the presenter sees their
        // outcome when it decides what to show, and the last round of events lets that dialog open
        // or close.
        time.nextTurn();
        presenter->refresh();
        QCoreApplication::processEvents();
    }

    // Null while nothing is presented. Tests fetch the dialog again after each settle(), as an
    // earlier pointer may belong to a closed one.
    [[nodiscard]] QDialog *dialog() const { return presenter->current(); }

    [[nodiscard]] static QStringList items(const QComboBox &picker)
    {
        QStringList texts;
        // A separator has an empty item text, so it is written as "--" to keep its place in the
        // expected lists.
        for (int i = 0; i < picker.count(); ++i)
            texts.append(picker.itemText(i).isEmpty() ? QStringLiteral("--") : picker.itemText(i));
        return texts;
    }

    // Two finished entries of Acme, selected and ready to invoice.
    Client *selectAcmeTime()
    {
        // One hour plus one and a half on the same day: 2.5 hours in all, which the invoice test
        // later finds as a quantity of 2500 thousandths.
        Client *acme = time.client(QStringLiteral("Acme"));
        TimeEntry *first = time.entry(timeAt(2, 9), timeAt(2, 10), acme);
        TimeEntry *second = time.entry(timeAt(2, 13), timeAt(2, 14, 30), acme);
        time.context()->save();
        // Built here because settle() needs the presenter. The selection is set last, once the
        // tracker has read the entries.
        view();
        settle();
        time.tracker->setSelection({first->id(), second->id()});
        return acme;
    }

    TimeFixture time;
    // Declared before the settings, so the directory is removed only after the settings object
    // that writes into it is gone.
    QTemporaryDir directory;
    QSettings settings;
    Navigator navigator;
    std::unique_ptr<DocumentsModel> documents;
    QWidget window;
    DialogPresenter *presenter = nullptr;
    TimeView *m_view = nullptr;
};

TEST_F(TimeViewTest, the_empty_state_title_says_whether_a_filter_hides_time)
{
    EXPECT_EQ(view().currentContent(), view().emptyState());
    EXPECT_EQ(view().emptyState()->titleLabel()->text(), "No Time Yet");
    EXPECT_EQ(view().header()->subtitle(), "");
    EXPECT_TRUE(view().footer()->isVisible());
    ScreenGrab::grab(window, QStringLiteral("time-view-empty.png"));

    // A client without any entry: the screen stays empty under every filter below, so only the
    // title can change.
    Client *acme = time.client(QStringLiteral("Acme"));
    time.nextTurn();
    const std::vector<std::function<void()>> filters
        = {[&] { time.tracker->setClientFilter(acme->uuid()); },
            [&] { time.tracker->setBilledFilter(TimeTracker::BilledFilter::unbilled); },
            [&] {
                // Runs last in the loop, so this period is still set when the picker is checked at
                // the end.
                time.tracker->setPeriod(DocumentFilter::Period::lastYear);
            }};
    for (const auto &set : filters) {
        // All three filters are cleared before one is set, which shows that each alone is enough
        // to change the title.
        time.tracker->setClientFilter({});
        time.tracker->setBilledFilter(TimeTracker::BilledFilter::all);
        time.tracker->setPeriod(DocumentFilter::Period::all);
        set();
        EXPECT_EQ(view().emptyState()->titleLabel()->text(), "No Matching Time");
    }
    EXPECT_EQ(view().periodPicker()->currentText(), "Last Year");
}

// Reading every entry costs too much for a screen nobody sees: changes made while it is
// hidden are read once it shows again.
TEST_F(TimeViewTest, a_hidden_screen_reads_the_entries_again_when_it_shows)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    time.entry(timeAt(2, 9), timeAt(2, 10), acme);
    time.context()->save();
    view();
    settle();
    ASSERT_EQ(view().tableModel()->rows().size(), 1);

    view().hide();
    time.entry(timeAt(2, 11), timeAt(2, 12), acme);
    settle();
    // Still the one row read earlier: while hidden, the model only marks itself stale and keeps
    // its old rows.
    EXPECT_EQ(view().tableModel()->rows().size(), 1);
    EXPECT_TRUE(view().tableModel()->isStale());

    view().show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view().tableModel()->isStale());
    EXPECT_EQ(view().tableModel()->rows().size(), 2);
    EXPECT_EQ(view().header()->subtitle(), "2 entries");

    time.entry(timeAt(2, 13), timeAt(2, 14), acme);
    settle();
    EXPECT_EQ(view().tableModel()->rows().size(), 3) << "shown, it follows at once";
}

TEST_F(TimeViewTest, the_subtitle_counts_and_create_invoice_follows_the_selection)
{
    view();
    for (const auto &[count, subtitle] : {std::pair {1, "1 entry"}, {2, "2 entries"}}) {
        // Each round adds one entry on its own day, so the count is also the total: one after the
        // first round, two after the second.
        time.entry(timeAt(count, 9), timeAt(count, 10));
        settle();
        EXPECT_EQ(view().header()->subtitle(), subtitle);
    }
    EXPECT_EQ(view().currentContent(), view().table());
    EXPECT_FALSE(view().createInvoiceButton()->isEnabled());
    time.tracker->setSelection({time.tracker->entries(time.clock).first()->id()});
    EXPECT_TRUE(view().createInvoiceButton()->isEnabled());
    EXPECT_EQ(view().createInvoiceButton()->toolTip(), "Turn the selected time into an invoice");

    // Both add buttons open a new entry sheet.
    view().addEntryButton()->click();
    settle();
    ASSERT_NE(qobject_cast<TimeEntrySheet *>(dialog()), nullptr);
    // Only the id is kept, since closing the sheet ends this draft. The second sheet must come
    // with a different id, proving it is a new draft and not the old one shown again.
    const QUuid first = time.tracker->editing()->id();
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(time.tracker->editing(), nullptr);
    // Neither entry is billed, so this filter hides both and brings up the empty state with its
    // own add button.
    time.tracker->setBilledFilter(TimeTracker::BilledFilter::billed);
    settle();
    view().emptyState()->findChild<QPushButton *>(QStringLiteral("addTimeEntryEmpty"))->click();
    settle();
    ASSERT_NE(qobject_cast<TimeEntrySheet *>(dialog()), nullptr);
    EXPECT_NE(time.tracker->editing()->id(), first);
}

TEST_F(TimeViewTest, the_client_filter_lists_every_client_sorted)
{
    // The names cover the sorting rules: two clients called Acme are both listed, "Client 2" comes
    // before "Client 10" because numbers compare by value, and a blank name reads "Untitled
    // Client".
    for (const char *name : {"Client 10", "Acme", "Client 2", "Acme", "  "})
        time.client(QString::fromUtf8(name));
    time.nextTurn();
    EXPECT_EQ(items(*view().clientPicker()),
        QStringList(
            {"Any Client", "--", "Acme", "Acme", "Client 2", "Client 10", "Untitled Client"}));

    // An id that matches no entry at all; even this one must survive the change of filter.
    time.tracker->setSelection({QUuid::createUuid()});
    // Index 4 is "Client 2", after "Any Client", the separator and the two Acmes.
    view().clientPicker()->setCurrentIndex(4);
    // A combo box emits activated only when a person chooses an item, not when code sets the
    // index, so the test sends it itself.
    emit view().clientPicker()->activated(4);
    EXPECT_FALSE(time.tracker->clientFilter().isNull());
    EXPECT_EQ(time.tracker->selection().size(), 1) << "filters leave the selection";
}

TEST_F(TimeViewTest, confirming_opens_a_new_invoice_with_the_lines_and_empties_the_selection)
{
    Client *acme = selectAcmeTime();
    view().createInvoiceButton()->click();
    settle();
    auto *sheet = qobject_cast<TimeInvoiceSheet *>(dialog());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Invoice Time for Acme");
    EXPECT_EQ(sheet->confirmButton()->text(), "Create Invoice");
    ScreenGrab::grab(*sheet, QStringLiteral("time-view-invoice-sheet.png"));

    sheet->confirmButton()->click();
    settle();

    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(time.tracker->invoicing(), nullptr);
    EXPECT_TRUE(time.tracker->selection().isEmpty());
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    ASSERT_NE(documents->session(), nullptr);
    const Document *invoice = documents->session()->document();
    EXPECT_EQ(invoice->client()->uuid(), acme->uuid());
    // Both entries end up in a single line, 1 h + 1.5 h = 2.5 h or 2500 thousandths.
    EXPECT_EQ(invoice->linesInOrder().size(), 1);
    EXPECT_EQ(invoice->linesInOrder().first()->quantityThousandths(), 2500);
}

TEST_F(TimeViewTest, with_an_unsaved_document_the_question_comes_first)
{
    selectAcmeTime();
    // The new quote with a changed title is the unsaved work that the invoice would replace.
    documents->newDocument(DocumentKind::quote);
    documents->session()->document()->setTitle(QStringLiteral("Kept"));
    view().createInvoiceButton()->click();
    settle();
    auto *sheet = qobject_cast<TimeInvoiceSheet *>(dialog());
    ASSERT_NE(sheet, nullptr);

    sheet->confirmButton()->click();
    settle();
    // The time side is finished at this point, draft gone and selection empty, even though the
    // documents model is still waiting for an answer.
    EXPECT_EQ(time.tracker->invoicing(), nullptr);
    EXPECT_TRUE(time.tracker->selection().isEmpty());
    EXPECT_TRUE(documents->hasPendingLeave()) << "asked before any invoice is made";
    // Cancelling drops the waiting step and leaves the quote open with its title.
    documents->cancelPendingLeave();
    EXPECT_EQ(documents->session()->document()->title(), "Kept");
}

// Covers two ways out of the sheet: Escape leaves the selection as it was, while confirming a
// draft that lost its client closes the sheet and empties the selection without opening a
// document.
TEST_F(TimeViewTest, cancel_keeps_the_selection_and_a_draft_without_client_makes_nothing)
{
    Client *acme = selectAcmeTime();
    const QSet<QUuid> selected = time.tracker->selection();
    view().createInvoiceButton()->click();
    settle();
    ASSERT_NE(dialog(), nullptr);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(time.tracker->selection(), selected);

    // The client goes while the sheet is open: the draft has none any more.
    view().createInvoiceButton()->click();
    settle();
    auto *sheet = qobject_cast<TimeInvoiceSheet *>(dialog());
    ASSERT_NE(sheet, nullptr);
    time.context()->deleteObject(acme);
    time.nextTurn();
    // The name is simply missing after the fixed words, so the title ends in a space.
    EXPECT_EQ(TimeView::invoiceTitle(*time.tracker), "Invoice Time for ");
    sheet->confirm();
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(documents->session(), nullptr) << "no invoice without a client";
    EXPECT_TRUE(time.tracker->selection().isEmpty());
}

TEST_F(TimeViewTest, the_problem_alert_clears_and_can_show_again_and_sheets_wait_behind_the_lock)
{
    view();
    // Two rounds, because the second alert has the same text as the first: it can appear only if
    // dismissing the first really cleared the problem.
    for (int round = 0; round < 2; ++round) {
        time.tracker->setSelection({});
        // With nothing selected the tracker makes no draft and reports a problem instead, which
        // the presenter shows as an alert.
        time.tracker->invoiceSelection();
        settle();
        auto *alert = qobject_cast<QMessageBox *>(dialog());
        ASSERT_NE(alert, nullptr) << round;
        EXPECT_EQ(alert->text(), "Can't make an invoice");
        alert->buttons().first()->click();
        settle();
        EXPECT_TRUE(time.tracker->invoicingProblem().isEmpty());
    }

    time.tracker->addEntry(time.clock);
    // Suspended before settle() runs, so the sheet for the new draft has had no chance to open.
    // The draft stays in the tracker and the sheet follows once the presenter is released.
    presenter->setSuspended(true);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_NE(time.tracker->editing(), nullptr) << "the draft waits";
    presenter->setSuspended(false);
    settle();
    EXPECT_NE(qobject_cast<TimeEntrySheet *>(dialog()), nullptr);
}

// Untouched times move with the clock when the sheet comes back, while typed ones are kept. Both
// rows last exactly one hour, so the summary is the same.
TEST_F(TimeViewTest, a_new_entry_sheet_shown_after_the_lock_proposes_the_hour_before_then)
{
    struct Row
    {
        const char *name;
        bool typedBeforeTheLock;
        QTime from;
        QTime to;
    };
    // Asked for at 13:23; the lock ends at 13:38.
    for (const Row &row : {Row {"untouched", false, QTime(12, 38), QTime(13, 38)},
             Row {"typed", true, QTime(9, 0), QTime(10, 0)}}) {
        SCOPED_TRACE(row.name);
        // Set directly without firing the ticker. Each round must put it back to 13:23, as the one
        // before left it at 13:38.
        time.clock = timeAt(3, 13, 23);
        view().addEntryButton()->click();
        settle();
        auto *sheet = qobject_cast<TimeEntrySheet *>(dialog());
        ASSERT_NE(sheet, nullptr);
        // The proposal is the hour that ends now: 13:23 less one hour.
        EXPECT_EQ(sheet->fromField()->time(), QTime(12, 23));
        if (row.typedBeforeTheLock) {
            sheet->fromField()->setTime(QTime(9, 0));
            sheet->toField()->setTime(QTime(10, 0));
        }

        presenter->setSuspended(true);
        settle();
        // The time passes while the presenter is suspended, so 13:38 is what the sheet finds on
        // its return and 12:38 is its new start.
        time.clock = timeAt(3, 13, 38);
        presenter->setSuspended(false);
        settle();

        // Looked up again instead of using the pointer from before the suspension, which may no
        // longer be the sheet on show.
        sheet = qobject_cast<TimeEntrySheet *>(dialog());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->fromField()->time(), row.from);
        EXPECT_EQ(sheet->toField()->time(), row.to);
        EXPECT_EQ(sheet->summaryLabel()->text(), "1:00 h.");
        // Closes the sheet so the next row starts without a draft; the assertion below ends the
        // test if one is left over.
        QTest::keyClick(sheet, Qt::Key_Escape);
        settle();
        ASSERT_EQ(dialog(), nullptr);
    }
}

TEST_F(TimeViewTest, a_running_timer_drawn)
{
    Client *acme = time.client(QStringLiteral("Acme"));
    Project *site = time.project(QStringLiteral("Site"));
    time.entry(timeAt(2, 9), timeAt(2, 10, 30), acme, site, QStringLiteral("Homepage layout"));
    time.entry(timeAt(1, 13), timeAt(1, 14), nullptr, nullptr, QStringLiteral("Admin"));
    time.tracker->start(acme, site, QStringLiteral("Review"));
    time.nextTurn();
    // Half an hour on the running entry, which the subtitle counts along with the two finished
    // ones.
    time.tick(1800);
    view();
    settle();
    EXPECT_EQ(view().header()->subtitle(), "3 entries");
    const QImage image = ScreenGrab::grab(window, QStringLiteral("time-view-running.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
}

TEST(TimeViewFailingStore, a_start_the_store_refuses_shows_the_alert_and_the_screen_lives_on)
{
    // Declared first and so destroyed last: the window, with the screen and presenter it owns,
    // goes before the tracker, and the tracker before the store.
    FailingStore failing;
    auto *business = failing.context()->insertNew<Business>();
    auto *acme = failing.context()->insertNew<Client>();
    acme->setName(QStringLiteral("Acme"));
    auto *worked = failing.context()->insertNew<TimeEntry>();
    worked->setUuid(QUuid::createUuid());
    worked->setStart(timeAt(2, 9));
    worked->setEnd(timeAt(2, 10));
    worked->setIsBillable(true);
    worked->setClient(acme);
    // Saved while the store still works, so there is a listed entry with a client to lose later.
    failing.context()->save();
    const QDateTime now = timeAt(3, 12);
    TimeTracker tracker(
        failing.context(), business, [now] { return now; },
        DayCalendar(QCalendar(), QTimeZone("Europe/Berlin")), std::make_unique<ManualTimer>());
    QWidget window;
    auto *presenter = new DialogPresenter(&window);
    // There is no documents model, as this test never gets as far as an invoice.
    auto *view = new TimeView(
        &tracker, nullptr, failing.context(), presenter, [now] { return now; }, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    window.show();
    QCoreApplication::processEvents();
    // Index 2 is Acme, after "No Client" and the separator.
    view->timerBar()->clientPicker()->setCurrentIndex(2);
    failing.context()->refreshAllObjects();
    // Broken only after the pick is made and the objects are refreshed, so the click on start is
    // the first step to meet the refusal.
    failing.breakTable("Client");

    view->timerBar()->startButton()->click();
    QCoreApplication::processEvents();

    ASSERT_FALSE(tracker.failure().isEmpty());
    // The presenter picked this up from the posted events alone; refresh() is not called here.
    auto *alert = qobject_cast<QMessageBox *>(presenter->current());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't change the time entries");
    alert->buttons().first()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tracker.failure().isEmpty());
    EXPECT_EQ(tracker.running(), nullptr) << "nothing started without its client";

    // A change elsewhere makes the list read its clients again, which the store refuses: what
    // was listed stays (an empty list would read as lost work), and nothing is thrown.
    failing.context()->insertNew<Project>();
    failing.context()->processPendingChanges();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(view->currentContent(), view->emptyState());
}
