/*
 * Drives the PDF export dialogs the way a person would and checks what ends up on disk. An export
 * is a coroutine that runs at once up to its file dialog and waits there; the test finds that
 * dialog under the shared parent widget, answers it, waits for the task and then looks into a
 * temporary folder. The fixture's documents and its set of gone ids feed the lookup that the
 * export calls, so a test can let a document vanish while the dialog is open. The dialog has to be
 * answered before the task is waited for, or the wait would not end.
 */
#include "ui/views/pdf/PDFExportDialogs.h"

#include "ui/views/pdf/PDFDocumentExporter.h"
#include "ui/pdf/PDFRenderer.h"

#include "core/model/Document.h"
#include "core/model/Business.h"
#include "ui/models/lock/AppLock.h"
#include "tests/core/print/PrintTesting.h"
#include "tests/ui/pdf/PdfInspection.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A QCoro::Task<> carries no value to check, so this wraps it in one that yields true. An
// exception from the export is rethrown at the co_await, so true also means that the export ended
// without throwing.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Returns the file dialog now showing under the parent, or null, which callers must check before
// they use it.
QFileDialog *openDialog(QWidget &parent)
{
    // Gives waiting events a turn first, so that a dialog about to open is found as well.
    QApplication::processEvents();
    // An earlier dialog may not be deleted yet.
    const auto dialogs = parent.findChildren<QFileDialog *>();
    // Tests that export twice under the same parent may still have the first, hidden dialog among
    // its children; the visibility check picks the current one.
    for (QFileDialog *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Runs the event loop, as the app does, until `task` is done or `limit` has passed.
template<class T>
bool settles(const QCoro::Task<T> &task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    // Two timers can end the loop: the poll, once it sees the task ready, and the single shot at
    // the limit. A task that is ready from the start still waits for the first tick, about 10 ms.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (task.isReady())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    // Asks the task itself and not which timer fired, so a task that finishes right at the limit
    // counts as done.
    return task.isReady();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so a missing PDF fails the caller's comparison
    // with a readable message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PDFExportDialogsTest : public ::testing::Test
{
protected:
    // Two documents let the folder export be told from a single one by its count. The language is
    // fixed because the tests expect English file names such as "Invoice INV-1.pdf".
    PDFExportDialogsTest()
    {
        for (const char *number : {"INV-1", "INV-2"}) {
            auto *document = store.insert<Document>();
            document->setLanguageCode(QStringLiteral("en"));
            document->setNumber(QString::fromUtf8(number));
            documents.append(document);
        }
    }

    // Finds the documents that the test hasn't marked gone.
    DocumentExporting::Lookup lookup()
    {
        // The lambda reads the gone set on each call, so an id added after the export began is
        // missing at the next lookup. It holds a pointer to the fixture, so the lookup must not
        // outlive the test.
        return {[this](const QUuid &id) -> const Document * {
                    for (const Document *document : std::as_const(documents)) {
                        if (document->uuid() == id && !gone.contains(id))
                            return document;
                    }
                    return nullptr;
                },
            [this]() -> const Business * { return &store.business(); }};
    }

    // Keeps the order of insertion: ids()[0] belongs to INV-1.
    QList<QUuid> ids() const
    {
        QList<QUuid> ids;
        for (const Document *document : documents)
            ids.append(document->uuid());
        return ids;
    }

    // The first document goes while the save dialog shows; then A.pdf is chosen. False when no
    // dialog showed.
    bool answeredOnceGone()
    {
        QFileDialog *dialog = openDialog(parent);
        if (!dialog)
            return false;
        dialog->setDirectory(folder.path());
        dialog->selectFile(folder.filePath(QStringLiteral("A.pdf")));
        // Marked gone before the answer, because the export may go on as soon as the dialog is
        // accepted.
        gone.insert(ids()[0]);
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so going through the base class still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();
        return true;
    }

    PrintStore store;
    QList<const Document *> documents;
    QSet<QUuid> gone;
    QWidget parent;
    QTemporaryDir folder;
};

TEST_F(PDFExportDialogsTest, cancelling_the_save_dialog_writes_nothing)
{
    QCoro::Task<bool> task
        = finished(PDFExportDialogs::exportOne(&parent, documents[0]->uuid(), lookup()));
    QFileDialog *dialog = openDialog(parent);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Before anyone chooses, the selection holds the suggested name. value(0) gives an empty
    // string for an empty list, so a missing suggestion fails the check and doesn't crash.
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("Invoice INV-1.pdf")));
    // Points the dialog at the watched folder, so that a file written despite the cancel would be
    // found there.
    dialog->setDirectory(folder.path());

    dialog->reject();

    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(PDFExportDialogsTest, nothing_is_written_once_the_app_is_locked)
{
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Set before the lock is built, since a lock that is enabled when it is created starts locked.
    settings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&settings, false);
    AppLock::setShared(&lock);
    // Declared after the lock, so it runs first on the way out: the shared pointer is cleared
    // before the lock is destroyed, also when an ASSERT returns early.
    const auto unshare = qScopeGuard([] { AppLock::setShared(nullptr); });
    // The fixture's folder already holds settings.ini and could not be expected empty, so the
    // exports get a folder of their own.
    QTemporaryDir target;

    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "folder dialog" : "save dialog");
        QCoro::Task<bool> task = finished(many
                ? PDFExportDialogs::exportMany(&parent, ids(), lookup())
                : PDFExportDialogs::exportOne(&parent, documents[0]->uuid(), lookup()));
        QFileDialog *dialog = openDialog(parent);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(target.path());
        // The folder dialog is answered with the folder itself, the save dialog with a file inside
        // it.
        dialog->selectFile(many ? target.path() : target.filePath(QStringLiteral("A.pdf")));

        // The user answers in the same moment the lock engages.
        static_cast<QDialog *>(dialog)->accept();

        EXPECT_TRUE(QCoro::waitFor(std::move(task)));
        EXPECT_TRUE(QDir(target.path()).isEmpty());
    }
}

