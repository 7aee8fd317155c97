#pragma once

#include "engine/AudioBuffer.h"
#include "platform/media/MediaPtr.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace bastovin {

// Where a sound buffer comes from. Each stream of a source (an application may play through
// several at once, told apart by the buffer's streamTag) has its own converter and its own
// expected next position on the time line.
enum class AudioSource { App = 0, System = 1, Mic = 2 };

// Mixes the sound sources of one recording into one stream of 32-bit float, 48000 Hz, stereo,
// interleaved samples. Every buffer is converted to that format and laid on a common time line
// of frames (frame 0 is recording time zero); overlapping sources are summed. Mixed sound is
// handed out `latencyFrames` behind the furthest buffer received, so a source that is up to
// that much later than another is still summed in. No lock: it lives on the writer's queue.
class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr std::int64_t kSliceFrames = 2400; // 50 ms

    struct Chunk {
        std::int64_t startFrame = 0;
        std::vector<float> samples; // interleaved left/right
        std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / kChannels; }
    };

    explicit AudioMixer(std::int64_t latencyFrames = 14400, std::int64_t chunkFrames = 4800);

    // Lays one buffer down at its recording time and returns its peak absolute sample (after
    // conversion), or 0 when the buffer was dropped: unreadable, not convertible, or starting
    // after `horizonFrame`, a bound on how far ahead of the recording a buffer may claim to be.
    // A buffer stamped from a wrong clock would otherwise grow the mix without limit and fill
    // the file with silence. With `slicePeaks`, also the peak of every `kSliceFrames` of it
    // (the last slice may be shorter), for a level meter that follows the sound's own pace.
    float push(const AudioBuffer& buffer, AudioSource source, std::int64_t timeNs, std::int64_t horizonFrame,
        std::vector<float>* slicePeaks = nullptr);

    // Hands out the mixed sound that can no longer change: everything up to `latencyFrames`
    // behind the furthest buffer, in chunks of 1024 to `chunkFrames` frames; with `final`,
    // everything, in chunks of at most `chunkFrames`. Samples are clamped to -1...1.
    std::vector<Chunk> drain(bool final);

    std::int64_t flushedFrame() const { return flushedFrame_; }
    std::int64_t latestEnd() const { return latestEnd_; }
    // Whether every stream that has sound at most `lookBack` frames before `frame` has laid it
    // down up to `frame` (within the jitter it is snapped by). Streams further behind have
    // fallen silent (an application that stopped playing) and are not waited for.
    bool hasSoundUntil(std::int64_t frame, std::int64_t lookBack) const;
    // How many converters were built so far (a format change builds a new one).
    int converterBuilds() const { return converterBuilds_; }

    // Recording time in nanoseconds to a frame position, rounded half away from zero.
    static std::int64_t frameAt(std::int64_t timeNs);

private:
    struct Converter {
        media::SwrPtr swr;
        SampleFormat format = SampleFormat::Float32;
        int rate = 0;
        int channels = 0;
    };

    struct Lane {
        std::optional<Converter> converter;
        std::optional<std::int64_t> nextExpected;
    };

    const float* convert(const AudioBuffer& buffer, Lane& lane, std::int64_t& frames);
    void accumulate(const float* samples, std::int64_t frames, std::int64_t start);
    float* reserve(std::int64_t frames);
    void consume(std::int64_t frames);

    std::int64_t latencyFrames_;
    std::int64_t chunkFrames_;
    std::map<std::pair<AudioSource, std::uint32_t>, Lane> lanes_;
    // The mix from flushedFrame_ on starts at accum_[head_]; the part before it is spent and
    // is dropped now and then, so handing out a chunk does not move the whole buffer.
    std::vector<float> accum_;
    std::size_t head_ = 0;
    std::int64_t flushedFrame_ = 0;
    std::int64_t latestEnd_ = 0;
    std::vector<float> converted_;
    int converterBuilds_ = 0;
};

} // namespace bastovin
