#include "exports/ExportFunctions.h"
#include "exports/ExportSupport.h"
#include "exports/GIFEncoder.h"
#include "platform/media/PictureSampler.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace bastovin {

namespace {

using exportSupport::held;
using exportSupport::local;
using exportSupport::withinRecording;
using media::TimeRange;

constexpr std::int64_t kGifLongest = 30 * TimeRange::kTicksPerSecond;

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

// One frame on its way through the pipeline.
struct GifFrame {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> indices;
    int delay = 0;
};

// A short queue from one stage to the next. A stage that fails aborts it, which ends the
// waits on both sides.
class Handover {
public:
    // False once aborted.
    bool push(std::unique_ptr<GifFrame> frame)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return frames_.size() < kCapacity || aborted_; });
        if (aborted_)
            return false;
        frames_.push_back(std::move(frame));
        changed_.notify_all();
        return true;
    }
    // Null once closed and empty, or aborted.
    std::unique_ptr<GifFrame> pop()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !frames_.empty() || closed_ || aborted_; });
        if (aborted_ || frames_.empty())
            return nullptr;
        auto frame = std::move(frames_.front());
        frames_.pop_front();
        changed_.notify_all();
        return frame;
    }
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    void abort()
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::size_t kCapacity = 2;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<GifFrame>> frames_;
    bool closed_ = false;
    bool aborted_ = false;
};

// Quantising one frame while the one before is LZW-coded and written, each on a thread of
// its own, while the caller draws the next. The file is the same as addFrame's, byte for byte.
class GifPipeline {
public:
    GifPipeline(GIFEncoder& encoder, const GifStageHook& beforeStage)
        : encoder_(encoder)
        , beforeStage_(beforeStage)
    {
        quantizer_ = std::thread([this] { runStage([this] { quantize(); }); });
        writer_ = std::thread([this] { runStage([this] { write(); }); });
    }
    ~GifPipeline()
    {
        drawn_.abort();
        quantized_.abort();
        join();
    }

