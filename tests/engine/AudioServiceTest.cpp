// The microphone service against the test desktop's sound server (its sine source is the
// microphone, the null sink's monitor is not) and against private servers of the test's own.
#include "engine/AudioService.h"

#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "common/Tones.h"
#include "platform/HostClock.h"
#include "platform/SerialQueue.h"

#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace bastovin {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kSec = 1'000'000'000;

// What the service delivered: every buffer's time, length and arrival, the first channel's
// samples, and whether any arrived off the delivery queue.
class Recorder {
public:
    struct Piece {
        std::int64_t firstNs;
        std::int64_t frames;
        int rate;
        std::int64_t arrivedNs;
    };

    AudioService::SampleCallback callback(SerialQueue& queue)
    {
        return [this, &queue](const AudioBuffer& buffer) {
            if (stopped_)
                ADD_FAILURE() << "sound came after the microphone's stop returned";
            holdIfAsked();
            std::lock_guard lock(mutex_);
            offQueue_ = offQueue_ || !queue.isCurrent();
            EXPECT_TRUE(buffer.isValid());
            EXPECT_EQ(buffer.format, SampleFormat::Float32);
            const auto* samples = reinterpret_cast<const float*>(buffer.bytes.data());
            for (std::int64_t i = 0; i < buffer.frames; ++i)
                left_.push_back(samples[i * buffer.channels]);
            pieces_.push_back({ buffer.ptsNs, buffer.frames, buffer.sampleRate, hostclock::nowNs() });
        };
    }
    bool waitForFrames(std::size_t frames)
    {
        return test::waitUntil(
            [&] {
                std::lock_guard lock(mutex_);
                return left_.size() >= frames;
            },
            10000);
    }
    std::vector<Piece> pieces()
    {
        std::lock_guard lock(mutex_);
        return pieces_;
    }
    std::vector<float> left()
    {
        std::lock_guard lock(mutex_);
        return left_;
    }
    bool offQueue()
    {
        std::lock_guard lock(mutex_);
        return offQueue_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        pieces_.clear();
        left_.clear();
    }
    // From now on, for as long as the recorder lives, sound fails the test.
    void refuseMore() { stopped_ = true; }

    // The next delivery keeps the receiving queue busy until release(); whatever the
    // microphone sends meanwhile waits behind it.
    void holdNextDelivery()
    {
        std::lock_guard lock(holdMutex_);
        holdNext_ = true;
        holding_ = false;
        released_ = false;
    }
    bool waitUntilHolding()
    {
        std::unique_lock lock(holdMutex_);
        return holdChanged_.wait_for(lock, 10s, [&] { return holding_; });
    }
    void release()
    {
        std::lock_guard lock(holdMutex_);
        released_ = true;
        holdChanged_.notify_all();
    }

private:
    void holdIfAsked()
    {
        std::unique_lock lock(holdMutex_);
        if (!holdNext_)
            return;
        holdNext_ = false;
        holding_ = true;
        holdChanged_.notify_all();
        holdChanged_.wait(lock, [&] { return released_; });
    }

    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool holdNext_ = false;
    bool holding_ = false;
    bool released_ = false;

    std::atomic<bool> stopped_ { false };
    std::mutex mutex_;
    std::vector<Piece> pieces_;
    std::vector<float> left_;
    bool offQueue_ = false;
};

TEST(AudioService, ListsInputsButNotMonitors)
{
    AudioService service;
    const auto devices = service.devices();
    const auto sine
        = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d.id == "sine"; });
    ASSERT_NE(sine, devices.end());
    EXPECT_FALSE(sine->name.empty());
    for (const auto& d : devices)
        EXPECT_EQ(d.id.find(".monitor"), std::string::npos) << d.id;
}

TEST(AudioService, StartFailsWithoutAMicrophoneOrAServer)
{
    // A server whose only source is the monitor of its output (its default source), and no
    // server at all.
    test::PrivateSoundServer onlyOutput({ QStringLiteral("module-null-sink sink_name=speakers") });
    struct Case {
        QByteArray address;
        std::string id;
        std::string error;
    };
    const std::vector<Case> cases = {
        { onlyOutput.address().toUtf8(), "", "No microphone was found." },
        { onlyOutput.address().toUtf8(), "speakers.monitor", "No microphone was found." },
        { "unix:/nonexistent/native", "", "Couldn't use the microphone: Connection refused" },
    };
    for (const auto& c : cases) {
        test::ScopedEnvironment server("PULSE_SERVER", c.address);
        AudioService service;
        SerialQueue queue("mic-test");
        EXPECT_TRUE(service.devices().empty()) << c.address.constData();
        EXPECT_EQ(test::awaitError(service.start(c.id, queue)), c.error) << c.address.constData();
    }
}

