// A recording session on the test desktop: its parts started in order and all told to its
// owner, a failure at any step leaving nothing running and no file, a cancel removing the file
// and the session's end finishing it.
#include "engine/RecordingSession.h"

#include "common/AvCheck.h"
#include "common/Fixtures.h"
#include "common/MediaProbe.h"
#include "common/TestCamera.h"
#include "common/Tones.h"
#include "engine/AudioService.h"
#include "engine/CaptureTestSupport.h"
#include "engine/InteractionTracker.h"
#include "engine/RecordingGeometry.h"
#include "platform/HostClock.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace bastovin {
namespace {

using test::FixtureWindow;
using test::uniqueTitle;
using test::waitUntil;

// A 320×240 window of a square, under a title of its own.
QStringList squareWindowArguments()
{
    return { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Square")), QStringLiteral("--size"),
        QStringLiteral("320x240"), QStringLiteral("--pattern"), QStringLiteral("square") };
}

// A tracker that watches nothing on the desktop but tells whether its watching runs.
struct WatchedTracker {
    std::shared_ptr<std::atomic<int>> watching = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<InteractionTracker> tracker;

    WatchedTracker()
    {
        InteractionTracker::Desktop desktop;
        desktop.mouseLocation = [] { return QPointF(); };
        desktop.frontmostPid = [] { return std::nullopt; };
        desktop.now = [] { return hostclock::seconds(hostclock::nowNs()); };
        desktop.monitor = [count = watching](bool, bool, x11::InputMonitor::Handlers) {
            ++*count;
            return std::shared_ptr<void>(new int(0), [count](void* p) {
                --*count;
                delete static_cast<int*>(p);
            });
        };
        tracker = InteractionTracker::create(std::move(desktop));
    }
};

RecordingOptions plainOptions()
{
    RecordingOptions o;
    o.quality = QualityPreset::p720;
    o.fps = 30;
    o.showClicks = true;
    return o;
}

TEST(RecordingSession, AFailedStartLeavesNothingRunningAndNoFile)
{
    FixtureWindow square(squareWindowArguments());
    std::optional<CaptureWindow> gone;
    {
        FixtureWindow closing({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Closing")),
            QStringLiteral("--size"), QStringLiteral("200x200") });
        gone = findListed(closing.id());
    }
    const auto window = findListed(square.id());
    ASSERT_TRUE(window && gone);
    ASSERT_TRUE(waitUntil([&] { return !findListed(gone->id); }));

    CameraService::Backend noCamera;
    noCamera.devices = [] { return std::vector<CameraService::Device>(); };
    noCamera.open = [](const CameraService::Device&, bool, std::string&) { return nullptr; };

    QTemporaryDir folder;
    struct Case {
        const char* name;
        QString file;
        CameraService::Backend camera;
        QByteArray soundServer;
        const CaptureWindow* window;
        std::string error;
    };
    const QString file = folder.filePath(QStringLiteral("recording.mp4"));
    const Case cases[] = {
        { "the file", folder.filePath(QStringLiteral("missing/recording.mp4")), test::testCameraBackend(), {},
            &*window, "No such file or directory" },
        { "the camera", file, noCamera, {}, &*window, "No camera was found." },
        { "the microphone", file, test::testCameraBackend(), "unix:/nonexistent/native", &*window,
            "Couldn't use the microphone: Connection refused" },
        { "the window", file, test::testCameraBackend(), {}, &*gone,
            "The window can't be captured while it is minimized or not shown." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::ScopedEnvironment> server;
        if (!c.soundServer.isEmpty())
            server.emplace("PULSE_SERVER", c.soundServer);
        RecordingOptions o = plainOptions();
        o.micEnabled = true;
        o.webcamEnabled = true;
        WatchedTracker watched;
        RecordingSources sources = RecordingSources::forOptions(o, *c.window);
        sources.tracker = watched.tracker;
        RecordingSession::Environment environment;
        environment.camera = c.camera;
        RecordingSession session(writerConfiguration(o, *c.window, c.file), sources, environment);
        EXPECT_EQ(test::awaitError(session.start()), c.error);
        EXPECT_FALSE(QFile::exists(c.file));
        EXPECT_EQ(watched.watching->load(), 0) << "the tracker still watches";
        server.reset();
        EXPECT_EQ(test::ownRecordStreams(), 0) << "the microphone still records";
        EXPECT_FALSE(session.hasStarted());
    }
}

TEST(RecordingSession, RecordsTheWindowAndTellsItsOwner)
{
    FixtureWindow square(squareWindowArguments());
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    QTemporaryDir folder;
    RecordingOptions o = plainOptions();
    o.micEnabled = true;
    o.webcamEnabled = true;
    WatchedTracker watched;
    RecordingSources sources = RecordingSources::forOptions(o, *window);
    sources.tracker = watched.tracker;
    RecordingSession::Environment environment;
    environment.camera = test::testCameraBackend();
    environment.capture.watchInterval = std::chrono::milliseconds(100);
    RecordingSession session(
        writerConfiguration(o, *window, folder.filePath(QStringLiteral("recording.mp4"))), sources, environment);

    std::mutex mutex;
    int previews = 0, levels = 0;
    std::vector<RectD> frames;
    RecordingSession::Callbacks callbacks;
    callbacks.preview = [&](const QImage& image) {
        std::lock_guard lock(mutex);
        previews += image.isNull() ? 0 : 1;
    };
    callbacks.level = [&](float) {
        std::lock_guard lock(mutex);
        ++levels;
    };
    callbacks.windowFrame = [&](const RectD& frame) {
        std::lock_guard lock(mutex);
        frames.push_back(frame);
    };
    session.setCallbacks(callbacks);
    test::await(session.start());
    EXPECT_EQ(watched.watching->load(), 1);
    EXPECT_EQ(session.configuration().interaction, watched.tracker);
    EXPECT_TRUE(session.configuration().hasAudio);
    ASSERT_TRUE(waitUntil([&] { return session.hasStarted(); }));
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return previews > 0 && levels > 0 && !frames.empty();
        },
        10000));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(watched.tracker->snapshot(0).windowFrame, frames.back())
            << "the tracker follows the window too";
    }
    test::await(session.stopSources());
    EXPECT_EQ(watched.watching->load(), 0);
    const QString path = test::await(session.finish());
    EXPECT_GT(session.frameCounts().captured, 0);

    const QJsonObject probe = test::ffprobe(path, { QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type") });
    QStringList kinds;
    for (const auto& stream : probe.value(QLatin1String("streams")).toArray())
        kinds << stream.toObject().value(QLatin1String("codec_type")).toString();
    EXPECT_EQ(kinds, (QStringList { QStringLiteral("video"), QStringLiteral("audio") }));
}

TEST(RecordingSession, ACancelRemovesTheFileLettingGoFinishesIt)
{
    FixtureWindow square(squareWindowArguments());
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("recording.mp4"));
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "cancelled" : "let go of");
        auto session = std::make_unique<RecordingSession>(
            writerConfiguration(plainOptions(), *window, file), RecordingSources::forOptions(plainOptions(), *window));
        test::await(session->start());
        ASSERT_TRUE(waitUntil([&] { return session->hasStarted(); }));
        if (cancel) {
            test::await(session->cancel());
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        // Its owner goes (the program's end) before the first fragment was written: the file is
        // finished all the same, its trailer last, and its pictures decode.
        session.reset();
        ASSERT_TRUE(QFile::exists(file));
        const auto boxes = test::topLevelBoxes(file);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().type, "mfra");
        const QByteArray pictures = test::ffmpegOutput(file,
            { QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-vf"), QStringLiteral("scale=16:9"),
                QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
        EXPECT_GE(pictures.size(), 16 * 9);
    }
}

