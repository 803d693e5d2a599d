// Here rather than beside the renderer's own tests: this binary, like the app, links no web
// engine, so whatever of it this process holds came from a render.
#include "ui/pdf/PDFRenderer.h"

#include "ui/pdf/FontCoverage.h"
#include "ui/pdf/HostPageEngine.h"

#include "tests/ui/pdf/PdfInspection.h"
#include "tests/ui/pdf/PdfTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

#include <sys/types.h>

namespace {

using Outcome = PdfTesting::Outcome<QByteArray>;

template<typename Condition>
bool eventually(Condition condition)
{
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

QString page(const QString &body)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"></head><body>") + body
        + QStringLiteral("</body></html>");
}

QString longPage(int pages)
{
    QString body;
    for (int index = 1; index <= pages; ++index)
        body += QStringLiteral("<div style=\"break-after: page\"><p>Long page %1</p></div>")
                    .arg(index);
    return page(body);
}

// Whether anything of the web engine came into this process: its library, or a helper process
// (the engine's zygote) of its own.
QStringList webEngineHere()
{
    QStringList found;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore"))
        found << QStringLiteral("the web engine's library is loaded");
    for (const auto &[process, executable] : PdfTesting::childProcesses()) {
        if (executable.endsWith(QStringLiteral("/QtWebEngineProcess")))
            found << QStringLiteral("a web engine helper is a child of this process");
    }
    return found;
}

// An idle machine's window may be held at most this long by any one step.
constexpr qint64 windowLimitMs = 100;

