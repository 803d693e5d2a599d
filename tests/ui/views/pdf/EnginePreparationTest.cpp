// Here rather than beside the renderer's own tests: this binary, like the app, links no web
// engine, whose initialisation would make the shared OpenGL context as the application starts.
#include "ui/pdf/PDFRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QOpenGLContext>

#include <gtest/gtest.h>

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

} // namespace
