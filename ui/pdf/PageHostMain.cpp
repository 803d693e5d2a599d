// quillmoor-pdf-host <engine module>: serves the module's page engine to the app that started
// it (HostPageEngine) until its standard input ends. Never shows anything.
#include "ui/pdf/PageEngine.h"
#include "ui/pdf/PageHost.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>

#include <csignal>
#include <memory>

#include <sys/prctl.h>

int main(int argc, char **argv)
{
    // Standard input ending is the signal to go; this is the guard should it stay open.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A write to an app that is gone fails instead of ending the process mid-sentence.
    std::signal(SIGPIPE, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine shares its GPU resources through the application's context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        PageHost::refuse(QStringLiteral("The PDF engine was started without its module."));
    QLibrary module(arguments.at(1));
    const auto factory
        = reinterpret_cast<PageEngine::Factory>(module.resolve(PageEngine::factorySymbol));
    if (!factory)
        PageHost::refuse(module.errorString());
    PageHost host {std::unique_ptr<PageEngine>(factory())};
    return application.exec();
}