// The engine's start takes some 80-100 ms of the thread that starts it and then waits for its
// sandboxed helper: it happens in the host, and this thread keeps ticking throughout.
TEST(EngineHost, a_first_render_never_holds_the_window_thread)
{
    PDFRenderer renderer;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(std::chrono::milliseconds(5));
    QObject::connect(
        &ticks, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    ticks.start();

    const Outcome outcome = PdfTesting::await(
        renderer.render(page(QStringLiteral("<p>First</p>")), PDFRenderer::a4Size, {}));
    longest = std::max(longest, sinceTick.elapsed());

    ::testing::Test::RecordProperty("longest_window_stretch_ms", int(longest));
    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_TRUE(PdfInspection::pageText(*outcome.value, 0).contains(QStringLiteral("First")));
    EXPECT_LT(longest, windowLimitMs) << "the window's thread was held this long (ms)";
    EXPECT_EQ(webEngineHere(), QStringList());
}

// A host that ends in the middle (killed, crashed) fails the render with the step's failure and
// never hangs it; the next render starts another host.
TEST(EngineHost, a_host_that_dies_fails_the_render_and_the_next_starts_another)
{
    struct Row
    {
        const char *name;
        PDFRenderer::Step killedAt;
        QString message;
    };
    const Row rows[] = {
        {"before its hello", PDFRenderer::Step::loading,
            QStringLiteral("The document couldn't be laid out: The PDF engine stopped.")},
        {"while printing", PDFRenderer::Step::printing,
            QStringLiteral("The PDF couldn't be made.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<pid_t> earlier = PdfTesting::hostProcesses();
        PDFRenderer renderer;
        std::optional<pid_t> killed;
        // Looks for the host from the step on: it starts as the load is asked, from the loop.
        QTimer looking;
        looking.setInterval(std::chrono::milliseconds(2));
        QObject::connect(&looking, &QTimer::timeout, [&] {
            const std::vector<pid_t> hosts = PdfTesting::hostProcessesSince(earlier);
            if (hosts.empty())
                return;
            killed = hosts.front();
            ::kill(*killed, SIGKILL);
            looking.stop();
        });
        const QMetaObject::Connection watching
            = QObject::connect(&renderer, &PDFRenderer::stepChanged, &renderer, [&] {
                  if (renderer.step() == row.killedAt && !killed)
                      looking.start();
              });

        const Outcome failed
            = PdfTesting::await(renderer.render(longPage(300), PDFRenderer::a4Size, {}));
        QObject::disconnect(watching);

        ASSERT_TRUE(killed);
        ASSERT_FALSE(failed.value);
        EXPECT_EQ(failed.failure, row.message);
        const Outcome next = PdfTesting::await(
            renderer.render(page(QStringLiteral("<p>Next one</p>")), PDFRenderer::a4Size, {}));
        ASSERT_TRUE(next.value) << next.failure.toStdString();
        EXPECT_TRUE(PdfInspection::pageText(*next.value, 0).contains(QStringLiteral("Next one")));
        EXPECT_FALSE(PdfTesting::hostRuns(*killed));
    }
}

// A host at work says it is alive while it works, however long the document takes: the limit
// on its silence never ends a render that goes on.
TEST(EngineHost, a_render_longer_than_the_silence_limit_goes_on)
{
    HostPageEngine::setSilenceLimit(std::chrono::milliseconds(1500));
    const auto restore = qScopeGuard(
        [] { HostPageEngine::setSilenceLimit(HostPageEngine::defaultSilenceLimit); });
    PDFRenderer renderer;
    QElapsedTimer took;
    took.start();

    const Outcome outcome
        = PdfTesting::await(renderer.render(longPage(600), PDFRenderer::a4Size, {}));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_GT(took.elapsed(), 1500) << "the render ended within the limit and shows nothing";
}

// A font the user installs after a refusal must print without a restart, and a running engine
// may not look at the fonts again: once they were read again, the next render has a new host.
TEST(EngineHost, a_render_after_the_fonts_were_read_again_starts_a_fresh_host)
{
    const std::vector<pid_t> earlier = PdfTesting::hostProcesses();
    PDFRenderer renderer;
    ASSERT_TRUE(PdfTesting::await(
        renderer.render(page(QStringLiteral("<p>Before</p>")), PDFRenderer::a4Size, {}))
                    .value);
    const std::vector<pid_t> before = PdfTesting::hostProcessesSince(earlier);
    ASSERT_EQ(before.size(), 1u);

    // A letter no font has: the check reads the installed fonts again, as after a refusal.
    ASSERT_TRUE(FontCoverage::missing(QStringLiteral("<body><p>\U0010FFFD</p></body>")));
    const Outcome after = PdfTesting::await(
        renderer.render(page(QStringLiteral("<p>After</p>")), PDFRenderer::a4Size, {}));

    ASSERT_TRUE(after.value) << after.failure.toStdString();
    EXPECT_TRUE(eventually([&before] { return !PdfTesting::hostRuns(before.front()); }))
        << "the engine that started before the fonts were read again stayed";
}

// Whatever stops the host from serving is said as the render's failure, at once.
TEST(EngineHost, a_host_that_cannot_serve_fails_the_render_with_the_reason)
{
    struct Row
    {
        const char *name;
        // Makes the folder's host; the module beside it never exists.
        std::function<bool(const QDir &folder)> make;
        QString message;
    };
    const QString hostName = QStringLiteral("quillmoor-pdf-host");
    const QString builtHost
        = QFileInfo(QStringLiteral(QUILLMOOR_PDF_ENGINE)).dir().filePath(hostName);
    const Row rows[] = {
        {"missing", [](const QDir &) { return true; },
            QStringLiteral("The PDF engine couldn't be started")},
        {"not executable",
            [&](const QDir &folder) {
                QFile host(folder.filePath(hostName));
                return host.open(QIODevice::WriteOnly) && host.write("#!/bin/sh\n") > 0;
            },
            QStringLiteral("The PDF engine couldn't be started")},
        {"without its module",
            [&](const QDir &folder) { return QFile::link(builtHost, folder.filePath(hostName)); },
            QStringLiteral("quillmoor-pdf-engine.so")},
        {"answering garbage",
            [&](const QDir &folder) {
                QFile host(folder.filePath(hostName));
                return host.open(QIODevice::WriteOnly)
                    && host.write("#!/bin/sh\nprintf '\\377\\377\\377\\377'\nexec cat >/dev/null\n")
                    > 0
                    && host.setPermissions(host.permissions() | QFile::ExeOwner);
            },
            QStringLiteral("The PDF engine's answer was garbled.")},
        {"silent, stopped or hung",
            [&](const QDir &folder) {
                QFile host(folder.filePath(hostName));
                return host.open(QIODevice::WriteOnly)
                    && host.write("#!/bin/sh\nexec cat >/dev/null\n") > 0
                    && host.setPermissions(host.permissions() | QFile::ExeOwner);
            },
            QStringLiteral("The PDF engine stopped answering.")},
    };
    HostPageEngine::setSilenceLimit(std::chrono::seconds(2));
    const auto restore = qScopeGuard([] {
        PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
        HostPageEngine::setSilenceLimit(HostPageEngine::defaultSilenceLimit);
    });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(row.make(QDir(folder.path())));
        PDFRenderer::setEngineModule(folder.filePath(QStringLiteral("quillmoor-pdf-engine.so")));
        PDFRenderer renderer;

        const Outcome failed = PdfTesting::await(
            renderer.render(page(QStringLiteral("<p>A</p>")), PDFRenderer::a4Size, {}));

        ASSERT_FALSE(failed.value);
        EXPECT_TRUE(
            failed.failure.startsWith(QStringLiteral("The document couldn't be laid out: ")))
            << failed.failure.toStdString();
        EXPECT_TRUE(failed.failure.contains(row.message)) << failed.failure.toStdString();
    }
}

} // namespace