TEST(AudioService, RecordsTheMicrophoneOnTheHostClock)
{
    // The chosen microphone, the default one, and a stored id that is gone (the default).
    for (const char* id : { "sine", "", "usb-Gone_Microphone" }) {
        SerialQueue queue("mic-test");
        Recorder recorder;
        AudioService service;
        service.setOnSample(recorder.callback(queue));
        ASSERT_EQ(test::awaitError(service.start(id, queue)), "") << id;
        ASSERT_TRUE(recorder.waitForFrames(24000)) << id;
        test::awaitTask(service.stop());

        EXPECT_FALSE(recorder.offQueue());
        EXPECT_GT(test::toneLevel(recorder.left(), 440, 48000), 0.05) << id;
        const auto pieces = recorder.pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& p = pieces[i];
            EXPECT_EQ(p.rate, 48000);
            EXPECT_LE(p.firstNs, p.arrivedNs) << "stamped after it arrived";
            // The source hands over what it made while the stream was set up in one burst.
            EXPECT_LT(p.arrivedNs - p.firstNs, 3 * kSec);
            if (i > 0) {
                const auto& q = pieces[i - 1];
                const std::int64_t expected = q.firstNs + q.frames * kSec / q.rate;
                EXPECT_LT(std::abs(p.firstNs - expected), 30'000'000) << id << " piece " << i;
            }
        }
    }
}

TEST(AudioService, RestartReplacesTheStreamAndStopEndsIt)
{
    SerialQueue queue("mic-test");
    Recorder recorder;
    AudioService service;
    service.setOnSample(recorder.callback(queue));
    test::awaitTask(service.stop()); // nothing running: nothing happens
    ASSERT_EQ(test::awaitError(service.start("", queue)), "");
    ASSERT_EQ(test::awaitError(service.start("sine", queue)), "");
    EXPECT_EQ(test::ownRecordStreams(), 1);
    recorder.clear();
    EXPECT_TRUE(recorder.waitForFrames(4800)) << "the callback stays set across a restart";
    test::awaitTask(service.stop());
    EXPECT_EQ(test::ownRecordStreams(), 0);
    test::awaitTask(service.stop());
}

TEST(AudioService, SoundQueuedBehindABusyReceiverIsDroppedAtStop)
{
    // While the receiver's queue is busy, sound piles up behind it. Released while the
    // microphone runs, it is delivered; released after a stop, none of it is.
    SerialQueue queue("mic-test");
    Recorder recorder;
    AudioService service;
    service.setOnSample(recorder.callback(queue));
    ASSERT_EQ(test::awaitError(service.start("", queue)), "");
    ASSERT_TRUE(recorder.waitForFrames(4800));

    for (bool stopFirst : { false, true }) {
        recorder.clear();
        recorder.holdNextDelivery();
        ASSERT_TRUE(recorder.waitUntilHolding());
        // More sound arrives behind the held delivery.
        ASSERT_TRUE(test::waitUntil([&] { return queue.waiting() > 0; }, 20000));
        if (stopFirst) {
            service.stopNow();
            recorder.refuseMore();
        }
        recorder.release();
        queue.sync([] {});
        if (stopFirst) {
            EXPECT_EQ(recorder.pieces().size(), 1u) << "sound delivered after the stop";
            // Meanwhile another microphone hands over a tenth of a second on the same queue:
            // time in which the stopped one would have handed over more, had it gone on.
            Recorder other;
            AudioService witness;
            witness.setOnSample(other.callback(queue));
            ASSERT_EQ(test::awaitError(witness.start("", queue)), "");
            EXPECT_TRUE(other.waitForFrames(4800));
            witness.stopNow();
            queue.sync([] {});
        } else {
            EXPECT_TRUE(recorder.waitForFrames(2 * 4800)) << "sound stopped after a busy spell";
        }
    }
}

