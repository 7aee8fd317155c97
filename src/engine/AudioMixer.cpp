/*
 * Mixes sound from several sources into one stereo stream on a common time line counted in frames.
 * push converts a buffer, measures its level, places it by its time and adds it to a shared
 * accumulator; drain later cuts finished chunks from the front. The sample at head_ always belongs
 * to flushedFrame_, so consume moves both together. Each source and stream tag has its own lane
 * with a converter and an expected next position. Nothing here locks, so calls must not overlap.
 */
#include "engine/AudioMixer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bastovin {

namespace {
// A shorter remainder stays in the accumulator until a later drain, unless that drain is final.
constexpr std::int64_t kMinChunkFrames = 1024;
constexpr std::int64_t kSnapFrames = 960; // 20 ms
constexpr int kMaxSampleRate = 768000;
} // namespace

AudioMixer::AudioMixer(std::int64_t latencyFrames, std::int64_t chunkFrames)
    : latencyFrames_(latencyFrames)
    , chunkFrames_(chunkFrames)
{
}

// Rounds to the nearest frame, so 10 ms becomes 480. av_rescale_rnd also avoids overflow in the
// product.
std::int64_t AudioMixer::frameAt(std::int64_t timeNs)
{
    return av_rescale_rnd(timeNs, kSampleRate, 1'000'000'000, AV_ROUND_NEAR_INF);
}

// Returns this buffer's own peak before mixing, or 0 if it was refused. Peaks are appended to
// slicePeaks, which is not cleared.
float AudioMixer::push(const AudioBuffer& buffer, AudioSource source, std::int64_t timeNs,
    std::int64_t horizonFrame, std::vector<float>* slicePeaks)
{
    if (!buffer.isValid())
        return 0;
    std::int64_t start = frameAt(timeNs);
    // Checked before the lane lookup, which would create a lane for a refused buffer.
    if (start > horizonFrame)
        return 0;

    Lane& lane = lanes_[{ source, buffer.streamTag }];
    std::int64_t n = 0;
    const float* samples = convert(buffer, lane, n);
    if (!samples || n <= 0)
        return 0;

    float peak = 0;
    for (std::int64_t slice = 0; slice < n; slice += kSliceFrames) {
        float slicePeak = 0;
        for (std::int64_t i = slice * kChannels; i < std::min(n, slice + kSliceFrames) * kChannels; ++i)
            slicePeak = std::max(slicePeak, std::fabs(samples[i]));
        peak = std::max(peak, slicePeak);
        if (slicePeaks)
            slicePeaks->push_back(slicePeak);
    }

    // Small timing jitter would leave gaps or overlaps, so a buffer close to its lane's expected
    // position continues there: with 48000 expected, 48300 snaps back, but 49000 stays and leaves
    // a gap.
    auto& expected = lane.nextExpected;
    if (expected && std::llabs(start - *expected) <= kSnapFrames)
        start = *expected;
    expected = start + n;
    accumulate(samples, n, start);
    return peak;
}

// False if a lane stopped recently but short of frame. For frame 96000 and lookBack 48000, an end
// at 90000 gives false; 95500 is near enough, and 40000 counts as long finished.
bool AudioMixer::hasSoundUntil(std::int64_t frame, std::int64_t lookBack) const
{
    for (const auto& [key, lane] : lanes_) {
        if (!lane.nextExpected)
            continue;
        const std::int64_t end = *lane.nextExpected;
        if (end < frame - kSnapFrames && end >= frame - lookBack)
            return false;
    }
    return true;
}

// The result points into the buffer itself or into converted_, so it must be used before the next
// conversion.
const float* AudioMixer::convert(const AudioBuffer& buffer, Lane& lane, std::int64_t& frames)
{
    if (buffer.format == SampleFormat::Float32 && buffer.sampleRate == kSampleRate
        && buffer.channels == kChannels) {
        frames = buffer.frames;
        return reinterpret_cast<const float*>(buffer.bytes.data());
    }

    auto& slot = lane.converter;
    if (!slot || slot->format != buffer.format || slot->rate != buffer.sampleRate
        || slot->channels != buffer.channels) {
        // Emptied first, so a failed rebuild leaves no outdated converter and the next buffer
        // tries again.
        slot.reset();
        if (buffer.sampleRate > kMaxSampleRate || buffer.channels > AV_NUM_DATA_POINTERS)
            return nullptr;
        AVChannelLayout in {};
        av_channel_layout_default(&in, buffer.channels);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        AVSampleFormat inFormat
            = buffer.format == SampleFormat::Float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
        int r = swr_alloc_set_opts2(
            &raw, &out, AV_SAMPLE_FMT_FLT, kSampleRate, &in, inFormat, buffer.sampleRate, 0, nullptr);
        // Takes ownership before the error checks, so every early return frees the context.
        media::SwrPtr swr(raw);
        av_channel_layout_uninit(&in);
        if (r < 0 || !swr)
            return nullptr;
        if (buffer.channels == 1) {
            // A mono source goes to both sides at full level, as it was heard.
            const double matrix[2] = { 1.0, 1.0 };
            if (swr_set_matrix(swr.get(), matrix, 1) < 0)
                return nullptr;
        }
        if (swr_init(swr.get()) < 0)
            return nullptr;
        ++converterBuilds_;
        slot = Converter { std::move(swr), buffer.format, buffer.sampleRate, buffer.channels };
    }

    // Pushed once, never flushed: the converter keeps its delay for the next buffer.
    const std::int64_t capacity = buffer.frames * kSampleRate / buffer.sampleRate + 512;
    if (capacity > INT32_MAX / kChannels)
        return nullptr;
    converted_.resize(static_cast<size_t>(capacity * kChannels));
    auto* out = reinterpret_cast<std::uint8_t*>(converted_.data());
    const std::uint8_t* in = buffer.bytes.data();
    int made = swr_convert(
        slot->swr.get(), &out, static_cast<int>(capacity), &in, static_cast<int>(buffer.frames));
    if (made < 0)
        return nullptr;
    frames = made;
    return converted_.data();
}

// Newly added samples are zero, which makes gaps silent. The pointer holds only until the
// accumulator next changes.
float* AudioMixer::reserve(std::int64_t frames)
{
    const std::size_t needed = head_ + static_cast<std::size_t>(frames * kChannels);
    if (accum_.size() < needed)
        accum_.resize(needed, 0.0f);
    return accum_.data() + head_;
}

void AudioMixer::consume(std::int64_t frames)
{
    head_ += static_cast<std::size_t>(frames * kChannels);
    flushedFrame_ += frames;
    if (head_ >= accum_.size()) {
        accum_.clear();
        // Used samples are erased only once they exceed half the storage, which keeps the moving
        // of data rare.
        head_ = 0;
    } else if (head_ > accum_.size() / 2) {
        accum_.erase(accum_.begin(), accum_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

void AudioMixer::accumulate(const float* samples, std::int64_t frames, std::int64_t start)
{
    // With 48000 already flushed, 480 frames starting at 47900 lose 100 and the other 380 are
    // mixed at 48000.
    if (start < flushedFrame_) {
        // Too late for the part already handed out: only the rest is mixed.
        const std::int64_t skip = std::min(flushedFrame_ - start, frames);
        samples += skip * kChannels;
        frames -= skip;
        start = flushedFrame_;
    }
    if (frames <= 0)
        return;
    const std::int64_t offset = start - flushedFrame_;
    float* mix = reserve(offset + frames) + offset * kChannels;
    for (std::int64_t i = 0; i < frames * kChannels; ++i)
        mix[i] += samples[i];
    latestEnd_ = std::max(latestEnd_, start + frames);
}

std::vector<AudioMixer::Chunk> AudioMixer::drain(bool final)
{
    std::vector<Chunk> chunks;
    // Holds back the newest latencyFrames_ so slower sources can still mix in; a final drain takes
    // everything.
    const std::int64_t target = latestEnd_ - (final ? 0 : latencyFrames_);
    while (flushedFrame_ < target) {
        std::int64_t e = target - flushedFrame_;
        if (final || e > chunkFrames_)
            e = std::min(e, chunkFrames_);
        else if (e < kMinChunkFrames)
            break;
        // A source that fell silent leaves silence, not a hole.
        float* mix = reserve(e);
        Chunk chunk;
        chunk.startFrame = flushedFrame_;
        chunk.samples.resize(static_cast<size_t>(e * kChannels));
        // A corrupt feed must not reach the encoder: it refuses non-numbers and would end the
        // recording.
        for (std::int64_t i = 0; i < e * kChannels; ++i)
            chunk.samples[i] = std::isnan(mix[i]) ? 0.0f : std::clamp(mix[i], -1.0f, 1.0f);
        // Must follow the copy, because consuming may move or clear the samples mix points to.
        consume(e);
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

} // namespace bastovin
