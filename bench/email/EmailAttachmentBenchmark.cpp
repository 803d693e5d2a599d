// An invoice of 400 lines, open in its editor with the PDF preview beside it in the app's window
// (offscreen), as a PDF: through File ▸ Export (PDFSaving::exportTo, the renderer warm) and
// through the e-mail sheet (Email… on the open document, the sheet shown as the app shows it,
// until its attachment is there). Target (not asserted): the sheet's PDF within 1.5 times the
// export's. Both share the one renderer with the preview: a preview that renders again on its
// own makes every other PDF wait.

#include "bench/support/AppInputs.h"

#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/AppEnvironment.h"
#include "app/start/DocumentScreens.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/pdf/DocumentPreview.h"
#include "ui/pdf/PDFRenderer.h"
#include "ui/pdf/PDFSaving.h"
#include "ui/views/email/EmailSheet.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>
#include <utility>

namespace {

constexpr int lineCount = 400;

// The app's window as main.cpp builds it, with the e-mail sheet, over a fresh data folder.
struct App
{
    QTemporaryDir root;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<AppCommandTargets> targets;
    std::optional<AppDocumentAlerts> alerts;
    std::unique_ptr<RootView> window;
    Document *invoice = nullptr;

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
        window->presenter()->addSheet(alerts->emailSheet());
        QObject::connect(&*alerts, &AppDocumentAlerts::changed, window->presenter(),
            &DialogPresenter::refresh);
        (void)DocumentScreens::install(*window, documents(), DocumentScreens::appSlots());
        window->show();
        invoice = openInvoice();
        // With its preview beside it, as a user who checks the invoice before sending it.
        documents()->setShowsPreview(true);
        settle();
        auto *preview = window->findChild<DocumentPreview *>();
        while (preview && preview->showsProgress())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    ~App()
    {
        window.reset();
        AppDocumentAlerts::installEmailSheet({});
        alerts.reset();
        targets.reset();
        environment.reset();
    }

    [[nodiscard]] DocumentsModel *documents() const { return environment->documentsModel(); }

    // A saved invoice of lineCount lines to a client with an address, left open.
    Document *openInvoice()
    {
        Context *context = documents()->context();
        Client *client = Client::create(context, *environment->business());
        client->setName(QStringLiteral("Nordwind Logistik GmbH"));
        client->setEmail(QStringLiteral("billing@nordwind.example"));
        context->save();
        environment->navigator()->setSection(SidebarSection::invoices);
        DocumentSession *session = documents()->newDocument(DocumentKind::invoice, client);
        LineItem *after = nullptr;
        for (int line = 1; line <= lineCount; ++line) {
            after = session->addLine(after, nullptr);
            after->setTitle(QStringLiteral("Design work, iteration %1").arg(line));
            after->setQuantityThousandths(1000 * (line % 7 + 1));
            after->setUnitPriceMinorUnits(8500);
        }
        documents()->save();
        return session->document();
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Made on first use; gone with the application object, before the widgets' libraries.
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

// File ▸ Export's road for the open document.
void BM_ExportPDF(benchmark::State &state)
{
    App &app = App::shared();
    QTemporaryDir folder;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString written = QCoro::waitFor(PDFSaving::exportTo(*app.invoice,
            *app.environment->business(), folder.filePath(QStringLiteral("invoice.pdf"))));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (written.isEmpty())
            state.SkipWithError("nothing written");
        QFile::remove(written);
    }
    state.SetLabel("400 lines, the editor and its preview open");
}
BENCHMARK(BM_ExportPDF)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Email… on the open document: the sheet opens and makes its attachment.
void BM_EmailSheetPDF(benchmark::State &state)
{
    App &app = App::shared();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        app.documents()->emailOpenDocument();
        auto *composition = qobject_cast<EmailComposition *>(app.documents()->composition());
        if (!composition) {
            state.SkipWithError("no e-mail sheet");
            return;
        }
        if (composition->isPreparing()) {
            QEventLoop loop;
            QObject::connect(composition, &EmailComposition::isPreparingChanged, &loop,
                &QEventLoop::quit);
            loop.exec();
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (composition->attachments().isEmpty())
            state.SkipWithError(qPrintable(composition->failure()));
        app.documents()->cancelEmail();
        App::settle();
    }
    state.SetLabel("400 lines, the editor and its preview open, until the sheet has its PDF");
}
BENCHMARK(BM_EmailSheetPDF)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
