#pragma once

namespace bastovin::exportTexts {

// The export functions' own texts; any other failure text is the media layer's.
inline constexpr char16_t unavailable[] = u"This export isn't available for the selected video.";
inline constexpr char16_t failed[] = u"Export failed.";
inline constexpr char16_t noFrames[] = u"Couldn't read any frames from the video.";

} // namespace bastovin::exportTexts