TEST(AudioService, ATonesTimeIsWhenItWasHeard)
{
    // A private server whose microphone hears what plays on its output. The beacon fixture
    // reports the host time at which its tone became audible; the microphone's sound must put
    // the tone's onset at that time.
    test::PrivateSoundServer server({ QStringLiteral("module-null-sink sink_name=room"),
        QStringLiteral("module-remap-source source_name=mic master=room.monitor "
                       "source_properties=device.description=Room-Microphone") });
    test::ScopedEnvironment address("PULSE_SERVER", server.address().toUtf8());
    SerialQueue queue("mic-test");
    Recorder recorder;
    AudioService service;
    ASSERT_EQ(service.devices(), (std::vector<AudioService::Device> { { "mic", "Room-Microphone" } }));
    service.setOnSample(recorder.callback(queue));
    ASSERT_EQ(test::awaitError(service.start("", queue)), "");

    QProcess beacon;
    beacon.start(QStringLiteral(BASTOVIN_FIXTURE_DIR "/fixture_beacon"),
        QStringList { QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("Beacon")),
            QStringLiteral("--size"), QStringLiteral("64x64"), QStringLiteral("--freq"),
            QStringLiteral("1000"), QStringLiteral("--at"), QStringLiteral("1") });
    std::int64_t heardNs = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            beacon.waitForReadyRead(50);
            static const QRegularExpression heard(QStringLiteral("heard (\\d+)"));
            const auto match = heard.match(QString::fromUtf8(beacon.peek(4096)));
            heardNs = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            return heardNs != 0;
        },
        15000));
    // Until the microphone's sound reaches well past the moment the tone was heard.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto pieces = recorder.pieces();
            return !pieces.empty()
                && pieces.back().firstNs + pieces.back().frames * kSec / pieces.back().rate
                > heardNs + 300'000'000;
        },
        15000));
    beacon.terminate();
    beacon.waitForFinished();
    test::awaitTask(service.stop());

    // The first sample of the tone, on the host clock.
    std::int64_t onsetNs = 0;
    const auto left = recorder.left();
    const auto pieces = recorder.pieces();
    std::size_t offset = 0;
    for (const auto& p : pieces) {
        for (std::int64_t i = 0; i < p.frames && onsetNs == 0; ++i) {
            if (std::abs(left[offset + i]) > 0.1f)
                onsetNs = p.firstNs + i * kSec / p.rate;
        }
        offset += p.frames;
    }
    ASSERT_NE(onsetNs, 0) << "the tone was not recorded";
    EXPECT_LT(std::abs(onsetNs - heardNs), 50'000'000)
        << "onset " << (onsetNs - heardNs) / 1e6 << " ms from when it was heard";
}

} // namespace
} // namespace bastovin

namespace bastovin {
namespace {

TEST(AudioService, AMicrophoneThatEndsIsReportedOnceAndAStoppedOneNever)
{
    for (const bool stopFirst : { false, true }) {
        SCOPED_TRACE(stopFirst ? "stopped first" : "server ends first");
        test::PrivateSoundServer server({ QStringLiteral("module-sine-source source_name=mic frequency=440") });
        test::ScopedEnvironment address("PULSE_SERVER", server.address().toUtf8());
        SerialQueue queue("mic-test");
        Recorder recorder;
        std::mutex mutex;
        std::vector<std::optional<PlatformError>> stops;
        bool offQueue = false;
        AudioService service;
        service.setOnSample(recorder.callback(queue));
        service.setOnStopped([&](std::optional<PlatformError> error) {
            std::lock_guard lock(mutex);
            offQueue = offQueue || !queue.isCurrent();
            stops.push_back(std::move(error));
        });
        ASSERT_EQ(test::awaitError(service.start("", queue)), "");
        ASSERT_TRUE(recorder.waitForFrames(960));
        auto reported = [&] {
            std::lock_guard lock(mutex);
            return stops.size();
        };
        if (stopFirst) {
            service.stopNow();
            server.kill();
            // Whatever the server's end set off was posted before the stop returned, or went
            // to a stream no longer there.
            queue.sync([] {});
            EXPECT_EQ(reported(), 0u);
            continue;
        }
        server.kill();
        ASSERT_TRUE(test::waitUntil([&] { return reported() > 0; }));
        service.stopNow();
        queue.sync([] {});
        std::lock_guard lock(mutex);
        ASSERT_EQ(stops.size(), 1u) << "the stream and the connection each saw the end: told once";
        ASSERT_TRUE(stops[0]);
        EXPECT_TRUE(stops[0]->message().startsWith(QLatin1String("The microphone stopped: ")))
            << stops[0]->message().toStdString();
        EXPECT_FALSE(offQueue);
    }
}

TEST(AudioService, SoundAfterItsQueueClosedGoesNowhere)
{
    auto queue = std::make_unique<SerialQueue>("mic-test");
    const DeliveryQueue delivery = *queue;
    Recorder recorder;
    AudioService service;
    service.setOnSample(recorder.callback(*queue));
    ASSERT_EQ(test::awaitError(service.start("", *queue)), "");
    ASSERT_TRUE(recorder.waitForFrames(960));
    queue.reset();
    EXPECT_TRUE(test::waitUntil([&] { return delivery.refusedPosts() > 0; }, 10000));
    service.stopNow();
}

} // namespace
} // namespace bastovin
