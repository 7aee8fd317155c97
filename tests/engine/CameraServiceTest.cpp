// The webcam service, driven by lavfi sources behind the same open path a V4L2 camera takes
// (the test machines have no camera).
#include "engine/CameraService.h"

#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "common/TestDesktop.h"
#include "platform/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

using namespace bastovin;
using namespace std::chrono_literals;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::uint8_t b = 0, g = 0, r = 0, a = 0; // the centre pixel
};

// Collects what the service delivers.
class Receiver {
public:
    CameraService::FrameCallback callback(SerialQueue& queue)
    {
        return [this, &queue](const VideoFrame& frame) {
            if (stopped_)
                ADD_FAILURE() << "a picture came after the camera's stop returned";
            EXPECT_TRUE(queue.isCurrent());
            const std::uint8_t* p = frame.row(frame.height / 2) + (frame.width / 2) * 4;
            std::lock_guard lock(mutex_);
            pictures_.push_back({ frame.width, frame.height, p[0], p[1], p[2], p[3] });
            changed_.notify_all();
        };
    }
    // Waits for `count` pictures in all; the limit only keeps a broken source from hanging.
    std::vector<Picture> waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return pictures_.size() >= count; });
        return pictures_;
    }
    std::vector<Picture> pictures()
    {
        std::lock_guard lock(mutex_);
        return pictures_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        pictures_.clear();
    }
    // From now on, for as long as the receiver lives, a picture fails the test.
    void refuseMore() { stopped_ = true; }

private:
    std::atomic<bool> stopped_ { false };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Picture> pictures_;
};

// Cameras made of lavfi graphs. `preferred` is what opening at 1280 x 720 opens (empty: the
// camera refuses that size); `plain` is what opening at the camera's own size opens.
struct TestCamera {
    std::string id;
    std::string preferred;
    std::string plain;
};

CameraService::Backend lavfiBackend(std::vector<TestCamera> cameras)
{
    CameraService::Backend backend;
    backend.devices = [cameras] {
        std::vector<CameraService::Device> devices;
        for (const auto& c : cameras)
            devices.push_back({ c.id, "Camera " + c.id });
        return devices;
    };
    backend.open = [cameras](const CameraService::Device& device, bool preferredSize,
                       std::string& error) -> std::unique_ptr<v4l2::CameraInput> {
        for (const auto& c : cameras) {
            if (c.id != device.id)
                continue;
            const std::string& graph = preferredSize ? c.preferred : c.plain;
            if (graph.empty()) {
                error = "size refused";
                return nullptr;
            }
            return v4l2::CameraInput::open({ "lavfi", graph, {} }, error);
        }
        error = "unknown test camera";
        return nullptr;
    };
    return backend;
}

std::string solid(const char* colour, const char* size)
{
    return std::string("color=c=") + colour + ":s=" + size + ":r=30,realtime";
}

} // namespace

TEST(CameraService, WithoutCamerasStartSaysNoneWasFound)
{
    CameraService service(lavfiBackend({}));
    SerialQueue queue("camera-test");
    EXPECT_TRUE(service.devices().empty());
    for (const char* id : { "", "usb-Gone_Camera-video-index0" })
        EXPECT_EQ(test::awaitError(service.start(id, queue)), "No camera was found.") << id;
}

TEST(CameraService, MachineCamerasAreCaptureNodes)
{
    // The real listing. On a machine without a camera (like the test machines) starting says so.
    CameraService service;
    const auto devices = service.devices();
    for (const auto& d : devices) {
        EXPECT_FALSE(d.id.empty());
        EXPECT_FALSE(d.name.empty());
    }
    if (!devices.empty())
        BASTOVIN_SKIP_UNLESS_KNOWN(test::testDesktopHasNoCamera(), "this machine has a camera");
    SerialQueue queue("camera-test");
    EXPECT_EQ(test::awaitError(service.start("/dev/v4l/by-id/usb-Gone-video-index0", queue)),
        "No camera was found.");
}

