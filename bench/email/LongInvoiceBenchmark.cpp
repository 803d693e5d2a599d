// An invoice of 3,100 lines, each with 1,000 characters of details (about 780 pages), in the
// app's window (offscreen) as a user meets it: opened in its editor, its PDF previewed beside it
// (Document ▸ Show Preview), exported (Document ▸ Export PDF…, the file dialog answered) and
// attached by the e-mail sheet (Document ▸ Email…). Menu items are found by their text. The
// preview is the process's first, its engine started then, as in the app. Each step reports
// the time until it was done, the longest stretch the main thread worked without going back to
// its event loop (its own processor time between 1 ms ticks) and the longest the loop didn't
// answer by the clock (what a ping from outside waits, the thread's waits on other processes
// included). Target (not asserted): every PDF made, no stretch over 100 ms. A step that can't
// run, or isn't done within 20 minutes, fails the program. (bench_long_invoice_editor times the
// editor itself: opening the invoice and lines added over the assistant link.)

#include "bench/support/AppInputs.h"
#include "bench/support/FailedRuns.h"
#include "bench/support/LoopStep.h"

#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/AppEnvironment.h"
#include "app/start/DocumentScreens.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/pdf/DocumentPreview.h"
#include "ui/pdf/PDFRenderer.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/email/EmailSheet.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"
#include "ui/views/pdf/DocumentPreviewView.h"
#include "ui/views/pdf/PDFDocumentExporter.h"
#include "ui/views/pdf/PDFView.h"
#include "ui/views/pdf/PreviewPresenter.h"
#include "ui/views/pdf/RenderProgressBar.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;

// A step that isn't done in 20 minutes fails.
LoopStep measureStep(const std::function<void()> &act, const std::function<bool()> &done)
{
    return LoopStep::measure(act, done, 20min);
}

constexpr int defaultLineCount = 3'100;
constexpr int detailLength = 1'000;

// QUILLMOOR_BENCH_LINES makes a shorter invoice, for looking into a step without waiting
// minutes for each.
int lineCount()
{
    bool given = false;
    const int lines = qEnvironmentVariableIntValue("QUILLMOOR_BENCH_LINES", &given);
    return given && lines > 0 ? lines : defaultLineCount;
}

QString details(int line)
{
    const QString sentence = QStringLiteral(
        "Line %1: review of the delivery notes, corrections agreed on site, and the hours of "
        "the crew as signed off by the foreman. ")
                                 .arg(line);
    return sentence.repeated(detailLength / int(sentence.size()) + 1).left(detailLength);
}

void report(benchmark::State &state, const LoopStep &step)
{
    state.counters["longest_ms"] = step.longestMs;
    state.counters["longest_wall_ms"] = step.longestWallMs;
    state.counters["done_ms"] = step.wallMs;
}

// The app's window as main.cpp builds it, with the e-mail sheet, over a fresh data folder
// holding the long invoice, saved and not yet open.
struct App
{
    QTemporaryDir root;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<AppCommandTargets> targets;
    std::optional<AppDocumentAlerts> alerts;
    std::unique_ptr<RootView> window;
    // Exports through the window's file dialogs, as the app's does.
    std::unique_ptr<PDFDocumentExporter> exporter;
    std::unique_ptr<PreviewPresenter> quickLook;
    QUuid invoice;

