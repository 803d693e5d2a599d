#include "app/start/StartupTrace.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

QElapsedTimer &sinceFirstMark()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, std::function<void()> then, int latest)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { finish(); });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            StartupTrace::mark("first paint");
            // After the paint event returns, so that the frame is out first.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish()
    {
        std::function<void()> then = std::exchange(m_then, {});
        const bool painted = m_painted;
        // Before anything that may run the event loop (the sync below, the work itself, for as
        // long as the app runs): the watch's other call can come, and end it, meanwhile.
        deleteLater();
        if (!then)
            return;
        // The frame's drawing may still wait in the connection's buffer, which the event
        // loop sends only once it is idle again: what follows would hold it back.
        if (painted)
            QGuiApplication::sync();
        then();
    }

    std::function<void()> m_then;
    bool m_painted = false;
};

// Resident memory in MB from /proc, or 0 where it can't be read.
double residentMegabytes()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return double(kilobytes) / 1024.0;
}

} // namespace

bool StartupTrace::enabled()
{
    static const bool on = qEnvironmentVariableIsSet("QUILLMOOR_STARTUP_TRACE");
    return on;
}

void StartupTrace::mark(const char *what)
{
    if (!enabled())
        return;
    const double ms = double(sinceFirstMark().nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "quillmoor: startup %8.1f ms %6.1f MB %s\n", ms, residentMegabytes(), what);
    std::fflush(stderr);
}

void StartupTrace::whenFirstPainted(QWidget *window, std::function<void()> then, int latest)
{
    new FirstPaintWatch(window, std::move(then), latest);
}
