#include "app/selfcheck/SelfCheckRecurring.h"

#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/DocumentScreens.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/RecurringInvoices.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/app/start/StartTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

QStringList recurringCheckNames()
{
    QStringList names;
    for (const SelfCheck::Check &check : SelfCheck::checks())
        names.append(check.name);
    return names;
}

// M0 − 3 … M0 + 12 from days late in a month, in the month of the spring clock change and
// near the year's end: always the first of consecutive months at local midnight.
TEST(RecurringMonths, are_first_days_at_midnight_of_consecutive_months_across_the_year)
{
    const QTimeZone berlin("Europe/Berlin");
    const DayCalendar calendar(QCalendar(), berlin);
    for (const QDate today : {QDate(2027, 1, 31), QDate(2027, 3, 31), QDate(2026, 12, 15)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        // Late in the day, so that a month counted in seconds would land elsewhere.
        const QDateTime now(today, QTime(23, 30), berlin);
        QDate expected = QDate(today.year(), today.month(), 1).addMonths(-3);
        for (int months = -3; months <= 12; ++months) {
            const QDateTime start = SelfCheck::monthStart(now, months, calendar);
            const QDateTime local = start.toTimeZone(berlin);
            EXPECT_EQ(local.date(), expected) << months;
            EXPECT_EQ(local.time(), QTime(0, 0)) << months;
            expected = expected.addMonths(1);
        }
    }
    // Across the year's end both ways.
    const QDateTime december(QDate(2026, 12, 15), QTime(12, 0), berlin);
    EXPECT_EQ(
        SelfCheck::monthStart(december, 1, calendar).toTimeZone(berlin).date(), QDate(2027, 1, 1));
    const QDateTime january(QDate(2027, 1, 31), QTime(12, 0), berlin);
    EXPECT_EQ(
        SelfCheck::monthStart(january, -2, calendar).toTimeZone(berlin).date(), QDate(2026, 11, 1));
}

// The app's main window over a sandboxed library, with its document screens and alerts as the
// program makes them, shown and active.
class RecurringFamily : public ::testing::Test
{
protected:
    RecurringFamily()
        : environment(sandbox.inputs({}))
        , targets(&environment)
        , window(environment.navigator(), &targets)
        , alerts(environment.documentsModel())
    {
        SelfCheck::clearChecks();
        SelfCheck::setScreenshotsFolder(QString::fromLocal8Bit(qgetenv("QUILLMOOR_GRAB_DIR")));
        documents = environment.documentsModel();
        (void)DocumentScreens::install(window, documents, DocumentScreens::appSlots());
        DialogPresenter *presenter = window.presenter();
        for (const AppDocumentAlerts::Trigger &trigger : alerts.alerts())
            presenter->addAlert(trigger);
        QObject::connect(
            &alerts, &AppDocumentAlerts::changed, presenter, &DialogPresenter::refresh);
        window.resize(RootView::defaultSize);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~RecurringFamily() override
    {
        SelfCheck::clearChecks();
        SelfCheck::setScreenshotsFolder({});
    }

    [[nodiscard]] Context *context() { return environment.store()->viewContext(); }

    // What the e-mail family leaves: the client in German, billed in euros.
    void addClient(const QString &name)
    {
        Client *client = Client::create(context(), *environment.business());
        client->setName(name);
        client->setCurrencyCode(QStringLiteral("EUR"));
        client->setLanguageCode(QStringLiteral("de"));
        client->setPaymentTermsDays(14);
        context()->save();
    }

    void run()
    {
        SelfCheck::Subjects subjects;
        subjects.store = environment.store();
        subjects.business = environment.business();
        subjects.documents = documents;
        subjects.window = &window;
        QCoro::waitFor(SelfCheck::checkRecurring(subjects));
    }

    [[nodiscard]] QList<Document *> invoices() const
    {
        return documents->documents({DocumentKind::invoice});
    }

    StartSandbox sandbox;
    AppEnvironment environment;
    AppCommandTargets targets;
    RootView window;
    AppDocumentAlerts alerts;
    DocumentsModel *documents = nullptr;
};

// The whole life of the template through the real window: every check passes, in order, and the
// six invoices stay without a link to the deleted template.
TEST_F(RecurringFamily, a_german_client_passes_every_check_and_leaves_six_unlinked_invoices)
{
    addClient(QStringLiteral("Müller GmbH"));

    run();

    const QStringList names = recurringCheckNames();
    EXPECT_EQ(names.size(), 36) << names.join(u'\n').toStdString();
    EXPECT_EQ(names.value(0), QStringLiteral("Go › Recurring shows it"));
    EXPECT_EQ(names.value(names.size() - 1), QStringLiteral("deleting it keeps its invoices"));
    for (const SelfCheck::Check &check : SelfCheck::checks())
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    EXPECT_TRUE(RecurringInvoices::all(context()).isEmpty());
    const QList<Document *> made = invoices();
    ASSERT_EQ(made.size(), 6);
    for (const Document *invoice : made) {
        EXPECT_EQ(invoice->sourceDocument(), nullptr) << invoice->number().toStdString();
        EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    }
    EXPECT_TRUE(documents->madeByRecurring().isEmpty());
    EXPECT_EQ(documents->session(), nullptr);
    EXPECT_EQ(environment.navigator()->section(), SidebarSection::invoices);
}

// The first guard: a store without a client of exactly that name gets one failed check and is
// left alone.
TEST_F(RecurringFamily, without_the_client_records_only_that_and_changes_nothing)
{
    addClient(QStringLiteral("Mueller GmbH"));
    environment.navigator()->setSection(SidebarSection::clients);

    run();

    EXPECT_EQ(SelfCheck::checks(),
        (QList<SelfCheck::Check> {{QStringLiteral("there's a client to bill"), false, QString()}}));
    EXPECT_EQ(environment.navigator()->section(), SidebarSection::clients);
    EXPECT_EQ(documents->documents({DocumentKind::invoice, DocumentKind::recurring}).size(), 0);
    EXPECT_EQ(documents->session(), nullptr);
}

// The second guard: a File › New Recurring Invoice that opens nothing ends the family after
// the empty list's checks.
TEST_F(RecurringFamily, a_command_that_opens_nothing_ends_after_the_empty_list)
{
    addClient(QStringLiteral("Müller GmbH"));
    QMenu *file = nullptr;
    for (QAction *action : window.menuBar()->actions()) {
        if (action->menu() && action->text().remove(u'&') == QStringLiteral("File"))
            file = action->menu();
    }
    ASSERT_NE(file, nullptr);
    for (QAction *action : file->actions()) {
        if (action->text().remove(u'&') == QStringLiteral("New Recurring Invoice"))
            action->disconnect();
    }

    run();

    EXPECT_EQ(recurringCheckNames(),
        (QStringList {QStringLiteral("Go › Recurring shows it"),
            QStringLiteral("it starts empty, and says what it's for"),
            QStringLiteral("File › New Recurring Invoice starts one")}));
    EXPECT_FALSE(SelfCheck::checks().last().passed);
    EXPECT_TRUE(RecurringInvoices::all(context()).isEmpty());
}

} // namespace
