/*
 * Runs the exports of a recording's selection in two layers. The awaitable exportMP4, exportScaled
 * and exportGIF copy their arguments into a job for the exports' own pool and return a task that
 * rethrows whatever the job threw. Beneath them, runExportMP4 and runExportScaled work on the
 * calling thread: they open the source, settle preset and size, cut the range, and only then enter
 * writingDestination, which takes the file and removes it on failure. A refused export or an
 * unreadable source therefore ends before `dest` is asked for its file.
 */
#include "exports/ExportFunctions.h"

#include "exports/ExportSupport.h"
#include "platform/DetachedWork.h"
#include "platform/NamedThreadPool.h"
#include "platform/Processors.h"
#include "platform/RecordingActivity.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/Remux.h"
#include "platform/media/Transcode.h"

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace {

using exportSupport::held;
using exportSupport::local;
using exportSupport::withinRecording;
using media::TimeRange;

// Runs the export's own part into its file at the destination: anything but a stop becomes a
// failed export, and the file it wrote goes.
template <typename Work> void writingDestination(const ExportTarget& dest, Work work)
{
    // Taken outside the try: if this throws there is no file to remove, and the error goes on
    // unchanged.
    const ExportFile target = dest.file();
    try {
        work(held(target));
    } catch (const media::Cancelled&) {
        target.remove();
        throw;
    } catch (const ExportError&) {
        target.remove();
        throw;
    } catch (const media::MediaError& e) {
        // The media layer's text becomes the failure's text; an exception of another kind, below,
        // is passed on without one.
        target.remove();
        throw ExportError::failed(QString::fromStdString(e.what()));
    } catch (const std::exception&) {
        target.remove();
        throw ExportError::failed(QString());
    }
}

// The job's exception travels as the future's value, null for success, and is thrown again in the
// awaiting coroutine. The future is taken by value so that it lives in the coroutine's frame
// across the wait.
QCoro::Task<> awaitWork(QFuture<std::exception_ptr> work)
{
    const std::exception_ptr error = co_await work;
    if (error)
        std::rethrow_exception(error);
}

media::ExportControl controlFor(std::stop_token stop, std::function<void(double)> progress)
{
    return { std::move(stop), std::move(progress), -1 };
}

// The exports' own threads: an export takes minutes, and the shared pool starts and stops
// recordings, lists windows and reads the library meanwhile.
QThreadPool* exportPool()
{
    // One pool for all exports, made at the first one.
    static NamedThreadPool pool(QStringLiteral("exports"), 2);
    return &pool;
}

// Half the processors for an export's encoder while a recording runs, so the recording keeps
// its frames; FFmpeg's own choice otherwise.
int exportThreads()
{
    // With 8 processors this gives 4 during a recording. A single processor gives 1 / 2 = 0, which
    // would mean FFmpeg's own choice, so it is raised to 1.
    return recordingsUnderWay() > 0 ? std::max(1, usableProcessors() / 2) : 0;
}

// Runs an export on the exports' threads below the recording's priority (its encoder's
// threads inherit that), its threads bounded as exportThreads says when it starts.
template <typename Work>
QCoro::Task<> runExport(std::stop_token stop, std::function<void(double)> progress, Work work)
{
    return awaitWork(runDetached(exportPool(),
        [control = controlFor(std::move(stop), std::move(progress)), work = std::move(work)] {
            lowerThreadPriority();
            // The captured control is const inside the lambda, so the thread count goes into a
            // copy. It is read once here: a recording that starts later does not change it.
            media::ExportControl bounded = control;
            bounded.threads = exportThreads();
            work(bounded);
        }));
}

} // namespace

media::PictureSize scaledRenderSize(double displayWidth, double displayHeight, int height)
{
    // Each side is halved, rounded and doubled, which makes it even: 1366 x 768 at 480 lines has a
    // scale of 0.625, a width of 853.75, half of that rounded to 427, so 854 x 480. The caller
    // must rule out a displayHeight of 0.
    const double scale = height / displayHeight;
    return { int(2 * std::round(displayWidth * scale * 0.5)),
        int(2 * std::round(displayHeight * scale * 0.5)) };
}