    App()
    {
        PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
        environment = std::make_unique<AppEnvironment>(benchAppInputs(root));
        targets = std::make_unique<AppCommandTargets>(environment.get());
        alerts.emplace(documents());
        documents()->setEmailComposing(EmailComposition::factory());
        AppDocumentAlerts::installEmailSheet(
            [](QWidget *parent, std::shared_ptr<EmailComposing> composition,
                DocumentsModel *model) -> QDialog * {
                return EmailSheet::make(parent, composition, model, {});
            });
        window = std::make_unique<RootView>(environment->navigator(), targets.get());
        window->resize(RootView::defaultSize);
        window->addFooter(new RenderProgressBar(&PDFRenderer::shared()));
        exporter = std::make_unique<PDFDocumentExporter>(window.get());
        quickLook = std::make_unique<PreviewPresenter>(window.get());
        documents()->setExporting(exporter.get());
        documents()->setPreviewPresenting(quickLook.get());
        window->presenter()->addSheet(alerts->emailSheet());
        QObject::connect(&*alerts, &AppDocumentAlerts::changed, window->presenter(),
            &DialogPresenter::refresh);
        (void)DocumentScreens::install(*window, documents(), DocumentScreens::appSlots());
        invoice = storeInvoice();
        environment->navigator()->setSection(SidebarSection::invoices);
        window->show();
        QApplication::setActiveWindow(window.get());
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    ~App()
    {
        documents()->setExporting(nullptr);
        documents()->setPreviewPresenting(nullptr);
        quickLook.reset();
        exporter.reset();
        window.reset();
        AppDocumentAlerts::installEmailSheet({});
        alerts.reset();
        targets.reset();
        environment.reset();
    }

    [[nodiscard]] DocumentsModel *documents() const { return environment->documentsModel(); }

    // Straight through a session of its own: no editor is made before the measured one.
    QUuid storeInvoice()
    {
        Context *context = documents()->context();
        Client *client = Client::create(context, *environment->business());
        client->setName(QStringLiteral("Nordwind Logistik GmbH"));
        client->setEmail(QStringLiteral("billing@nordwind.example"));
        context->save();
        std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
            DocumentKind::invoice, client, context, QDateTime::currentDateTimeUtc());
        // A new invoice starts with an empty line: it is the first.
        LineItem *after = session->document()->linesInOrder().value(0);
        for (int line = 1, lines = lineCount(); line <= lines; ++line) {
            if (line > 1 || !after)
                after = session->addLine(after, nullptr);
            after->setTitle(QStringLiteral("Site work, day %1").arg(line));
            after->setDetails(details(line));
            after->setQuantityThousandths(1000 * (line % 7 + 1));
            after->setUnitPriceMinorUnits(8500);
        }
        session->save();
        return session->document()->uuid();
    }

    // The editor, once it shows.
    [[nodiscard]] DocumentEditor *editor() const
    {
        auto *editor = window->findChild<DocumentEditor *>();
        return editor && editor->isVisible() ? editor : nullptr;
    }

    // The file dialog shown over the window, if any.
    [[nodiscard]] QFileDialog *fileDialog() const
    {
        for (QFileDialog *dialog : window->findChildren<QFileDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // The menu item of the window's menu bar with this text (without its mnemonic).
    [[nodiscard]] QAction *menuItem(const QString &text) const
    {
        for (QAction *menu : window->menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction *item : menu->menu()->actions()) {
                if (item->text().remove(u'&') == text)
                    return item;
            }
        }
        return nullptr;
    }

    // Triggers the item once it is enabled; false when there is none or it stays disabled.
    [[nodiscard]] bool choose(const QString &text) const
    {
        QAction *item = menuItem(text);
        const QDeadlineTimer deadline(30s);
        while (item && !item->isEnabled() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        return true;
    }

    // The alert the window shows for a failed export, if any.
    [[nodiscard]] QString exportFailure() const { return documents()->exportFailureText(); }

    static App &shared()
    {
        static App *app = nullptr;
        if (!app) {
            app = new App;
            qAddPostRoutine([] { delete std::exchange(app, nullptr); });
        }
        return *app;
    }
};

// Opening it from the invoices list, until its editor shows and offers its preview.
void BM_OpenInEditor(benchmark::State &state)
{
    App &app = App::shared();
    for (auto _ : state) {
        Document *document = app.documents()->document(app.invoice);
        if (!document) {
            state.SkipWithError("the invoice isn't in the library");
            return;
        }
        const LoopStep opened = measureStep([&] { app.documents()->open(*document); },
            [&] {
                QAction *preview = app.menuItem(QStringLiteral("Show Preview"));
                return app.editor() && preview && preview->isEnabled();
            });
        if (!opened.finished) {
            state.SkipWithError("the editor never showed with Show Preview enabled");
            return;
        }
        state.SetIterationTime(opened.wallMs / 1000);
        report(state, opened);
    }
    state.SetLabel("3,100 lines with 1,000-character details, until the editor shows");
}

// Document ▸ Show Preview, the process's first, until the preview's view shows the PDF.
void BM_Preview(benchmark::State &state)
{
    App &app = App::shared();
    for (auto _ : state) {
        auto preview = [&] { return app.window->findChild<DocumentPreview *>(); };
        auto shows = [&] {
            const auto *view = app.window->findChild<DocumentPreviewView *>();
            const QPdfDocument *pdf = view ? view->pdfView()->document() : nullptr;
            return pdf && !view->pdfView()->isLoading() && pdf->pageCount() > 0;
        };
        const LoopStep shown = measureStep(
            [&] {
                if (!app.choose(QStringLiteral("Show Preview")))
                    state.SkipWithError("no enabled menu item \"Show Preview\"");
            },
            [&] {
                return state.error_occurred()
                    || (preview() && !preview()->failureMessage().isEmpty()) || shows();
            });
        if (state.error_occurred())
            return;
        if (!shown.finished || !preview()->failureMessage().isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("the preview failed: ")
                + (shown.finished ? preview()->failureMessage() : QStringLiteral("no answer"))));
            return;
        }
        state.SetIterationTime(shown.wallMs / 1000);
        report(state, shown);
    }
    state.SetLabel("about 780 pages, the process's first, until the preview shows them");
}