TEST(CameraService, DeliversBgraPicturesOnTheQueue)
{
    SerialQueue queue("camera-test");
    Receiver receiver;
    // Red 0x33, green 0x66, blue 0xCC, by way of YUV: allow a little rounding.
    CameraService service(lavfiBackend({ { "a", solid("0x3366CC", "1280x720"), solid("red", "320x240") } }));
    service.setOnFrame(receiver.callback(queue));
    ASSERT_EQ(test::awaitError(service.start("", queue)), "");
    const auto pictures = receiver.waitFor(3);
    test::awaitTask(service.stop());
    ASSERT_GE(pictures.size(), 3u);
    for (const auto& p : pictures) {
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 720);
        EXPECT_NEAR(p.b, 0xCC, 4);
        EXPECT_NEAR(p.g, 0x66, 4);
        EXPECT_NEAR(p.r, 0x33, 4);
        EXPECT_EQ(p.a, 255);
    }
}

TEST(CameraService, ChoosesTheCameraAndFallsBackToItsOwnSize)
{
    struct Case {
        const char* name;
        std::string id;
        int width, height;
        int red, blue;
    };
    const std::vector<Case> cases = {
        { "the chosen camera", "b", 1280, 720, 0, 255 },
        { "an id no longer present: the default", "gone", 1280, 720, 255, 0 },
        { "no id: the default", "", 1280, 720, 255, 0 },
        { "a camera without 1280x720 opens at its own size", "c", 640, 360, 0, 255 },
    };
    const std::vector<TestCamera> cameras = {
        { "a", solid("red", "1280x720"), solid("red", "320x240") },
        { "b", solid("blue", "1280x720"), solid("blue", "320x240") },
        { "c", "", solid("blue", "640x360") },
    };
    for (const auto& c : cases) {
        SerialQueue queue("camera-test");
        Receiver receiver;
        CameraService service(lavfiBackend(cameras));
        service.setOnFrame(receiver.callback(queue));
        ASSERT_EQ(test::awaitError(service.start(c.id, queue)), "") << c.name;
        const auto pictures = receiver.waitFor(1);
        service.stopNow();
        ASSERT_FALSE(pictures.empty()) << c.name;
        EXPECT_EQ(pictures[0].width, c.width) << c.name;
        EXPECT_EQ(pictures[0].height, c.height) << c.name;
        EXPECT_NEAR(pictures[0].r, c.red, 4) << c.name;
        EXPECT_NEAR(pictures[0].b, c.blue, 4) << c.name;
    }
}

TEST(CameraService, ACameraThatCannotBeOpenedGivesTheReason)
{
    // The real V4L2 open path, on a node that does not exist.
    CameraService::Backend backend;
    backend.devices = [] { return std::vector<CameraService::Device> { { "gone", "Gone" } }; };
    backend.open = [](const CameraService::Device&, bool preferredSize, std::string& error) {
        return v4l2::CameraInput::openDevice("/dev/bastovin-no-such-video", preferredSize, error);
    };
    CameraService service(std::move(backend));
    SerialQueue queue("camera-test");
    EXPECT_EQ(
        test::awaitError(service.start("", queue)), "Couldn't use the camera: No such file or directory");

    CameraService refusing(lavfiBackend({ { "x", "", "" } }));
    EXPECT_EQ(test::awaitError(refusing.start("", queue)), "Couldn't use the camera: size refused");
}

TEST(CameraService, OnlyTheNewestPictureWaitsForABusyReceiver)
{
    // 50 pictures as fast as lavfi makes them, each with its number in its colour, while the
    // receiver's queue is busy: one delivery follows, with the last picture.
    SerialQueue queue("camera-test");
    Receiver receiver;
    const std::string numbered = "color=c=black:s=64x64:r=30,format=rgb24,trim=end_frame=50,"
                                 "geq=r='N*4':g='N*4':b='N*4'";
    CameraService service(lavfiBackend({ { "n", numbered, numbered } }));
    service.setOnFrame(receiver.callback(queue));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    queue.post([released] { released.wait(); });
    std::atomic<int> stops { 0 };
    service.setOnStopped([&](std::optional<PlatformError>) { ++stops; });
    service.startNow("", queue);
    // Behind the held job: the one delivery, then the report that the source has ended, which
    // comes after its last picture.
    ASSERT_TRUE(test::waitUntil([&] { return queue.waiting() >= 2; }, 20000));
    release.set_value();
    queue.sync([] {});
    const auto pictures = receiver.pictures();
    service.stopNow();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].r, 49 * 4);
    EXPECT_EQ(stops.load(), 1);
}

