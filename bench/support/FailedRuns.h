#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

// Prints as the console does and remembers whether a run could not be made: the main of the
// window benchmarks whose steps fail the program when one can't run.
class FailedRuns : public benchmark::ConsoleReporter
{
public:
    bool any = false;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            any = any || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }

    // Runs the registered benchmarks off screen; 1 when any could not be made.
    static int main(int argc, char **argv)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        FailedRuns reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        return reporter.any ? 1 : 0;
    }
};
