#include "app/selfcheck/SelfCheck.h"

#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/documents/DocumentsModel.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// A documents model over an empty store with a business, and a stand-in main window that
// shows the empty invoice list's text; the recorded checks start and end empty.
struct StandInDocuments
{
    StandInDocuments()
    {
        SelfCheck::clearChecks();
        window.setCentralWidget(new QLabel(QStringLiteral("No Invoices Yet")));
    }
    ~StandInDocuments() { SelfCheck::clearChecks(); }

    InMemoryStore store;
    Business *business = store.context()->insertNew<Business>();
    DocumentsModel documents {store.context(), business, nullptr,
        [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
        std::make_unique<ManualTimer>()};
    QMainWindow window;
};

// The family's two early ends over a stand-in window whose File menu may lack New Invoice, or
// have one that opens nothing: each ends the family with one failed check after the empty
// list's check.
TEST(DocumentsFamilyGuards, a_missing_command_or_no_session_ends_the_family)
{
    const struct
    {
        const char *command;
        SelfCheck::Check last;
        qsizetype count;
    } cases[] {
        {"New Document",
            {QStringLiteral("File › New Invoice exists"), false,
                QStringLiteral("Settings…, New Document")},
            2},
        {"New Invoice",
            {QStringLiteral("New Invoice opens the editor"), false, QStringLiteral("no session")},
            3},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.command);
        StandInDocuments standIn;
        QMainWindow &window = standIn.window;
        QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("Settings…"));
        file->addAction(QString::fromUtf8(one.command))
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QCoro::waitFor(SelfCheck::checkDocuments(&standIn.documents, &window, nullptr));

        ASSERT_EQ(SelfCheck::checks().size(), one.count);
        EXPECT_EQ(SelfCheck::checks().first().name,
            QStringLiteral("with no invoices, it says how to start"));
        EXPECT_TRUE(SelfCheck::checks().first().passed);
        EXPECT_EQ(SelfCheck::checks().last(), one.last);
    }
}

// The workflow family needs the documents family's invoice: without one it records one failed
// check and touches nothing.
TEST(WorkflowFamilyGuards, without_an_invoice_it_records_one_failed_check)
{
    StandInDocuments standIn;

    QCoro::waitFor(SelfCheck::checkWorkflow(&standIn.documents, &standIn.window, nullptr));

    EXPECT_EQ(SelfCheck::checks(),
        (QList<SelfCheck::Check> {
            {QStringLiteral("there's an invoice to work with"), false, QString()}}));
    EXPECT_FALSE(standIn.documents.session());
}

} // namespace
