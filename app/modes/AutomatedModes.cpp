/*
 * Chooses the automated mode that the command line asked for and starts it. A self-check report
 * path comes before a samples folder, and both come before the assistant test server and the demo
 * options, which can run together. The sample renders and demos are coroutines that report through
 * one shared ending, which prints a problem to stderr and has the delegate end the process. Exit
 * code 0 means no problem, 1 a failed run and 2 a currency option that couldn't be read.
 */
#include "app/modes/AutomatedModes.h"

#include "app/sample/DemoModes.h"
#include "app/sample/SampleRendering.h"
#include "app/selfcheck/SelfCheck.h"
#include "app/start/AppDelegate.h"
#include "app/start/AppEnvironment.h"

#include <QTimer>

#include <cstdio>

namespace {

void endRun(const Scene &scene, int exitCode, const QString &problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "quillmoor: %s\n", problem.toLocal8Bit().constData());
    if (scene.delegate)
        scene.delegate->endProcess(exitCode);
}

// Both arguments are taken by value: the timer's lambda and its captures may be gone while this
// coroutine is suspended, and a reference into them would dangle.
QCoro::Task<> renderSamples(QString folder, Scene scene)
{
    const SampleRendering::CurrencyOption currency
        = SampleRendering::currencyOption(scene.environment->options().arguments());
    if (!currency.error.isEmpty()) {
        endRun(scene, 2, currency.error);
        co_return;
    }
    const QString problem
        = co_await SampleRendering::renderAll(folder, scene.environment->business(), currency.code);
    endRun(scene, problem.isEmpty() ? 0 : 1, problem);
}

QCoro::Task<> runDemo(QString option, Scene scene)
{
    const QString problem = co_await SampleRendering::runDemo(option, scene);
    // The first mode to end ends the process, and the others with it.
    endRun(scene, problem.isEmpty() ? 0 : 1, problem);
}

} // namespace

void AutomatedModes::start(const Scene &scene)
{
    if (!scene.environment)
        return;
    if (const std::optional<QString> &report = scene.environment->selfCheckReportPath())
        SelfCheck::start(*report, scene);
    else if (const std::optional<QString> &folder = scene.environment->renderSamplesFolder()) {
        // From inside the event loop: ending the process before it runs would be lost.
        QTimer::singleShot(0, [folder = *folder, scene] { renderSamples(folder, scene); });
    } else {
        // Tested apart from the demo options below, so the server can run beside a demo.
        if (scene.environment->options().contains(QStringLiteral("--assistant-test-server"))) {
            // Ready or not, from inside the event loop; once ready it serves until it quits.
            QTimer::singleShot(0, [scene] {
                const QString problem = SampleRendering::startAssistantTestServer(scene);
                if (!problem.isEmpty())
                    endRun(scene, 1, problem);
            });
        }
        for (const QString &option : SampleRendering::demoOptions()) {
            if (scene.environment->options().contains(option))
                QTimer::singleShot(0, [option, scene] { runDemo(option, scene); });
        }
    }
}
