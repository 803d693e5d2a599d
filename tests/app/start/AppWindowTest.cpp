// The main window put together as the program does, over a library file in a sandbox: what
// the sections do for the person at the keyboard across the window's own commands.

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/DocumentScreens.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TimeEntry.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/UndoManager.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/time/TimeEntriesSource.h"
#include "ui/models/time/TimeTableModel.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/editor/RecordPaymentSheet.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/onboarding/OnboardingView.h"
#include "ui/views/reports/OverviewView.h"
#include "ui/views/time/TimeTable.h"
#include "ui/views/time/TimeView.h"
#include "ui/views/widgets/FormattedField.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The window of a sandboxed library with the time and overview screens made as the program
// makes them.
class AppWindowTest : public ::testing::Test
{
protected:
    AppWindowTest()
        : environment(sandbox.inputs({}))
        , paymentSheet(installPaymentSheet())
        , targets(&environment)
        , window(environment.navigator(), &targets)
    {
        documents = environment.documentsModel();
        views = DocumentScreens::install(window, documents, DocumentScreens::appSlots());
        TimeTracker *tracker = environment.timeTracker();
        tracker->setUndoManager(window.undoManager());
        timeEntries = std::make_unique<TrackerTimeEntries>(tracker);
        window.setScreenMaker(SidebarSection::time, [this, tracker] {
            timeView = new TimeView(tracker, documents, environment.store()->viewContext(),
                window.presenter(), [] { return QDateTime::currentDateTimeUtc(); });
            window.setScreen(SidebarSection::time, timeView, timeView->header());
        });
        window.setScreenMaker(SidebarSection::overview, [this] {
            overview = new OverviewView(environment.reports(), documents, timeEntries.get(),
                environment.navigator(), [] { return QDateTime::currentDateTimeUtc(); });
            window.setScreen(SidebarSection::overview, overview, overview->header());
        });
        window.resize(RootView::defaultSize);
    }

    // As the program does before its window is made, whose menu then offers payments.
    static bool installPaymentSheet()
    {
        AppDocumentAlerts::installPaymentSheet(
            [](QWidget *parent, PaymentDraft *draft, DocumentsModel *model) -> QDialog * {
                return new RecordPaymentSheet(draft, model, parent);
            });
        return true;
    }

    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A saved, sent invoice of 100.00 for a new client, closed again.
    Document *sentInvoice(const QString &client)
    {
        Client *made = Client::create(context(), *environment.business());
        made->setName(client);
        DocumentSession *session = documents->newDocument(DocumentKind::invoice, made);
        EXPECT_NE(session, nullptr);
        Document &document = *session->document();
        LineItem *line = document.sortedItems().first();
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(10000);
        line->setVatBasisPoints(0);
        document.setStatus(DocumentStatus::sent);
        document.setSentAt(QDateTime::currentDateTimeUtc().addDays(-3));
        document.setDueDate(QDateTime::currentDateTimeUtc().addDays(27));
        EXPECT_TRUE(documents->save());
        const QUuid id = document.uuid();
        documents->close();
        return documents->document(id);
    }

    [[nodiscard]] Context *context() { return environment.store()->viewContext(); }

