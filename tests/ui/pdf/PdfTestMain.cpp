#include "ui/pdf/PDFRenderer.h"

#include <QApplication>

#include <gtest/gtest.h>

// For the tests that render real PDFs, widgets (file dialogs) among them: the application is
// prepared for the web engine before it exists, and the renderer loads the built engine module.
// The web engine runs headless; as root it starts without its sandbox by itself, as the app's
// does.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
