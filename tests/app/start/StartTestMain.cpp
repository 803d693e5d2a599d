#include "app/start/QuillmoorApplication.h"

#include <gtest/gtest.h>

// The start-up tests run under the app's own application object, so that its event dispatch
// is the one they see. Defined here, this main takes the place of the widget tests' own.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuillmoorApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
