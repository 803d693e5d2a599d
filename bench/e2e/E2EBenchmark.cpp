#include "bench/support/AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

// What a person waits for in the real window on X11: the built app on a private Xvfb, with the
// xcb platform and the 50,000-document library, driven by XTest key presses. Each
// step is timed from the input to the frame it changed, as the X server's damage reports show
// the window's pixels changing; the app's resident memory is read after each step.
//   bench_e2e [--runs N] [--shots FOLDER] [--verbose]
// The binary's path comes from QUILLMOOR_BINARY, else the build's.

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString appBinary()
{
    const QString given = qEnvironmentVariable("QUILLMOOR_BINARY");
    return given.isEmpty() ? QStringLiteral(QUILLMOOR_BUILD_BINARY) : given;
}

// The documents list's search applies this long after the last keystroke.
constexpr double searchPauseMs = 250;
// Changes smaller than this are a text caret blinking or a button's hover, not a new frame.
constexpr int smallestFrameArea = 400;
// How long the window stays still after a section switch or a search before the step counts
// as done.
constexpr double sectionQuietMs = 1500;

// A private X server, ended with the object.
class PrivateServer
{
public:
    PrivateServer()
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(pipe[1]),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1440x900x24"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        ::close(pipe[1]);
        QByteArray number;
        pollfd ready {pipe[0], POLLIN, 0};
        while (::poll(&ready, 1, 10'000) > 0) {
            char buffer[16];
            const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, got);
            if (number.contains('\n'))
                break;
        }
        ::close(pipe[0]);
        if (!number.trimmed().isEmpty())
            m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    ~PrivateServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished();
    }

    [[nodiscard]] const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// The benchmark's own connection to that server: finds the app's window, follows its damage
