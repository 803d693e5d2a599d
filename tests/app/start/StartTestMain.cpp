#include "app/start/QuillmoorApplication.h"
#include "tests/app/start/LibraryNeighbours.h"
#include "ui/pdf/PDFRenderer.h"

#include <gtest/gtest.h>

// The start-up tests run under the app's own application object, so that its event dispatch
// is the one they see. Defined here, this main takes the place of the widget tests' own. The
// assistant host's previews render through the built engine module, as the app's do.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
    QuillmoorApplication app(argc, argv);
    if (const int exitCode = LibraryNeighboursApp::runIfAsked(); exitCode >= 0)
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
