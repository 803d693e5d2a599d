/*
 * Loads and prints one page as a small state machine in m_step, with a stall watch beside it.
 * open() and print() set the step and start watch(). The engine's answer or timeOut() ends the
 * step, and whichever comes first moves m_step on, so that the other is ignored. checkProgress()
 * samples the processor time of the helper processes and restarts the stall clock when it has
 * changed. retire() deletes the page, or leaves that to finishPrinting() while the engine still
 * prints.
 */
#include "ui/pdf/RenderPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPointer>
#include <QWebEngineLoadingInfo>

#include <optional>

#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// How often a running step looks for progress, at most.
constexpr std::chrono::milliseconds progressCheck {500};

struct ProcessTimes
{
    qint64 parent = 0;
    int64_t ticks = 0;
};

// The parent and the user and system time of a process, from /proc/<pid>/stat; nothing for a
// process that is gone.
std::optional<ProcessTimes> readProcess(const QString &pid)
{
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.read(1024);
    // The command name in parentheses may hold spaces and parentheses itself.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // Skips the parenthesis and the space after it: "12 (a) b) S 1 …" gives S as fields[0] and the
    // parent, 1, as fields[1].
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // After the name: state, ppid, …, utime (12th), stime (13th).
    if (fields.size() < 13)
        return std::nullopt;
    return ProcessTimes {fields[1].toLongLong(), fields[11].toLongLong() + fields[12].toLongLong()};
}

} // namespace

// Takes a snapshot of the running processes, then walks the tree down from this one. This
// process's own time is left out, and a helper that has exited no longer counts, so the sum can
// fall.
int64_t RenderPage::helperTicks()
{
    std::unordered_map<qint64, ProcessTimes> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // /proc also holds entries that are no process, such as "sys" and "self".
        if (!number)
            continue;
        if (const std::optional<ProcessTimes> times = readProcess(entry))
            processes.emplace(pid, *times);
    }
    std::unordered_map<qint64, std::vector<qint64>> children;
    for (const auto &[pid, times] : processes)
        children[times.parent].push_back(pid);
    int64_t ticks = 0;
    std::vector<qint64> waiting {qint64(::getpid())};
    while (!waiting.empty()) {
        const qint64 pid = waiting.back();
        waiting.pop_back();
        const auto found = children.find(pid);
        if (found == children.end())
            continue;
        for (const qint64 child : found->second) {
            ticks += processes[child].ticks;
            waiting.push_back(child);
        }
    }
    return ticks;
}

RenderPage::RenderPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    connect(&m_timer, &QTimer::timeout, this, &RenderPage::checkProgress);
    connect(this, &QWebEnginePage::loadingChanged, this, &RenderPage::finishLoading);
    connect(this, &QWebEnginePage::loadProgress, this, [this] {
        if (m_step == Step::loading)
            noteProgress();
    });
}

void RenderPage::open(const QUrl &url, std::chrono::milliseconds stallLimit)
{
    // The address and the step must be set before load(): acceptNavigationRequest() turns away a
    // main frame address other than m_url, and finishLoading() ignores what comes outside the
    // loading step.
    m_url = url;
    m_step = Step::loading;
    watch(stallLimit);
    load(url);
}

void RenderPage::print(const QPageLayout &layout, std::chrono::milliseconds stallLimit)
{
    m_step = Step::printing;
    watch(stallLimit);
    // The engine may answer after the page is gone; the guarded pointer is null then.
    QPointer<RenderPage> self(this);
    printToPdf(
        [self](const QByteArray &pdf) {
            if (self)
                self->finishPrinting(pdf);
        },
        layout);
}

void RenderPage::retire()
{
    // Tells finishPrinting() to delete the page once the engine has answered.
    m_retired = true;
    m_timer.stop();
    // A print given up (cancelled) answers no one: the next render may be waiting already.
    if (m_step == Step::printing)
        m_step = Step::abandonedPrint;
    // The engine does not survive losing a page in the middle of printing it.
    if (m_step != Step::printing && m_step != Step::abandonedPrint)
        deleteLater();
}

void RenderPage::finishLoading(const QWebEngineLoadingInfo &info)
{
    // Drops the start notice, news of another address, and a late answer to a load that timeOut()
    // has already ended.
    if (m_step != Step::loading || info.url() != m_url
        || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // The step is closed before loaded() goes out, so a slot may start print() at once without its
    // step being overwritten here.
    m_step = Step::idle;
    m_timer.stop();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        emit loaded(QString());
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        emit loaded(QCoreApplication::translate("PDFRenderer", "Loading the page was stopped."));
        break;
    default:
        emit loaded(info.errorString().isEmpty()
                ? QCoreApplication::translate("PDFRenderer", "The page couldn't be loaded.")
                : info.errorString());
        break;
    }
}

void RenderPage::finishPrinting(const QByteArray &pdf)
{
    // Kept before the reset, because a print abandoned by timeOut() or retire() must not emit
    // printed().
    const Step step = m_step;
    m_step = Step::idle;
    m_timer.stop();
    if (step == Step::printing)
        emit printed(pdf);
    if (m_retired)
        deleteLater();
}

void RenderPage::watch(std::chrono::milliseconds stallLimit)
{
    m_stallLimit = stallLimit;
    m_helperTicks = helperTicks();
    m_sinceProgress.start();
    // Looks four times per limit, but at least every 500 ms: a limit of 1 s gives 250 ms, one of
    // 30 s gives 500 ms rather than 7.5 s.
    m_timer.start(std::clamp(stallLimit / 4, std::chrono::milliseconds(0), progressCheck));
}

void RenderPage::checkProgress()
{
    if (m_step != Step::loading && m_step != Step::printing) {
        m_timer.stop();
        return;
    }
    const int64_t ticks = helperTicks();
    // Compared for any change, not for growth: when a helper with 300 of 800 ticks exits, the sum
    // drops to 500.
    if (ticks != m_helperTicks) {
        m_helperTicks = ticks;
        noteProgress();
    }
    // Comes after the sampling, so that work found just now still saves the step.
    if (m_sinceProgress.elapsed() >= m_stallLimit.count())
        timeOut();
}

void RenderPage::noteProgress()
{
    m_sinceProgress.start();
}

void RenderPage::timeOut()
{
    m_timer.stop();
    if (m_step == Step::loading) {
        // Idle before Stop, so that the stopped notice this brings about doesn't emit loaded() a
        // second time.
        m_step = Step::idle;
        triggerAction(Stop);
        emit loaded(
            QCoreApplication::translate("PDFRenderer", "Loading the page stopped making progress."));
    } else if (m_step == Step::printing) {
        // The engine may still answer; that answer is dropped.
        m_step = Step::abandonedPrint;
        emit printed(QByteArray());
    }
}

bool RenderPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (isMainFrame)
        return url == m_url;
    // Frames inside the page may show only content that is written into their address.
    return url.scheme() == QLatin1String("data");
}

void RenderPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // Blocked resources are reported here; they are expected and not worth a log line.
}

#include "moc_RenderPage.cpp"