TEST_F(PDFExportDialogsTest, a_document_gone_while_the_save_dialog_was_open_is_not_written)
{
    // The id is found when the export starts and missing when it is looked for after the answer,
    // so the export has nothing left to write.
    QCoro::Task<bool> task = finished(PDFExportDialogs::exportOne(&parent, ids()[0], lookup()));
    ASSERT_TRUE(answeredOnceGone());

    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The window's events as the dialog goes (its activation walks every widget) and the read of a
// long document held the window in one go when the export resumed at once.
TEST_F(PDFExportDialogsTest, the_windows_events_as_the_dialog_goes_run_before_the_document_is_read)
{
    const DocumentExporting::Lookup found = lookup();
    bool windowEventRan = false;
    // Empty means that no second lookup happened, which the test reports apart from a lookup that
    // came too early.
    std::optional<bool> ranBeforeTheRead;
    int lookups = 0;
    const DocumentExporting::Lookup watched {
        [&](const QUuid &id) -> const Document * {
            // The first lookup comes before the dialog, the second after its answer; the flag is
            // sampled at that second one.
            if (++lookups == 2)
                ranBeforeTheRead = windowEventRan;
            return found.document(id);
        },
        found.business};
    QCoro::Task<bool> task = finished(PDFExportDialogs::exportOne(&parent, ids()[0], watched));
    // Gone by the time it is looked for again: nothing renders.
    ASSERT_TRUE(answeredOnceGone());
    // Stands for the events waiting in the window's queue. Had the export resumed inside accept(),
    // the second lookup would already have sampled false.
    QTimer::singleShot(0, [&] { windowEventRan = true; });

    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
    ASSERT_TRUE(ranBeforeTheRead.has_value()) << "the document was never looked for again";
    EXPECT_TRUE(*ranBeforeTheRead) << "the document was read before the window's waiting events";
}

TEST_F(PDFExportDialogsTest, the_folder_dialog_names_the_count)
{
    QCoro::Task<bool> task
        = finished(PDFExportDialogs::exportMany(&parent, ids(), lookup()));
    QFileDialog *dialog = openDialog(parent);
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Export 2 PDFs"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);

    // Answering lets the waiting coroutine finish; otherwise the wait below would hang.
    dialog->reject();

    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
}

TEST_F(PDFExportDialogsTest, a_dialog_answered_from_the_event_loop_lets_the_export_go_on)
{
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "folder dialog" : "save dialog");
        QCoro::Task<bool> task = finished(many
                ? PDFExportDialogs::exportMany(&parent, ids(), lookup())
                : PDFExportDialogs::exportOne(&parent, documents[0]->uuid(), lookup()));
        QFileDialog *dialog = openDialog(parent);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder.path());

        // A person's click arrives from the event loop, where a dialog that deleted itself on
        // closing would be gone before the export heard its answer.
        QTimer::singleShot(0, dialog, &QDialog::reject);

        // The queued reject runs inside this event loop, so the export hears its answer with the
        // loop underneath, as in the running app.
        EXPECT_TRUE(settles(task));
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}

