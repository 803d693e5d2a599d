#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main of the benchmark programs that need only an event loop's application object (their
// store contexts post their change notices through it).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
