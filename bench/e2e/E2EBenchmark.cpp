#include "bench/support/AppHome.h"
#include "bench/support/AssistantLink.h"
#include "tests/support/PrivateBus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

// What a person waits for in the real window on X11: the built app on a private Xvfb, with the
// xcb platform and the 50,000-document library, driven by XTest key presses. Each
// step is timed from the input to the frame it changed, as the X server's damage reports show
// the window's pixels changing; the app's resident memory is read after each step. The window
// steps end with the first preview, pinged throughout (_NET_WM_PING). Then
// get_money_overview over the same library through the real quillmoor-mcp, called by the
// protocol SDK's own client as an assistant app calls it.
//   bench_e2e [--runs N] [--only start|window|transfer|assistant] [--shots FOLDER] [--verbose]
// The binary's path comes from QUILLMOOR_BINARY, else the build's. Each app runs on a session
// bus of its own that starts none of the machine's desktop services. The export and import run
// in an app started again with its accessibility bridge on, whose bus starts the accessibility
// bus, and press their controls by name (press-by-name, as a screen reader's action does); a
// step that can't run fails the bench.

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
// get_money_overview calls timed one after another, through a relay of their own each run.
constexpr int moneyOverviewRuns = 3;
constexpr int moneyOverviewCalls = 200;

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
        // The app answers a ping by sending it back to the root window.
        if (m_display)
            XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask);
    }

    ~Screen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    [[nodiscard]] bool isOpen() const { return m_display; }

    struct TopWindow
    {
        Window id = 0;
        QString title;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // The app's mapped top-level windows.
    std::vector<TopWindow> windows(qint64 pid) const
    {
        std::vector<TopWindow> found;
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return found;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Menus, completers' lists and tooltips are no windows of their own to a user.
            if (pidAtom == None || !XGetWindowAttributes(m_display, children[i], &attributes)
                || attributes.map_state != IsViewable || attributes.override_redirect
                || windowPid(children[i], pidAtom) != pid)
                continue;
            found.push_back({children[i], windowTitle(children[i]), attributes.x, attributes.y,
                attributes.width, attributes.height});
        }
        if (children)
            XFree(children);
        return found;
    }

    // The first of the app's windows that `wanted` picks, once there is one.
    std::optional<TopWindow> awaitWindow(
        qint64 pid, const std::function<bool(const TopWindow &)> &wanted, double longestMs = 30'000)
    {
        const Clock::time_point since = Clock::now();
        for (;;) {
            for (const TopWindow &window : windows(pid)) {
                if (wanted(window))
                    return window;
            }
            if (millisecondsBetween(since, Clock::now()) >= longestMs)
                return std::nullopt;
            pump(10);
        }
    }

    // The keyboard's focus on another window, as a window manager would give it to a dialog.
    void focusWindow(Window window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    [[nodiscard]] Window window() const { return m_window; }

    // Pings the app's window over and over until `done` holds, answered by its main thread as it
    // turns the event loop: the longest time between two answers is the longest the window could
    // not repaint or take input.
    double longestUnansweredWhile(const std::function<bool()> &done)
    {
        Clock::time_point lastAnswer = Clock::now();
        Clock::time_point lastAsked = Clock::now();
        double longest = 0;
        for (;;) {
            const long serial = ++m_pingSerial;
            ping(serial);
            while (m_answeredPing != serial) {
                pump(2);
                // Answers stop while the app is stuck; `done` is asked meanwhile too.
                if (millisecondsBetween(lastAsked, Clock::now()) >= 20) {
                    lastAsked = Clock::now();
                    if (done())
                        return std::max(longest, millisecondsBetween(lastAnswer, Clock::now()));
                }
            }
            longest = std::max(longest, millisecondsBetween(lastAnswer, m_answeredAt));
            lastAnswer = m_answeredAt;
        }
    }

    // The app's largest mapped top-level window, once the app has made one.
    bool follow(qint64 pid)
    {
        long largest = 0;
        for (const TopWindow &window : windows(pid)) {
            const long area = long(window.width) * window.height;
            if (area > largest) {
                largest = area;
                m_window = window.id;
                m_width = window.width;
                m_height = window.height;
                m_x = window.x;
                m_y = window.y;
            }
        }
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

    // A click of the first button at a point of another of the app's windows.
    Clock::time_point clickIn(Window window, int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(
            m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        const Clock::time_point sent = Clock::now();
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        return sent;
    }

    // A click of the first button at a point of the window; `x` from its right edge when
    // negative.
    Clock::time_point click(int x, int y) { return clickIn(m_window, x < 0 ? m_width + x : x, y); }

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

    // A printable ASCII character, whose keysym is its code, with Shift where the keyboard needs
    // it.
    Clock::time_point type(QChar character)
    {
        const KeySym key = KeySym(character.unicode());
        const KeyCode code = XKeysymToKeycode(m_display, key);
        const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != key;
        return press(shifted ? QStringList {QStringLiteral("Shift_L")} : QStringList {}, key);
    }

    void typeText(const QString &text)
    {
        for (QChar character : text) {
            type(character);
            pump(5);
        }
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
                if (event.type == ClientMessage
                    && event.xclient.message_type == atom("WM_PROTOCOLS")
                    && Atom(event.xclient.data.l[0]) == atom("_NET_WM_PING")) {
                    m_answeredPing = event.xclient.data.l[1];
                    m_answeredAt = Clock::now();
                    continue;
                }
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

    // Whether the window changed after `since` and has stayed still for `quietMs` since; also
    // once 15 s passed.
    bool stillSince(Clock::time_point since, double quietMs)
    {
        const Clock::time_point now = Clock::now();
        if (millisecondsBetween(since, now) >= 15'000)
            return true;
        return !m_seen.empty() && m_seen.back().at >= since
            && millisecondsBetween(m_seen.back().at, now) >= quietMs;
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

    void saveShot(const QString &file, Window window = 0) const
    {
        XWindowAttributes attributes;
        if (!window)
            window = m_window;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return;
        const int width = attributes.width;
        const int height = attributes.height;
        XImage *image = XGetImage(m_display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return;
        QImage copy(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                copy.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
        }
        XDestroyImage(image);
        copy.save(file);
    }

    void setVerbose(bool verbose) { m_verbose = verbose; }

private:
    Atom atom(const char *name) const { return XInternAtom(m_display, name, False); }

    void ping(long serial)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = atom("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(atom("_NET_WM_PING"));
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = long(m_window);
        XSendEvent(m_display, m_window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    QString windowTitle(Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        QString title;
        if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, 256, False,
                atom("UTF8_STRING"), &type, &format, &items, &after, &data)
                == Success
            && data)
            title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(items));
        if (data)
            XFree(data);
        return title;
    }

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
    long m_pingSerial = 0;
    long m_answeredPing = 0;
    Clock::time_point m_answeredAt;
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
    // Show Preview on the document Quick Open found, the run's first PDF: the longest the window
    // went unanswered from the key to the preview settled.
    std::optional<double> firstPreviewGap;
    // Export All Data, and the import of that export, each from the file dialog's Return to the
    // box that says it is done; the longest the window went unanswered meanwhile; the resident
    // memory a while after the box showed.
    std::optional<double> memoryBeforeExport; // with Settings ▸ Backups shown
    std::optional<double> exported;
    std::optional<double> exportGap;
    std::optional<double> memoryAfterExport;
    std::optional<double> imported;
    std::optional<double> importGap;
    std::optional<double> memoryAfterImport;
    // The steps that couldn't run, each a sentence.
    QStringList failures;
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
    // The app runs on the session bus at `bus`; `accessible`, with its accessibility bridge on,
    // so that its controls can be pressed by name.
    Session(const AppHome::Home &home, const QString &display, const QString &bus,
        const QString &shots, bool verbose, bool accessible = false)
        : m_screen(display)
        , m_home(home.directory.path())
        , m_backups(QDir(home.dataFolder()).filePath(QStringLiteral("Backups")))
        , m_shots(shots)
    {
        m_screen.setVerbose(verbose);
        m_verbose = verbose;
        QProcessEnvironment environment = home.environment(QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        // Without an address libdbus would start a bus of the desktop's through X11 (dbus-x11),
        // with its portal and keyring, and the portal's toolkit would publish an accessibility
        // bus of that bus on the X server, where the next session's press-by-name would look.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        if (accessible)
            environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_pressEnvironment = QProcessEnvironment::systemEnvironment();
        m_pressEnvironment.insert(QStringLiteral("DISPLAY"), display);
        m_pressEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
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

    // Which steps run: the sections, searches and Quick Open; the export and import.
    void setSteps(bool window, bool transfer)
    {
        m_windowSteps = window;
        m_transferSteps = transfer;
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

        if (m_windowSteps) {
            // Go ▸ Invoices, the first time and once more after another section. The window may
            // show the menu bar's flash long before a busy main thread paints the screen: the
            // quiet that ends a step is longer than any such wait.
            run.firstInvoices = m_screen.settled(control(XK_2), sectionQuietMs);
            shot(QStringLiteral("2-invoices"));
            for (KeySym section : {XK_1, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8}) {
                const std::optional<double> shown
                    = m_screen.settled(control(section), sectionQuietMs);
                if (section == XK_3)
                    run.firstQuotes = shown;
                else if (section == XK_8)
                    run.firstReports = shown;
                if (m_verbose)
                    std::fprintf(
                        stderr, "after section %c: %.0f MB\n", char(section), memory().value_or(0));
            }
            run.laterInvoices = m_screen.settled(control(XK_2), sectionQuietMs);
            // Quotes again: their rows were packed when they were left.
            run.quotesAgain = m_screen.settled(control(XK_3), sectionQuietMs);
            m_screen.settled(control(XK_2), sectionQuietMs);
            run.memoryAfterSections = memory();

            // Searching the invoices: the list after the pause that follows the last keystroke.
            for (const QString &query :
                {QStringLiteral("acme"), QStringLiteral("work package 4")}) {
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
                if (const std::optional<double> painted
                    = m_screen.settled(m_screen.type(character), 200, 3000)) {
                    if (run.firstKeystroke)
                        run.keystrokes.push_back(*painted);
                    else
                        run.firstKeystroke = painted;
                    if (m_verbose)
                        std::fprintf(
                            stderr, "keystroke %c: %.1f ms\n", char(character.unicode()), *painted);
                }
            }
            shot(QStringLiteral("5-palette-typed"));
            run.memoryAfterQuickOpen = memory();
            run.indexSize = traceLine(trace(), "quick open index built, ").mid(24);
            // Return opens the document in its editor; Document ▸ Show Preview then makes the
            // run's first PDF, with the PDF engine's start.
            m_screen.settled(m_screen.press({}, XK_Return), sectionQuietMs);
            const Clock::time_point preview
                = m_screen.press({QStringLiteral("Control_L"), QStringLiteral("Alt_L")}, XK_p);
            run.firstPreviewGap = m_screen.longestUnansweredWhile(
                [&] { return m_screen.stillSince(preview, sectionQuietMs); });
            shot(QStringLiteral("6-preview"));
        }
        if (m_transferSteps)
            transfer(run);
        return run;
    }

private:
    // Settings ▸ Backups ▸ Export All Data… into a new file, then Import from an Export… of it,
    // each through the app's own file dialog, typed into as a person does.
    void transfer(Run &run)
    {
        const qint64 pid = m_app.processId();
        const Window main = m_screen.window();
        m_screen.focus();
        m_screen.clear();
        if (m_verbose) {
            const Clock::time_point idle = Clock::now();
            std::fprintf(stderr, "idle window unanswered at most %.1f ms\n",
                m_screen.longestUnansweredWhile(
                    [&] { return millisecondsBetween(idle, Clock::now()) > 500; }));
        }
        control(XK_comma);
        const std::optional<Screen::TopWindow> settings = m_screen.awaitWindow(
            pid, [&](const Screen::TopWindow &window) { return window.id != main; }, 10'000);
        if (!settings) {
            run.failures.append(QStringLiteral("Settings didn't open"));
            return;
        }
        m_screen.settled(Clock::now(), 300, 3000);
        if (m_verbose)
            std::fprintf(stderr, "settings window: %s\n", settings->title.toUtf8().constData());
        // The backup the app makes as it starts, whose row in the tab's list comes before the
        // buttons of "Export and import".
        const QDir backupFolder(m_backups);
        const Clock::time_point opened = Clock::now();
        while (backupFolder.entryList({QStringLiteral("*.zip")}, QDir::Files).size() != 1
            && millisecondsBetween(opened, Clock::now()) < 30'000)
            m_screen.pump(20);
        if (!pressByName(QStringLiteral("tab"), QStringLiteral("Backups"), run))
            return;
        const std::optional<Screen::TopWindow> backups = m_screen.awaitWindow(
            pid,
            [&](const Screen::TopWindow &window) {
                return window.id == settings->id
                    && window.title.startsWith(QStringLiteral("Backups"));
            },
            10'000);
        if (!backups) {
            run.failures.append(QStringLiteral("the Backups tab didn't show"));
            return;
        }
        m_screen.settled(Clock::now(), 300, 3000);
        if (!m_shots.isEmpty())
            m_screen.saveShot(
                QDir(m_shots).filePath(QStringLiteral("6-backups.png")), settings->id);

        run.memoryBeforeExport = memory();

        // A folder of its own, where no name starts like the file's: the dialog's completer has
        // nothing to offer for the new file's name.
        const QString folder = QDir(m_home).filePath(QStringLiteral("exports"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("export.json"));
        const Transfer exported = throughDialog(settings->id, QStringLiteral("Export All Data…"),
            file, QStringLiteral("7-export"), run);
        run.exported = exported.took;
        run.exportGap = exported.longestUnanswered;
        run.memoryAfterExport = exported.memoryAfter;
        if (!exported.took)
            return;
        if (!QFile::exists(file)) {
            run.failures.append(QStringLiteral("the export wrote no file"));
            return;
        }
        const Transfer imported = throughDialog(settings->id,
            QStringLiteral("Import from an Export…"), file, QStringLiteral("8-import"), run);
        run.imported = imported.took;
        run.importGap = imported.longestUnanswered;
        run.memoryAfterImport = imported.memoryAfter;
    }

    struct Transfer
    {
        std::optional<double> took;
        std::optional<double> longestUnanswered;
        std::optional<double> memoryAfter;
    };

    // Presses the control of that role and name in the app's windows; false, with the step's
    // failure noted, when it isn't there.
    bool pressByName(const QString &role, const QString &name, Run &run)
    {
        QProcess press;
        press.setProcessEnvironment(m_pressEnvironment);
        press.setProcessChannelMode(QProcess::MergedChannels);
        press.start(QStringLiteral(QUILLMOOR_PYTHON3),
            {QStringLiteral(QUILLMOOR_PRESS_BY_NAME), role, name});
        // Pumped meanwhile: the window's pings are answered from here.
        while (!press.waitForFinished(20))
            m_screen.pump(5);
        if (press.exitStatus() == QProcess::NormalExit && press.exitCode() == 0)
            return true;
        run.failures.append(QStringLiteral("couldn't press %1 “%2”: %3")
                .arg(role, name, QString::fromUtf8(press.readAll().trimmed())));
        return false;
    }

    // Presses the button named `button` of the settings window, types `path` into the file
    // dialog it opens and accepts it with Return; then pings the window until the box that says
    // it's done shows, and reads the memory a while after the box is closed.
    Transfer throughDialog(
        Window settings, const QString &button, const QString &path, const QString &name, Run &run)
    {
        const qint64 pid = m_app.processId();
        const Window main = m_screen.window();
        if (!pressByName(QStringLiteral("button"), button, run))
            return {};
        const std::optional<Screen::TopWindow> dialog = m_screen.awaitWindow(
            pid,
            [&](const Screen::TopWindow &window) {
                return window.id != main && window.id != settings;
            },
            10'000);
        if (!dialog) {
            run.failures.append(QStringLiteral("no file dialog for ") + name);
            return {};
        }
        m_screen.settled(Clock::now(), 300, 3000);
        m_screen.focusWindow(dialog->id);
        // The file name field has the focus: the whole path replaces its text.
        control(XK_a);
        m_screen.typeText(path);
        m_screen.settled(Clock::now(), 300, 3000);
        if (!m_shots.isEmpty())
            m_screen.saveShot(
                QDir(m_shots).filePath(name + QStringLiteral("-dialog.png")), dialog->id);
        const auto known = [&](const Screen::TopWindow &window) {
            return window.id == main || window.id == settings || window.id == dialog->id;
        };
        const auto stillShown = [&](Window id) {
            return m_screen
                .awaitWindow(
                    pid, [&](const Screen::TopWindow &window) { return window.id == id; }, 0)
                .has_value();
        };
        // Return may only close the completer's list of names, a window of its own; then the
        // dialog takes another.
        Clock::time_point accepted = m_screen.press({}, XK_Return);
        for (int tries = 0; tries < 3; ++tries) {
            const Clock::time_point since = Clock::now();
            while (stillShown(dialog->id) && millisecondsBetween(since, Clock::now()) < 1000)
                m_screen.pump(5);
            if (!stillShown(dialog->id))
                break;
            accepted = m_screen.press({}, XK_Return);
        }
        std::optional<Screen::TopWindow> box;
        Clock::time_point shown;
        const double longest = m_screen.longestUnansweredWhile([&] {
            for (const Screen::TopWindow &window : m_screen.windows(pid)) {
                if (m_verbose && !known(window))
                    std::fprintf(
                        stderr, "window %lx: %s\n", window.id, window.title.toUtf8().constData());
                if (!known(window) && !window.title.isEmpty()) {
                    box = window;
                    shown = Clock::now();
                    return true;
                }
            }
            return m_app.state() != QProcess::Running
                || millisecondsBetween(accepted, Clock::now()) > 120'000;
        });
        if (!box) {
            run.failures.append(QStringLiteral("no box after ") + name);
            return {};
        }
        Transfer transfer;
        transfer.took = millisecondsBetween(accepted, shown);
        transfer.longestUnanswered = longest;
        m_screen.settled(Clock::now(), 300, 3000);
        if (!m_shots.isEmpty())
            m_screen.saveShot(QDir(m_shots).filePath(name + QStringLiteral("-done.png")), box->id);
        m_screen.focusWindow(box->id);
        m_screen.press({}, XK_Return);
        m_screen.pump(2000);
        transfer.memoryAfter = memory();
        return transfer;
    }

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
    QString m_home;
    QString m_backups;
    QString m_shots;
    QProcessEnvironment m_pressEnvironment;
    bool m_verbose = false;
    bool m_windowSteps = true;
    bool m_transferSteps = true;
};

QString figure(const std::vector<double> &values, const char *unit)
{
    if (values.empty())
        return QStringLiteral("–");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Tenths where the figures are small.
    const int decimals = *high < 10 ? 1 : 0;
    if (*high - *low < (decimals ? 0.05 : 0.5))
        return QStringLiteral("%1 %2").arg(*low, 0, 'f', decimals).arg(QLatin1String(unit));
    return QStringLiteral("%1–%2 %3")
        .arg(*low, 0, 'f', decimals)
        .arg(*high, 0, 'f', decimals)
        .arg(QLatin1String(unit));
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

// The figure at `share` (0.5 for the median) of each run's calls; none when a run failed.
std::vector<double> percentiles(const std::vector<AssistantLink::MoneyOverviewRun> &runs, double share)
{
    std::vector<double> values;
    for (const AssistantLink::MoneyOverviewRun &run : runs) {
        if (!run.failure.isEmpty())
            return {};
        std::vector<qint64> sorted = run.roundTrips;
        std::sort(sorted.begin(), sorted.end());
        values.push_back(AssistantLink::percentile(sorted, share));
    }
    return values;
}

// The money overview's calls, by the SDK's client and by a bare line client.
struct Overview
{
    std::vector<AssistantLink::MoneyOverviewRun> sdk;
    std::vector<AssistantLink::MoneyOverviewRun> line;
    QString load; // after the calls
};

void printTable(const std::vector<Run> &runs, const Overview &overview)
{
    // Padded by characters, not bytes: the goals hold "≤". A row is within its goal when every
    // run's figure is.
    auto line = [](const QString &what, const QString &goal, const QString &measured,
                    const QString &within) {
        std::printf("| %s | %s | %s | %s |\n", what.leftJustified(62).toUtf8().constData(),
            goal.leftJustified(10).toUtf8().constData(),
            measured.leftJustified(14).toUtf8().constData(),
            within.leftJustified(6).toUtf8().constData());
    };
    auto row = [&line](const char *what, const char *goal, const std::vector<double> &values,
                   const char *unit) {
        const QString limit
            = QString::fromUtf8(goal).remove(QStringLiteral("≤")).trimmed().section(u' ', 0, 0);
        QString within;
        if (!limit.isEmpty() && !values.empty())
            within = *std::max_element(values.begin(), values.end()) <= limit.toDouble()
                ? QStringLiteral("yes")
                : QStringLiteral("no");
        line(QString::fromUtf8(what), QString::fromUtf8(goal), figure(values, unit), within);
    };
    line(QStringLiteral("What the user does"), QStringLiteral("Goal"), QStringLiteral("Measured"),
        QStringLiteral("Within"));
    std::printf("|%s|%s|%s|%s|\n", QByteArray(64, '-').constData(), QByteArray(12, '-').constData(),
        QByteArray(16, '-').constData(), QByteArray(8, '-').constData());
    row("Exec to the first frame on the screen", "≤ 400 ms", gather(runs, &Run::execToFrame), "ms");
    row("Start to first paint (the app's own start-up mark)", "", gather(runs, &Run::firstPaint),
        "ms");
    row("First paint to Quick Open's index built in the background", "",
        gather(runs, &Run::readAhead), "ms");
    row("Resident memory at the first paint", "≤ 150 MB", gather(runs, &Run::memoryAtFirstPaint),
        "MB");
    row("Resident memory after start (read ahead done)", "≤ 150 MB",
        gather(runs, &Run::memoryAfterStart), "MB");
    row("Resident memory after visiting every section", "≤ 150 MB",
        gather(runs, &Run::memoryAfterSections), "MB");
    row("Resident memory after Quick Open", "≤ 150 MB", gather(runs, &Run::memoryAfterQuickOpen),
        "MB");
    row("First switch to Invoices after start, to the rows painted", "≤ 150 ms",
        gather(runs, &Run::firstInvoices), "ms");
    row("Later switch to Invoices", "≤ 150 ms", gather(runs, &Run::laterInvoices), "ms");
    row("First switch to Quotes", "≤ 150 ms", gather(runs, &Run::firstQuotes), "ms");
    row("Quotes shown again after being left (rows unpacked)", "≤ 100 ms",
        gather(runs, &Run::quotesAgain), "ms");
    row("First visit to Reports (the tax report)", "≤ 100 ms", gather(runs, &Run::firstReports),
        "ms");
    row("Invoice search, from the end of the pause to the list painted", "≤ 50 ms",
        gather(runs, &Run::searches), "ms");
    row("Quick Open: first Ctrl+K to the palette painted", "≤ 150 ms",
        gather(runs, &Run::paletteShown), "ms");
    row("Quick Open: first Ctrl+K to the palette filled in and still", "",
        gather(runs, &Run::paletteFilled), "ms");
    row("Quick Open: the first keystroke to the repaint", "≤ 20 ms",
        gather(runs, &Run::firstKeystroke), "ms");
    row("Quick Open: each later keystroke to the repaint", "≤ 20 ms",
        gather(runs, &Run::keystrokes), "ms");
    row("First preview (Show Preview), the longest the window went unanswered", "≤ 100 ms",
        gather(runs, &Run::firstPreviewGap), "ms");
    row("Resident memory before the export, Settings ▸ Backups open", "",
        gather(runs, &Run::memoryBeforeExport), "MB");
    row("Export All Data of 50,000 documents, Return to the box", "", gather(runs, &Run::exported),
        "ms");
    row("  the longest the window went unanswered meanwhile", "≤ 100 ms",
        gather(runs, &Run::exportGap), "ms");
    row("  resident memory 2 s after the box", "≤ 150 MB", gather(runs, &Run::memoryAfterExport),
        "MB");
    row("Import of that export, Return to the box", "≤ 10000 ms", gather(runs, &Run::imported),
        "ms");
    row("  the longest the window went unanswered meanwhile", "≤ 100 ms",
        gather(runs, &Run::importGap), "ms");
    row("  resident memory 2 s after the box", "≤ 150 MB", gather(runs, &Run::memoryAfterImport),
        "MB");
    // Through the SDK's client as an assistant app calls, the goal's measure; beside it a bare
    // line client, which leaves out the SDK's and Node's share.
    row("get_money_overview via quillmoor-mcp, SDK client, p50 of 200", "≤ 5 ms",
        percentiles(overview.sdk, 0.5), "ms");
    row("get_money_overview via quillmoor-mcp, SDK client, p99 of 200", "≤ 20 ms",
        percentiles(overview.sdk, 0.99), "ms");
    row("  the same calls by a bare line client, p50 of 200", "", percentiles(overview.line, 0.5),
        "ms");
    row("  the same calls by a bare line client, p99 of 200", "", percentiles(overview.line, 0.99),
        "ms");
    if (!overview.sdk.empty())
        std::printf("The SDK's client timed its calls after %d untimed ones in its new Node.\n",
            AssistantLink::sdkUntimedCalls);
    for (const Run &run : runs) {
        if (!run.indexSize.isEmpty()) {
            std::printf("Quick Open index: %s\n", run.indexSize.toUtf8().constData());
            break;
        }
    }
    std::printf("Load average: %s\n", loadAverage().toUtf8().constData());
    if (!overview.load.isEmpty())
        std::printf("Load average after the money overview's calls: %s\n",
            overview.load.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // The relay's far end lives in this process, and needs no screen of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int runs = 3;
    QString shots;
    QString only;
    bool verbose = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--only") && i + 1 < arguments.size())
            only = arguments[++i];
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
    // Each session as the first: the app remembers no section or window from the last, and
    // has no backups but the one it makes as it starts.
    const auto freshStart = [&] {
        QDir(settings).removeRecursively();
        QDir(QDir(home.dataFolder()).filePath(QStringLiteral("Backups"))).removeRecursively();
    };
    // "start" times only the start, up to the read-ahead: no steps in the window.
    const bool windowSteps = only.isEmpty() || only == QLatin1String("window");
    const bool transferSteps = only.isEmpty() || only == QLatin1String("transfer");
    std::vector<Run> results;
    // A session bus for an app of its own; only an accessible one may start a service, the
    // accessibility bus.
    const auto startBus = [](PrivateBus &bus, bool accessible) {
        if (bus.start(accessible ? QStringLiteral(QUILLMOOR_ACCESSIBILITY_BUS) : QString()))
            return true;
        std::fputs("bench_e2e: no session bus for the app\n", stderr);
        return false;
    };
    for (int i = 0; i < runs && only != QLatin1String("assistant"); ++i) {
        const PrivateServer server;
        if (server.name().isEmpty()) {
            std::fputs("bench_e2e: Xvfb didn't start\n", stderr);
            return 1;
        }
        Run run;
        if (windowSteps || !transferSteps) {
            freshStart();
            PrivateBus bus;
            if (!startBus(bus, false))
                return 1;
            Session session(home, server.name(), bus.address(), shots, verbose);
            session.setSteps(windowSteps, false);
            run = session.run();
            if (!run.firstPaint) {
                std::fputs("bench_e2e: the app never painted its window\n", stderr);
                return 1;
            }
        }
        // In an app of its own: its accessibility bridge, which the window steps would pay
        // for, finds the buttons by name.
        if (transferSteps) {
            freshStart();
            PrivateBus bus;
            if (!startBus(bus, true))
                return 1;
            Session session(home, server.name(), bus.address(), shots, verbose, true);
            session.setSteps(false, true);
            Run transfer = session.run();
            if (!transfer.firstPaint) {
                std::fputs("bench_e2e: the app never painted its window\n", stderr);
                return 1;
            }
            if (!windowSteps) {
                run = std::move(transfer);
            } else {
                run.memoryBeforeExport = transfer.memoryBeforeExport;
                run.exported = transfer.exported;
                run.exportGap = transfer.exportGap;
                run.memoryAfterExport = transfer.memoryAfterExport;
                run.imported = transfer.imported;
                run.importGap = transfer.importGap;
                run.memoryAfterImport = transfer.memoryAfterImport;
                run.failures += transfer.failures;
            }
        }
        results.push_back(std::move(run));
    }
    // The money overview as an assistant app waits for it, over the same library with no window
    // open on it.
    Overview overview;
    int failed = 0;
    if (only.isEmpty() || only == QLatin1String("assistant")) {
        AssistantLink::Host host(home.dataFolder());
        for (int i = 0; i < moneyOverviewRuns; ++i) {
            overview.sdk.push_back(AssistantLink::timeMoneyOverviewWithSDK(host, moneyOverviewCalls));
            overview.line.push_back(AssistantLink::timeMoneyOverview(host, moneyOverviewCalls));
        }
        overview.load = loadAverage();
        for (const auto &[client, runs] :
            {std::pair {"the SDK's client", &overview.sdk}, {"a line client", &overview.line}}) {
            for (const AssistantLink::MoneyOverviewRun &run : *runs) {
                if (run.failure.isEmpty())
                    continue;
                std::fprintf(stderr, "bench_e2e: the money overview by %s failed: %s\n", client,
                    run.failure.constData());
                ++failed;
            }
        }
    }
    printTable(results, overview);
    // A step that couldn't run leaves "–" in its row; the bench fails with it.
    for (const Run &run : results) {
        for (const QString &failure : run.failures) {
            std::fprintf(stderr, "bench_e2e: %s\n", failure.toUtf8().constData());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
