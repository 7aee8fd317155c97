// The sound server layer against the test desktop's server.
#include "common/Fixtures.h"
#include "common/Tones.h"
#include "platform/HostClock.h"
#include "platform/pulse/ProcessTree.h"
#include "platform/pulse/PulseContext.h"
#include "platform/pulse/RecordStream.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace bastovin::pulse {
namespace {

using bastovin::test::waitUntil;

TEST(Pulse, RecordsASourceStampedOnTheHostClock)
{
    Context context("pulse-test");
    struct Piece {
        std::int64_t firstNs;
        std::int64_t frames;
        std::int64_t arrivedNs;
    };
    std::mutex mutex;
    std::vector<Piece> pieces;
    std::vector<float> left;
    RecordStream::Options options;
    options.source = "sine"; // a source that is not a monitor, as a microphone is
    RecordStream stream(context, options, [&](const void* data, std::size_t bytes, std::int64_t first) {
        std::lock_guard lock(mutex);
        const auto* samples = static_cast<const float*>(data);
        const std::size_t frames = bytes / 8;
        for (std::size_t i = 0; i < frames; ++i)
            left.push_back(samples[2 * i]);
        pieces.push_back({ first, std::int64_t(frames), hostclock::nowNs() });
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return left.size() >= 48000;
    }));

    std::lock_guard lock(mutex);
    EXPECT_GT(test::toneLevel(left, 440, 48000), 0.05);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        EXPECT_LE(p.firstNs, p.arrivedNs) << "captured before it arrived";
        // This source hands over what it made while the stream was set up at once.
        EXPECT_LT(p.arrivedNs - p.firstNs, 3'000'000'000) << "and not long before";
        if (i > 0) {
            // Each piece follows the one before on the time line, give or take the jitter.
            const Piece& q = pieces[i - 1];
            const std::int64_t expected = q.firstNs + q.frames * 1'000'000'000 / 48000;
            EXPECT_LT(std::abs(p.firstNs - expected), 30'000'000) << "piece " << i;
        }
    }
}

TEST(Pulse, ReadPositionTime)
{
    // 48 kHz stereo float: 384,000 bytes a second.
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, 48000, 2 };
    auto report = [](std::uint64_t sourceUs, std::uint64_t transportUs, std::uint64_t sinkUs,
                      std::int64_t write, std::int64_t read) {
        pa_timing_info t {};
        t.source_usec = sourceUs;
        t.transport_usec = transportUs;
        t.sink_usec = sinkUs;
        t.write_index = write;
        t.read_index = read;
        return t;
    };
    const std::int64_t at = 10'000'000'000;
    // 20 ms in the source, 1 ms on the way, 50 ms (19,200 bytes) in our buffer.
    EXPECT_EQ(
        RecordStream::readPositionTime(at, report(20000, 1000, 0, 38400, 19200), spec), at - 71'000'000);
    // A monitor's data is heard the output's 30 ms later.
    EXPECT_EQ(RecordStream::readPositionTime(at, report(0, 0, 30000, 19200, 19200), spec), at + 30'000'000);
    // Read past the report's write position: data captured after the report.
    EXPECT_EQ(RecordStream::readPositionTime(at, report(0, 0, 0, 19200, 38400), spec), at + 50'000'000);
}

TEST(Pulse, MissingServerAndDevice)
{
    {
        test::ScopedEnvironment address("PULSE_SERVER", "unix:/nonexistent/native");
        try {
            Context context("pulse-test");
            FAIL() << "connected";
        } catch (const PulseError& error) {
            EXPECT_EQ(error.kind(), PulseError::Kind::NoServer);
        }
    }
    {
        // Something that takes the connection and never answers is no answer, not no server.
        test::SilentSoundServer silent;
        ASSERT_TRUE(silent.listening());
        test::ScopedEnvironment address("PULSE_SERVER", silent.address().toUtf8());
        try {
            Context context("pulse-test");
            FAIL() << "connected";
        } catch (const PulseError& error) {
            EXPECT_EQ(error.kind(), PulseError::Kind::NoAnswer) << error.what();
        }
    }
    Context context("pulse-test");
    RecordStream::Options options;
    options.source = "no-such-source";
    try {
        RecordStream stream(context, options, {});
        FAIL() << "recorded from nothing";
    } catch (const PulseError& error) {
        EXPECT_EQ(error.kind(), PulseError::Kind::NoSuchDevice);
    }
    EXPECT_EQ(context.sinkByName(context.serverInfo().defaultSinkName)->name, "nullsink");
}

