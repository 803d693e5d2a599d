/*
 * Checks the Overview screen: its cards, late invoices, top clients and chart, and where a click
 * on a card leads. Most tests fill a store, save it, build the view with a fixed today and the
 * Berlin calendar, and compare the texts it shows; changes made later reach the view through the
 * models' signals, so a test lets the event loop settle before it reads again. Other tests use a
 * store whose tables can be broken or a second writer on the same folder, to see that figures
 * survive failed reads and follow outside changes. Amounts are set in minor units, so 11900 reads
 * as €119.00.
 */
#include "ui/views/reports/OverviewView.h"

#include "core/documents/RecurringSchedule.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/store/Store.h"
#include "core/model/TimeEntry.h"
#include "core/store/StoreError.h"
#include "tests/support/OtherWriter.h"
#include "tests/support/ScreenGrab.h"
#include "tests/core/model/FailingStore.h"
#include "tests/ui/views/reports/ReportsViewTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/reports/OverviewFollowUps.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/time/TimeEntriesSource.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/reports/ReportsView.h"
#include "ui/views/reports/ReportCurrencyPicker.h"
#include "ui/views/reports/StatCard.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/FlowGrid.h"
#include "ui/views/widgets/SegmentedPicker.h"

#include <QAbstractButton>
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;
using CardKind = OverviewView::CardKind;
using Period = DocumentFilter::Period;

// The time screen's list, as the test sets it.
class ListedEntries final : public TimeEntriesSource
{
public:
    // A change to this list isn't noticed by itself: a view that is already open hears of it when
    // the test emits changed().
    QList<TimeEntry *> listed;
    // Counts the calls, so a test can tell that a card's click asked the time screen for its
    // unbilled entries.
    int unbilledShown = 0;

    // Ignores the date and always has a list, even an empty one; time that can't be read is
    // covered by a test with a real tracker.
    std::optional<QList<TimeEntry *>> entries(const QDateTime &) const override { return listed; }
    void showUnbilled() override { ++unbilledShown; }
};

// Tests add their records and save before show(), which builds the view and sets the pointer that
// the helpers below read. Calling detail() or value() earlier would go through a null view.
class OverviewViewTest : public ReportsScreenTest
{
protected:
    ListedEntries time;
    OverviewView *view = nullptr;

