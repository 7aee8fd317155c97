#include <QApplication>
#include <gtest/gtest.h>

// One QApplication per test program. Pure widget tests run on Qt's offscreen platform;
// programs that need the test desktop are built with the xcb platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Test discovery runs at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", BASTOVIN_TEST_QPA);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