// and sends input.
class Screen
{
public:
    explicit Screen(const QString &name)
        : m_display(XOpenDisplay(name.toLatin1().constData()))
    {
        // A window may go between listing and reading it (the app's start makes and drops
        // some): such a request fails, and the benchmark goes on instead of exiting.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        int error = 0;
        int major = 0;
        int minor = 0;
        if (m_display
            && (!XTestQueryExtension(m_display, &m_damageEvent, &error, &major, &minor)
                || !XDamageQueryExtension(m_display, &m_damageEvent, &error))) {
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
    }

    ~Screen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    [[nodiscard]] bool isOpen() const { return m_display; }

    // The app's largest mapped top-level window, once the app has made one.
    bool follow(qint64 pid)
    {
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return false;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
        long largest = 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes)
                || attributes.map_state != IsViewable)
                continue;
            if (pidAtom == None || windowPid(children[i], pidAtom) != pid)
                continue;
            const long area = long(attributes.width) * attributes.height;
            if (area > largest) {
                largest = area;
                m_window = children[i];
                m_width = attributes.width;
                m_height = attributes.height;
                m_x = attributes.x;
                m_y = attributes.y;
            }
        }
        if (children)
            XFree(children);
        if (!largest)
            return false;
        XDamageCreate(m_display, m_window, XDamageReportRawRectangles);
        XSync(m_display, False);
        return true;
    }

    [[nodiscard]] long windowArea() const { return long(m_width) * m_height; }

    // Follows the whole screen's damage until the first frame a window draws, for the time
    // from the app's exec to its first frame, which no window of its own can be watched for.
    void watchScreen()
    {
        m_seen.clear();
        m_screenDamage = XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportRawRectangles);
        XSync(m_display, False);
        // The damage object first reports the whole screen as it stands.
        pump(50);
        m_seen.clear();
    }

    // When a window's worth of pixels first changed after `since`.
    std::optional<double> firstFrame(Clock::time_point since, double longestMs = 30'000)
    {
        for (;;) {
            pump(1);
            // A frame may come as many rectangles.
            long area = 0;
            for (const Damage &damage : m_seen) {
                area += damage.at >= since ? damage.area : 0;
                if (area >= firstFrameArea)
                    return millisecondsBetween(since, damage.at);
            }
            if (millisecondsBetween(since, Clock::now()) >= longestMs)
                return std::nullopt;
        }
    }

    void stopWatchingScreen()
    {
        if (m_screenDamage)
            XDamageDestroy(m_display, m_screenDamage);
        m_screenDamage = 0;
        clear();
    }

    // The pointer over the window and the keyboard's focus on it, as a window manager would
    // give it.
    void focus()
    {
        XTestFakeMotionEvent(m_display, -1, m_x + m_width / 2, m_y + 8, CurrentTime);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    // A click of the first button at a point of the window; `x` from its right edge when
    // negative.
    Clock::time_point click(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, m_x + (x < 0 ? m_width + x : x), m_y + y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        const Clock::time_point sent = Clock::now();
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        return sent;
    }

    // A key with modifiers (X keysym names such as "Control_L"), pressed and released.
    Clock::time_point press(const QStringList &modifiers, KeySym key)
    {
        std::vector<KeyCode> held;
        for (const QString &name : modifiers) {
            const KeyCode code
                = XKeysymToKeycode(m_display, XStringToKeysym(name.toLatin1().constData()));
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            held.push_back(code);
        }
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XSync(m_display, False);
        const Clock::time_point sent = Clock::now();
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
        XSync(m_display, False);
        return sent;
    }

    Clock::time_point type(QChar character)
    {
        const KeySym key = character == u'-' ? XK_minus
            : character == u' '              ? XK_space
                                             : KeySym(character.toLower().unicode());
        return press(character.isUpper() ? QStringList {QStringLiteral("Shift_L")} : QStringList {}, key);
    }

    struct Damage
    {
        Clock::time_point at;
        long area = 0;
    };

    // Reads the damage reports that arrive within the next `ms` milliseconds.
    void pump(double ms)
    {
        const Clock::time_point until
            = Clock::now() + std::chrono::microseconds(qint64(ms * 1000));
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != m_damageEvent + XDamageNotify)
                    continue;
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                const long area = long(damage.area.width) * damage.area.height;
                if (m_verbose)
                    std::fprintf(stderr, "  damage %d,%d %dx%d\n", damage.area.x, damage.area.y,
                        damage.area.width, damage.area.height);
                if (area >= smallestFrameArea)
                    m_seen.push_back({Clock::now(), area});
            }
            const double left = millisecondsBetween(Clock::now(), until);
            if (left <= 0)
                return;
            pollfd ready {ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&ready, 1, std::max(1, int(left)));
        }
    }

    // Forgets what was damaged so far.
    void clear()
    {
        pump(0);
        m_seen.clear();
    }

    // The last change after `since` once the window has stayed still for `quietMs`; nothing
    // when it never changed within `longestMs`.
    std::optional<double> settled(Clock::time_point since, double quietMs, double longestMs = 15'000)
    {
        for (;;) {
            pump(20);
            const Clock::time_point now = Clock::now();
            const bool changed = !m_seen.empty() && m_seen.back().at >= since;
            if (changed && millisecondsBetween(m_seen.back().at, now) >= quietMs)
                return millisecondsBetween(since, m_seen.back().at);
            if (millisecondsBetween(since, now) >= longestMs)
                return changed ? std::optional(millisecondsBetween(since, m_seen.back().at)) : std::nullopt;
        }
    }

    // When the changes after `since` first covered `share` of the window.
    std::optional<double> covered(Clock::time_point since, double share, double longestMs = 15'000)
    {
        for (;;) {
            pump(5);
            long area = 0;
            for (const Damage &damage : m_seen) {
                if (damage.at < since)
                    continue;
                area += damage.area;
                if (double(area) >= share * double(windowArea()))
                    return millisecondsBetween(since, damage.at);
            }
            if (millisecondsBetween(since, Clock::now()) >= longestMs)
                return std::nullopt;
        }
    }

    void saveShot(const QString &file) const
    {
        XImage *image = XGetImage(m_display, m_window, 0, 0, m_width, m_height, AllPlanes, ZPixmap);
        if (!image)
            return;
        QImage copy(m_width, m_height, QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x)
                copy.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
        }
        XDestroyImage(image);
        copy.save(file);
    }

    void setVerbose(bool verbose) { m_verbose = verbose; }

private:
    long windowPid(Window window, Atom pidAtom) const
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                &format, &items, &after, &data)
                == Success
            && data && items == 1)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    // A frame of a window, not a cursor: a tenth of the window the app opens at its smallest.
    static constexpr long firstFrameArea = 40'000;

    Display *m_display = nullptr;
    int m_damageEvent = 0;
    ::Damage m_screenDamage = 0;
    Window m_window = 0;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_verbose = false;
    std::vector<Damage> m_seen;
};

