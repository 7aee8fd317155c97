#pragma once

#include "platform/media/Mp4Writer.h"
#include "platform/media/PictureSize.h"

#include <cstdint>
#include <optional>

namespace bastovin {

// The MP4 exports of a selection through exportMP4.
enum class ExportPreset {
    Passthrough, // packets copied, cut at keyframes
    HighestQuality, // decoded and encoded again, cut at the exact picture
    Preset1280x720, // the small copy
};

// How an export encodes: every encoder setting of every export lives in this one table.
struct EncodingPreset {
    media::VideoEncoding encoding;
    int crf;
    const char* speed; // the encoder's preset
    std::optional<media::PictureSize> fitBox; // never enlarged
    std::int64_t audioBitRate;
};

namespace encodingPresets {
inline constexpr EncodingPreset highestQuality { media::VideoEncoding::H264, 18, "medium", std::nullopt,
    192'000 };
inline constexpr EncodingPreset small { media::VideoEncoding::H264, 23, "medium",
    media::PictureSize { 1280, 720 }, 128'000 };
inline constexpr EncodingPreset scaledH264 { media::VideoEncoding::H264, 18, "medium", std::nullopt,
    192'000 };
inline constexpr EncodingPreset scaledHevc { media::VideoEncoding::Hevc, 22, "fast", std::nullopt, 192'000 };
} // namespace encodingPresets

} // namespace bastovin