    // Narrow windows leave the header out: its pickers would widen the window.
    void show(int width = 1180)
    {
        view = new OverviewView(&reports, &documents, &time, &navigator,
            [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
        // 1180 wide gets the header and 420 doesn't; the limit is 800.
        place(width > 800 ? view->header() : nullptr, view, QSize(width, 1000));
    }

    QString detail(CardKind kind) const { return view->card(kind)->detailLabel()->text(); }
    // The accessible name holds title, value and detail in one string, such as "Overdue: €169.00.
    // 2 past their due date", so one comparison covers the whole card.
    QString value(CardKind kind) const { return view->card(kind)->accessibleName(); }

    // The total is in minor units, and the client may be null. Whether the invoice is late depends
    // on its due date against the fixed today.
    Document *sent(int64_t total, const QDateTime &issued, const QDateTime &due, Client *client)
    {
        Document *invoice = store.invoice(DocumentStatus::sent, total, issued, client);
        invoice->setDueDate(due);
        return invoice;
    }

    // The total is fixed at 5000, which is why the tests expect 50.00 in the template's currency.
    Document *recurring(const QString &name, const QDateTime &next, const QString &currency)
    {
        Document *document = store.document(DocumentKind::recurring, DocumentStatus::draft, 5000);
        document->setTitle(name);
        document->setCurrencyCode(currency);
        RecurringTemplate::setNextIssueDate(*document, next, DocumentTesting::berlinCalendar());
        return document;
    }

    // Counts the start back from the fixed today, so entry(20) begins 1,200 seconds before it.
    // Without `stopped` the entry has no end and is still running.
    TimeEntry *entry(int64_t minutes, bool stopped = true)
    {
        auto *entry = store.context()->insertNew<TimeEntry>();
        entry->setStart(reportsToday().addSecs(-minutes * 60));
        if (stopped)
            entry->setEnd(reportsToday());
        entry->setIsBillable(true);
        return entry;
    }
};

TEST_F(OverviewViewTest, welcomes_a_library_without_documents_and_starts_an_invoice)
{
    // A recurring template alone doesn't count as a document here: the welcome still shows.
    recurring(QStringLiteral("Retainer"), at(2025, 6, 1), QStringLiteral("EUR"));
    store.context()->save();
    show();
    ASSERT_EQ(view->shown(), view->welcome());
    EXPECT_EQ(view->welcome()->titleLabel()->text(), QStringLiteral("Your Overview Starts Here"));
    auto *newInvoice = view->findChild<QPushButton *>(QStringLiteral("overviewNewInvoice"));
    ASSERT_NE(newInvoice, nullptr);
    EXPECT_EQ(newInvoice->text(), QStringLiteral("New Invoice"));
    newInvoice->click();
    settle();
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    // The click must both move to the invoices and open an editing session there.
    ASSERT_NE(documents.session(), nullptr);
}

TEST_F(OverviewViewTest, first_launch_texts_counts_and_tints)
{
    Client *acme = store.client(QStringLiteral("Acme"));
    // Of the three invoices, this one and the third were issued this year: €119.00 + €20.00 =
    // €139.00. The second dates from December 2024, so it is missing from that figure but counts
    // as open. Late are the first two: €119.00 + €50.00 = €169.00.
    sent(11900, at(2025, 2, 1), at(2025, 3, 1), acme);
    sent(5000, at(2024, 12, 1), at(2025, 5, 14), acme)->setNumber(QStringLiteral("INV-2"));
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    store.context()->save();
    show();
    ASSERT_EQ(view->shown(), view->content());
    EXPECT_EQ(view->periodPicker()->selected(), int(Period::thisYear));
    EXPECT_FALSE(view->currencyPicker()->isVisible());
    EXPECT_EQ(detail(CardKind::paid), QStringLiteral("Received this year"));
    EXPECT_EQ(view->topClientsHeading()->text(), QStringLiteral("Top clients \u00b7 This Year"));
    EXPECT_EQ(detail(CardKind::invoiced), QStringLiteral("2 invoices \u00b7 €139.00 net"));
    EXPECT_EQ(detail(CardKind::open), QStringLiteral("3 invoices waiting to be paid"));
    EXPECT_EQ(detail(CardKind::overdue), QStringLiteral("2 past their due date"));
    EXPECT_EQ(view->card(CardKind::overdue)->tint(), Appearance::Tint::red);
    EXPECT_EQ(value(CardKind::overdue), QStringLiteral("Overdue: €169.00. 2 past their due date"));
    ASSERT_EQ(view->lateRows().size(), 2);
    EXPECT_EQ(view->lateRows()[1]->accessibleName(), QStringLiteral("Open INV-2"));
    // The row's labels have no names to look up, so all of them are searched. INV-2 was due on May
    // 14, one day before the fixed today, which also checks the singular "day".
    bool oneDay = false;
    for (QLabel *label : view->lateRows()[1]->findChildren<QLabel *>())
        oneDay = oneDay || label->text() == QStringLiteral("1 day late");
    EXPECT_TRUE(oneDay);

    reports.setOverviewPeriod(Period::thisMonth);
    settle();
    // Only the invoice of May 10 falls in this month, which also brings out the singular
    // "invoice".
    EXPECT_EQ(detail(CardKind::invoiced), QStringLiteral("1 invoice \u00b7 €20.00 net"));
    EXPECT_EQ(view->periodPicker()->selected(), int(Period::thisMonth));
    reports.setOverviewPeriod(Period::lastMonth);
    settle();
    EXPECT_EQ(detail(CardKind::invoiced), QStringLiteral("0 invoices \u00b7 €0.00 net"));
    // Last month isn't among the picker's segments, so no segment is selected although the period
    // applies.
    EXPECT_EQ(view->periodPicker()->selected(), -1);
    // The invoices are late whatever the period, so the notice that nothing is overdue stays
    // hidden.
    EXPECT_EQ(view->nothingLateLabel()->isVisible(), false);
}

TEST_F(OverviewViewTest, nothing_overdue_reads_so_in_the_secondary_colour)
{
    // Due on June 10, after the fixed today: the invoice is open but not late.
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    store.context()->save();
    show();
    EXPECT_EQ(detail(CardKind::overdue), QStringLiteral("Nothing overdue"));
    EXPECT_EQ(view->card(CardKind::overdue)->tint(), Appearance::Tint::secondary);
    EXPECT_TRUE(view->nothingLateLabel()->isVisible());
    EXPECT_EQ(view->nothingLateLabel()->text(), QStringLiteral("Nothing overdue. Everyone's paid on time."));
}

TEST_F(OverviewViewTest, cards_lead_to_their_lists)
{
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    store.context()->save();
    show();
    // Moves away from the initial year, so that a period carried over to the list can be told from
    // the default.
    reports.setOverviewPeriod(Period::thisMonth);
    settle();
    view->card(CardKind::paid)->click();
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_EQ(documents.filter(DocumentKind::invoice).status, DocumentFilter::Status::paid);
    // The paid card opens invoices of all periods, though the Overview is set to this month; the
    // invoiced card below passes the month on.
    EXPECT_EQ(documents.filter(DocumentKind::invoice).period, Period::all);
    view->card(CardKind::invoiced)->click();
    EXPECT_EQ(documents.filter(DocumentKind::invoice).status, DocumentFilter::Status::all);
    EXPECT_EQ(documents.filter(DocumentKind::invoice).period, Period::thisMonth);
    view->card(CardKind::openQuotes)->click();
    EXPECT_EQ(navigator.section(), SidebarSection::quotes);
    EXPECT_EQ(documents.filter(DocumentKind::quote).status, DocumentFilter::Status::open);
    view->card(CardKind::unbilled)->click();
    EXPECT_EQ(navigator.section(), SidebarSection::time);
    // The time screen has no filter to read here, so the count shows that it was asked for
    // unbilled entries, once.
    EXPECT_EQ(time.unbilledShown, 1);
    view->card(CardKind::nextRecurring)->click();
    EXPECT_EQ(navigator.section(), SidebarSection::recurring);
}

TEST_F(OverviewViewTest, a_second_currency_changes_every_figure_and_the_reports_follow)
{
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    Document *dollars = sent(7000, at(2025, 5, 1), at(2025, 5, 2), nullptr);
    dollars->setCurrencyCode(QStringLiteral("USD"));
    recurring(QStringLiteral("Hosting"), at(2025, 6, 1), QStringLiteral("USD"));
    store.context()->save();
    show();
    ASSERT_TRUE(view->currencyPicker()->isVisible());
    // The figures start in euros and the one template is in dollars, so the card finds none until
    // the currency changes.
    EXPECT_EQ(view->card(CardKind::nextRecurring)->valueLabel()->text(), QStringLiteral("None"));
    // Emits the signal that a combo box sends when a person picks an entry; choosing the index in
    // code wouldn't send it.
    view->currencyPicker()->activated(view->currencyPicker()->findText(QStringLiteral("USD")));
    settle();
    EXPECT_EQ(reports.currencyCode(), QStringLiteral("USD"));
    // The dollar invoice, due on May 2, is counted and the euro invoice is left out; the
    // currencies are never added up.
    EXPECT_EQ(value(CardKind::overdue), QStringLiteral("Overdue: $70.00. 1 past their due date"));
    EXPECT_EQ(detail(CardKind::nextRecurring), QStringLiteral("Hosting \u00b7 $50.00"));
    EXPECT_EQ(view->card(CardKind::nextRecurring)->valueLabel()->text(),
        QStringLiteral("Jun 1, 2025"));
}

TEST_F(OverviewViewTest, unbilled_time_counts_stopped_billable_entries_in_the_currency)
{
    // Rounding to 15 minutes turns 20 minutes into 30, that is 1,800 seconds. Half an hour at
    // 99.99 is 49.995, which rounds up to 5000 minor units.
    business->setTimeRoundingMinutes(15);
    business->setHourlyRateMinorUnits(9999);
    TimeEntry *first = entry(20);
    // Reads the list anew on each call, so the same lambda serves before and after the list is
    // replaced.
    const auto figures = [&] {
        return OverviewFollowUps::unbilled(time.listed, *business, "EUR", reportsToday());
    };
    time.listed = {first};
    EXPECT_EQ(figures().seconds, 1800);
    EXPECT_EQ(figures().amount, 5000);
    TimeEntry *running = entry(50, false);
    TimeEntry *billed = entry(30);
    billed->setInvoiceID(QUuid::createUuid());
    Client *swiss = store.client(QStringLiteral("Swiss"));
    swiss->setCurrencyCode(QStringLiteral("CHF"));
    TimeEntry *francs = entry(60);
    francs->setClient(swiss);
    // Two entries of 20 minutes count. The running one has no end, the billed one has an invoice,
    // and the last belongs to a client in francs, so those three are left out.
    time.listed = {first, entry(20), running, billed, francs};
    EXPECT_EQ(figures().seconds, 3600);
    // Each entry's amount is rounded before adding: 5000 + 5000 = 10000. One hour priced in one go
    // would give 9999.
    EXPECT_EQ(figures().amount, 10000);

    // Without an invoice the welcome would show in place of the cards.
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    store.context()->save();
    show();
    EXPECT_EQ(value(CardKind::unbilled),
        QStringLiteral("Unbilled time: €100.00. 1:00 h ready to invoice"));
    time.listed.clear();
    // The view holds no copy that updates itself; this signal makes it read the list again.
    emit time.changed();
    settle();
    EXPECT_EQ(detail(CardKind::unbilled), QStringLiteral("0:00 h ready to invoice"));
}

TEST_F(OverviewViewTest, the_next_recurring_invoice_is_the_earliest_active_one)
{
    const DayCalendar calendar = DocumentTesting::berlinCalendar();
    recurring(QStringLiteral("Later"), at(2025, 7, 1), QStringLiteral("EUR"));
    // Its date is earlier than the winner's, so it would be chosen if pausing were overlooked.
    recurring(QStringLiteral("Paused"), at(2025, 5, 20), QStringLiteral("EUR"))->setIsPaused(true);
    Document *ended = recurring(QStringLiteral("Ended"), at(2025, 5, 20), QStringLiteral("EUR"));
    RecurringTemplate::setRecurrenceEnd(*ended, RecurrenceEnd::onDate);
    // The end date lies before the next date, May 20, so this template has run out although its
    // date is the earliest.
    ended->setRecurrenceEndDate(at(2025, 1, 1));
    recurring(QStringLiteral("Sooner"), at(2025, 6, 1), QStringLiteral("EUR"));
    // Has the same date as "Sooner", which must win. That one was inserted first and also comes
    // first by name.
    recurring(QStringLiteral("Tie"), at(2025, 6, 1), QStringLiteral("EUR"));
    store.context()->save();
    Document *next = OverviewFollowUps::nextRecurring(store.context(), "EUR", calendar);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(RecurringTemplate::name(*next), QStringLiteral("Sooner"));
    // A currency without templates gives null, not a template in another currency.
    EXPECT_EQ(OverviewFollowUps::nextRecurring(store.context(), "USD", calendar), nullptr);
}

TEST_F(OverviewViewTest, layout_bars_chart_and_picture)
{
    Client *acme = store.client(QStringLiteral("Acme"));
    Client *beta = store.client(QStringLiteral("Beta"));
    Client *tiny = store.client(QStringLiteral("Tiny"));
    // The three totals are far apart, so the bars cover the full width, a tenth of it and a
    // sliver.
    sent(100000, at(2025, 2, 1), at(2025, 3, 1), acme);
    sent(10000, at(2025, 3, 1), at(2025, 4, 1), beta);
    sent(1, at(2025, 4, 1), at(2025, 6, 1), tiny);
    store.context()->save();
    show();
    const QImage picture = ScreenGrab::grab(window, QStringLiteral("overview.png"));
    // A window that painted nothing would give a picture of one colour.
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(picture));

    // Arguments are the room in pixels, the client's amount and the largest amount. 300 × 10000 /
    // 100000 gives 30; 300 × 1 / 100000 is far below one pixel and is raised to 4, so that a small
    // client still has a visible bar.
    EXPECT_EQ(OverviewView::barWidth(300, 100000, 100000), 300);
    EXPECT_EQ(OverviewView::barWidth(300, 10000, 100000), 30);
    EXPECT_EQ(OverviewView::barWidth(300, 1, 100000), 4);
    const QList<QWidget *> bars = view->topClientBars();
    ASSERT_EQ(bars.size(), 3);
    // The list may hold null entries, so the size alone doesn't show that a bar was made.
    ASSERT_NE(bars[0], nullptr);

    EXPECT_EQ(FlowGrid::columns(400), 1);
    EXPECT_EQ(FlowGrid::columns(500), 2);
    EXPECT_EQ(FlowGrid::columns(1300), 6);
    // At the column's full width the four figures share one row.
    const StatCard *first = view->card(CardKind::invoiced);
    EXPECT_EQ(view->card(CardKind::overdue)->y(), first->y());
    // The same x as the first card means that open quotes begins a row of its own at the left
    // edge.
    EXPECT_EQ(view->card(CardKind::openQuotes)->x(), first->x());

    const QStringList months = view->chartCategories();
    // The twelve months end with the current one: June 2024 up to May 2025.
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first(), QStringLiteral("Jun"));
    EXPECT_EQ(months.last(), QStringLiteral("May"));
    EXPECT_EQ(view->chartView()->accessibleName(),
        QStringLiteral("Invoiced and paid in each of the last 12 months"));
    EXPECT_EQ(view->chartView()->height(), 220);
}