// The figures of one run; absent where a step never showed.
struct Run
{
    std::optional<double> execToFrame; // from the app's exec to its first frame on the screen
    std::optional<double> firstPaint;
    std::optional<double> memoryAtFirstPaint;
    std::optional<double> readAhead; // from the first paint to Quick Open's index built
    std::optional<double> memoryAfterStart;
    std::optional<double> firstInvoices;
    std::optional<double> laterInvoices;
    std::optional<double> firstQuotes;
    std::optional<double> quotesAgain; // after leaving them, whose rows were packed
    std::optional<double> firstReports;
    std::optional<double> memoryAfterSections;
    std::vector<double> searches;
    std::optional<double> paletteShown;
    std::optional<double> paletteFilled;
    std::optional<double> firstKeystroke;
    std::vector<double> keystrokes; // the later ones
    std::optional<double> memoryAfterQuickOpen;
    QString indexSize; // its entries and about how much of the heap they take
};

// A figure of the trace the app printed on the first line naming `step`: its milliseconds
// (or with `memory` its resident megabytes).
std::optional<double> traceMark(const QByteArray &trace, const QByteArray &step, bool memory = false)
{
    for (const QByteArray &line : trace.split('\n')) {
        if (!line.startsWith("quillmoor: startup") || !line.contains(step))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() > 5)
            return words[memory ? 4 : 2].toDouble();
    }
    return std::nullopt;
}

// The rest of the first trace line naming `step`, from the step's name on.
QString traceLine(const QByteArray &trace, const QByteArray &step)
{
    for (const QByteArray &line : trace.split('\n')) {
        if (line.startsWith("quillmoor: startup") && line.contains(step))
            return QString::fromUtf8(line.mid(line.indexOf(step)));
    }
    return {};
}

