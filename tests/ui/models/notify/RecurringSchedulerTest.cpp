/*
 * Runs RecurringScheduler against a real documents model and notification service and checks what
 * one run does, in which order, and that a step left out or failing does not stop the others. The
 * model's signal, the replaced poster and the backup hook append to one shared list, so comparing
 * that list checks both the steps and their order. Time stands still at kNow, and the triggers
 * fire only when a test calls them.
 */
#include "ui/models/notify/RecurringScheduler.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/NotificationService.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;
using Kind = PlannedNotification::Kind;

const DayCalendar kCalendar = DocumentTesting::berlinCalendar();
// Both the model and the service get this fixed moment as their clock, so what counts as due or
// overdue does not depend on the day the tests run.
const QDateTime kNow = at(2026, 3, 15);

// Fired by hand; counts the runs it was told of.
struct FakeTriggers : RecurringScheduler::Triggers
{
    // Keeps the callback instead of waiting for a timer or a wake; a test calls `fire` to start
    // another run. `armed` shows whether the scheduler asked more than once.
    void arm(std::function<void()> fire) override
    {
        ++armed;
        this->fire = std::move(fire);
    }
    void ran() override { ++runs; }

    std::function<void()> fire;
    int armed = 0;
    int runs = 0;
};

// The real documents model and notification service over a store that can be made to
// refuse writes; the poster and the backup hook write what happened into one list.
class RecurringSchedulerTest : public ::testing::Test
{
protected:
    RecurringSchedulerTest()
    {
        // The business is saved before the documents model is made over it.
        Business *business = context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        context()->save();
        documents = std::make_unique<DocumentsModel>(context(), business, nullptr,
            [] { return kNow; }, kCalendar, std::make_unique<ManualTimer>());
        QObject::connect(documents.get(), &DocumentsModel::madeByRecurringChanged,
            [this] { events.append(QStringLiteral("made")); });
        // The poster is shared by the whole process, so it is replaced here and put back in the
        // destructor. It answers true at once, within the call, so a test need not wait for an
        // answer.
        NotificationService::post() = [this](const PlannedNotification &notification,
                                          NotificationService::Answer answer) {
            events.append(PlannedNotification::rawValue(notification.kind()));
            answer(true);
        };
    }

    ~RecurringSchedulerTest() override { NotificationService::post() = m_savedPoster; }

    [[nodiscard]] Context *context() const { return store.context(); }

    // A monthly template whose next invoice is due on `next`.
    void savedTemplate(const QDateTime &next, int64_t price = 5000)
    {
        auto session = DocumentSession::newDocument(DocumentKind::recurring, nullptr, context(), kNow);
        Document &draft = *session->document();
        draft.setTitle(QStringLiteral("Hosting"));
        // A new draft already has a first line item; the price set on it is what the failure test
        // later recognises.
        draft.sortedItems().first()->setUnitPriceMinorUnits(price);
        RecurringTemplate::setRecurrence(draft, Recurrence(RecurrenceUnit::month, 1, 1));
        RecurringTemplate::setNextIssueDate(draft, next, kCalendar);
        session->save();
    }

