#include "platform/v4l2/VideoDevices.h"

#include "platform/v4l2/CameraInput.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace bastovin;

TEST(VideoDevices, NodesThatAreNotCaptureDevicesAreLeftOut)
{
    // A class folder naming nodes that are plain files, a missing node and a non-video entry.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    std::filesystem::create_directories(root + "/class/video0");
    std::filesystem::create_directories(root + "/class/video1");
    std::filesystem::create_directories(root + "/class/vbi0");
    std::filesystem::create_directories(root + "/dev");
    std::ofstream(root + "/dev/video0") << "not a device";
    std::ofstream(root + "/dev/vbi0") << "not a device";

    EXPECT_TRUE(v4l2::listVideoDevices(root + "/class", root + "/dev", root + "/by-id").empty());
    EXPECT_TRUE(v4l2::listVideoDevices(root + "/missing", root + "/dev", root + "/by-id").empty());
}

TEST(CameraInput, OpenFailuresCarryTheReason)
{
    struct Case {
        v4l2::CameraInput::Request request;
        std::string error;
    };
    const std::vector<Case> cases = {
        { { "video4linux2", "/dev/bastovin-no-such-video", {} }, "No such file or directory" },
        { { "video4linux2", "/dev/null", {} }, "Inappropriate ioctl for device" },
        { { "lavfi", "nosuchfilter=size=8x8", {} }, "Invalid argument" },
        { { "no-such-format", "x", {} }, "no input format no-such-format" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(v4l2::CameraInput::open(c.request, error), nullptr) << c.request.url;
        EXPECT_EQ(error, c.error) << c.request.url;
    }
}
