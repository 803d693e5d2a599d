#include "core/values/OwnPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>


// Tests of the core run with an application object so that timers, signals and
// deferred deletes behave as they do in the app.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As in the app: work a test left on a pool of the app's own (a preview of a large file,
    // say) would meet the exit handlers freeing what it uses.
    OwnPool::endIfAtWork(result);
    return result;
}
