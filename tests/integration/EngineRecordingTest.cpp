// The whole engine recording a real window on the test desktop: a window whose content moves
// every frame and that turns white the moment its tone becomes audible, recorded with its
// application's sound, the microphone, clicks, keys, the cursor and the styled frame. The file
// must hold at least five seconds of picture and sound, with the tone starting where the window
// turns white, and show the click, the keys, the highlight and the frame.
#include "engine/RecordingGeometry.h"
#include "engine/RecordingSession.h"

#include "common/AvCheck.h"
#include "common/Fixtures.h"
#include "common/MediaProbe.h"
#include "common/Tones.h"

#include <QColor>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace bastovin {
namespace {

using test::run;
using test::waitUntil;

constexpr int kToneHz = 1000;
constexpr int kMicHz = 440; // the test desktop's microphone is a 440 Hz sine source

// The file's frames cut to `area` (canvas pixels), as 8-bit R, G, B, each frame as it was
// written.
struct Pixels {
    QRect area;
    QByteArray rgb;

    int frameCount() const { return int(rgb.size() / (3 * area.width() * area.height())); }
    // The colour at canvas point (x, y) of frame `f`.
    QColor at(int f, int x, int y) const
    {
        const qsizetype i
            = (qsizetype(f) * area.width() * area.height() + qsizetype(y - area.y()) * area.width() + (x - area.x()))
            * 3;
        return QColor(std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2]));
    }
};

Pixels framesIn(const QString& file, QRect area)
{
    const QString filter = QStringLiteral("scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24,"
                                          "crop=%1:%2:%3:%4")
                               .arg(area.width())
                               .arg(area.height())
                               .arg(area.x())
                               .arg(area.y());
    return { area,
        test::ffmpegOutput(file,
            { QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"),
                QStringLiteral("passthrough"), QStringLiteral("-vf"), filter, QStringLiteral("-f"),
                QStringLiteral("rawvideo") }) };
}

// The start of the first 5 ms window in which the tone is at least half as loud as at the end.
double toneOnset(const std::vector<float>& samples, double frequency)
{
    const std::size_t window = 240;
    auto level = [&](std::size_t at) {
        return test::toneLevel(
            std::vector<float>(samples.begin() + at, samples.begin() + at + window), frequency, 48000);
    };
    if (samples.size() < 48000)
        return -1;
    const double full = level(samples.size() - 24000);
    for (std::size_t at = 0; at + window <= samples.size(); at += window / 4)
        if (level(at) > full / 2)
            return at / 48000.0;
    return -1;
}

