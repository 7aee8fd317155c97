/*
 * Keeps a frame rate as decimal text in the container's metadata and reads it back; both
 * directions hold to one range, so a number that store leaves out is refused by read too.
 */
#include "platform/media/FrameRateTag.h"

#include <charconv>
#include <cstring>
#include <string>

namespace bastovin::media::frameRateTag {

namespace {

constexpr const char* kKey = "com.bastovin.frame-rate";
// What a recording can have been made at: the writer takes 1 to 1000.
constexpr int kLowest = 1;
constexpr int kHighest = 1000;

} // namespace

void store(AVFormatContext& format, int fps)
{
    if (fps >= kLowest && fps <= kHighest)
        av_dict_set(&format.metadata, kKey, std::to_string(fps).c_str(), 0);
}

std::optional<int> read(const AVFormatContext& format)
{
    const AVDictionaryEntry* entry = av_dict_get(format.metadata, kKey, nullptr, AV_DICT_MATCH_CASE);
    if (!entry || !entry->value)
        return std::nullopt;
    const char* text = entry->value;
    const char* end = text + std::strlen(text);
    int fps = 0;
    const auto [stop, error] = std::from_chars(text, end, fps);
    // The whole text must be the number: "30" gives 30, "30fps" stops before the end and "0" is
    // below the range, so both give none.
    if (error != std::errc() || stop != end || fps < kLowest || fps > kHighest)
        return std::nullopt;
    return fps;
}

} // namespace bastovin::media::frameRateTag