TEST_F(OverviewViewTest, a_narrow_window_stacks_the_cards)
{
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    store.context()->save();
    show(420);
    // Lower but at the same x means one column; 420 pixels are too few for two cards side by side.
    EXPECT_GT(view->card(CardKind::paid)->y(), view->card(CardKind::invoiced)->y());
    EXPECT_EQ(view->card(CardKind::paid)->x(), view->card(CardKind::invoiced)->x());
    ScreenGrab::grab(window, QStringLiteral("overview-narrow.png"));
}

TEST_F(OverviewViewTest, the_main_window_shows_both_screens_and_follows_a_click)
{
    sent(2000, at(2025, 5, 10), at(2025, 6, 10), nullptr);
    store.context()->save();
    // Chosen before the window exists, so it must open on the Overview without a change of section
    // to tell it.
    navigator.setSection(SidebarSection::overview);
    RootView root(&navigator, nullptr);
    auto *overview = new OverviewView(&reports, &documents, &time, &navigator,
        [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
    // The window gets the screen and its header separately, which is why the header's visibility
    // is checked on its own below.
    root.setScreen(SidebarSection::overview, overview, overview->header());
    auto *screen = new ReportsView(&reports, &documents, &navigator, root.presenter(),
        [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
    root.setScreen(SidebarSection::reports, screen, screen->header());
    root.resize(RootView::defaultSize);
    root.show();
    settle();
    ASSERT_EQ(root.currentScreen(), overview);
    EXPECT_TRUE(overview->header()->isVisible());
    EXPECT_EQ(overview->shown(), overview->content());
    ScreenGrab::grab(root, QStringLiteral("overview-window.png"));

    overview->card(CardKind::open)->click();
    settle();
    // No invoices screen was set in this window, so the navigator's section is checked and not the
    // current screen.
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    navigator.setSection(SidebarSection::reports);
    settle();
    ASSERT_EQ(root.currentScreen(), screen);
    EXPECT_TRUE(screen->exportButton()->isVisible());
    // The reports screen opens on its tax report.
    EXPECT_EQ(screen->shownReport(), screen->taxView());
    ScreenGrab::grab(root, QStringLiteral("reports-window.png"));
}

TEST(OverviewViewFailingStore, figures_that_cant_be_read_show_the_stores_message)
{
    FailingStore failing;
    ReportsModels models(failing.context());
    // Saved before the table is broken, so the setup itself succeeds and the view's first read is
    // what fails.
    failing.context()->save();
    failing.breakTable("Document");
    OverviewView view(&models.reports, &models.documents, nullptr, &models.navigator,
        [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
    view.show();
    ASSERT_EQ(view.shown(), view.failureView());
    // The wording comes from the store, so the test asks for some text and not for a certain one.
    EXPECT_FALSE(view.failureView()->descriptionLabel()->text().isEmpty());
}

// Time the store can't read again (a damaged page met mid-session) keeps its figure: a zero
// would read as time lost.
TEST(OverviewViewFailingStore, unbilled_time_that_cant_be_read_again_keeps_its_figure)
{
    // The expected texts hold amounts and dates in US English style, and this test has no fixture
    // to set that. The guard restores the earlier default even when an ASSERT returns early.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    FailingStore failing;
    ReportsModels models(failing.context());
    // One hour at 6000 minor units gives the €60.00 expected below.
    models.business->setHourlyRateMinorUnits(6000);
    // An invoice is needed for the cards to show at all.
    auto *invoice = failing.context()->insertNew<Document>();
    invoice->setKind(DocumentKind::invoice);
    invoice->setStatus(DocumentStatus::sent);
    invoice->setCurrencyCode(QStringLiteral("EUR"));
    invoice->setIssueDate(at(2025, 5, 1));
    auto *entry = failing.context()->insertNew<TimeEntry>();
    entry->setStart(reportsToday().addSecs(-3600));
    entry->setEnd(reportsToday());
    entry->setIsBillable(true);
    failing.context()->save();
    TimeTracker tracker(failing.context(), models.business, [] { return reportsToday(); },
        DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
    TrackerTimeEntries time(&tracker);
    OverviewView view(&models.reports, &models.documents, &time, &models.navigator,
        [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
    view.resize(1180, 1000);
    view.show();
    // Kept across the rebuild below, so the view has to update its cards in place and not replace
    // them.
    StatCard *card = view.card(CardKind::unbilled);
    const QString shown = QStringLiteral("Unbilled time: €60.00. 1:00 h ready to invoice");
    // The figure must have been read once before the table breaks; otherwise there would be
    // nothing to keep.
    ASSERT_EQ(card->accessibleName(), shown);

    failing.breakTable("TimeEntry");
    // Noted before the change, so the wait below can't be satisfied by an earlier revision.
    const qint64 before = tracker.revision();
    // An unrelated insert is enough to make the context announce a change. The higher revision
    // shows that the tracker has reacted to it, with its table already broken.
    failing.context()->insertNew<Client>();
    failing.context()->processPendingChanges();
    ASSERT_TRUE(OtherWriter::waitUntil([&] { return tracker.revision() > before; }));
    // Rebuilds now and not whenever the view gets to it, so the card checked below has been
    // through the failed read.
    view.refresh()->rebuildNow();

    // Unreadable time must not turn the whole screen into the failure view either.
    ASSERT_EQ(view.shown(), view.content());
    EXPECT_EQ(card->accessibleName(), shown);
}

// Templates another computer made, changed and removed reach the open Overview's card without a
// restart, loaded here or not.
TEST(OverviewFromElsewhere, the_next_recurring_card_follows_another_writers_templates)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    QTemporaryDir folder;
    // Kept in a folder on disk, so that a second writer can open the same library.
    Store app(DataModel::model(), Store::Location::directory(folder.path()));
    ReportsModels models(app.viewContext());
    // The cards show once the library holds an invoice.
    auto *invoice = app.viewContext()->insertNew<Document>();
    invoice->setKind(DocumentKind::invoice);
    invoice->setStatus(DocumentStatus::sent);
    invoice->setCurrencyCode(QStringLiteral("EUR"));
    invoice->setIssueDate(at(2025, 5, 1));
    app.save();
    // Opened after the first save, so the other writer finds the library already there.
    OtherWriter other(app, folder.path());
    ListedEntries time;
    OverviewView view(&models.reports, &models.documents, &time, &models.navigator,
        [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
    view.resize(1180, 1000);
    view.show();
    StatCard *card = view.card(CardKind::nextRecurring);
    // Changes from the other writer arrive some time after its save, so this polls. Both texts
    // must match in the same poll: a card with the new date and the old title doesn't count.
    const auto shows = [&](const QString &value, const QString &detail) {
        return OtherWriter::waitUntil([&] {
            return card->valueLabel()->text() == value && card->detailLabel()->text() == detail;
        });
    };
    // Waits for the empty state first, so that the template seen below can't have been there from
    // the start.
    ASSERT_TRUE(shows(QStringLiteral("None"), QStringLiteral("Set one up for retainers")));

    // Made in the other writer's context; the app's own context learns of it through the store.
    auto *hosting = other.context()->insertNew<Document>();
    hosting->setKind(DocumentKind::recurring);
    hosting->setTitle(QStringLiteral("Hosting"));
    hosting->setCurrencyCode(QStringLiteral("EUR"));
    // The card's amount comes from this stored total: 5000 reads as €50.00.
    hosting->setCachedTotalMinorUnits(5000);
    RecurringTemplate::setNextIssueDate(*hosting, at(2025, 6, 1), DocumentTesting::berlinCalendar());
    other.save();
    EXPECT_TRUE(shows(QStringLiteral("Jun 1, 2025"), QStringLiteral("Hosting \u00b7 €50.00")))
        << card->valueLabel()->text().toStdString() << " / " << card->detailLabel()->text().toStdString();

    // Title and date change in one save, and the card must show both, now for a template it
    // already knows.
    hosting->setTitle(QStringLiteral("Servers"));
    RecurringTemplate::setNextIssueDate(*hosting, at(2025, 7, 1), DocumentTesting::berlinCalendar());
    other.save();
    EXPECT_TRUE(shows(QStringLiteral("Jul 1, 2025"), QStringLiteral("Servers \u00b7 €50.00")))
        << card->valueLabel()->text().toStdString() << " / " << card->detailLabel()->text().toStdString();

    // After the removal the card must fall back to its first texts and not keep the deleted
    // template.
    other.context()->deleteObject(hosting);
    other.save();
    EXPECT_TRUE(shows(QStringLiteral("None"), QStringLiteral("Set one up for retainers")))
        << card->valueLabel()->text().toStdString() << " / " << card->detailLabel()->text().toStdString();
}

} // namespace
