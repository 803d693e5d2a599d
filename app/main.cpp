#include "app/start/AppDelegate.h"
#include "app/start/AppEnvironment.h"
#include "app/start/ProgramEntry.h"
#include "app/start/ProgramOptions.h"
#include "core/values/Identity.h"
#include "ui/models/lock/AppLock.h"

#include <QApplication>
#include <QMainWindow>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    // Read before any Qt object exists: the one-shot options touch nothing of the app.
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ProgramOptions options = ProgramOptions::parse(arguments);
    if (const std::optional<int> exitCode = ProgramEntry::answerPrintOptions(options, stdout))
        return *exitCode;
    if (!options.usageError().isEmpty()) {
        std::fprintf(stderr, "quillmoor: %s\n", options.usageError().toLocal8Bit().constData());
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(Identity::productName());

    AppEnvironment environment(AppEnvironment::processInputs(arguments));
    AppEnvironment::setShared(&environment);
    // The first use of the composition root: it makes the settings (in an automated run,
    // wiping their suite) before any window exists.
    AppLock::setShared(environment.lock());

    AppDelegate delegate(&environment);

    // Until the main window lands, an empty window shows that the app starts.
    QMainWindow window;
    window.setWindowTitle(Identity::productName());
    window.resize(1180, 760);
    window.show();

    delegate.launch();
    return QApplication::exec();
}
