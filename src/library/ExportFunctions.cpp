#include "library/ExportFunctions.h"

#include "engine/DetachedWork.h"
#include "library/GIFEncoder.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/PictureSampler.h"
#include "platform/media/Remux.h"
#include "platform/media/Transcode.h"

#include <QFile>
#include <cmath>
#include <filesystem>
#include <limits>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace {

using media::TimeRange;

constexpr std::int64_t kGifLongest = 30 * TimeRange::kTicksPerSecond;

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void removeFile(const QString& path)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(local(path)), ignored);
}

// The range cut to the recording's video, keeping one picture at least.
TimeRange withinRecording(TimeRange range, const media::MediaInfo& info)
{
    const std::int64_t start = TimeRange::ticks(info.start);
    const std::int64_t duration = std::isfinite(info.duration) ? TimeRange::ticks(info.duration)
                                                               : std::numeric_limits<std::int64_t>::max() / 4;
    const double rate = info.frameRate > 0 ? info.frameRate : 30.0;
    const std::int64_t frame = std::max<std::int64_t>(1, std::llround(TimeRange::kTicksPerSecond / rate));
    return range.within(start, duration, frame);
}

// Runs the export's own part (after the destination was deleted): anything but a stop
// becomes a failed export, and whatever it left at the destination is deleted.
template <typename Work> void writingDestination(const QString& dest, Work work)
{
    removeFile(dest);
    try {
        work();
    } catch (const media::Cancelled&) {
        removeFile(dest);
        throw;
    } catch (const ExportError&) {
        removeFile(dest);
        throw;
    } catch (const media::MediaError& e) {
        removeFile(dest);
        throw ExportError::failed(QString::fromStdString(e.what()));
    } catch (const std::exception&) {
        removeFile(dest);
        throw ExportError::failed(QString());
    }
}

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

// The GIF's pictures straight from the recording.
class SampledFrames : public GifFrameSource {
public:
    explicit SampledFrames(media::PictureSampler& sampler)
        : sampler_(sampler)
    {
    }
    media::PictureSize size() const override { return sampler_.size(); }
    bool draw(std::int64_t at, AVRational timeBase, std::uint8_t* rgbx) override
    {
        return sampler_.draw(at, timeBase, rgbx);
    }

private:
    media::PictureSampler& sampler_;
};

} // namespace

std::int64_t gifFrameCount(TimeRange range, int fps)
{
    // On the 1/600 s grid in whole numbers: fps x seconds in floating point loses a picture
    // (8.2 s at 15 fps would give 122).
    const std::int64_t ticks = std::clamp<std::int64_t>(range.duration, 0, kGifLongest);
    return std::max<std::int64_t>(1, std::int64_t(fps) * ticks / TimeRange::kTicksPerSecond);
}

int gifDelay(std::int64_t index, int fps, std::int64_t shown)
{
    // (index + 1) x 100 / fps rounded half up, in whole numbers.
    const std::int64_t target = (200 * (index + 1) + fps) / (2 * std::int64_t(fps));
    return int(std::max<std::int64_t>(target - shown, 2));
}

media::PictureSize scaledRenderSize(double displayWidth, double displayHeight, int height)
{
    const double scale = height / displayHeight;
    return { int(2 * std::round(displayWidth * scale * 0.5)),
        int(2 * std::round(displayHeight * scale * 0.5)) };
}

int scaledFrameRate(double nominal)
{
    if (!(nominal > 0))
        return 60;
    return int(std::clamp(std::round(nominal), 1.0, 120.0));
}

void runExportMP4(const QString& source, TimeRange range, ExportPreset preset, const QString& dest,
    const media::ExportControl& control)
{
    media::MediaInput input(local(source), control.stop);
    const media::MediaInfo info = media::describeMedia(input);
    if (preset == ExportPreset::Passthrough && !media::mp4CanCarry(input))
        preset = ExportPreset::HighestQuality;
    const EncodingPreset& encoding
        = preset == ExportPreset::Preset1280x720 ? encodingPresets::small : encodingPresets::highestQuality;
    if (preset != ExportPreset::Passthrough
        && (!info.hasVideo || !media::encoderAvailable(encoding.encoding)))
        throw ExportError::unavailable();
    const TimeRange cut = withinRecording(range, info);

    writingDestination(dest, [&] {
        if (preset == ExportPreset::Passthrough) {
            media::remuxRange(input, local(dest), cut, control);
            return;
        }
        media::TranscodeSettings settings;
        settings.encoding = encoding.encoding;
        settings.crf = encoding.crf;
        settings.preset = encoding.speed;
        settings.fitBox = encoding.fitBox;
        settings.audioBitRate = encoding.audioBitRate;
        media::transcodeRange(input, local(dest), cut, settings, control);
    });
}

