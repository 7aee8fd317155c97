// The player sheet: playing a recording, trimming it, and exporting the selection.

#include "Scene.h"
#include "exports/ExportError.h"
#include "player/ExportChoices.h"
#include "player/MediaVideoPlayer.h"
#include "player/PlayerSheet.h"
#include "player/TrimTimeline.h"
#include "player/VideoSurface.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stop_token>
#include <qcoro/qcorofuture.h>

using namespace bastovin;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;

namespace {

// A recording to show: ffmpeg's colour test pattern with a moving clock, 8 s, with sound; no
// B-frames and a keyframe every 2 s like our own recordings, so its clock reads the player's time.
QString demoRecording()
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Recording 2025-03-07 17.30.02.mp4"));
    if (QFileInfo::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=1280x720:r=30:d=8"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=f=440:d=8:sample_rate=48000"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-g"),
            QStringLiteral("60"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
            QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+frag_keyframe+empty_moov"), path });
    if (!ffmpeg.waitForFinished(120'000) || ffmpeg.exitCode() != 0) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        std::fprintf(stderr, "screenshots: ffmpeg could not make the demo recording\n");
    }
    return path;
}

// An export that stays where it is, so the bar can be seen mid-way, until it is stopped (the
// sheet closed) as a real one would be.
struct Release {
    std::shared_ptr<QPromise<void>> promise;
    void operator()() const { promise->finish(); }
};

QCoro::Task<> heldExport(std::stop_token stop, std::shared_ptr<QPromise<void>> released)
{
    const std::stop_callback<Release> onStop(stop, Release { released });
    co_await released->future();
    throw ExportCancelled();
}

QWidget* sheet(bool exporting)
{
    PlayerSheet::Environment environment;
    environment.makePlayer = [](QObject* parent) -> VideoPlayer* {
        return new MediaVideoPlayer({ .sound = false }, parent);
    };
    if (exporting) {
        environment.model.exporter = [](ExportChoice, QString, media::TimeRange, ExportFile, std::stop_token stop,
                                         std::function<void(double)> progress) {
            auto released = std::make_shared<QPromise<void>>();
            released->start();
            progress(0.42);
            return heldExport(std::move(stop), std::move(released));
        };
    }
    return new PlayerSheet(demoRecording(), std::move(environment));
}

constexpr int kLimitMs = 120'000;

bool waitFor(const std::function<bool()>& condition, const char* what)
{
    if (QTest::qWaitFor(condition, kLimitMs))
        return true;
    std::fprintf(stderr, "screenshots: %s never came\n", what);
    return false;
}

// Waits for the sheet's pictures, then stops the player on the picture at `at`: the one shown
// is the one the player delivered for that time, not whatever was playing a moment before.
void settle(PlayerSheet* sheet, double at)
{
    waitFor([&] { return sheet->model().thumbs().size() == kTimelineThumbnails; }, "the timeline's pictures");
    auto* player = qobject_cast<MediaVideoPlayer*>(&sheet->player());
    auto* surface = sheet->findChild<VideoSurface*>();
    if (!player || !surface)
        return;
    player->pause();
    player->seek(at);
    // The frame for that time: within about a frame of it, as the player's times may sit a few
    // milliseconds off the file's (the sound's start shifts them).
    const qint64 wanted = std::llround(at * 1e6);
    auto landed = std::make_shared<bool>(false);
    const QMetaObject::Connection watch = QObject::connect(player->sink(), &QVideoSink::videoFrameChanged, sheet,
        [landed, wanted](const QVideoFrame& frame) {
            *landed = *landed || std::llabs(frame.startTime() - wanted) <= 40'000;
        });
    waitFor([&] { return *landed && !player->isPlaying() && !surface->picture().isNull(); }, "the player's picture");
    QObject::disconnect(watch);
    sheet->model().tick();
}

PlayerSheet* asSheet(QWidget* content)
{
    return static_cast<PlayerSheet*>(content);
}

// The sheet as it opens, nothing selected yet and nothing running.
const SceneRegistration idle({ QStringLiteral("player-idle"), { 1020, 720 }, [] { return sheet(false); },
    [](QWidget* content) { settle(asSheet(content), 2.5); } });

const SceneRegistration trimming({ QStringLiteral("player-trimming"), { 1020, 720 }, [] { return sheet(false); },
    [](QWidget* content) {
        PlayerSheet* s = asSheet(content);
        settle(s, 3.2);
        s->model().setStartT(1.6);
        s->model().setEndT(5.9);
    } });

const SceneRegistration exporting({ QStringLiteral("player-exporting"), { 1020, 720 }, [] { return sheet(true); },
    [](QWidget* content) {
        PlayerSheet* s = asSheet(content);
        settle(s, 4.0);
        s->model().setStartT(1.0);
        s->model().setEndT(6.5);
        s->model().startExport(exportChoices()[3]);
        waitFor([&] { return s->model().work() && s->model().work()->progress > 0; }, "the export's progress");
    } });

} // namespace