TEST(RecordingSession, APreparedSessionRecordsNothingBeforeItsStart)
{
    FixtureWindow square(squareWindowArguments());
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("recording.mp4"));
    RecordingOptions o = plainOptions();
    o.showClicks = false;
    for (const bool started : { false, true }) {
        SCOPED_TRACE(started ? "started" : "never started");
        auto session = std::make_unique<RecordingSession>(
            writerConfiguration(o, *window, file), RecordingSources::forOptions(o, *window));
        // The window's content changes all the while: a stream that ran ahead of the start
        // would have pictures to show for it.
        EXPECT_EQ(session->prepare().result(), nullptr);
        EXPECT_TRUE(QFile::exists(file)) << "the file is made ahead";
        EXPECT_FALSE(session->hasStarted());
        EXPECT_EQ(session->frameCounts().captured, 0);
        if (!started) {
            session.reset(); // a countdown called off: nothing is left behind
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        test::await(session->start());
        ASSERT_TRUE(waitUntil([&] { return session->hasStarted(); }));
        test::await(session->stopSources());
        const QString path = test::await(session->finish());
        EXPECT_GT(session->frameCounts().captured, 0);
        const QJsonObject probe = test::ffprobe(path,
            { QStringLiteral("-count_frames"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames") });
        const QJsonArray streams = probe.value(QLatin1String("streams")).toArray();
        ASSERT_FALSE(streams.isEmpty());
        EXPECT_GT(streams.at(0).toObject().value(QLatin1String("nb_read_frames")).toString().toInt(), 0);
    }
}

TEST(RecordingSession, FramesTheCaptureCouldNotTakeAreDroppedFrames)
{
    // The writer's queue is held up (its preview callback does not return for a while), so
    // the window's pictures pile up before it and the capture runs out of buffers: the changes
    // it could not take count as dropped, and the figures add up to what the file holds.
    FixtureWindow square(squareWindowArguments());
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    QTemporaryDir folder;
    RecordingOptions o = plainOptions();
    o.showClicks = false;
    RecordingSession session(writerConfiguration(o, *window, folder.filePath(QStringLiteral("recording.mp4"))),
        RecordingSources::forOptions(o, *window));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held { false };
    RecordingSession::Callbacks callbacks;
    callbacks.preview = [&](const QImage&) {
        if (!held.exchange(true))
            released.wait();
    };
    session.setCallbacks(callbacks);
    test::await(session.start());
    const bool skipped = waitUntil([&] { return session.frameCounts().droppedByCapture > 0; }, 10000);
    const std::int64_t atRelease = session.frameCounts().captured;
    release.set_value();
    ASSERT_TRUE(skipped);
    ASSERT_TRUE(waitUntil([&] { return session.frameCounts().captured >= atRelease + 10; }))
        << "the capture goes on once the writer has caught up";
    const QString path = test::await(session.finish());

    const RecordingSession::FrameCounts counts = session.frameCounts();
    EXPECT_EQ(counts.expected, counts.captured + counts.droppedByCapture);
    EXPECT_EQ(session.droppedFrames(), counts.droppedByCapture + counts.droppedByWriter);
    const QJsonObject probe = test::ffprobe(path,
        { QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-count_packets"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets") });
    const auto streams = probe.value(QLatin1String("streams")).toArray();
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject().value(QLatin1String("nb_read_packets")).toString().toLongLong(),
        counts.captured - counts.droppedByWriter);
}

// The test desktop's microphone is a sine source with a latency of its own: whatever it is
// asked for, it hands over two seconds at a time, the sound of the last moments only with its
// next piece. Stopped a second after a piece (the next one a second after the stop), the file
// still has its sound to the end.
TEST(RecordingSession, TheStopWaitsForTheMicrophonesLastPiece)
{
    FixtureWindow square(squareWindowArguments());
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    QTemporaryDir folder;
    RecordingOptions o = plainOptions();
    o.showClicks = false;
    o.micEnabled = true;
    o.micDeviceID = QStringLiteral("sine");
    RecordingSession session(
        writerConfiguration(o, *window, folder.filePath(QStringLiteral("recording.mp4"))),
        RecordingSources::forOptions(o, *window));

    // A listener of its own on the same source sees when it hands over a piece: the source
    // posts to every listener at once.
    SerialQueue heard("sine-listener");
    std::mutex mutex;
    std::vector<std::int64_t> arrivals;
    AudioService listener;
    listener.setOnSample([&](const AudioBuffer&) {
        std::lock_guard lock(mutex);
        arrivals.push_back(hostclock::nowNs());
    });
    test::await(session.start());
    ASSERT_TRUE(waitUntil([&] { return session.hasStarted(); }));
    listener.startNow("sine", heard);
    const std::int64_t listening = hostclock::nowNs();
    // The first piece that starts after a pause of a second, at least half a second after the
    // listener started (what comes at once is the piece the source had already posted).
    std::int64_t piece = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            for (std::size_t i = 1; i < arrivals.size() && piece == 0; ++i)
                if (arrivals[i] - arrivals[i - 1] > 1'000'000'000 && arrivals[i] > listening + 500'000'000)
                    piece = arrivals[i];
            return piece != 0;
        },
        15000))
        << "the sine source hands over nothing, or in small pieces";
    waitUntil([&] { return hostclock::nowNs() >= piece + 1'000'000'000; }, 5000);
    test::await(session.stopSources());
    listener.stopNow();
    const QString path = test::await(session.finish());

    const std::vector<float> sound = test::monoSound(path);
    ASSERT_GT(sound.size(), 48000u);
    const std::vector<float> tail(sound.end() - 14400, sound.end());
    EXPECT_GT(test::toneLevel(tail, 440, 48000), 0.1) << "the last 0.3 s of the file are silent";
}

} // namespace
} // namespace bastovin
