/*
 * Checks the listing of video devices and the reading of camera pictures without needing a camera.
 * The listing is pointed at made-up class and device folders. CameraInput is first opened on
 * inputs that must fail, each with its own reason, and then on a motion-JPEG file that plays the
 * camera's part. A successful open is followed by repeated reads, each reporting a picture, a
 * skipped one, a failure or the end.
 */
#include "platform/v4l2/VideoDevices.h"

#include "platform/v4l2/CameraInput.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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
    // A class folder that doesn't exist means no devices, not an error.
    EXPECT_TRUE(v4l2::listVideoDevices(root + "/missing", root + "/dev", root + "/by-id").empty());
}

TEST(CameraInput, OpenFailuresCarryTheReason)
{
    struct Case {
        v4l2::CameraInput::Request request;
        std::string error;
    };
    // /dev/null exists and opens but doesn't understand video requests, so its error differs from
    // that of the missing node. The last case fails earlier, at looking up the format by name.
    const std::vector<Case> cases = {
        { { "video4linux2", "/dev/bastovin-no-such-video", {} }, "No such file or directory" },
        { { "video4linux2", "/dev/null", {} }, "Inappropriate ioctl for device" },
        { { "lavfi", "nosuchfilter=size=8x8", {} }, "Invalid argument" },
        { { "no-such-format", "x", {} }, "no input format no-such-format" },
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message from the case before can't pass for this
        // one's.
        std::string error;
        EXPECT_EQ(v4l2::CameraInput::open(c.request, error), nullptr) << c.request.url;
        EXPECT_EQ(error, c.error) << c.request.url;
    }
}

TEST(CameraInput, ADamagedPictureIsLeftOutAndTheNextOneComes)
{
    // A motion-JPEG feed as a camera sends it: a picture, a damaged one, another picture.
    auto jpeg = [](QColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return bytes;
    };
    QByteArray damaged = jpeg(Qt::green);
    // The first third and the last two bytes, the JPEG end marker, stay as they were. The feed can
    // still be split into three pictures, and only the middle one fails to decode.
    for (qsizetype i = damaged.size() / 3; i < damaged.size() - 2; ++i)
        damaged[i] = static_cast<char>(0x55);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.mjpeg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg(Qt::red) + damaged + jpeg(Qt::blue));
    file.close();

    std::string error;
    auto input = v4l2::CameraInput::open({ "mjpeg", path.toStdString(), {} }, error);
    ASSERT_NE(input, nullptr) << error;
    std::vector<int> blues;
    int skipped = 0;
    // The bound keeps the test from hanging if the end is never reported; the three pictures need
    // far fewer reads.
    for (int i = 0; i < 100; ++i) {
        v4l2::BgraPicture picture;
        const auto read = input->read(picture, error);
        if (read == v4l2::CameraInput::Read::End)
            break;
        ASSERT_NE(read, v4l2::CameraInput::Read::Failed) << error;
        if (read == v4l2::CameraInput::Read::Skipped)
            ++skipped;
        // The first byte of a BGRA picture is the blue of its first pixel: near 0 for the red
        // picture and near 255 for the blue one. The limits of 30 and 220 below leave room for
        // JPEG losses.
        if (read == v4l2::CameraInput::Read::Picture)
            blues.push_back(picture.data[0]);
    }
    // Has to stop the test on a mismatch, as both entries are indexed next.
    ASSERT_EQ(blues.size(), 2u);
    EXPECT_LT(blues[0], 30);
    EXPECT_GT(blues[1], 220);
    EXPECT_EQ(skipped, 1);
}
