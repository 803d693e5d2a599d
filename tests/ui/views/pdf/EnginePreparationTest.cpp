// Here rather than beside the renderer's own tests: this binary, like the app, links no web
// engine, whose initialisation would make the shared OpenGL context as the application starts.
#include "ui/pdf/PDFRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

template<typename Condition>
bool eventually(Condition condition)
{
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// On X11 making the OpenGL context the engine shares brings up the GL driver, some 150 ms: it is
// made beside the module's load, then the application takes it on its own thread.
TEST(EnginePreparation, the_shared_context_is_made_aside_and_handed_to_the_application)
{
    // ctest runs each test in a process of its own; the whole binary at once renders first.
    if (QOpenGLContext::globalShareContext())
        GTEST_SKIP() << "an earlier test of this process prepared the engine";
    PDFRenderer renderer;
    bool loaded = false;
    QObject::connect(&renderer, &PDFRenderer::engineModuleLoaded, [&] { loaded = true; });

    PDFRenderer::prepareEngine();
    const QOpenGLContext *made = QOpenGLContext::globalShareContext();
    EXPECT_TRUE(!made || !made->parent()) << "made on the caller's thread as it asked";

    ASSERT_TRUE(eventually([&] { return loaded; }));
    EXPECT_TRUE(eventually([] {
        const QOpenGLContext *context = QOpenGLContext::globalShareContext();
        return context && context->parent() == QCoreApplication::instance();
    })) << "the application never took the context";
    const QOpenGLContext *context = QOpenGLContext::globalShareContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->thread(), QCoreApplication::instance()->thread());
    // Made only where a GL driver answers (X11, not off screen).
    if (const QOpenGLContextGroup *group = context->shareGroup())
        EXPECT_EQ(group->thread(), QCoreApplication::instance()->thread());
}

// The engine module on a disk that stops answering: its load holds its own thread, and Cancel
// ends the render waiting for it at once.
TEST(EnginePreparation, a_render_waiting_for_the_module_ends_when_cancelled)
{
    if (QOpenGLContext::globalShareContext())
        GTEST_SKIP() << "an earlier test of this process prepared the engine";
    QTemporaryDir folder;
    // Opening a pipe waits until something writes to it: the load hangs until then.
    const QByteArray module = QFile::encodeName(folder.filePath(QStringLiteral("engine.so")));
    ASSERT_EQ(::mkfifo(module.constData(), 0600), 0);
    PDFRenderer::setEngineModule(QFile::decodeName(module));
    PDFRenderer renderer;
    std::optional<QString> failure;
    // Outlive the guard below: a render still waiting resumes once the load ends.
    auto rendering = [&]() -> QCoro::Task<> {
        try {
            co_await renderer.render(QStringLiteral("<p>A</p>"), QSizeF(595, 842), {});
            failure = QString();
        } catch (const PDFRenderer::Failure &error) {
            failure = error.message();
        }
    };
    bool loadEnded = false;
    // The load gets an empty file and fails; the next test renders with the built module.
    const auto unhang = qScopeGuard([&] {
        QObject::connect(&renderer, &PDFRenderer::engineModuleLoaded, [&] { loadEnded = true; });
        eventually([&] {
            if (const int written = ::open(module.constData(), O_WRONLY | O_NONBLOCK); written >= 0)
                ::close(written);
            return loadEnded;
        });
        PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
    });

    QCoro::Task<> task = rendering();
    ASSERT_TRUE(eventually([&] { return renderer.step() == PDFRenderer::Step::loading; }));
    renderer.cancel();
    const QDeadlineTimer limit(std::chrono::seconds(5));
    while (!failure && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_TRUE(failure) << "the render waited for the module's load";
    EXPECT_EQ(*failure, u"Making the PDF was cancelled.");
}

} // namespace
