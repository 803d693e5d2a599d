#include "app/selfcheck/SelfCheck.h"

#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/documents/DocumentsModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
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

// The editor's toolbar is read as a screen reader reads it: a Save drawn as an icon alone, with
// no name, fails the check by name though a button is there.
TEST(EditorToolbarNames, a_save_without_a_name_fails_the_check)
{
    for (const bool nameless : {false, true}) {
        SCOPED_TRACE(nameless ? "nameless" : "named");
        SelfCheck::clearChecks();
        QMainWindow window;
        auto *toolbar = new QWidget;
        toolbar->setObjectName(QStringLiteral("editorToolbar"));
        auto *layout = new QHBoxLayout(toolbar);
        for (const char *name : {"Invoices", "Email", "Preview", "Save"})
            layout->addWidget(new QPushButton(QString::fromLatin1(name)));
        if (nameless) {
            auto *save = toolbar->findChildren<QPushButton *>().constLast();
            save->setText(QString());
            save->setIcon(window.style()->standardIcon(QStyle::SP_DialogSaveButton));
        }
        window.setCentralWidget(toolbar);
        window.show();

        SelfCheck::checkEditorToolbar(&window);

        ASSERT_EQ(SelfCheck::checks().size(), 1);
        const SelfCheck::Check &check = SelfCheck::checks().constFirst();
        EXPECT_EQ(check.name, QStringLiteral("the editor's buttons are named for what they do"));
        EXPECT_EQ(check.passed, !nameless);
        EXPECT_EQ(check.detail,
            nameless ? QStringLiteral("[\"Invoices\", \"Email\", \"Preview\", \"\"]")
                     : QStringLiteral("[\"Invoices\", \"Email\", \"Preview\", \"Save\"]"));
    }
    SelfCheck::clearChecks();
}

} // namespace
