/*
 * Tests the self-check's search and notification families on real models, windows and in-process
 * stores. The families add named results to one shared list, read back through
 * SelfCheck::checks(), so the tests that record clear that list before they start and again when
 * they end. Coroutine checks run to completion inside QCoro::waitFor, and only then are names,
 * results and details compared. NotificationsSandbox bundles the app environment with the
 * recorders, and its destructor takes the recorders out again.
 */
#include "app/selfcheck/SelfCheckSearch.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/search/SearchIndex.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/app/start/StartTesting.h"
#include "tests/core/documents/DocumentTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/notify/NotificationService.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/views/search/QuickOpenPanel.h"

#include <QLineEdit>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// The palette as the window carries it: shown while the model is presented.
TEST(QuickOpenSearchField, is_found_only_while_the_palette_shows)
{
    DocumentStore store;
    SearchIndex index {store.context(), [] { return QDateTime::currentDateTimeUtc(); },
        DocumentTesting::berlinCalendar()};
    QuickOpen quickOpen {&index};
    QMainWindow window;
    auto *page = new QWidget;
    window.setCentralWidget(page);
    // A visible, editable field with a search placeholder in the same page. The null results below
    // therefore show that neither the placeholder nor being a line edit is enough to be taken for
    // the palette's field.
    auto *decoy = new QLineEdit(page);
    decoy->setPlaceholderText(QStringLiteral("Search"));
    auto *panel = new QuickOpenPanel(&quickOpen, page);
    QObject::connect(&quickOpen, &QuickOpen::isPresentedChanged, panel, &QWidget::setVisible);
    // Hidden explicitly before the window shows, because showing a parent also shows the children
    // that were never hidden themselves. Without this the first expectation would meet a visible
    // palette.
    panel->setVisible(false);
    window.show();

    EXPECT_EQ(SelfCheck::searchField(&window), nullptr) << "a hidden palette has no field";
    quickOpen.setPresented(true);
    EXPECT_EQ(SelfCheck::searchField(&window), panel->searchField());
    panel->searchField()->setReadOnly(true);
    EXPECT_EQ(SelfCheck::searchField(&window), nullptr) << "only an editable field counts";
    panel->searchField()->setReadOnly(false);
    quickOpen.setPresented(false);
    EXPECT_EQ(SelfCheck::searchField(&window), nullptr);
    EXPECT_EQ(SelfCheck::searchField(nullptr), nullptr);
}

// A palette whose search leaves clients out: the client's check is still recorded, failed and
// saying what the search found, and so is the project's in a library without one.
TEST(QuickOpenRecords, a_search_without_clients_fails_the_client_check_by_name)
{
    SelfCheck::clearChecks();
    DocumentStore library;
    library.context()->insertNew<Client>()->setName(QStringLiteral("Müller GmbH"));
    // The palette's index reads this empty store, while the check gets the other store's context.
    // So the client to look for exists, but no search can find it.
    DocumentStore clientless;
    SearchIndex index {clientless.context(), [] { return QDateTime::currentDateTimeUtc(); },
        DocumentTesting::berlinCalendar()};
    QuickOpen quickOpen {&index};

    QCoro::waitFor(
        SelfCheck::checkQuickOpenRecords(&quickOpen, nullptr, nullptr, nullptr, library.context()));

    const QList<SelfCheck::Check> &checks = SelfCheck::checks();
    // An assertion, so that the test ends here instead of indexing past the end when fewer checks
    // were recorded.
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[0].name, QStringLiteral("a client opens in Clients"));
    EXPECT_FALSE(checks[0].passed);
    EXPECT_TRUE(checks[0].detail.startsWith(QStringLiteral("“Müller GmbH” finds no client")))
        << checks[0].detail.toStdString();
    // Compared as a whole, so name, result and detail all have to match.
    EXPECT_EQ(checks[1],
        (SelfCheck::Check {QStringLiteral("a project shows its invoices"), false,
            QStringLiteral("no project to search for")}));
    SelfCheck::clearChecks();
}

// Numbers compare as text, the way they read; unnumbered invoices never count.
TEST(QuickOpenSoughtInvoice, is_the_last_number_as_text)
{
    // In the first row "INV-9" beats "INV-10" because the texts first differ at the fifth
    // character, where "9" sorts after "1". The order of the invoices in the list doesn't matter:
    // the winner stands in the middle.
    const struct
    {
        const char *name;
        QStringList numbers;
        QString sought; // empty: none
    } cases[] {
        {"text order, not numeric", {"INV-10", "INV-9", "INV-1"}, "INV-9"},
        {"unnumbered ones skipped", {"", "INV-2", ""}, "INV-2"},
        {"none numbered", {"", ""}, ""},
        {"no invoices", {}, ""},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.name);
        DocumentStore store;
        QList<Document *> invoices;
        for (const QString &number : one.numbers) {
            Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft);
            invoice->setNumber(number);
            invoices.append(invoice);
        }
        const Document *sought = SelfCheck::soughtInvoice(invoices);
        // No invoice becomes a null QString, which Qt compares as equal to an empty one, so the
        // rows that expect none can share this comparison.
        EXPECT_EQ(sought ? sought->number() : QString(), one.sought);
    }
}

