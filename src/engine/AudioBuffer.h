#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bastovin {

enum class SampleFormat { Float32, Int16 };

// One run of interleaved sound samples; ptsNs is the host-clock time of its first frame.
struct AudioBuffer {
    SampleFormat format = SampleFormat::Float32;
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t frames = 0;
    std::int64_t ptsNs = 0;
    std::vector<std::uint8_t> bytes;
    // Tells apart streams of one source that run side by side (an application that plays
    // through several outputs at once): each has its own time line.
    std::uint32_t streamTag = 0;

    static constexpr int bytesPerSample(SampleFormat f) { return f == SampleFormat::Float32 ? 4 : 2; }

    // A copy of interleaved 32-bit float samples as a sound server hands them over.
    static AudioBuffer copyOfFloats(const void* data, std::size_t bytes, int sampleRate, int channels,
        std::int64_t ptsNs, std::uint32_t streamTag = 0)
    {
        AudioBuffer buffer;
        buffer.format = SampleFormat::Float32;
        buffer.sampleRate = sampleRate;
        buffer.channels = channels;
        buffer.frames = channels > 0 ? static_cast<std::int64_t>(bytes / (sizeof(float) * channels)) : 0;
        buffer.ptsNs = ptsNs;
        buffer.streamTag = streamTag;
        const auto* begin = static_cast<const std::uint8_t*>(data);
        buffer.bytes.assign(begin, begin + bytes);
        return buffer;
    }

    bool isValid() const
    {
        return frames > 0 && channels > 0 && sampleRate > 0
            && bytes.size() >= static_cast<std::size_t>(frames) * channels * bytesPerSample(format);
    }
};

} // namespace bastovin