TEST_F(PDFExportDialogsTest, export_through_the_dialog_writes_a_sound_pdf_and_never_replaces)
{
    // Takes the suggested name beforehand, so even the first export has to find another one.
    const QString taken = folder.filePath(QStringLiteral("Invoice INV-1.pdf"));
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Any question the dialog asks is noted and answered "No".
    QStringList asked;
    // A modal message box runs its own event loop and would block the test, but timers still fire
    // in there, so this one can close the box.
    QTimer questions;
    QObject::connect(&questions, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked.append(box->text());
            box->reject();
        }
    });
    questions.start(20);

    // Round one finds the plain name taken and writes "Invoice INV-1 2.pdf"; round two finds both
    // taken and writes "Invoice INV-1 3.pdf".
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QCoro::Task<bool> task
            = finished(PDFExportDialogs::exportOne(&parent, documents[0]->uuid(), lookup()));
        QFileDialog *dialog = openDialog(parent);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder.path());
        // These are the object names inside Qt's own file dialog. A native dialog has no such
        // children, and the ASSERTs below would then stop the test.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        QPushButton *save = buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);

        // The person keeps the suggested name, which a file already has, and saves.
        name->selectAll();
        // The keys replace the selected text. No extension is typed, yet the files expected below
        // end in ".pdf".
        QTest::keyClicks(name, QStringLiteral("Invoice INV-1"));
        QTest::mouseClick(save, Qt::LeftButton);

        // A real render runs here, so the limit is raised from 10 to 60 seconds.
        ASSERT_TRUE(settles(task, std::chrono::seconds(60)));
    }

    EXPECT_EQ(asked, QStringList()) << "nothing is replaced, so nothing is asked";
    EXPECT_EQ(contentOf(taken), "old");
    // Hidden files are listed too, so a leftover temporary file would show up. Sorting by name
    // puts "INV-1 2.pdf" before "INV-1.pdf", as a space sorts before a dot.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({QStringLiteral("Invoice INV-1 2.pdf"), QStringLiteral("Invoice INV-1 3.pdf"),
            QStringLiteral("Invoice INV-1.pdf")}));
    for (const char *written : {"Invoice INV-1 2.pdf", "Invoice INV-1 3.pdf"}) {
        SCOPED_TRACE(written);
        const QByteArray pdf = contentOf(folder.filePath(QString::fromUtf8(written)));
        EXPECT_EQ(PdfInspection::problems(pdf), QStringList());
        EXPECT_TRUE(PdfInspection::pageText(pdf, 0).contains(QStringLiteral("INV-1")));
    }
}

// The user's Cancel of a long render ends the export as a cancelled save dialog does: nothing
// written and nothing said (the progress bar's Cancel was the answer).
TEST_F(PDFExportDialogsTest, an_export_whose_render_is_cancelled_ends_silently)
{
    // Uses the exporter directly, so that a Failure it throws reaches the test and can be noted.
    PDFDocumentExporter exporter(&parent);
    std::optional<QString> failure;
    bool ended = false;
    // A coroutine lambda reads its captures through the lambda object. It is kept in a variable
    // because a temporary would be gone once the coroutine first waits.
    const auto run = [&]() -> QCoro::Task<> {
        try {
            co_await exporter.exportOne(documents[0]->uuid(), lookup());
        } catch (const DocumentExporting::Failure &error) {
            failure = error.message();
        }
        // Reached with or without a Failure, so `ended` says that the export is over and `failure`
        // how.
        ended = true;
    };
    QCoro::Task<> task = run();
    QFileDialog *dialog = openDialog(parent);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(folder.path());
    dialog->selectFile(folder.filePath(QStringLiteral("Invoice INV-1.pdf")));
    // Calls the protected slot by name through Qt's meta-object system.
    QMetaObject::invokeMethod(dialog, "accept");
    PDFRenderer &renderer = PDFRenderer::shared();
    const QDeadlineTimer started(30'000);
    // Runs events until the shared renderer leaves idle, as cancelling earlier would find no
    // render to cancel. An export that ends early or 30 seconds without a start also leave the
    // loop, and the ASSERT then reports it.
    while (!ended && renderer.step() == PDFRenderer::Step::idle && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_NE(renderer.step(), PDFRenderer::Step::idle) << "the render never started";

    renderer.cancel();

    EXPECT_TRUE(settles(task));
    EXPECT_TRUE(ended);
    // No Failure was thrown, so a caller has no message to show.
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
