#include "core/values/OwnPool.h"

#include <QApplication>

#include <gtest/gtest.h>


// Widget tests run under the offscreen platform unless the caller chose another.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As in the app: work a test left on a pool of the app's own (a preview of a large file,
    // say) would meet the exit handlers freeing what it uses.
    OwnPool::endIfAtWork(result);
    return result;
}