// The notifications family over the app's own environment, with posting recorded as in a run.
class NotificationsSandbox
{
public:
    NotificationsSandbox()
        : environment(sandbox.inputs({}))
    {
        SelfCheck::clearChecks();
        SelfCheck::installRecorders();
        // As the delegate routes a click, without its unsaved-changes question.
        environment.notifications()->open
            = [this](std::optional<QUuid> recordID, std::optional<PlannedNotification::Kind> kind) {
                  environment.openFromNotification(recordID, environment.documentsModel(), kind);
              };
    }
    ~NotificationsSandbox()
    {
        SelfCheck::clearChecks();
        // The posting hook is shared by the whole process. It is emptied so that a later test
        // doesn't post into this one's recorder.
        NotificationService::post() = {};
    }

    [[nodiscard]] Context *context() { return environment.store()->viewContext(); }

    // A sent invoice of 100.00 whose due date passed five days ago.
    void addOverdueInvoice()
    {
        // The model's own clock, so that "five days ago" is measured from the same moment the
        // model uses to decide what is overdue.
        const QDateTime now = environment.documentsModel()->now();
        const std::unique_ptr<DocumentSession> session
            = DocumentSession::newDocument(DocumentKind::invoice, nullptr, context(), now);
        // Makes sure there is a first line to carry the price, whether or not a new document
        // brings one.
        if (session->document()->sortedItems().isEmpty())
            session->addLine(nullptr, nullptr);
        session->document()->sortedItems().first()->setUnitPriceMinorUnits(10000);
        // The due date is set after marking as sent, so the explicit date is the one that stands.
        // Saving comes last and stores price, status and dates together.
        session->apply(StatusAction::markSent, now.addDays(-20));
        session->document()->setDueDate(now.addDays(-5));
        session->save();
    }

    // Returns a copy of the first check with that name, which stays valid after the list is
    // cleared, or nothing when none was recorded.
    [[nodiscard]] std::optional<SelfCheck::Check> recorded(const QString &name) const
    {
        for (const SelfCheck::Check &check : SelfCheck::checks()) {
            if (check.name == name)
                return check;
        }
        return std::nullopt;
    }

    void run()
    {
        SelfCheck::Subjects subjects;
        subjects.store = environment.store();
        subjects.business = environment.business();
        subjects.clients = environment.clients();
        subjects.documents = environment.documentsModel();
        subjects.scene.environment = &environment;
        QCoro::waitFor(SelfCheck::checkNotifications(subjects));
    }

    // Declared before the environment, which is built from its inputs and so has to be destroyed
    // first.
    StartSandbox sandbox;
    AppEnvironment environment;
};

// Up to three overdue invoices are told about one by one, more in one summary; the family's
// expectation follows its own count either way, and the rest of the family passes around it.
TEST(NotificationsFamily, expects_single_overdue_notifications_up_to_three_then_one_summary)
{
    // Three and four lie on either side of the limit. An empty detail means that only the ending,
    // such as " for 3", is compared; with four the one summary text is compared exactly.
    const struct
    {
        int overdue;
        QString detail;
    } cases[] {
        {3, QString()},
        {4, QStringLiteral("[\"4 invoices are overdue\"] for 4")},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.overdue);
        // A new sandbox for each row, so the second starts from no invoices and an empty list of
        // checks instead of adding to the first row's three.
        NotificationsSandbox fixture;
        for (int i = 0; i < one.overdue; ++i)
            fixture.addOverdueInvoice();

        fixture.run();

        const std::optional<SelfCheck::Check> told
            = fixture.recorded(QStringLiteral("overdue invoices are told about"));
        ASSERT_TRUE(told);
        EXPECT_TRUE(told->passed) << told->detail.toStdString();
        EXPECT_TRUE(told->detail.endsWith(QStringLiteral(" for %1").arg(one.overdue)));
        if (!one.detail.isEmpty())
            EXPECT_EQ(told->detail, one.detail);
        // Failures are collected as text, so that a failing run prints their names and details and
        // not just a count.
        QStringList failed;
        for (const SelfCheck::Check &check : SelfCheck::checks()) {
            if (!check.passed)
                failed.append(check.name + QStringLiteral(": ") + check.detail);
        }
        EXPECT_EQ(failed, QStringList());
        // The same twelve checks are recorded on both sides of the limit; only their details
        // follow the number of invoices.
        EXPECT_EQ(SelfCheck::checks().size(), 12);
        // The taskbar counts invoices, not notifications: with four overdue it shows 4 although a
        // single summary was posted.
        EXPECT_EQ(
            fixture.recorded(QStringLiteral("the taskbar shows how many are overdue"))->detail,
            QString::number(one.overdue));
    }
}

} // namespace