TEST(Pulse, OneApplicationsSoundNeverBecomesEveryApplications)
{
    // A monitor stream the server cannot narrow to one playback stream must fail, not record
    // the whole output's monitor.
    Context context("pulse-test");
    RecordStream::Options options;
    options.source = context.sinkByName("nullsink")->monitorSourceName;
    options.monitorSinkInput = PA_INVALID_INDEX;
    EXPECT_THROW(RecordStream(context, options, {}), PulseError);
}

TEST(Pulse, ASubscriptionTheServerDoesNotTakeIsAnError)
{
    test::PrivateSoundServer server({ QStringLiteral("module-null-sink sink_name=out") });
    test::ScopedEnvironment address("PULSE_SERVER", server.address().toUtf8());
    Context context("pulse-test");
    std::atomic<bool> lost { false };
    context.setFailureHandler([&](const std::string&) { lost = true; });
    const int first = context.subscribe(PA_SUBSCRIPTION_MASK_SINK_INPUT, [](auto, auto) {});
    EXPECT_GT(first, 0);
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return lost.load(); }));
    EXPECT_THROW(context.subscribe(PA_SUBSCRIPTION_MASK_SINK_INPUT, [](auto, auto) {}), PulseError);
}

TEST(Pulse, AStreamGoneWhileItsTimingIsAskedForHearsNoAnswer)
{
    // A new stream asks the server for its timing before it hands over its first sound. Streams
    // dropped at every moment of that exchange must never hear the answer: sound handed over
    // once a stream is gone is counted (by a counter that outlives the streams), and the
    // sanitizer catches the freed stream it would come through.
    Context context("pulse-test");
    RecordStream::Options options;
    options.source = "sine";
    auto late = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 160; ++i) {
        auto pieces = std::make_shared<std::atomic<int>>(0);
        auto gone = std::make_shared<std::atomic<bool>>(false);
        auto stream = std::make_unique<RecordStream>(
            context, options, [pieces, gone, late](const void*, std::size_t, std::int64_t) {
                ++*pieces;
                if (*gone)
                    ++*late;
            });
        // Each moment is reached by the exchange itself: at once, after one to four round
        // trips to the server (the stream's creation and its timing request move on with each),
        // or once its first sound has come.
        const int moment = i % 6;
        if (moment == 5) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (pieces->load() == 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
        } else {
            for (int trip = 0; trip < moment; ++trip)
                context.serverInfo();
        }
        stream.reset();
        *gone = true;
    }
    // The answers to every request on its way have come by now.
    context.serverInfo();
    context.serverInfo();
    EXPECT_EQ(late->load(), 0) << "sound handed over by streams that were gone";
}

TEST(Pulse, ProcessTree)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_TRUE(isSameOrDescendant(child.processId(), getpid()));
    EXPECT_TRUE(isSameOrDescendant(getpid(), getpid()));
    EXPECT_FALSE(isSameOrDescendant(getpid(), child.processId()));
    EXPECT_FALSE(isSameOrDescendant(0, getpid()));
    child.kill();
    child.waitForFinished();

    // A process name may hold spaces and parentheses.
    QTemporaryDir proc;
    auto write = [&](int pid, const QByteArray& line) {
        QDir(proc.path()).mkpath(QString::number(pid));
        QFile file(QStringLiteral("%1/%2/stat").arg(proc.path()).arg(pid));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(line);
    };
    write(300, "300 (a) b (c) S 200 300 300 0 -1");
    write(200, "200 (player) S 100 200 200 0 -1");
    write(100, "100 (init) S 1 100 100 0 -1");
    EXPECT_EQ(parentOf(300, proc.path()), 200);
    EXPECT_TRUE(isSameOrDescendant(300, 100, proc.path()));
    EXPECT_FALSE(isSameOrDescendant(200, 300, proc.path()));
}

} // namespace
} // namespace bastovin::pulse
