#include "app/start/TerminationSignal.h"

#include "app/start/SystemLog.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// [0] read end, [1] write end; -1 while no handler is installed.
int g_pipe[2] = {-1, -1};
// What the signals did before the handler was installed, restored with it.
struct sigaction g_formerTerm = {};
struct sigaction g_formerInt = {};
bool g_handlesInt = false;
// Lock-free, so the handler may read and write them.
std::atomic<bool> g_quitWaiting {false};
std::atomic<bool> g_interrupted {false};
static_assert(std::atomic<bool>::is_always_lock_free);

void setAction(int number, void (*handler)(int), struct sigaction *former = nullptr)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, former);
}

void onSignal(int number)
{
    const int savedErrno = errno;
    if (number == SIGINT && g_interrupted.exchange(true) && g_quitWaiting) {
        // Ends the process as an interrupted one ends: the signal, now with its default
        // action, is delivered once this handler returns.
        setAction(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    } else {
        const char byte = 1;
        // A full pipe already holds a pending request, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent)
    : QObject(parent)
{
    // One handler per process; a second instance stays inactive.
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        SystemLog::write(QStringLiteral("Quillmoor: can't watch for termination requests: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::drain);

    g_quitWaiting = false;
    g_interrupted = false;
    setAction(SIGTERM, onSignal, &g_formerTerm);
    // A start that ignores SIGINT (a background job of a shell script) keeps ignoring it.
    sigaction(SIGINT, nullptr, &g_formerInt);
    g_handlesInt = g_formerInt.sa_handler != SIG_IGN;
    if (g_handlesInt)
        setAction(SIGINT, onSignal);
}

TerminationSignal::~TerminationSignal()
{
    if (!m_notifier)
        return;
    sigaction(SIGTERM, &g_formerTerm, nullptr);
    if (g_handlesInt)
        sigaction(SIGINT, &g_formerInt, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignal::setQuitWaiting(bool waiting)
{
    if (!m_notifier)
        return;
    g_quitWaiting = waiting;
    if (!waiting)
        g_interrupted = false;
}

void TerminationSignal::drain()
{
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) { }
    emit received();
}

#include "moc_TerminationSignal.cpp"