TEST(EngineRecording, AMovingWindowWithEverythingOnStaysInStep)
{
    test::Beacon beacon({ QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("Beacon")),
        QStringLiteral("--size"), QStringLiteral("640x360"), QStringLiteral("--pos"), QStringLiteral("80,80"),
        QStringLiteral("--freq"), QString::number(kToneHz), QStringLiteral("--at"), QStringLiteral("2"),
        QStringLiteral("--on-signal") });
    ASSERT_NE(beacon.id(), 0u) << "the beacon did not show its window";
    const std::optional<CaptureWindow> window = beacon.listed();
    ASSERT_TRUE(window);

    QTemporaryDir folder;
    RecordingOptions o;
    o.quality = QualityPreset::p720;
    o.fps = 30;
    o.style.enabled = true;
    o.style.titleBar = TitleBarStyle::dark;
    // A background of one colour, to be found in the file's corners.
    o.style.background = BackgroundPreset::custom;
    o.style.colorA = o.style.colorB = QStringLiteral("#2080C0");
    o.audioMode = AudioMode::app;
    o.micEnabled = true; // the default microphone
    o.showClicks = true;
    o.showKeystrokes = true;
    o.highlightCursor = true;

    RecordingSession recording(writerConfiguration(o, *window, folder.filePath(QStringLiteral("recording.mp4"))),
        RecordingSources::forOptions(o, *window));
    test::await(recording.start());
    // The file starts with the first frame: five seconds from then.
    ASSERT_TRUE(waitUntil([&] { return recording.hasStarted(); }));
    QElapsedTimer clock;
    clock.start();
    // The tone starts, and the window turns white, two seconds from now.
    ::kill(pid_t(beacon.pid()), SIGUSR1);
    // Clicks and keys on the window while it records.
    run(QStringLiteral("xdotool"),
        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), beacon.hexId() });
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("240"), QStringLiteral("click"),
            QStringLiteral("1") });
    run(QStringLiteral("xdotool"),
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("hello") });
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, 5000 - clock.elapsed())));
    // Whether the machine kept up (no dropped frames) is record_window's to measure.
    const QString path = test::await(recording.finish());
    // On a busy machine the clicks and keys may take longer than the five seconds: the file
    // then runs as long as they took, and never longer than the recording did.
    const double recordedSeconds = clock.elapsed() / 1000.0;

    // About five seconds of picture and of sound.
    const QJsonObject streams = test::ffprobe(path,
        { QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type,duration,width,height,start_time") });
    double videoSeconds = 0, audioSeconds = 0;
    for (const auto& value : streams.value(QLatin1String("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        const double duration = s.value(QLatin1String("duration")).toString().toDouble();
        if (s.value(QLatin1String("codec_type")).toString() == QLatin1String("video")) {
            videoSeconds = duration;
            EXPECT_EQ(
                s.value(QLatin1String("width")).toInt(), int(recording.configuration().layout.canvas.w));
            EXPECT_EQ(s.value(QLatin1String("height")).toInt(), 720);
        } else if (s.value(QLatin1String("codec_type")).toString() == QLatin1String("audio")) {
            audioSeconds = duration;
        }
    }
    EXPECT_GT(videoSeconds, 4.5);
    EXPECT_LT(videoSeconds, recordedSeconds + 1.0);
    EXPECT_NEAR(audioSeconds, videoSeconds, 0.3);

    // The window turns white between two frames; the tone must start within 50 ms of that.
    const test::Brightness picture = test::pictureBrightness(path);
    ASSERT_EQ(picture.times.size(), picture.means.size());
    ASSERT_GT(picture.means.size(), 100u);
    const double dark = picture.means.front(),
                 bright = *std::max_element(picture.means.begin(), picture.means.end());
    ASSERT_GT(bright - dark, 20) << "the window never turned white";
    std::size_t white = 0;
    while (white < picture.means.size() && picture.means[white] < (dark + bright) / 2)
        ++white;
    ASSERT_GT(white, 0u);
    const double lastDark = picture.times[white - 1], firstWhite = picture.times[white];

    const std::vector<float> sound = test::monoSound(path);
    const double onset = toneOnset(sound, kToneHz);
    ASSERT_GE(onset, 0) << "the application's tone is not in the file";
    EXPECT_GT(onset, lastDark - 0.05) << "the tone starts before the window turned white";
    EXPECT_LT(onset, firstWhite + 0.05) << "the tone starts after the window turned white";

    // The microphone is in the mix too. The test desktop's microphone hands over its sound in
    // blocks of two seconds, later than the mixer waits for a late source, so only parts of it
    // can be: some half second must hold its tone.
    double loudest = 0;
    for (std::size_t at = 0; at + 24000 <= sound.size(); at += 24000)
        loudest = std::max(loudest,
            test::toneLevel(
                std::vector<float>(sound.begin() + at, sound.begin() + at + 24000), kMicHz, 48000));
    EXPECT_GT(loudest, 0.1);

    // Where the window lies in the canvas: below the drawn title bar, scaled by `s`.
    const FrameLayout& layout = recording.configuration().layout;
    const QRectF content(layout.card.x, layout.card.y + layout.titleBarHeight, layout.card.w,
        layout.card.h - layout.titleBarHeight);
    const double s = content.width() / window->frame.w;
    const QPoint click(int(content.x() + (300 - window->frame.x) * s), int(content.y() + (240 - window->frame.y) * s));
    ASSERT_TRUE(content.contains(click)) << "the click fell outside the window";

    // The styled frame: the background's colour in every corner of the canvas.
    const int canvasW = int(layout.canvas.w), canvasH = int(layout.canvas.h);
    for (const QPoint corner : { QPoint(0, 0), QPoint(canvasW - 8, 0), QPoint(0, canvasH - 8),
             QPoint(canvasW - 8, canvasH - 8) }) {
        const Pixels patch = framesIn(path, QRect(corner, QSize(8, 8)));
        ASSERT_GT(patch.frameCount(), 0);
        const QColor c = patch.at(patch.frameCount() - 1, corner.x() + 4, corner.y() + 4);
        EXPECT_NEAR(c.red(), 0x20, 12) << corner.x() << "," << corner.y();
        EXPECT_NEAR(c.green(), 0x80, 12) << corner.x() << "," << corner.y();
        EXPECT_NEAR(c.blue(), 0xC0, 12) << corner.x() << "," << corner.y();
    }

    // The click ring: red around the click point in some frame after the click, in none before.
    const int reach = int(std::ceil(60 * s));
    const QRect around = QRect(click - QPoint(reach, reach), QSize(2 * reach, 2 * reach)) & QRect(0, 0, canvasW, canvasH);
    const Pixels nearClick = framesIn(path, around);
    ASSERT_GT(nearClick.frameCount(), 0);
    const int last = nearClick.frameCount() - 1;
    auto redness = [&](int f) {
        int most = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const QColor c = nearClick.at(f, x, y);
                most = std::max(most, std::min(c.red() - c.green(), c.red() - c.blue()));
            }
        return most;
    };
    EXPECT_LT(redness(0), 30) << "a ring before the click";
    int reddest = 0;
    for (int f = 0; f < nearClick.frameCount(); ++f)
        reddest = std::max(reddest, redness(f));
    EXPECT_GT(reddest, 50) << "no click ring around the click point";

    // The cursor highlight: a yellow glow at the pointer, which stays at the click point, in the
    // last frame (long after the ring faded), just above and left of the drawn cursor.
    auto meanYellowness = [&](const Pixels& pixels, int f, QRect r) {
        double sum = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = pixels.at(f, x, y);
                sum += c.red() - c.blue();
            }
        return sum / (r.width() * r.height());
    };
    const QRect glow(click - QPoint(int(8 * s), int(8 * s)), click - QPoint(int(3 * s), int(3 * s)));
    EXPECT_GT(meanYellowness(nearClick, last, glow), 40) << "no highlight at the pointer";
    const QRect farAway(QPoint(int(content.x() + 4 * s), int(content.y() + 4 * s)), glow.size());
    const Pixels away = framesIn(path, farAway);
    ASSERT_GT(away.frameCount(), 0);
    EXPECT_LT(std::abs(meanYellowness(away, away.frameCount() - 1, farAway)), 15) << "a glow away from the pointer";

    // The key badge: after typing, the bottom middle of the window holds its white letters on
    // its dark body, over the window whether it is black or white; before, it holds none.
    const QRect letters(QPoint(int(content.center().x() - 25 * s), int(content.bottom() - 66 * s)),
        QPoint(int(content.center().x() + 25 * s), int(content.bottom() - 40 * s)));
    const Pixels badgeArea = framesIn(path, letters);
    ASSERT_GT(badgeArea.frameCount(), 0);
    auto showsBadge = [&](int f) {
        int light = 0, shade = 0;
        for (int y = letters.top(); y <= letters.bottom(); ++y)
            for (int x = letters.left(); x <= letters.right(); ++x) {
                const int v = qGray(badgeArea.at(f, x, y).rgb());
                light += v > 180;
                shade += v < 90;
            }
        return light >= 20 && shade >= 20;
    };
    EXPECT_FALSE(showsBadge(0)) << "a badge before any key";
    bool badge = false;
    for (int f = 0; f < badgeArea.frameCount() && !badge; ++f)
        badge = showsBadge(f);
    EXPECT_TRUE(badge) << "no key badge after typing";
}

} // namespace
} // namespace bastovin