    // A sent invoice due two weeks ago.
    void overdueInvoice()
    {
        // Unpaid and due on 1 March, which is 14 days before kNow, so the overdue check has
        // exactly this invoice to report.
        Document *invoice = context()->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setStatus(DocumentStatus::sent);
        invoice->setNumber(QStringLiteral("INV-1"));
        invoice->setCurrencyCode(QStringLiteral("EUR"));
        invoice->setCachedTotalMinorUnits(10'000);
        invoice->setDueDate(at(2026, 3, 1));
        context()->save();
    }

    // Passing false leaves out a collaborator: the service becomes null, or the backup an empty
    // function.
    std::unique_ptr<RecurringScheduler> scheduler(bool withNotifications = true, bool withBackup = true)
    {
        auto triggers = std::make_unique<FakeTriggers>();
        // The scheduler takes ownership of the triggers, so this raw pointer is valid only while
        // that scheduler lives. A test that fires triggers must keep the scheduler in a variable;
        // a second call points it at the newer ones.
        this->triggers = triggers.get();
        RecurringScheduler::BackUp backUp;
        if (withBackup)
            backUp = [this](const QDateTime &) { events.append(QStringLiteral("backup")); };
        return std::make_unique<RecurringScheduler>(documents.get(),
            withNotifications ? &service : nullptr, std::move(backUp), [] { return kNow; },
            std::move(triggers));
    }

    // The order of the members matters: the store comes first because the service is built from
    // its context, and the settings and badge precede the service that points to them. Destruction
    // runs the other way.
    FailingStore store;
    QTemporaryDir directory;
    QSettings settings {directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    DockBadge badge;
    NotificationService service {context(), &settings, &badge, [] { return kNow; }, kCalendar};
    std::unique_ptr<DocumentsModel> documents;
    FakeTriggers *triggers = nullptr;
    QStringList events;

private:
    // Initialised before the constructor's body runs, so it holds the poster that was set before
    // this fixture put in its own.
    const NotificationService::Poster m_savedPoster = NotificationService::post();
};

TEST_F(RecurringSchedulerTest, runs_at_start_and_once_for_each_trigger)
{
    const auto subject = scheduler();

    subject->start();
    EXPECT_EQ(events, QStringList {QStringLiteral("backup")});
    EXPECT_EQ(triggers->armed, 1);

    // The timer, the new day and a wake, in whatever order they come.
    for (int i = 0; i < 3; ++i)
        triggers->fire();
    // A second start neither runs nor arms again: the 4 runs are the first start plus three
    // triggers.
    subject->start();

    EXPECT_EQ(events.count(QStringLiteral("backup")), 4);
    EXPECT_EQ(triggers->armed, 1);
    EXPECT_EQ(triggers->runs, 4);
}

TEST_F(RecurringSchedulerTest, makes_then_announces_then_checks_then_backs_up)
{
    overdueInvoice();
    // Due on 1 March and monthly after that, so by 15 March a single invoice is made and the next
    // waits until April.
    savedTemplate(at(2026, 3, 1));

    scheduler()->start();

    EXPECT_EQ(events,
        (QStringList {QStringLiteral("made"), PlannedNotification::rawValue(Kind::invoiceMade),
            PlannedNotification::rawValue(Kind::overdue), QStringLiteral("backup")}));
}

TEST_F(RecurringSchedulerTest, each_step_goes_on_without_the_others)
{
    overdueInvoice();
    savedTemplate(at(2026, 3, 1));

    // Without a service the invoice is still made and the backup still runs, but nothing is
    // posted. The overdue invoice is therefore announced by the second scheduler.
    scheduler(false, true)->start();
    EXPECT_EQ(events, (QStringList {QStringLiteral("made"), QStringLiteral("backup")}));

    // The next month is due now too.
    savedTemplate(at(2026, 3, 10));
    events.clear();
    scheduler(true, false)->start();
    EXPECT_EQ(events,
        (QStringList {QStringLiteral("made"), PlannedNotification::rawValue(Kind::invoiceMade),
            PlannedNotification::rawValue(Kind::overdue)}));
}

TEST_F(RecurringSchedulerTest, with_nothing_due_still_checks_and_backs_up)
{
    overdueInvoice();

    scheduler()->start();

    EXPECT_EQ(events,
        (QStringList {PlannedNotification::rawValue(Kind::overdue), QStringLiteral("backup")}));
    // The badge shows the one overdue invoice, though no recurring invoice was made.
    EXPECT_EQ(badge.text(), QStringLiteral("1"));
}

TEST_F(RecurringSchedulerTest, a_failed_run_is_shown_and_the_rest_still_happens)
{
    overdueInvoice();
    savedTemplate(at(2026, 3, 1), 666);
    // Set only after the template is saved, as its own line item has this price too. The condition
    // hits the item copied into the made invoice, and writes of other items still pass.
    store.refuseWrites("LineItem", "NEW.unitPriceMinorUnits = 666");

    scheduler()->start();

    EXPECT_TRUE(documents->recurringFailure());
    // Neither "made" nor its notification appears, since the run failed.
    EXPECT_EQ(events,
        (QStringList {PlannedNotification::rawValue(Kind::overdue), QStringLiteral("backup")}));
}

TEST_F(RecurringSchedulerTest, a_long_backlog_is_made_sixty_at_a_time)
{
    // Monthly since June 2020: 70 invoices due.
    savedTemplate(at(2020, 6, 1));
    // June to December 2020 gives 7 invoices, 2021 to 2025 gives 60 and January to March 2026
    // gives 3. The first run stops at 60, the second makes the other 10, and the third finds
    // nothing due. The list grows across runs rather than starting anew.
    const auto subject = scheduler();

    subject->start();
    EXPECT_EQ(documents->madeByRecurring().size(), 60);
    triggers->fire();
    EXPECT_EQ(documents->madeByRecurring().size(), 70);
    triggers->fire();
    EXPECT_EQ(documents->madeByRecurring().size(), 70);
}

} // namespace
