// Recordings through the recorder model with the real engine on the test desktop that end
// otherwise than by the stop button (a window closed or minimised while it is recorded, the
// recorder itself going), a stop while paused, and a start that fails.
#include "workflow/DesktopRecorder.h"

#include "common/MediaProbe.h"
#include "common/TestDesktop.h"
#include "platform/v4l2/VideoDevices.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using State = RecorderState;

constexpr double kPause = 2.0;

QStringList fixtureArguments()
{
    return { u"--title"_s, uniqueTitle(u"Recorded"_s), u"--size"_s, u"320x240"_s, u"--pattern"_s, u"square"_s };
}

// Seconds of video in the file; 0 when it cannot be read.
double videoSeconds(const QString& path)
{
    const QJsonObject probe = ffprobe(path, { u"-show_entries"_s, u"format=duration"_s });
    return probe.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
}

// The window watch ends the recording when the window goes; what was recorded is kept.
TEST(RecorderOnTheDesktop, AWindowThatGoesStopsTheRecordingAndKeepsTheFile)
{
    const struct {
        const char* name;
        void (*make)(FixtureWindow&);
        QString reason;
    } rows[] = {
        { "closed", [](FixtureWindow& w) { w.end(); }, u"The window was closed."_s },
        { "minimised", [](FixtureWindow& w) { w.minimize(); }, u"The window was minimized or is no longer visible."_s },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FixtureWindow window(fixtureArguments());
        DesktopRecorder r;
        ASSERT_TRUE(r.record(window.id()));
        ASSERT_TRUE(r.recordFor(1.0));

        row.make(window);
        ASSERT_TRUE(waitUntil([&] { return r.model->state() == State::idle(); }, 20000));
        ASSERT_TRUE(r.model->notice());
        const Notice notice = *r.model->notice();
        EXPECT_EQ(notice.kind, Notice::Kind::warning);
        EXPECT_EQ(notice.title, u"Recording stopped"_s);
        const QRegularExpression message(QRegularExpression::escape(row.reason)
            + uR"( Everything recorded up to that point was saved \(\d+(\.\d+)? (bytes|KB|MB)\)\.$)"_s);
        EXPECT_TRUE(message.match(notice.message).hasMatch()) << notice.message.toStdString();
        ASSERT_TRUE(notice.fileURL);
        EXPECT_GT(videoSeconds(*notice.fileURL), 0.5) << "a file that plays";
        EXPECT_EQ(r.finishedHooks, 1);
    }
}

TEST(RecorderOnTheDesktop, AStopWhilePausedFinishesTheFile)
{
    FixtureWindow window(fixtureArguments());
    DesktopRecorder r;
    ASSERT_TRUE(r.pick(window.id()));
    QElapsedTimer wall;
    wall.start();
    test::await(r.model->start());
    ASSERT_EQ(r.model->state(), State::recording());
    ASSERT_TRUE(r.recordFor(1.5));
    ASSERT_TRUE(waitUntil([&] {
        r.model->pause();
        return r.model->state() == State::paused();
    }));
    QTest::qWait(int(kPause * 1000)); // paused for a while before the stop
    const double recorded = r.model->elapsed();
    test::await(r.model->stop());
    const double wallSeconds = wall.elapsed() / 1000.0;

    ASSERT_TRUE(r.model->notice());
    EXPECT_EQ(r.model->notice()->title, u"Recording saved"_s) << r.model->notice()->message.toStdString();
    ASSERT_TRUE(r.model->lastRecording());
    // A finished file that plays, ending where the pause began: the time paused is not in it.
    // (The writer's pause begins when it has taken the request: a margin of half the pause for
    // its delay.)
    const double seconds = videoSeconds(*r.model->lastRecording());
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, wallSeconds - kPause / 2) << "ran " << wallSeconds << " s";
    EXPECT_DOUBLE_EQ(r.model->elapsed(), recorded) << "the time of the pause";
}

// The recorder goes (the program's end under it) while a recording runs, short of its first
// fragment: the file is finished all the same (its closing index last) and every picture it
// lists decodes. How near its end the last picture falls is not asked: a window the busy
// desktop does not repaint sends no new ones, and the last is held.
TEST(RecorderOnTheDesktop, ARecorderDestroyedMidRecordingLeavesAFinishedFile)
{
    FixtureWindow window(fixtureArguments());
    DesktopRecorder r;
    ASSERT_TRUE(r.record(window.id()));
    ASSERT_TRUE(r.recordFor(1.5));
    const std::optional<QString> path = r.model->activeRecordingPath();
    ASSERT_TRUE(path);

    r.model.reset();
    ASSERT_TRUE(QFileInfo::exists(*path));
    const auto boxes = topLevelBoxes(*path);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().type, "mfra") << "finished, its trailer last";
    EXPECT_GT(videoSeconds(*path), 0.0);
    const qsizetype packets = ffprobe(*path, { u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s, u"packet=pts_time"_s })
                                  .value(u"packets"_s)
                                  .toArray()
                                  .size();
    ASSERT_GT(packets, 0);
    const QByteArray pictures = ffmpegOutput(*path,
        { u"-map"_s, u"0:v:0"_s, u"-fps_mode"_s, u"passthrough"_s, u"-vf"_s, u"scale=16:9,format=gray"_s, u"-f"_s,
            u"rawvideo"_s });
    EXPECT_EQ(pictures.size(), packets * 16 * 9) << "every picture decodes";
}

// The webcam is the part that fails here (this desktop has no camera), after the file was
// made: nothing of the recording may be left, on disk or on the sound server.
TEST(RecorderOnTheDesktop, AStartThatFailsLeavesNothingBehind)
{
    if (!v4l2::listVideoDevices().empty())
        BASTOVIN_SKIP_UNLESS_KNOWN(test::testDesktopHasNoCamera(), "this machine has a camera");
    FixtureWindow window(fixtureArguments());
    DesktopRecorder r;
    r.set(keys::webcamEnabled, true);
    r.set(keys::micEnabled, true);
    r.set(keys::showClicks, true);
    ASSERT_TRUE(r.pick(window.id()));
    test::await(r.model->start());

    EXPECT_EQ(r.model->state(), State::idle());
    ASSERT_TRUE(r.model->notice());
    EXPECT_EQ(r.model->notice()->title, u"Couldn't start recording"_s);
    EXPECT_EQ(r.model->notice()->message, u"No camera was found."_s);
    EXPECT_TRUE(r.recordings().isEmpty()) << r.recordings().join(u", "_s).toStdString();
    EXPECT_EQ(ownRecordStreams(), 0);
    EXPECT_FALSE(r.model->activeRecordingPath());
    EXPECT_EQ(r.finishedHooks, 0);
}

} // namespace
} // namespace bastovin::test
