#pragma once

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/DocumentScreens.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/time/TimeEntriesSource.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/editor/RecordPaymentSheet.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/onboarding/OnboardingView.h"
#include "ui/views/reports/OverviewView.h"
#include "ui/views/time/TimeView.h"
#include "ui/views/widgets/FormattedField.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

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
        // Under X11 with no window manager only the window's own request gives it the keyboard.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The questions about documents (unsaved changes, deleting) over the window, as the program
    // asks them.
    void askQuestions(AppDocumentAlerts &alerts)
    {
        for (const AppDocumentAlerts::Trigger &trigger : alerts.alerts())
            window.presenter()->addAlert(trigger);
        QObject::connect(
            &alerts, &AppDocumentAlerts::changed, window.presenter(), &DialogPresenter::refresh);
    }

    // Record Payment's sheet over the window, as the program shows it.
    void offerPayments(AppDocumentAlerts &alerts)
    {
        window.presenter()->addSheet(alerts.paymentSheet());
        QObject::connect(
            &alerts, &AppDocumentAlerts::changed, window.presenter(), &DialogPresenter::refresh);
    }

    // Record Payment from the menu for the open invoice, the amount typed, Return.
    void payByKeys(const QString &amount)
    {
        window.menus()->action(QStringLiteral("recordPayment"))->trigger();
        settle();
        auto *sheet = qobject_cast<RecordPaymentSheet *>(window.presenter()->current());
        ASSERT_NE(sheet, nullptr);
        QApplication::setActiveWindow(sheet);
        sheet->amountField()->setFocus();
        sheet->amountField()->selectAll();
        QTest::keyClicks(sheet->amountField(), amount);
        QTest::keyClick(sheet->amountField(), Qt::Key_Return);
        settle();
    }

    // The welcome of a new library over the window, active, as the program shows it: before the
    // window was ever active. Null when it doesn't show.
    OnboardingView *presentWelcome()
    {
        Onboarding *onboarding = environment.onboarding();
        if (!onboarding || !onboarding->isPresented())
            return nullptr;
        window.show();
        OnboardingView::present(onboarding, window.presenter(), window.menus()->quitAction());
        settle();
        auto *welcome = qobject_cast<OnboardingView *>(window.presenter()->current());
        if (!welcome)
            return nullptr;
        QApplication::setActiveWindow(welcome);
        return QTest::qWaitForWindowActive(welcome) ? welcome : nullptr;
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