// Document ▸ Export PDF…, a name given in the file dialog, until the file is written.
void BM_Export(benchmark::State &state)
{
    App &app = App::shared();
    for (auto _ : state) {
        QTemporaryDir folder;
        bool answered = false;
        auto written = [&] {
            const QFileInfoList files
                = QDir(folder.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
            if (files.isEmpty() || PDFRenderer::shared().step() != PDFRenderer::Step::idle)
                return false;
            QFile file(files.first().absoluteFilePath());
            return file.open(QIODevice::ReadOnly) && file.size() > 6
                && file.seek(file.size() - 6) && file.readAll().contains("%%EOF");
        };
        const LoopStep exported = measureStep(
            [&] {
                if (!app.choose(QStringLiteral("Export PDF…")))
                    state.SkipWithError("no enabled menu item \"Export PDF…\"");
            },
            [&] {
                if (state.error_occurred() || !app.exportFailure().isEmpty())
                    return true;
                if (!answered) {
                    if (QFileDialog *dialog = app.fileDialog()) {
                        dialog->selectFile(folder.filePath(QStringLiteral("long invoice.pdf")));
                        QMetaObject::invokeMethod(dialog, "accept");
                        answered = true;
                    }
                    return false;
                }
                return written();
            });
        if (state.error_occurred())
            return;
        if (!answered || !exported.finished || !app.exportFailure().isEmpty()) {
            state.SkipWithError(qPrintable(!answered ? QStringLiteral("no file dialog")
                    : !app.exportFailure().isEmpty()
                    ? QStringLiteral("the export failed: ") + app.exportFailure()
                    : QStringLiteral("no file written")));
            return;
        }
        state.SetIterationTime(exported.wallMs / 1000);
        report(state, exported);
    }
    state.SetLabel("about 780 pages, the preview shown, until the file is written");
}

// Document ▸ Email…, until the sheet has its attachment.
void BM_EmailSheet(benchmark::State &state)
{
    App &app = App::shared();
    for (auto _ : state) {
        auto composition
            = [&] { return qobject_cast<EmailComposition *>(app.documents()->composition()); };
        const LoopStep attached = measureStep(
            [&] {
                if (!app.choose(QStringLiteral("Email…")))
                    state.SkipWithError("no enabled menu item \"Email…\"");
            },
            [&] {
                return state.error_occurred()
                    || (composition() && !composition()->isPreparing());
            });
        if (state.error_occurred())
            return;
        if (!attached.finished || composition()->attachments().isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("no attachment: ")
                + (attached.finished ? composition()->failure() : QStringLiteral("no answer"))));
            return;
        }
        app.documents()->cancelEmail();
        state.SetIterationTime(attached.wallMs / 1000);
        report(state, attached);
    }
    state.SetLabel("about 780 pages, the preview shown, until the sheet has its PDF");
}

BENCHMARK(BM_OpenInEditor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_EmailSheet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return FailedRuns::main(argc, argv);
}