int scaledFrameRate(double nominal)
{
    // Written as a negation so that NaN also takes the default.
    if (!(nominal > 0))
        return 60;
    // 29.97 becomes 30 and 120 becomes 60; 0.4 would round to 0 and is held at 1.
    return int(std::clamp(std::round(nominal), 1.0, 60.0));
}

void runExportMP4(const QString& source, TimeRange range, ExportPreset preset, const ExportTarget& dest,
    const media::ExportControl& control)
{
    media::MediaInput input(local(source), control.stop);
    const media::MediaInfo info = media::describeMedia(input);
    // Must come before the encoder is chosen and checked below, because the fallback needs one
    // while a plain copy does not.
    if (preset == ExportPreset::Passthrough && !media::mp4CanCarry(input))
        preset = ExportPreset::HighestQuality;
    const EncodingPreset& encoding
        = preset == ExportPreset::Preset1280x720 ? encodingPresets::small : encodingPresets::highestQuality;
    if (preset != ExportPreset::Passthrough
        && (!info.hasVideo || !media::encoderAvailable(encoding.encoding)))
        throw ExportError::unavailable();
    const TimeRange cut = withinRecording(range, info);

    writingDestination(dest, [&](const media::HeldFile& file) {
        if (preset == ExportPreset::Passthrough) {
            media::remuxRange(input, file, cut, control);
            return;
        }
        media::TranscodeSettings settings;
        settings.encoding = encoding.encoding;
        settings.crf = encoding.crf;
        settings.preset = encoding.speed;
        settings.fitBox = encoding.fitBox;
        settings.audioBitRate = encoding.audioBitRate;
        media::transcodeRange(input, file, cut, settings, control);
    });
}

void runExportScaled(const QString& source, TimeRange range, int height, bool hevc, const ExportTarget& dest,
    const media::ExportControl& control)
{
    media::MediaInput input(local(source), control.stop);
    const media::MediaInfo info = media::describeMedia(input);
    // Checked before scaledRenderSize, which divides by the display height.
    if (!info.hasVideo || info.displayWidth() <= 0 || info.displayHeight() <= 0 || height <= 0)
        throw ExportError::unavailable();
    const media::PictureSize render = scaledRenderSize(info.displayWidth(), info.displayHeight(), height);
    const EncodingPreset& encoding = hevc ? encodingPresets::scaledHevc : encodingPresets::scaledH264;
    // A very narrow picture can round away: 10 x 1000 at 50 lines is 0.5 wide, which gives a width
    // of 0.
    if (render.width < 2 || render.height < 2 || !media::encoderAvailable(encoding.encoding))
        throw ExportError::unavailable();
    const TimeRange cut = withinRecording(range, info);

    writingDestination(dest, [&](const media::HeldFile& file) {
        media::TranscodeSettings settings;
        settings.encoding = encoding.encoding;
        settings.crf = encoding.crf;
        settings.preset = encoding.speed;
        settings.uprightSize = render;
        settings.frameRate = scaledFrameRate(info.nominalFrameRate);
        settings.audioBitRate = encoding.audioBitRate;
        media::transcodeRange(input, file, cut, settings, control);
    });
}

QCoro::Task<> exportMP4(QString source, TimeRange range, ExportPreset preset, ExportTarget dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    // The lambda holds copies of its own, so the job does not depend on the caller's arguments.
    // When `dest` carries a file, its copy also keeps the descriptor open until the job is gone.
    return runExport(std::move(stop), std::move(progress),
        [=](const media::ExportControl& control) { runExportMP4(source, range, preset, dest, control); });
}

QCoro::Task<> exportScaled(QString source, TimeRange range, int height, bool hevc, ExportTarget dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    return runExport(std::move(stop), std::move(progress),
        [=](const media::ExportControl& control) { runExportScaled(source, range, height, hevc, dest, control); });
}

QCoro::Task<> exportGIF(QString source, TimeRange range, int fps, int maxSize, ExportTarget dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    return runExport(std::move(stop), std::move(progress),
        [=](const media::ExportControl& control) { runExportGIF(source, range, fps, maxSize, dest, control); });
}

} // namespace bastovin