void runExportScaled(const QString& source, TimeRange range, int height, bool hevc, const QString& dest,
    const media::ExportControl& control)
{
    media::MediaInput input(local(source), control.stop);
    const media::MediaInfo info = media::describeMedia(input);
    if (!info.hasVideo || info.displayWidth() <= 0 || info.displayHeight() <= 0 || height <= 0)
        throw ExportError::unavailable();
    const media::PictureSize render = scaledRenderSize(info.displayWidth(), info.displayHeight(), height);
    const EncodingPreset& encoding = hevc ? encodingPresets::scaledHevc : encodingPresets::scaledH264;
    if (render.width < 2 || render.height < 2 || !media::encoderAvailable(encoding.encoding))
        throw ExportError::unavailable();
    const TimeRange cut = withinRecording(range, info);

    writingDestination(dest, [&] {
        media::TranscodeSettings settings;
        settings.encoding = encoding.encoding;
        settings.crf = encoding.crf;
        settings.preset = encoding.speed;
        settings.uprightSize = render;
        settings.frameRate = scaledFrameRate(info.frameRate);
        settings.audioBitRate = encoding.audioBitRate;
        media::transcodeRange(input, local(dest), cut, settings, control);
    });
}

void writeGIF(GifFrameSource& frames, TimeRange range, int fps, const QString& dest,
    const media::ExportControl& control)
{
    const std::int64_t count = gifFrameCount(range, fps);
    const media::PictureSize size = frames.size();
    const AVRational unit { 1, TimeRange::kTicksPerSecond * fps };
    media::ProgressReport progress(control.progress, std::chrono::milliseconds(0));
    removeFile(dest);

    std::unique_ptr<GIFEncoder> encoder;
    std::vector<std::uint8_t> pixels(
        std::size_t(std::max(size.width, 0)) * std::size_t(std::max(size.height, 0)) * 4);
    std::int64_t shown = 0;
    try {
        for (std::int64_t i = 0; i < count; ++i) {
            if (control.stop.stop_requested())
                throw media::Cancelled();
            const std::int64_t at = range.start * fps + i * TimeRange::kTicksPerSecond;
            if (!pixels.empty() && frames.draw(at, unit, pixels.data())) {
                if (!encoder) {
                    encoder = GIFEncoder::create(dest, size.width, size.height, 0, control.byteLimit);
                    if (!encoder)
                        throw ExportError::unavailable();
                }
                const int delay = gifDelay(i, fps, shown);
                shown += delay;
                encoder->addFrame(pixels.data(), pixels.size(), delay);
                if (encoder->writeFailed())
                    throw ExportError::failed(
                        QString::fromStdString(media::errorText(encoder->writeError())));
            }
            progress.always(double(i + 1) / double(count) * 0.98);
        }
        if (control.stop.stop_requested())
            throw media::Cancelled();
        if (encoder) {
            encoder->finish();
            if (encoder->writeFailed())
                throw ExportError::failed(QString::fromStdString(media::errorText(encoder->writeError())));
        }
    } catch (...) {
        if (encoder)
            encoder->close();
        removeFile(dest);
        throw;
    }
    if (!encoder) {
        removeFile(dest);
        throw ExportError::failed(QString::fromUtf16(exportTexts::noFrames));
    }
    progress.done();
}

void runExportGIF(const QString& source, TimeRange range, int fps, int maxSize, const QString& dest,
    const media::ExportControl& control)
{
    std::optional<media::PictureSampler> sampler;
    try {
        sampler.emplace(local(source), media::PictureSize { maxSize, maxSize }, control.stop);
    } catch (const media::MediaError&) {
        // A recording that cannot be read has no pictures to give.
        removeFile(dest);
        throw ExportError::failed(QString::fromUtf16(exportTexts::noFrames));
    } catch (const media::Cancelled&) {
        removeFile(dest);
        throw;
    }
    SampledFrames frames(*sampler);
    const TimeRange cut = withinRecording(range, sampler->info());
    try {
        writeGIF(frames, cut, std::max(fps, 1), dest, control);
    } catch (const media::MediaError& e) {
        removeFile(dest);
        throw ExportError::failed(QString::fromStdString(e.what()));
    }
}

QCoro::Task<> exportMP4(QString source, TimeRange range, ExportPreset preset, QString dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    return awaitWork(runDetached([=, control = controlFor(std::move(stop), std::move(progress))] {
        runExportMP4(source, range, preset, dest, control);
    }));
}

QCoro::Task<> exportScaled(QString source, TimeRange range, int height, bool hevc, QString dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    return awaitWork(runDetached([=, control = controlFor(std::move(stop), std::move(progress))] {
        runExportScaled(source, range, height, hevc, dest, control);
    }));
}

QCoro::Task<> exportGIF(QString source, TimeRange range, int fps, int maxSize, QString dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    return awaitWork(runDetached([=, control = controlFor(std::move(stop), std::move(progress))] {
        runExportGIF(source, range, fps, maxSize, dest, control);
    }));
}

} // namespace bastovin