    // A reader of what the file holds now.
    [[nodiscard]] std::unique_ptr<Context> file()
    {
        return environment.store()->newContext();
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    StartSandbox sandbox;
    AppEnvironment environment;
    bool paymentSheet;
    AppCommandTargets targets;
    RootView window;
    DocumentsModel *documents = nullptr;
    QList<DocumentsView *> views;
    std::unique_ptr<TrackerTimeEntries> timeEntries;
    TimeView *timeView = nullptr;
    OverviewView *overview = nullptr;
};

// Time's entries go at once on Delete; Ctrl+Z brings them back with the invoice that bills
// one of them, and Ctrl+Shift+Z deletes them again, in the window and in the file.
TEST_F(AppWindowTest, deleted_time_comes_back_with_its_billing_on_undo_and_goes_again_on_redo)
{
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
    QSet<QUuid> ids;
    for (const bool billed : {true, false}) {
        auto *entry = context()->insertNew<TimeEntry>();
        entry->setUuid(QUuid::createUuid());
        entry->setClient(invoice->client());
        entry->setStart(start.addSecs(billed ? 0 : 7200));
        entry->setEnd(start.addSecs(billed ? 3600 : 9000));
        entry->setIsBillable(true);
        if (billed)
            entry->setInvoiceID(invoice->uuid());
        ids.insert(entry->uuid());
    }
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    environment.timeTracker()->setSelection(ids);
    timeView->table()->setFocus();
    settle();
    // Each entry's billing in the window and in the file, by start.
    const auto state = [&] {
        settle();
        environment.autosaver()->saveNow();
        QStringList shown;
        QStringList stored;
        const std::unique_ptr<Context> reader = file();
        for (Context *from : {context(), reader.get()}) {
            QStringList &into = from == context() ? shown : stored;
            FetchRequest request;
            request.entityName = QStringLiteral("TimeEntry");
            request.sortDescriptors = {{QStringLiteral("start"), true}};
            for (const TimeEntry *entry : from->fetchAs<TimeEntry>(request)) {
                into.append(entry->invoiceID() == invoice->uuid() ? QStringLiteral("billed")
                                                                  : QStringLiteral("unbilled"));
            }
        }
        return QStringList {shown.join(u','), stored.join(u','),
            window.editCommands()->undoAction()->isEnabled() ? QStringLiteral("undo")
                                                             : QStringLiteral("-")};
    };
    const QStringList before = state();
    ASSERT_EQ(before.mid(0, 2), QStringList({u"billed,unbilled"_qs, u"billed,unbilled"_qs}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(state(), QStringList({u""_qs, u""_qs, u"undo"_qs}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state().mid(0, 2), before.mid(0, 2));
    EXPECT_EQ(timeView->tableModel()->rowCount(), 2) << "the table lists them again";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z,
        Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state(), QStringList({u""_qs, u""_qs, u"undo"_qs}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state().mid(0, 2), before.mid(0, 2)) << "undone a second time";
}

// Another program holds the library's write lock while the person records a payment for the
// invoice selected in the list. The window answers all along; the autosaver writes the payment
// once the lock is gone.
TEST_F(AppWindowTest, a_locked_library_never_holds_up_the_window_while_a_payment_is_recorded)
{
    AppDocumentAlerts alerts(documents);
    window.presenter()->addSheet(alerts.paymentSheet());
    QObject::connect(
        &alerts, &AppDocumentAlerts::changed, window.presenter(), &DialogPresenter::refresh);
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    environment.autosaver()->saveNow();
    documents->setSelection({invoice->uuid()});
    settle();

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(environment.store()->filePath().toUtf8().constData(), &other,
                  SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    QAction *record = window.menus()->action(QStringLiteral("recordPayment"));
    ASSERT_TRUE(record && record->isEnabled());
    record->trigger();
    settle();
    auto *sheet = qobject_cast<RecordPaymentSheet *>(window.presenter()->current());
    ASSERT_NE(sheet, nullptr);
    sheet->amountField()->setFocus();
    sheet->amountField()->selectAll();
    QTest::keyClicks(sheet->amountField(), QStringLiteral("40"));
    QTest::mouseClick(sheet->recordButton(), Qt::LeftButton);
    // From here on the window only waits for the autosaver: the longest time between two
    // turns of a 10 ms timer while its saves meet the lock.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    watchdog.start(10);
    // The autosave and its first retry, both meeting the lock.
    QTest::qWait(int(AppEnvironment::autosaveDelayMs + Autosaver::firstRetry.count() + 600));
    watchdog.stop();

    EXPECT_LT(longest, 150) << "the event loop was held up";
    RecordProperty("longestTurnMs", int(longest));
    EXPECT_TRUE(environment.autosaver()->lastError().has_value());
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 4000);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    environment.autosaver()->saveNow();
    EXPECT_FALSE(environment.autosaver()->lastError().has_value());
    const std::unique_ptr<Context> reader = file();
    const auto *stored = static_cast<Document *>(reader->existingObject(invoice->objectID()));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->cachedPaidMinorUnits(), 4000);
}

// The welcome blocks the window and its menus; Ctrl+Q on it still asks the app to quit.
TEST_F(AppWindowTest, quit_works_from_the_welcome)
{
    Onboarding *onboarding = environment.onboarding();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(onboarding->isPresented()) << "a new library welcomes";
    OnboardingView::present(
        onboarding, window.presenter(), window.menus()->quitAction());
    ASSERT_NE(window.menus()->quitAction(), nullptr);
    QSignalSpy quit(&window, &RootView::quitRequested);
    show();
    window.presenter()->refresh();
    settle();
    auto *welcome = qobject_cast<OnboardingView *>(window.presenter()->current());
    ASSERT_NE(welcome, nullptr);
    QApplication::setActiveWindow(welcome);
    ASSERT_TRUE(QTest::qWaitForWindowActive(welcome));
    welcome->nameField()->setFocus();
    QTest::keyClicks(welcome->nameField(), QStringLiteral("Brell Studio"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);

    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(environment.business()->name(), u"Brell Studio") << "kept, nothing to ask about";
}

// At the window's first size the time table's Status column shows the whole "Billed on …" and
// the Overview's four cards sit in one row.
TEST_F(AppWindowTest, time_status_and_overview_cards_fit_the_first_window_size)
{
    show();
    Document *invoice = sentInvoice(QStringLiteral("Northwind Traders"));
    ASSERT_NE(invoice, nullptr);
    auto *entry = context()->insertNew<TimeEntry>();
    entry->setUuid(QUuid::createUuid());
    entry->setClient(invoice->client());
    entry->setStart(QDateTime::currentDateTimeUtc().addDays(-1));
    entry->setEnd(QDateTime::currentDateTimeUtc().addDays(-1).addSecs(5400));
    entry->setIsBillable(true);
    entry->setNote(QStringLiteral("Workshop preparation and notes"));
    entry->setInvoiceID(invoice->uuid());
    environment.autosaver()->saveNow();
    ASSERT_EQ(window.width(), RootView::defaultSize.width());

    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    ScreenGrab::grab(window, QStringLiteral("app-window-time-1180.png"));
    TimeTableModel *model = timeView->tableModel();
    const int status = TimeTableModel::status;
    const QString text = model->index(0, status).data().toString();
    ASSERT_TRUE(text.contains(invoice->number())) << text.toStdString();
    const QFontMetrics metrics(timeView->table()->font());
    EXPECT_LE(metrics.horizontalAdvance(text) + 12,
        timeView->table()->horizontalHeader()->sectionSize(status))
        << text.toStdString();

    environment.navigator()->setSection(SidebarSection::overview);
    settle();
    ASSERT_NE(overview, nullptr);
    ScreenGrab::grab(window, QStringLiteral("app-window-overview-1180.png"));
    QList<int> tops;
    for (int kind = 0; kind < 4; ++kind) {
        QWidget *card = overview->findChild<QWidget *>(QStringLiteral("overviewCard%1").arg(kind));
        ASSERT_NE(card, nullptr);
        tops.append(card->mapTo(overview, QPoint()).y());
    }
    EXPECT_EQ(tops, QList<int>(4, tops.first())) << "the cards share one row";
}

} // namespace