TEST(CameraService, RestartReplacesTheCameraAndStopEndsDelivery)
{
    SerialQueue queue("camera-test");
    Receiver receiver;
    CameraService service(lavfiBackend({
        { "red", solid("red", "320x240"), solid("red", "320x240") },
        { "blue", solid("blue", "320x240"), solid("blue", "320x240") },
    }));
    service.setOnFrame(receiver.callback(queue));
    EXPECT_EQ(test::awaitTask(service.stop()), nullptr); // nothing running: nothing happens

    ASSERT_EQ(test::awaitError(service.start("red", queue)), "");
    ASSERT_FALSE(receiver.waitFor(1).empty());
    ASSERT_EQ(test::awaitError(service.start("blue", queue)), "");
    receiver.clear();
    const auto afterRestart = receiver.waitFor(3);
    ASSERT_GE(afterRestart.size(), 3u);
    for (const auto& p : afterRestart)
        EXPECT_EQ(p.r, 0) << "a picture of the replaced camera";

    test::awaitTask(service.stop());
    receiver.refuseMore();
    // Meanwhile another camera hands over three pictures on the same queue: time in which the
    // stopped one would have handed over more, had it gone on.
    Receiver other;
    CameraService witness(lavfiBackend({ { "green", solid("green", "320x240"), solid("green", "320x240") } }));
    witness.setOnFrame(other.callback(queue));
    ASSERT_EQ(test::awaitError(witness.start("", queue)), "");
    ASSERT_GE(other.waitFor(3).size(), 3u);
    witness.stopNow();
    queue.sync([] {});
}

TEST(CameraService, ACameraThatStopsSendingIsReportedOnceAndAStoppedOneNever)
{
    SerialQueue queue("camera-test");
    std::mutex mutex;
    std::vector<std::optional<PlatformError>> stops;
    bool offQueue = false;
    auto collect = [&](std::optional<PlatformError> error) {
        std::lock_guard lock(mutex);
        offQueue = offQueue || !queue.isCurrent();
        stops.push_back(std::move(error));
    };
    auto reported = [&] {
        std::lock_guard lock(mutex);
        return stops.size();
    };

    // Five pictures, then the source has no more: as a camera that was unplugged.
    const std::string five = "color=c=red:s=64x64:r=30,trim=end_frame=5";
    CameraService ending(lavfiBackend({ { "five", five, five } }));
    ending.setOnStopped(collect);
    ending.startNow("", queue);
    ASSERT_TRUE(test::waitUntil([&] { return reported() > 0; }, 20000));
    ending.stopNow();
    queue.sync([] {});
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(stops.size(), 1u);
        ASSERT_TRUE(stops[0]);
        EXPECT_EQ(stops[0]->message(), QStringLiteral("The camera stopped: the camera sent no more pictures"));
        EXPECT_FALSE(offQueue);
        stops.clear();
    }

    // Stopped while it runs: ended as asked, nothing to report. The reader has ended when the
    // stop returns, so anything it told is on the queue by then.
    Receiver receiver;
    CameraService running(lavfiBackend({ { "red", solid("red", "64x64"), solid("red", "64x64") } }));
    running.setOnFrame(receiver.callback(queue));
    running.setOnStopped(collect);
    running.startNow("", queue);
    ASSERT_FALSE(receiver.waitFor(1).empty());
    running.stopNow();
    queue.sync([] {});
    EXPECT_EQ(reported(), 0u);
}

TEST(CameraService, PicturesAfterItsQueueClosedGoNowhere)
{
    // The queue it delivers to goes while the camera still reads: its next pictures must go
    // nowhere, not into the freed queue.
    auto queue = std::make_unique<SerialQueue>("camera-test");
    const DeliveryQueue delivery = *queue;
    Receiver receiver;
    CameraService service(lavfiBackend({ { "red", solid("red", "64x64"), solid("red", "64x64") } }));
    service.setOnFrame(receiver.callback(*queue));
    service.startNow("", *queue);
    ASSERT_FALSE(receiver.waitFor(1).empty());
    queue.reset();
    EXPECT_TRUE(test::waitUntil([&] { return delivery.refusedPosts() > 0; }, 20000));
    service.stopNow();
}
