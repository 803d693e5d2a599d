// A new invoice from File ▸ New Invoice to an editor ready for typing: the editor shown, with
// the keyboard focus in the first line's title, in the app's window (offscreen) over a small
// library of a fresh data folder. The app is warm: one invoice was opened and closed before.
// Target (not asserted): under 200 ms. The preview pane is off, as it is for a new user; the
// preview fills in after the editor anyway.

#include "bench/support/AppInputs.h"

#include "app/start/AppCommandTargets.h"
#include "app/start/AppEnvironment.h"
#include "app/start/DocumentScreens.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/RootView.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The app's window as main.cpp builds it, over a data folder with a few clients and invoices.
struct App
{
    QTemporaryDir root;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<AppCommandTargets> targets;
    std::unique_ptr<RootView> window;

    App()
    {
        environment = std::make_unique<AppEnvironment>(benchAppInputs(root));
        targets = std::make_unique<AppCommandTargets>(environment.get());
        window = std::make_unique<RootView>(environment->navigator(), targets.get());
        window->resize(RootView::defaultSize);
        (void)DocumentScreens::install(*window, documents(), DocumentScreens::appSlots());
        fill();
        window->show();
        settle();
    }

    ~App()
    {
        window.reset();
        targets.reset();
        environment.reset();
    }

    [[nodiscard]] DocumentsModel *documents() const { return environment->documentsModel(); }

    // Ten clients and thirty saved invoices.
    void fill()
    {
        Context *context = documents()->context();
        QList<Client *> clients;
        for (int i = 0; i < 10; ++i) {
            auto *client = context->insertNew<Client>();
            client->setName(QStringLiteral("Client %1").arg(i));
            clients.append(client);
        }
        context->save();
        // Straight through sessions: no editor is made before the measured one.
        for (int i = 0; i < 30; ++i) {
            std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
                DocumentKind::invoice, clients[i % clients.size()], context,
                QDateTime::currentDateTimeUtc());
            session->save();
        }
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // The first line's title field, once it has the focus in a shown editor.
    [[nodiscard]] bool readyForTyping() const
    {
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return field && field->objectName() == u"lineTitle" && field->isVisible();
    }

    // File ▸ New Invoice through the window's menu, until the first line takes typing.
    void newInvoice()
    {
        window->menus()->action(QStringLiteral("newInvoice"))->trigger();
        while (!readyForTyping())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The frame that shows it.
        QCoreApplication::processEvents();
    }

    void discard()
    {
        documents()->close();
        settle();
    }
};

// The first new invoice of the process: the editor's widgets, fonts and icons are made for the
// first time.
void BM_FirstNewInvoiceAfterStart(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        App app;
        QApplication::setActiveWindow(app.window.get());
        state.ResumeTiming();
        app.newInvoice();
        state.PauseTiming();
        app.discard();
        state.ResumeTiming();
    }
    state.SetLabel("File > New Invoice to the first line focused, first in the process");
}
BENCHMARK(BM_FirstNewInvoiceAfterStart)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NewInvoiceReadyForTyping(benchmark::State &state)
{
    App app;
    QApplication::setActiveWindow(app.window.get());
    app.newInvoice();
    app.discard();
    for (auto _ : state) {
        app.newInvoice();
        state.PauseTiming();
        app.discard();
        state.ResumeTiming();
    }
    state.SetLabel("File > New Invoice to the first line focused, warm app, target < 200 ms");
}
BENCHMARK(BM_NewInvoiceReadyForTyping)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
