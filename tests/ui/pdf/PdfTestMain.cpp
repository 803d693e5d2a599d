#include "ui/pdf/PDFRenderer.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// The web engine runs headless; as root (CI) its sandbox must be off, which is
// acceptable for tests only and never set by the app.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    PDFRenderer::registerUrlScheme();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