class Session
{
public:
    Session(const AppHome::Home &home, const QString &display, const QString &shots, bool verbose)
        : m_screen(display)
        , m_shots(shots)
    {
        m_screen.setVerbose(verbose);
        m_verbose = verbose;
        QProcessEnvironment environment = home.environment(QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_trace = QDir(home.directory.path()).filePath(QStringLiteral("trace.txt"));
        m_app.setProcessEnvironment(environment);
        m_app.setStandardOutputFile(QProcess::nullDevice());
        m_app.setStandardErrorFile(m_trace);
    }

    ~Session()
    {
        m_app.terminate();
        if (!m_app.waitForFinished(10'000))
            m_app.kill();
        m_app.waitForFinished();
    }

    Run run()
    {
        Run run;
        if (!m_screen.isOpen()) {
            std::fputs("bench_e2e: the X server has no XTest or DAMAGE\n", stderr);
            return run;
        }
        m_screen.watchScreen();
        const Clock::time_point started = Clock::now();
        m_app.start(appBinary(), {});
        if (!m_app.waitForStarted())
            return run;
        run.execToFrame = m_screen.firstFrame(started);
        m_screen.stopWatchingScreen();
        // The window, then the deferred start-up work, then a moment in which nothing moves.
        while (!m_screen.follow(m_app.processId())) {
            if (millisecondsBetween(started, Clock::now()) > 30'000 || m_app.state() != QProcess::Running)
                return run;
            QThread::msleep(5);
        }
        waitForTrace("recurring scheduler", started);
        // What the app reads ahead after its first frame, when it does.
        waitForTrace("quick open index built", started, 10'000);
        run.firstPaint = traceMark(trace(), " first paint");
        run.memoryAtFirstPaint = traceMark(trace(), " first paint", true);
        if (const std::optional<double> built = traceMark(trace(), "quick open index built"))
            run.readAhead = *built - *run.firstPaint;
        m_screen.settled(started, 500);
        QThread::msleep(1000);
        run.memoryAfterStart = memory();
        shot(QStringLiteral("1-start"));
        m_screen.focus();
        m_screen.clear();

        // Go ▸ Invoices, the first time and once more after another section. The window may
        // show the menu bar's flash long before a busy main thread paints the screen: the
        // quiet that ends a step is longer than any such wait.
        run.firstInvoices = m_screen.settled(control(XK_2), sectionQuietMs);
        shot(QStringLiteral("2-invoices"));
        for (KeySym section : {XK_1, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8}) {
            const std::optional<double> shown = m_screen.settled(control(section), sectionQuietMs);
            if (section == XK_3)
                run.firstQuotes = shown;
            else if (section == XK_8)
                run.firstReports = shown;
            if (m_verbose)
                std::fprintf(stderr, "after section %c: %.0f MB\n", char(section), memory().value_or(0));
        }
        run.laterInvoices = m_screen.settled(control(XK_2), sectionQuietMs);
        // Quotes again: their rows were packed when they were left.
        run.quotesAgain = m_screen.settled(control(XK_3), sectionQuietMs);
        m_screen.settled(control(XK_2), sectionQuietMs);
        run.memoryAfterSections = memory();

        // Searching the invoices: the list after the pause that follows the last keystroke.
        for (const QString &query : {QStringLiteral("acme"), QStringLiteral("work package 4")}) {
            // Into the list's search field, at the right of its header.
            m_screen.settled(m_screen.click(-236, 41), 300);
            m_screen.settled(control(XK_a), 300);
            Clock::time_point last;
            for (QChar character : query) {
                last = m_screen.type(character);
                m_screen.pump(80);
            }
            if (const std::optional<double> painted = m_screen.settled(last, sectionQuietMs))
                run.searches.push_back(std::max(0.0, *painted - searchPauseMs));
            shot(QStringLiteral("3-search-") + query.left(4));
        }
        m_screen.settled(m_screen.press({}, XK_Escape), 300);

        // Quick Open: the palette at the first Ctrl+K, then each keystroke of a number.
        const Clock::time_point opened = control(XK_k);
        run.paletteShown = m_screen.covered(opened, 0.3);
        run.paletteFilled = m_screen.settled(opened, 400);
        shot(QStringLiteral("4-palette"));
        for (QChar character : QStringLiteral("inv-2023-12")) {
            if (const std::optional<double> painted = m_screen.settled(m_screen.type(character), 200, 3000)) {
                if (run.firstKeystroke)
                    run.keystrokes.push_back(*painted);
                else
                    run.firstKeystroke = painted;
                if (m_verbose)
                    std::fprintf(stderr, "keystroke %c: %.1f ms\n", char(character.unicode()), *painted);
            }
        }
        shot(QStringLiteral("5-palette-typed"));
        run.memoryAfterQuickOpen = memory();
        run.indexSize = traceLine(trace(), "quick open index built, ").mid(24);
        m_screen.settled(m_screen.press({}, XK_Escape), 300);
        return run;
    }

private:
    Clock::time_point control(KeySym key)
    {
        return m_screen.press({QStringLiteral("Control_L")}, key);
    }

    std::optional<double> memory() const { return AppHome::residentMegabytes(m_app.processId()); }

    QByteArray trace() const
    {
        QFile file(m_trace);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void waitForTrace(const QByteArray &step, Clock::time_point since, double longestMs = 30'000)
    {
        while (!trace().contains(step) && millisecondsBetween(since, Clock::now()) < longestMs)
            m_screen.pump(20);
    }

    void shot(const QString &name) const
    {
        if (!m_shots.isEmpty())
            m_screen.saveShot(QDir(m_shots).filePath(name + QStringLiteral(".png")));
    }

    Screen m_screen;
    QProcess m_app;
    QString m_trace;
    QString m_shots;
    bool m_verbose = false;
};

QString figure(const std::vector<double> &values, const char *unit)
{
    if (values.empty())
        return QStringLiteral("–");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    if (*high - *low < 0.5)
        return QStringLiteral("%1 %2").arg(*low, 0, 'f', 0).arg(QLatin1String(unit));
    return QStringLiteral("%1–%2 %3").arg(*low, 0, 'f', 0).arg(*high, 0, 'f', 0).arg(QLatin1String(unit));
}

std::vector<double> gather(const std::vector<Run> &runs, std::optional<double> Run::*field)
{
    std::vector<double> values;
    for (const Run &run : runs) {
        if (run.*field)
            values.push_back(*(run.*field));
    }
    return values;
}

std::vector<double> gather(const std::vector<Run> &runs, std::vector<double> Run::*field)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.insert(values.end(), (run.*field).begin(), (run.*field).end());
    return values;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> words = file.readAll().split(' ');
    return QString::fromLatin1(words.mid(0, 3).join(' '));
}

void printTable(const std::vector<Run> &runs)
{
    // Padded by characters, not bytes: the goals hold "≤".
    auto row = [](const char *what, const char *goal, const QString &measured) {
        std::printf("| %s | %s | %s |\n",
            QString::fromUtf8(what).leftJustified(62).toUtf8().constData(),
            QString::fromUtf8(goal).leftJustified(8).toUtf8().constData(),
            measured.leftJustified(14).toUtf8().constData());
    };
    row("What the user does", "Goal", QStringLiteral("Measured"));
    std::printf("|%s|%s|%s|\n", QByteArray(64, '-').constData(), QByteArray(10, '-').constData(),
        QByteArray(16, '-').constData());
    row("Exec to the first frame on the screen", "≤ 400 ms",
        figure(gather(runs, &Run::execToFrame), "ms"));
    row("Start to first paint (the app's own start-up mark)", "",
        figure(gather(runs, &Run::firstPaint), "ms"));
    row("First paint to Quick Open's index built in the background", "", figure(gather(runs, &Run::readAhead), "ms"));
    row("Resident memory at the first paint", "≤ 150 MB",
        figure(gather(runs, &Run::memoryAtFirstPaint), "MB"));
    row("Resident memory after start (read ahead done)", "≤ 150 MB",
        figure(gather(runs, &Run::memoryAfterStart), "MB"));
    row("Resident memory after visiting every section", "≤ 150 MB",
        figure(gather(runs, &Run::memoryAfterSections), "MB"));
    row("Resident memory after Quick Open", "≤ 150 MB",
        figure(gather(runs, &Run::memoryAfterQuickOpen), "MB"));
    row("First switch to Invoices after start, to the rows painted", "≤ 150 ms",
        figure(gather(runs, &Run::firstInvoices), "ms"));
    row("Later switch to Invoices", "≤ 150 ms", figure(gather(runs, &Run::laterInvoices), "ms"));
    row("First switch to Quotes", "≤ 150 ms", figure(gather(runs, &Run::firstQuotes), "ms"));
    row("Quotes shown again after being left (rows unpacked)", "≤ 100 ms",
        figure(gather(runs, &Run::quotesAgain), "ms"));
    row("First visit to Reports (the tax report)", "≤ 100 ms",
        figure(gather(runs, &Run::firstReports), "ms"));
    row("Invoice search, from the end of the pause to the list painted", "≤ 50 ms",
        figure(gather(runs, &Run::searches), "ms"));
    row("Quick Open: first Ctrl+K to the palette painted", "≤ 150 ms",
        figure(gather(runs, &Run::paletteShown), "ms"));
    row("Quick Open: first Ctrl+K to the palette filled in and still", "",
        figure(gather(runs, &Run::paletteFilled), "ms"));
    row("Quick Open: the first keystroke to the repaint", "≤ 20 ms",
        figure(gather(runs, &Run::firstKeystroke), "ms"));
    row("Quick Open: each later keystroke to the repaint", "≤ 20 ms",
        figure(gather(runs, &Run::keystrokes), "ms"));
    for (const Run &run : runs) {
        if (!run.indexSize.isEmpty()) {
            std::printf("Quick Open index: %s\n", run.indexSize.toUtf8().constData());
            break;
        }
    }
    std::printf("Load average: %s\n", loadAverage().toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int runs = 3;
    QString shots;
    bool verbose = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--shots") && i + 1 < arguments.size())
            shots = arguments[++i];
        else if (arguments[i] == QLatin1String("--verbose"))
            verbose = true;
    }
    if (!shots.isEmpty())
        QDir().mkpath(shots);

    std::printf("Preparing the 50,000-document library… (load %s)\n", loadAverage().toUtf8().constData());
    std::fflush(stdout);
    const AppHome::Home home([](Context *context) { BenchLibrary::fillDocuments(context); });
    const QString settings = QDir(home.directory.path()).filePath(QStringLiteral("config"));
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i) {
        // Each run as the first: the app remembers no section or window from the last.
        QDir(settings).removeRecursively();
        const PrivateServer server;
        if (server.name().isEmpty()) {
            std::fputs("bench_e2e: Xvfb didn't start\n", stderr);
            return 1;
        }
        Session session(home, server.name(), shots, verbose);
        results.push_back(session.run());
        if (!results.back().firstPaint) {
            std::fputs("bench_e2e: the app never painted its window\n", stderr);
            return 1;
        }
    }
    printTable(results);
    return 0;
}
