/*
 * Supplies the wording of the record step as shared constants and small functions that put a
 * number, a name or an enum value into a sentence. The constants are inline, so every source file
 * that includes them uses the same objects. None of the texts goes through tr(), so they appear as
 * written here. Several hold characters such as "×", "≈" and "…" directly, so the source has to be
 * saved and compiled as UTF-8.
 */
#pragma once

#include "model/FrameStyle.h"
#include "model/RecordingChoices.h"

#include <QString>

// Every text of the record step (the preview card, the record bar and the options panel with
// its tabs), in one place. Texts that take values are functions.
namespace bastovin::setup::recordtexts {

// ---- Preview card ----
inline const QString recordingLive = QStringLiteral("Recording live");
inline const QString readyToRecord = QStringLiteral("Ready to record");
inline const QString pausedBadge = QStringLiteral("PAUSED");
inline const QString recBadge = QStringLiteral("REC");
inline const QString liveBadge = QStringLiteral("LIVE");
inline const QString changeWindow = QStringLiteral("Change window");
inline const QString changeTab = QStringLiteral("Change tab");
inline const QString noWindowSelected = QStringLiteral("No window selected");
inline const QString chooseAWindow = QStringLiteral("Choose a window");
inline const QString hevc = QStringLiteral("HEVC");
inline const QString h264 = QStringLiteral("H.264");
inline const QString preview = QStringLiteral("Preview");
inline const QString livePicture = QStringLiteral("Live picture");
// Builds the summary of the output format. For 1920, 1080, 60, "H.264" and 12.34 it gives "Output
// 1920 × 1080 · 60 fps · H.264 · ≈12.3 Mbps".
inline QString outputLine(int width, int height, int fps, const QString& codec, double megabits)
{
    // Each arg() fills the lowest marker still left, so the calls must keep the order width,
    // height, frame rate, codec. The bit rate is appended separately to get exactly one decimal.
    return QStringLiteral("Output %1 × %2 · %3 fps · %4 · ≈").arg(width).arg(height).arg(fps).arg(codec)
        + QString::asprintf("%.1f", megabits) + QStringLiteral(" Mbps");
}

// ---- Record bar ----
inline QString approximateSize(const QString& bytes)
{
    // Expects a size that is already formatted with its unit: "12 MB" becomes "≈ 12 MB".
    return QStringLiteral("≈ ") + bytes;
}
inline const QString fileSize = QStringLiteral("file size");
inline const QString elapsed = QStringLiteral("Elapsed time");
// The number is inserted as given, so 3 reads "Cancel (3)"; the caller has to pass the new value
// for each tick.
inline QString cancelCountdown(int n)
{
    return QStringLiteral("Cancel (%1)").arg(n);
}
inline const QString starting = QStringLiteral("Starting…");
inline const QString startRecording = QStringLiteral("Start Recording");
// Short names such as pause, left and right also exist in system or standard headers, so use them
// qualified with the namespace to avoid ambiguous lookups.
inline const QString pause = QStringLiteral("Pause");
inline const QString resume = QStringLiteral("Resume");
inline const QString stop = QStringLiteral("Stop");
inline const QString finalizing = QStringLiteral("Finalizing file…");
inline const QString play = QStringLiteral("Play");
inline const QString reveal = QStringLiteral("Reveal");
// With "Ctrl+Alt+R" the hint reads "Global hotkey Ctrl+Alt+R starts / stops". Empty keys are not
// handled here, so the caller decides whether there is a hint to show.
inline QString hotKeyHint(const QString& keys)
{
    return QStringLiteral("Global hotkey %1 starts / stops").arg(keys);
}

// ---- Options panel ----
inline const QString options = QStringLiteral("Recording options");
inline const QString areaTab = QStringLiteral("Area");
inline const QString frameTab = QStringLiteral("Frame");
inline const QString captureTab = QStringLiteral("Capture");
inline const QString cameraTab = QStringLiteral("Camera");

// ---- Area tab ----
inline const QString captureArea = QStringLiteral("Capture area");
inline const QString fullWindow = QStringLiteral("Full window");
// Same wording as areaTab but a constant of its own, so the segment and the tab can be renamed
// separately.
inline const QString areaSegment = QStringLiteral("Area");
inline const QString selectOnScreen = QStringLiteral("Select on screen");
inline const QString reselectOnScreen = QStringLiteral("Reselect on screen");
inline const QString editor = QStringLiteral("Editor");
inline const QString reset = QStringLiteral("Reset");
inline const QString top = QStringLiteral("Top");
inline const QString left = QStringLiteral("Left");
inline const QString right = QStringLiteral("Right");
inline const QString bottom = QStringLiteral("Bottom");
inline const QString removeToolbar = QStringLiteral("Remove browser toolbar");
// Contains markup, so it needs a widget that renders rich text; a plain text one would show the
// tags. A literal "<" or "&" added here has to be escaped.
inline const QString tipHtml = QStringLiteral(
    "<b>Tip:</b> drag the area right on your window. To cut off a side panel (like YouTube's suggestions), "
    "drag its right edge in.");
inline QString marginName(const QString& edge)
{
    // Takes one of the edge words above, so "Top" becomes "Top margin".
    return edge + QStringLiteral(" margin");
}

// ---- Frame tab ----
inline const QString beautifyFrame = QStringLiteral("Beautify frame");
inline const QString chooseImage = QStringLiteral("Choose image…");
inline const QString useWallpaper = QStringLiteral("Use wallpaper");
inline const QString startColor = QStringLiteral("Start");
inline const QString endColor = QStringLiteral("End");
inline const QString padding = QStringLiteral("Padding");
inline const QString corners = QStringLiteral("Corners");
inline const QString shadow = QStringLiteral("Shadow");
inline const QString border = QStringLiteral("Border");
inline const QString off = QStringLiteral("Off");
inline const QString borderColor = QStringLiteral("Border color");
inline const QString titleBar = QStringLiteral("Title bar");
// The switch has no default on purpose of checking: compilers that warn about unhandled
// enumerators can then point here when a style is added.
inline QString titleBarName(TitleBarStyle style)
{
    switch (style) {
    case TitleBarStyle::none:
        return QStringLiteral("None");
    case TitleBarStyle::light:
        return QStringLiteral("macOS Light");
    case TitleBarStyle::dark:
        return QStringLiteral("macOS Dark");
    }
    // Reached only by a value that is none of the three enumerators; the name is then empty.
    return {};
}
// The preset's raw value with its first letter capitalised ("Midnight").
inline QString backgroundName(BackgroundPreset preset)
{
    QString name = rawValue(preset);
    // The emptiness check has to come first, because an empty string has no character at index 0
    // to change.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}
// Builds on backgroundName(), so both names change together: "Midnight" becomes "Background:
// Midnight".
inline QString backgroundAccessibleName(BackgroundPreset preset)
{
    return QStringLiteral("Background: ") + backgroundName(preset);
}
inline const QString stylePresets = QStringLiteral("Style presets");
inline const QString saveCurrentStyle = QStringLiteral("Save current style…");
inline const QString deletePreset = QStringLiteral("Delete preset");
inline const QString saveStylePreset = QStringLiteral("Save style preset");
// Names six parts of a style, so it has to be changed together with what a preset saves.
inline const QString saveStyleMessage
    = QStringLiteral("Saves the background, padding, corners, shadow, border and title bar.");
inline const QString presetName = QStringLiteral("Name");
inline const QString save = QStringLiteral("Save");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString chooseBackgroundImage = QStringLiteral("Choose a background image");
// Uses Qt's file filter syntax: a description, then the patterns in parentheses, separated by
// spaces. A further format needs its own pattern inside the parentheses.
inline const QString imageFiles = QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.webp *.bmp *.gif *.tif *.tiff)");

// ---- Capture tab ----
inline const QString quality = QStringLiteral("Quality");
// Four presets are named by their height in lines, with p2160 also called 4K; native has no fixed
// height to name, so its text refers to the window.
inline QString qualityName(QualityPreset preset)
{
    switch (preset) {
    case QualityPreset::p720:
        return QStringLiteral("720p");
    case QualityPreset::p1080:
        return QStringLiteral("1080p");
    case QualityPreset::p1440:
        return QStringLiteral("1440p");
    case QualityPreset::p2160:
        return QStringLiteral("4K (2160p)");
    case QualityPreset::native:
        return QStringLiteral("Native window size");
    }
    // As with the title bar names, a value outside the enumeration gives an empty text.
    return {};
}
inline const QString frameRate = QStringLiteral("Frame rate");
// The number comes from the option's raw value, so a raw value of 60 reads "60 fps" and a new
// option needs no text here.
inline QString framesPerSecond(FrameRateOption option)
{
    return QStringLiteral("%1 fps").arg(rawValue(option));
}
inline const QString audio = QStringLiteral("Audio");
// These names cover only what is recorded from programs; the microphone has a separate label
// below.
inline QString audioName(AudioMode mode)
{
    switch (mode) {
    case AudioMode::none:
        return QStringLiteral("No audio");
    case AudioMode::app:
        return QStringLiteral("App audio only");
    case AudioMode::system:
        return QStringLiteral("All system audio");
    }
    return {};
}
inline const QString microphone = QStringLiteral("Microphone");
inline const QString device = QStringLiteral("Device");
inline const QString systemDefault = QStringLiteral("System default");
inline const QString hideCursor = QStringLiteral("Hide cursor");
inline const QString highlightCursor = QStringLiteral("Highlight cursor");
inline const QString showClicks = QStringLiteral("Show clicks");
inline const QString keystrokes = QStringLiteral("Keystrokes");
inline const QString countdown = QStringLiteral("Countdown");
// Keys are read through XInput 2 on an X11 session: the hint says what is missing.
inline const QString keystrokesNeedInput
    = QStringLiteral("Keystrokes need an X11 session with the XInput extension.");
inline const QString openSettings = QStringLiteral("Open Settings");

// ---- Camera tab ----
inline const QString webcamBubble = QStringLiteral("Webcam bubble");
inline const QString camera = QStringLiteral("Camera");
inline const QString defaultCamera = QStringLiteral("Default camera");
inline const QString webcamSizeLabel = QStringLiteral("Size");
// Needs a new case for each added size, otherwise that size gets the empty name returned at the
// end.
inline QString webcamSizeName(WebcamSize size)
{
    switch (size) {
    case WebcamSize::small:
        return QStringLiteral("Small");
    case WebcamSize::medium:
        return QStringLiteral("Medium");
    case WebcamSize::large:
        return QStringLiteral("Large");
    }
    return {};
}
inline const QString position = QStringLiteral("Position");
// The words put the vertical edge first, as the enumerators do: bottomLeft gives "Bottom left".
inline QString cornerName(WebcamCorner corner)
{
    switch (corner) {
    case WebcamCorner::topLeft:
        return QStringLiteral("Top left");
    case WebcamCorner::topRight:
        return QStringLiteral("Top right");
    case WebcamCorner::bottomLeft:
        return QStringLiteral("Bottom left");
    case WebcamCorner::bottomRight:
        return QStringLiteral("Bottom right");
    }
    return {};
}
inline const QString mirror = QStringLiteral("Mirror");

} // namespace bastovin::setup::recordtexts
