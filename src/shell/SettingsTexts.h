#pragma once

#include <QString>

// Every text of the Settings page and of the update checker, in one place.
namespace bastovin::shell::settingstexts {

inline const QString title = QStringLiteral("Settings");

// ---- Sections ----
inline const QString output = QStringLiteral("Output");
inline const QString recording = QStringLiteral("Recording");
// The single & shows as written only where the text is not read for shortcut letters. A
// QPushButton, or a QLabel with a buddy as in addLabeledRow, would take it as a marker and need &&
// instead. The same goes for screenRow.
inline const QString shortcuts = QStringLiteral("Shortcuts & system tray");
inline const QString afterRecording = QStringLiteral("After recording");
inline const QString permissions = QStringLiteral("Permissions");
inline const QString updates = QStringLiteral("Updates");
// The shell's texts namespace also has about, appName, checkForUpdates and aboutText, and there
// aboutText is a function. A source that uses both should qualify these names, or they are
// ambiguous.
inline const QString about = QStringLiteral("About");

// ---- Output ----
inline const QString saveFolder = QStringLiteral("Save folder");
inline const QString choose = QStringLiteral("Choose\u2026");
inline const QString reset = QStringLiteral("Reset");
// The same word as choose but without the ellipsis; the two are separate strings, so rewording one
// leaves the other as it was.
inline const QString chooseConfirm = QStringLiteral("Choose");
// The program's name is written out here and in the other sentences, not built from appName, so
// changing appName alone does not rename them.
inline const QString chooseMessage = QStringLiteral("Choose where Bastovin saves recordings");
inline const QString videoCodec = QStringLiteral("Video codec");
inline const QString codecH264 = QStringLiteral("H.264 (most compatible)");
inline const QString codecHevc = QStringLiteral("HEVC / H.265 (smaller files)");
inline const QString bitrate = QStringLiteral("Bitrate");
inline const QString bitrateLow = QStringLiteral("Low");
inline const QString bitrateMedium = QStringLiteral("Medium");
inline const QString bitrateHigh = QStringLiteral("High");
inline const QString bitrateCustom = QStringLiteral("Custom");
inline const QString customBitrate = QStringLiteral("Custom bitrate");
// The estimate does not take its unit from here: estimateFormat spells out Mbps itself.
inline const QString mbps = QStringLiteral("Mbps");
// "≈ 6.2 Mbps at 1080p, 30 fps": the number always with a point.
inline const char* const estimateFormat = "\u2248 %.1f Mbps at %s, %d fps";
// The %s in estimateFormat stands for plain characters, so a QString such as this one must be
// converted before it is passed there.
inline const QString quality720 = QStringLiteral("720p");
inline const QString quality1080 = QStringLiteral("1080p");
inline const QString quality1440 = QStringLiteral("1440p");
inline const QString quality2160 = QStringLiteral("4K (2160p)");
// Worded to fit after "at" too: with 6.2 and 30, estimateFormat would read "≈ 6.2 Mbps at
// 1080p-equivalent, 30 fps".
inline const QString qualityNative = QStringLiteral("1080p-equivalent");
// The sample rate, bit rate, file type and name pattern are fixed prose. They have to be edited by
// hand when the recorder's output or its file naming changes.
inline const QString audioNote = QStringLiteral(
    "Sound, when a recording has it, is AAC, 48 kHz stereo, 192 kbps. Files are saved as .mp4 and named "
    "\u201cRecording YYYY-MM-DD HH.mm.ss\u201d.");

// ---- Recording ----
inline const QString countdown = QStringLiteral("3-2-1 countdown before recording");
inline const QString hideCursor = QStringLiteral("Hide mouse cursor");

// ---- Shortcuts & system tray ----
inline const QString hotKeyEnabled = QStringLiteral("Global start / stop hotkey");
inline const QString hotKey = QStringLiteral("Hotkey");
inline const QString quickHotKeyEnabled = QStringLiteral("Quick-record bar hotkey");
inline const QString quickHotKey = QStringLiteral("Quick-record hotkey");
// Under the Ctrl+Shift+R choice: the browsers' hard reload on this desktop.
inline const QString hardReloadNote
    = QStringLiteral("Ctrl+Shift+R is the browser's hard reload, so it won't reach the browser while this is on.");
inline const QString floatingControls = QStringLiteral("Floating controls while recording");
inline const QString showTrayItem = QStringLiteral("Show Bastovin in the system tray");

// ---- After recording ----
inline const QString copyToClipboard = QStringLiteral("Copy the file to the clipboard");
inline const QString notifyOnFinish = QStringLiteral("Show a notification");
inline const QString switchToWorkspace
    = QStringLiteral("Switch to a full-screen window's workspace when starting");

// ---- Permissions ----
inline const QString allowed = QStringLiteral("Allowed");
inline const QString notAsked = QStringLiteral("Not asked yet");
inline const QString notAllowed = QStringLiteral("Not allowed");
// The check got no answer in time (a sound server that hangs).
inline const QString noAnswer = QStringLiteral("No answer yet");
inline const QString screenRow = QStringLiteral("Screen & System Audio Recording");
inline const QString microphoneRow = QStringLiteral("Microphone");
inline const QString cameraRow = QStringLiteral("Camera");
inline const QString inputRow = QStringLiteral("Input Monitoring");
inline const QString screenReason = QStringLiteral("Required to capture the window and app/system audio.");
// The microphone, camera and input rows have two reasons each, one for when the feature needs the
// permission and one for when it is optional. The screen row has a single reason because capturing
// always requires it.
inline const QString micNeeded = QStringLiteral("Needed because the microphone is turned on.");
inline const QString micOptional = QStringLiteral("Only requested if you turn the microphone on.");
inline const QString cameraNeeded = QStringLiteral("Needed for the webcam bubble.");
inline const QString cameraOptional = QStringLiteral("Only requested if you turn the webcam bubble on.");
inline const QString inputNeeded = QStringLiteral("Needed to show keystrokes.");
// Quotes the label of another control, so it has to follow if that label is reworded.
inline const QString inputOptional = QStringLiteral("Only needed for \u201cShow keystrokes\u201d.");
inline const QString request = QStringLiteral("Request");
inline const QString openSettings = QStringLiteral("Open Settings");
inline const QString relaunch = QStringLiteral("Relaunch");
inline const QString recheck = QStringLiteral("Re-check permissions");
// Brings its own spaces, so the parts on both sides are joined without adding more.
inline const QString statusSeparator = QStringLiteral(" \u00b7 ");

// ---- About, and the Version row of Updates ----
inline const QString appName = QStringLiteral("Bastovin");
// Without a build number, the version alone.
inline QString versionAndBuild(const QString& version, const QString& build)
{
    // Version "1.4.0" with build "52" gives "1.4.0 (build 52)". Both values go in through one arg
    // call, so a % sequence inside the version is not taken for a placeholder.
    return build.isEmpty() ? version : QStringLiteral("%1 (build %2)").arg(version, build);
}
inline const QString aboutText = QStringLiteral(
    "Records one window to MP4 through the X server. Recordings, camera, microphone and keystrokes "
    "never leave your computer.");

// ---- Updates ----
inline const QString version = QStringLiteral("Version");
inline const QString lastChecked = QStringLiteral("Last checked");
inline const QString never = QStringLiteral("Never");
inline const QString checkAutomatically = QStringLiteral("Check for updates automatically");
inline const QString installAutomatically = QStringLiteral("Download and install updates automatically");
inline const QString updateChannel = QStringLiteral("Update channel");
// The channel names also appear inside runningBetaNote and channelNote, so renaming a channel
// means editing those sentences as well.
inline const QString stable = QStringLiteral("Stable");
inline const QString beta = QStringLiteral("Beta");
inline const QString runningBetaNote
    = QStringLiteral("You're running a beta. Switching to Stable waits for the next stable release.");
inline const QString channelNote
    = QStringLiteral("Stable is for everyday use. Beta gets new features earlier and may have rough edges.");
inline const QString checkForUpdates = QStringLiteral("Check for Updates\u2026");
inline const QString checkingUnavailable
    = QStringLiteral("This build of Bastovin has no update feed, so it can't check for updates.");

// ---- The answer to "Check for Updates…" ----
inline const QString upToDateTitle = QStringLiteral("You're up to date");
inline QString upToDateText(const QString& running)
{
    // The version is inserted as given: "1.4.0" reads "Bastovin 1.4.0 is the newest version
    // available."
    return QStringLiteral("Bastovin %1 is the newest version available.").arg(running);
}
inline const QString updateAvailableTitle = QStringLiteral("A new version of Bastovin is available");
inline QString updateAvailableText(const QString& found, const QString& running)
{
    // The order of the arguments matters, as both are plain strings and a swap would still
    // compile. Found "1.5.0" and running "1.4.0" read "Bastovin 1.5.0 is out; you have 1.4.0." The
    // adjacent literals are joined before arg runs, so it sees the whole sentence.
    return QStringLiteral("Bastovin %1 is out; you have %2. Install it from its download page or with "
                          "your package manager.")
        .arg(found, running);
}
// Names the same download page that updateAvailableText points to; keep the two wordings alike.
inline const QString openDownloadPage = QStringLiteral("Open Download Page");
inline const QString checkFailedTitle = QStringLiteral("Bastovin couldn't check for updates");
inline const QString feedUnreadable = QStringLiteral("The update feed could not be read.");

} // namespace bastovin::shell::settingstexts
