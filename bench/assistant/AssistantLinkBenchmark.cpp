// get_money_overview as an assistant waits for it: 2,000 calls one after another through a
// real quillmoor-mcp to the app's assistant side, on a library of 50,000 documents, each timed
// from the request line written to the reply line read; beside it the tool's own time inside
// the app (from the allowed call to its record). Goals (reported, not asserted): p50 at most
// 5 ms and p99 at most 20 ms.
//
//   bench_assistant_link [--calls N]

#include "bench/support/AssistantLink.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace {

void report(const char *what, std::vector<qint64> micros, double p50Goal, double p99Goal)
{
    std::sort(micros.begin(), micros.end());
    const double p50 = AssistantLink::percentile(micros, 0.5);
    const double p99 = AssistantLink::percentile(micros, 0.99);
    std::printf("%-44s p50 %7.2f ms  p99 %7.2f ms   goal p50 <= %g ms, p99 <= %g ms%s\n", what, p50,
        p99, p50Goal, p99Goal, p50 > p50Goal || p99 > p99Goal ? "   MISSED" : "");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int calls = 2000;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--calls")); at > 0)
        calls = std::max(1, arguments.value(at + 1).toInt());

    std::printf("== get_money_overview through quillmoor-mcp, 50,000 documents, %d calls\n", calls);
    std::fflush(stdout);
    AssistantLink::Host host;
    std::vector<qint64> inside;
    QElapsedTimer toolTimer;
    host.wrapSession = [&](MCPSession &session) {
        AssistantLink::watchTools(
            session, [&](const AssistantTool &) { toolTimer.start(); },
            [&](const AssistantTool &) { inside.push_back(toolTimer.nsecsElapsed() / 1000); });
    };

    const AssistantLink::MoneyOverviewRun run = AssistantLink::timeMoneyOverview(host, calls);
    if (!run.failure.isEmpty()) {
        std::printf("FAILED: %s\n", run.failure.constData());
        return 1;
    }
    report("round trip (line written to reply read)", run.roundTrips, 5, 20);
    report("the tool inside the app", inside, 5, 20);
    return 0;
}
