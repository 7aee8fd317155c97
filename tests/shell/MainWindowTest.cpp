#include "shell/MainWindow.h"

#include <gtest/gtest.h>

using bastovin::shell::MainWindow;

TEST(MainWindow, OpensWithItsTitleAndSizes)
{
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bastovin"));
    EXPECT_EQ(window.size(), QSize(1240, 800));
    EXPECT_EQ(window.minimumSize(), QSize(1040, 720));
}
