// get_money_overview as an assistant waits for it: 2,000 calls one after another through a
// real quillmoor-mcp to the app's assistant side, on a library of 50,000 documents, by the
// protocol SDK's own client as an assistant app makes them, each timed from the call to its
// result in hand (after a few untimed ones in its new Node); beside them the same calls by a bare line client (request line written to
// reply line read), which leaves out the SDK's and Node's share, and the tool's own time inside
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

    int status = 0;
    const auto measure = [&](const char *what, const AssistantLink::MoneyOverviewRun &run) {
        if (run.failure.isEmpty()) {
            report(what, run.roundTrips, 5, 20);
            report("  the tool inside the app meanwhile", inside, 5, 20);
        } else {
            std::printf("%-44s FAILED: %s\n", what, run.failure.constData());
            status = 1;
        }
        inside.clear();
    };
    measure("the SDK's client (call to result)", AssistantLink::timeMoneyOverviewWithSDK(host, calls));
    measure("a line client (line written to reply read)", AssistantLink::timeMoneyOverview(host, calls));
    return status;
}
