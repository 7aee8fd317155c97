// The player sheet: playing a recording, trimming it, and exporting the selection.

#include "Scene.h"
#include "library/ExportChoices.h"
#include "library/MediaVideoPlayer.h"
#include "library/PlayerSheet.h"
#include "library/TrimTimeline.h"
#include "library/VideoSurface.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <qcoro/qcorofuture.h>

using namespace bastovin;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;

namespace {

// A recording to show: ffmpeg's colour test pattern with a moving clock, 8 s, with sound.
QString demoRecording()
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Recording 2025-03-07 17.30.02.mp4"));
    if (QFileInfo::exists(path))
        return path;
    QProcess::execute(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=1280x720:r=30:d=8"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=f=440:d=8:sample_rate=48000"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
            QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+frag_keyframe+empty_moov"), path });
    return path;
}

// An export that stays where it is, so the bar can be seen mid-way.
QCoro::Task<> heldExport(std::shared_ptr<QPromise<void>> never)
{
    co_await never->future();
}

QWidget* sheet(bool exporting)
{
    PlayerSheet::Environment environment;
    environment.makePlayer = [](const QString& path, QObject* parent) -> VideoPlayer* {
        return new MediaVideoPlayer(path, { .sound = false }, parent);
    };
    if (exporting) {
        environment.model.exporter = [](ExportChoice, QString, media::TimeRange, QString, std::stop_token,
                                         std::function<void(double)> progress) {
            auto never = std::make_shared<QPromise<void>>();
            never->start();
            progress(0.42);
            return heldExport(never);
        };
    }
    return new PlayerSheet(demoRecording(), std::move(environment));
}

// Waits for the sheet's pictures and stops the player on one.
void settle(QWidget* content, double at)
{
    auto* sheet = static_cast<PlayerSheet*>(content);
    if (!QTest::qWaitFor([&] { return sheet->model().thumbs().size() == kTimelineThumbnails; }, 30000))
        std::fprintf(stderr, "screenshots: the timeline's pictures never came\n");
    sheet->player().pause();
    sheet->player().seek(at);
    auto* surface = sheet->findChild<VideoSurface*>();
    if (!QTest::qWaitFor([&] { return surface && !surface->picture().isNull(); }, 30000))
        std::fprintf(stderr, "screenshots: the player never showed a picture\n");
    QTest::qWait(400);
}

const SceneRegistration playing({ QStringLiteral("player-sheet"), { 1020, 720 }, [] { return sheet(false); },
    [](QWidget* content) {
        auto* s = static_cast<PlayerSheet*>(content);
        settle(content, 2.5);
        s->model().setShowEditor(false);
    } });

const SceneRegistration trimming({ QStringLiteral("player-trimming"), { 1020, 720 }, [] { return sheet(false); },
    [](QWidget* content) {
        auto* s = static_cast<PlayerSheet*>(content);
        settle(content, 3.2);
        s->model().setStartT(1.6);
        s->model().setEndT(5.9);
        s->model().tick();
    } });

const SceneRegistration exporting({ QStringLiteral("player-exporting"), { 1020, 720 }, [] { return sheet(true); },
    [](QWidget* content) {
        auto* s = static_cast<PlayerSheet*>(content);
        settle(content, 4.0);
        s->model().setStartT(1.0);
        s->model().setEndT(6.5);
        s->model().tick();
        s->model().startExport(exportChoices()[3]);
        QTest::qWait(200);
    } });

} // namespace
