#include <QApplication>
#include <gtest/gtest.h>

#ifdef BASTOVIN_WHOLE_LEAK_STACKS
// FFmpeg's and the encoders' libraries are built without frame pointers: the quick unwinder
// stops at their allocators, and a leak of theirs would show none of the frames that
// tests/lsan.supp names. The programs that run them record whole stacks (they spend their time
// in media work, so the slower unwinding costs them little).
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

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
    // The programs of scaled screens: every screen at this device pixel ratio.
    if (qstrcmp(BASTOVIN_TEST_SCALE, "1") != 0)
        qputenv("QT_SCALE_FACTOR", BASTOVIN_TEST_SCALE);
    // The player's back end, as the program's main chooses it.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
