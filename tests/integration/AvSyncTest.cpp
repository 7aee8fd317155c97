// Sound against picture through the whole engine, for each kind of sound source: a beacon
// window flashes with a tone every second; in the file every flash has its tone, and the sound
// runs as long as the picture. This catches a shift or a loss of hundreds of milliseconds;
// bench/av_sync_bench measures how close they are.
#include "engine/RecordingGeometry.h"
#include "engine/RecordingSession.h"
#include "platform/HostClock.h"

#include "common/AvCheck.h"
#include "common/Fixtures.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using test::waitUntil;

TEST(AvSync, EveryFlashHasItsToneAndTheSoundSpansThePicture)
{
    struct Case {
        const char* name;
        AudioMode audioMode;
        const char* microphone; // none: no microphone
        const char* latencyMs; // how far ahead the beacon writes its sound
        bool tones; // the source hears the beacon
    };
    const Case cases[] = {
        // A microphone that hears the output, in small pieces.
        { "monitor microphone", AudioMode::none, "monitor", "30", true },
        // The application's own sound, written seconds ahead as media players do.
        { "application sound", AudioMode::app, nullptr, "2000", true },
        // The test desktop's sine source, which hands over its sound in pieces of seconds.
        { "sine microphone", AudioMode::none, "sine", "30", false },
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::MonitorMicrophone> monitor;
        if (c.microphone && std::string(c.microphone) == "monitor") {
            monitor.emplace();
            ASSERT_TRUE(monitor->ready()) << "no microphone could be made from the output's monitor";
        }
        test::Beacon beacon({ QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("AV beacon")),
            QStringLiteral("--size"), QStringLiteral("480x270"), QStringLiteral("--pos"), QStringLiteral("60,60"),
            QStringLiteral("--freq"), QStringLiteral("1000"), QStringLiteral("--at"), QStringLiteral("0.3"),
            QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--flash"), QStringLiteral("0.1"),
            QStringLiteral("--latency"), QString::fromLatin1(c.latencyMs) });
        ASSERT_NE(beacon.id(), 0u);
        const std::optional<CaptureWindow> window = beacon.listed();
        ASSERT_TRUE(window);
        ASSERT_FALSE(beacon.waitForLine("heard", 15000).isEmpty()) << "the beacon plays nothing";

        RecordingOptions o;
        o.quality = QualityPreset::p720;
        o.fps = 30;
        o.audioMode = c.audioMode;
        o.micEnabled = c.microphone != nullptr;
        if (c.microphone)
            o.micDeviceID = monitor ? test::MonitorMicrophone::name() : QString::fromLatin1(c.microphone);
        RecordingSession recording(
            writerConfiguration(o, *window, folder.filePath(QStringLiteral("%1.mp4").arg(QString::fromLatin1(c.name)))),
            RecordingSources::forOptions(o, *window));
        test::await(recording.start());
        ASSERT_TRUE(waitUntil([&] { return recording.hasStarted(); }, 10000));
        // The recording runs until the beacon has flashed 4.3 s into it: past four of its flashes.
        const std::int64_t started = hostclock::nowNs();
        for (std::int64_t flash = 0; flash < started + 4'300'000'000;) {
            const QByteArray line = beacon.waitForLine("flash ", 30000);
            ASSERT_FALSE(line.isEmpty()) << "the beacon stopped flashing";
            flash = line.mid(6).toLongLong();
        }
        test::await(recording.stopSources());
        const QString path = test::await(recording.finish());

        const test::StreamDurations durations = test::streamDurations(path);
        EXPECT_GT(durations.video, 4.0);
        EXPECT_NEAR(durations.audio, durations.video, 1024.0 / 48000 + 1.0 / 30) << "the sound spans the picture";
        if (!c.tones)
            continue;
        const std::vector<double> flashes = test::flashOnsets(test::pictureBrightness(path));
        const std::vector<double> tones
            = test::toneOnsets(test::monoSound(path), 1000, test::soundStartTime(path));
        EXPECT_GE(flashes.size(), 3u);
        const std::vector<double> offsets = test::toneOffsets(flashes, tones);
        ASSERT_EQ(offsets.size(), flashes.size()) << "no tone at all";
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_LT(std::abs(offsets[i]), 0.15) << "the flash at " << flashes[i] << " s";
    }
}

} // namespace
} // namespace bastovin
