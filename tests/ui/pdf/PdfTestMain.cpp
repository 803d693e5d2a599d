#include "ui/pdf/PDFRenderer.h"

#include <QApplication>

#include <gtest/gtest.h>

// For the tests that render real PDFs, widgets (file dialogs) among them: the application is
// prepared for the web engine before it exists, and the renderer loads the built engine module. The web engine runs headless;
// as root (CI) its sandbox must be off, which is acceptable for tests only and never set by
// the app.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
