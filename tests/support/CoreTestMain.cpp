#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of the core run with an application object so that timers, signals and
// deferred deletes behave as they do in the app.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
