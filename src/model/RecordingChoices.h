#pragma once

#include "model/Choice.h"

#include <optional>

namespace bastovin {

// The choices of a recording's options. Each is stored in the settings by its raw value, the
// case name (FrameRateOption by its number).

// Output size: fit into 1280 × 720, 1920 × 1080, 2560 × 1440, 3840 × 2160 or keep the source.
enum class QualityPreset { p720, p1080, p1440, p2160, native };

enum class FrameRateOption : int { fps30 = 30, fps60 = 60 };

// Bits per pixel per frame 0.05, 0.1, 0.2, or the custom Mbit/s setting.
enum class BitratePreset { low, medium, high, custom };

enum class VideoCodec { h264, hevc };

// Sound besides the microphone: none, the chosen window's application, or the whole system.
enum class AudioMode { none, app, system };

// Side of the webcam bubble: 0.16, 0.22 or 0.30 of the recorded content's height.
enum class WebcamSize { small, medium, large };

enum class WebcamCorner { topLeft, topRight, bottomLeft, bottomRight };

// The start/stop hot key: Super+Shift+R, Ctrl+Alt+R, Alt+Super+R, Ctrl+Alt+Super+R.
enum class HotKeyChoice { cmdShiftR, ctrlOptR, optCmdR, ctrlOptCmdR };

// The quick-record-bar hot key: Ctrl+Alt+Space, Ctrl+Alt+Super+Space, Alt+Shift+R, Ctrl+Shift+R.
enum class QuickHotKeyChoice { ctrlOptSpace, ctrlOptCmdSpace, optShiftR, ctrlShiftR };

template <> struct ChoiceCases<QualityPreset> {
    static constexpr std::array<std::pair<QualityPreset, std::string_view>, 5> cases { {
        { QualityPreset::p720, "p720" },
        { QualityPreset::p1080, "p1080" },
        { QualityPreset::p1440, "p1440" },
        { QualityPreset::p2160, "p2160" },
        { QualityPreset::native, "native" },
    } };
};

template <> struct ChoiceCases<BitratePreset> {
    static constexpr std::array<std::pair<BitratePreset, std::string_view>, 4> cases { {
        { BitratePreset::low, "low" },
        { BitratePreset::medium, "medium" },
        { BitratePreset::high, "high" },
        { BitratePreset::custom, "custom" },
    } };
};

template <> struct ChoiceCases<VideoCodec> {
    static constexpr std::array<std::pair<VideoCodec, std::string_view>, 2> cases { {
        { VideoCodec::h264, "h264" },
        { VideoCodec::hevc, "hevc" },
    } };
};

template <> struct ChoiceCases<AudioMode> {
    static constexpr std::array<std::pair<AudioMode, std::string_view>, 3> cases { {
        { AudioMode::none, "none" },
        { AudioMode::app, "app" },
        { AudioMode::system, "system" },
    } };
};

template <> struct ChoiceCases<WebcamSize> {
    static constexpr std::array<std::pair<WebcamSize, std::string_view>, 3> cases { {
        { WebcamSize::small, "small" },
        { WebcamSize::medium, "medium" },
        { WebcamSize::large, "large" },
    } };
};

template <> struct ChoiceCases<WebcamCorner> {
    static constexpr std::array<std::pair<WebcamCorner, std::string_view>, 4> cases { {
        { WebcamCorner::topLeft, "topLeft" },
        { WebcamCorner::topRight, "topRight" },
        { WebcamCorner::bottomLeft, "bottomLeft" },
        { WebcamCorner::bottomRight, "bottomRight" },
    } };
};

template <> struct ChoiceCases<HotKeyChoice> {
    static constexpr std::array<std::pair<HotKeyChoice, std::string_view>, 4> cases { {
        { HotKeyChoice::cmdShiftR, "cmdShiftR" },
        { HotKeyChoice::ctrlOptR, "ctrlOptR" },
        { HotKeyChoice::optCmdR, "optCmdR" },
        { HotKeyChoice::ctrlOptCmdR, "ctrlOptCmdR" },
    } };
};

template <> struct ChoiceCases<QuickHotKeyChoice> {
    static constexpr std::array<std::pair<QuickHotKeyChoice, std::string_view>, 4> cases { {
        { QuickHotKeyChoice::ctrlOptSpace, "ctrlOptSpace" },
        { QuickHotKeyChoice::ctrlOptCmdSpace, "ctrlOptCmdSpace" },
        { QuickHotKeyChoice::optShiftR, "optShiftR" },
        { QuickHotKeyChoice::ctrlShiftR, "ctrlShiftR" },
    } };
};

// The frame rate's raw value is its number; the text table serves lists and pickers.
template <> struct ChoiceCases<FrameRateOption> {
    static constexpr std::array<std::pair<FrameRateOption, std::string_view>, 2> cases { {
        { FrameRateOption::fps30, "fps30" },
        { FrameRateOption::fps60, "fps60" },
    } };
};

constexpr int rawValue(FrameRateOption option)
{
    return static_cast<int>(option);
}

// 30 gives fps30, 60 gives fps60, anything else no value.
constexpr std::optional<FrameRateOption> frameRateFromRaw(long long raw)
{
    if (raw == 30)
        return FrameRateOption::fps30;
    if (raw == 60)
        return FrameRateOption::fps60;
    return std::nullopt;
}

// The bubble's side as a fraction of the recorded content's height.
constexpr double webcamSideFraction(WebcamSize size)
{
    switch (size) {
    case WebcamSize::small:
        return 0.16;
    case WebcamSize::medium:
        return 0.22;
    case WebcamSize::large:
        return 0.30;
    }
    return 0.22;
}

} // namespace bastovin
