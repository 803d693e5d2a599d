#include <QApplication>

#include <benchmark/benchmark.h>

// The main of the benchmark programs that make widgets: the screens are drawn off screen, so
// what is measured is the app's work, not a display's.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