    // A buffer for the next picture, from a frame that went all the way through if there is one.
    std::unique_ptr<GifFrame> spare(std::size_t bytes)
    {
        std::unique_ptr<GifFrame> frame;
        {
            std::lock_guard lock(spareMutex_);
            if (!spare_.empty()) {
                frame = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!frame)
            frame = std::make_unique<GifFrame>();
        frame->pixels.resize(bytes);
        return frame;
    }
    // Throws what a stage failed with.
    void add(std::unique_ptr<GifFrame> frame)
    {
        if (!drawn_.push(std::move(frame)))
            rethrow();
    }
    // Waits for every frame to be written; throws what a stage failed with.
    void finish()
    {
        drawn_.close();
        join();
        rethrow();
    }

private:
    // Nothing may leave a stage's thread: it would end the program. What a stage throws (no
    // memory for a picture's tables) fails the export like a failed write.
    template <typename Stage> void runStage(Stage stage)
    {
        try {
            stage();
        } catch (...) {
            fail(std::current_exception());
        }
    }
    void quantize()
    {
        const std::size_t n = std::size_t(encoder_.width()) * std::size_t(encoder_.height());
        while (auto frame = drawn_.pop()) {
            if (beforeStage_)
                beforeStage_(GifStage::Quantize);
            frame->palette.resize(768);
            frame->indices.resize(n);
            GIFEncoder::quantize(frame->pixels.data(), n, frame->palette.data(), frame->indices.data());
            if (!quantized_.push(std::move(frame)))
                return;
        }
        quantized_.close();
    }
    void write()
    {
        while (auto frame = quantized_.pop()) {
            if (beforeStage_)
                beforeStage_(GifStage::Write);
            encoder_.addQuantizedFrame(
                frame->palette.data(), frame->indices.data(), frame->indices.size(), frame->delay);
            if (encoder_.writeFailed()) {
                fail(std::make_exception_ptr(
                    ExportError::failed(QString::fromStdString(media::errorText(encoder_.writeError())))));
                return;
            }
            std::lock_guard lock(spareMutex_);
            spare_.push_back(std::move(frame));
        }
    }
    void fail(std::exception_ptr error)
    {
        {
            std::lock_guard lock(spareMutex_);
            if (!error_)
                error_ = error;
        }
        drawn_.abort();
        quantized_.abort();
    }
    void rethrow()
    {
        std::lock_guard lock(spareMutex_);
        if (error_)
            std::rethrow_exception(error_);
    }
    void join()
    {
        if (quantizer_.joinable())
            quantizer_.join();
        if (writer_.joinable())
            writer_.join();
    }

    GIFEncoder& encoder_;
    GifStageHook beforeStage_;
    Handover drawn_;
    Handover quantized_;
    std::mutex spareMutex_;
    std::vector<std::unique_ptr<GifFrame>> spare_;
    std::exception_ptr error_;
    std::thread quantizer_;
    std::thread writer_;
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

void writeGIF(GifFrameSource& frames, TimeRange range, int fps, const ExportTarget& dest,
    const media::ExportControl& control, const GifStageHook& beforeStage)
{
    const std::int64_t count = gifFrameCount(range, fps);
    const media::PictureSize size = frames.size();
    const std::size_t bytes
        = std::size_t(std::max(size.width, 0)) * std::size_t(std::max(size.height, 0)) * 4;
    const AVRational unit { 1, TimeRange::kTicksPerSecond * fps };
    media::ProgressReport progress(control.progress, std::chrono::milliseconds(0));
    const ExportFile target = dest.file();

    std::unique_ptr<GIFEncoder> encoder;
    std::optional<GifPipeline> pipeline;
    std::int64_t shown = 0;
    try {
        std::unique_ptr<GifFrame> next;
        for (std::int64_t i = 0; i < count; ++i) {
            if (control.stop.stop_requested())
                throw media::Cancelled();
            if (!next)
                next = pipeline ? pipeline->spare(bytes) : std::make_unique<GifFrame>();
            next->pixels.resize(bytes);
            const std::int64_t at = range.start * fps + i * TimeRange::kTicksPerSecond;
            if (bytes > 0 && frames.draw(at, unit, next->pixels.data())) {
                if (!encoder) {
                    // The first picture that could be had makes the file.
                    encoder = GIFEncoder::create(held(target), size.width, size.height, 0, control.byteLimit);
                    if (!encoder)
                        throw ExportError::unavailable();
                    pipeline.emplace(*encoder, beforeStage);
                }
                next->delay = gifDelay(i, fps, shown);
                shown += next->delay;
                pipeline->add(std::move(next));
            }
            progress.always(double(i + 1) / double(count) * 0.98);
        }
        if (control.stop.stop_requested())
            throw media::Cancelled();
        if (pipeline)
            pipeline->finish();
        if (encoder) {
            encoder->finish();
            if (encoder->writeFailed())
                throw ExportError::failed(QString::fromStdString(media::errorText(encoder->writeError())));
        }
    } catch (...) {
        pipeline.reset();
        if (encoder)
            encoder->close();
        target.remove();
        try {
            throw;
        } catch (const std::bad_alloc&) {
            throw ExportError::failed(QString::fromStdString(media::errorText(AVERROR(ENOMEM))));
        }
    }
    if (!encoder) {
        target.remove();
        throw ExportError::failed(QString::fromUtf16(exportTexts::noFrames));
    }
    progress.done();
}

void runExportGIF(const QString& source, TimeRange range, int fps, int maxSize, const ExportTarget& dest,
    const media::ExportControl& control)
{
    const ExportFile target = dest.file();
    std::optional<media::PictureSampler> sampler;
    try {
        sampler.emplace(local(source), media::PictureSize { maxSize, maxSize }, control.stop);
    } catch (const media::MediaError&) {
        // A recording that cannot be read has no pictures to give.
        target.remove();
        throw ExportError::failed(QString::fromUtf16(exportTexts::noFrames));
    } catch (const media::Cancelled&) {
        target.remove();
        throw;
    }
    SampledFrames frames(*sampler);
    const TimeRange cut = withinRecording(range, sampler->info());
    try {
        writeGIF(frames, cut, std::max(fps, 1), target, control);
    } catch (const media::MediaError& e) {
        target.remove();
        throw ExportError::failed(QString::fromStdString(e.what()));
    }
}

} // namespace bastovin
