/*
 * Supplies the user-visible wording as inline constants, one shared object each however many
 * sources include them, and as small functions that join finished pieces into sentences. Stop
 * reasons are made first and then handed, as plain or optional strings, to the functions that
 * build the messages shown after a stop. The notes on dropped frames and lost devices open with a
 * line break so that they can follow such a message. No function checks its arguments, so the
 * spaces and full stops where pieces meet are rules that both sides have to keep.
 */
#pragma once

#include <QString>
#include <optional>

// Every title, message, status and reason text of the recording workflow, in one place. Texts
// that take values are functions. Byte counts come in already written (formatByteCount).
namespace bastovin::workflow::texts {

// ---- Status of the recorder (menu, tray, recording status) ----
inline QString startingIn(int seconds)
{
    // The escape is the single ellipsis character, so 3 gives "Starting in 3" followed directly by
    // it.
    return QStringLiteral("Starting in %1\u2026").arg(seconds);
}
inline const QString ready = QStringLiteral("Ready");
inline const QString starting = QStringLiteral("Starting\u2026");
inline const QString recording = QStringLiteral("Recording");
inline const QString paused = QStringLiteral("Paused");
inline const QString saving = QStringLiteral("Saving\u2026");

// ---- Notices of the start (titles and messages) ----
inline const QString chooseWindowTitle = QStringLiteral("Choose a window first");
inline const QString chooseWindowMessage
    = QStringLiteral("Pick the window you want to record from the list, then press Record.");

inline const QString screenCaptureTitle = QStringLiteral("Window capture isn't available");
// The advice about the X11 session is given again in screenHelpText, so a change to one usually
// belongs in both.
inline const QString screenCaptureMessage = QStringLiteral(
    "Bastovin records windows through the X server, and this session has none. Log in to an X11 "
    "session (on Wayland, choose the X11 or Xorg session at the login screen), then start Bastovin "
    "again.");

inline const QString microphoneTitle = QStringLiteral("Microphone isn't available");
inline const QString microphoneMessage = QStringLiteral(
    "Bastovin can't reach the sound server. Start PulseAudio or PipeWire, or turn the microphone off.");

inline const QString cameraTitle = QStringLiteral("Camera access is off");
inline const QString cameraMessage = QStringLiteral(
    "Bastovin isn't allowed to open the camera. Add your user to the video group and log in again, "
    "or turn the webcam bubble off.");

inline const QString diskSpaceTitle = QStringLiteral("Not enough disk space");
inline QString diskSpaceMessage(const QString& freeBytes)
{
    // The pieces around the value bring their own spaces, so the value comes without any: "1.2 GB"
    // gives "Only 1.2 GB is free on the disk".
    return QStringLiteral("Only ") + freeBytes
        + QStringLiteral(" is free on the disk that holds your recordings. Free up some space, or move "
                         "or delete recordings, then try again.");
}

inline const QString windowGoneTitle = QStringLiteral("Window not available");
inline const QString windowGoneMessage
    = QStringLiteral("That window was closed or minimized. Pick it again and retry.");

inline const QString keystrokesTitle = QStringLiteral("Keystrokes won't be shown");
inline const QString keystrokesMessage = QStringLiteral(
    "Showing the keys you press needs an X11 session with the XInput extension; the recording itself "
    "is not affected.");

inline const QString defaultFolderTitle = QStringLiteral("Saving to the default folder");
inline const QString folderNotAnsweringTitle = QStringLiteral("The save folder isn't answering");
inline QString folderNotAnsweringMessage(const QString& folder)
{
    // The folder opens the sentence and is inserted unchanged, so the caller passes it in the form
    // the user should read.
    return folder
        + QStringLiteral(" didn't answer within a few seconds (a network folder or a disk that stopped "
                         "responding). Check the folder, or choose another one in Settings.");
}
inline const QString createFileFailedTitle = QStringLiteral("Couldn't create the file");
inline const QString startFailedTitle = QStringLiteral("Couldn't start recording");

// ---- Reasons of an automatic stop ----
inline QString writerFailedReason(const QString& description)
{
    // The description ends the text and no full stop is added after it; when stoppedMessage
    // continues from this reason, the punctuation is whatever the description brought.
    return QStringLiteral("Writing the file failed: ") + description;
}
// Without an error the text ends with its space.
inline QString captureStoppedReason(const std::optional<QString>& description)
{
    return QStringLiteral("The capture stopped unexpectedly. ") + description.value_or(QString());
}
// The fixed reasons are whole sentences with a full stop and no trailing space, because
// stoppedMessage, stoppedEarlyMessage and finishFailedMessage put the space in themselves.
inline const QString windowClosedReason = QStringLiteral("The window was closed.");
inline const QString windowMinimizedReason
    = QStringLiteral("The window was minimized or is no longer visible.");
// The 5 seconds are only words here, so they have to be kept equal by hand to the time the
// recorder really waits for a first frame.
inline const QString noFramesReason = QStringLiteral(
    "No frames arrived from this window within 5 seconds. For a full-screen window on another workspace, "
    "switch to that workspace first (or start with the hotkey from there).");
inline QString diskAlmostFullReason(const QString& freeBytes)
{
    // With "500 MB" this reads "The disk is almost full (500 MB left)."
    return QStringLiteral("The disk is almost full (") + freeBytes + QStringLiteral(" left).");
}
// Also serves as a marker: fileRemovedMessage compares the stop's reason with this exact text to
// avoid saying it twice. Pass this constant as the reason rather than a similar sentence, or the
// message will contain both.
inline const QString fileRemovedReason = QStringLiteral("The recording's file was removed while recording.");

// ---- Notices of the stop ----
inline const QString savedTitle = QStringLiteral("Recording saved");
inline QString droppedFramesNote(int frames)
{
    // The adjacent literals are joined before arg runs, so the one placeholder is found in the
    // whole text. The leading line break lets the note be appended to a finished message as it is.
    return QStringLiteral("\nYour computer couldn't keep up for part of this recording (%1 frames "
                          "skipped). A lower quality, 30 fps or closing other apps can help.")
        .arg(frames);
}
inline const QString stoppedTitle = QStringLiteral("Recording stopped");
inline QString stoppedMessage(const QString& reason, const QString& size)
{
    // The window closing after 12 MB gives "The window was closed. Everything recorded up to that
    // point was saved (12 MB)."
    return reason + QStringLiteral(" Everything recorded up to that point was saved (") + size
        + QStringLiteral(").");
}
inline const QString stoppedEarlyTitle = QStringLiteral("Recording stopped early");
inline QString stoppedEarlyMessage(
    const std::optional<QString>& reason, const QString& writerMessage, const QString& size)
{
    // The parentheses around the choice are needed: + binds tighter than ?:, so without them the
    // writer's message and the size would appear only when there is no reason. Pass no reason as
    // nullopt, since an empty string would still add its space at the front.
    return (reason ? *reason + QLatin1Char(' ') : QString()) + writerMessage
        + QStringLiteral(" Everything recorded before that was kept (") + size + QStringLiteral(").");
}
// A device that stopped during a recording, which went on without it; `at` is the recorded
// time ("01:23"). Each starts on a line of its own.
inline QString microphoneLostNote(const QString& at)
{
    // Starts with a line break and ends with a full stop, so this note and cameraLostNote can both
    // be appended, in either order, when both devices were lost.
    return QStringLiteral("\nThe microphone stopped at ") + at
        + QStringLiteral("; the rest has no microphone sound.");
}
inline QString cameraLostNote(const QString& at)
{
    return QStringLiteral("\nThe camera stopped at ") + at + QStringLiteral("; the rest has no webcam picture.");
}
inline const QString finishFailedTitle = QStringLiteral("Couldn't finish the recording");
inline QString finishFailedMessage(const std::optional<QString>& reason, const QString& description)
{
    // The description closes the message unchanged, so it should read as a complete sentence.
    // Without a reason it is the entire message.
    return (reason ? *reason + QLatin1Char(' ') : QString()) + description;
}
// The file was removed while recording: put back (`path` as the user reads it), or lost. The
// stop's reason leads when it was another one.
inline QString fileRemovedMessage(const std::optional<QString>& reason)
{
    // Checking that a reason exists comes first, because reading an empty optional is undefined
    // behaviour. windowClosedReason gives "The window was closed. The recording's file was removed
    // while recording."; no reason, or fileRemovedReason itself, gives the second sentence alone.
    return (reason && *reason != fileRemovedReason ? *reason + QLatin1Char(' ') : QString())
        + fileRemovedReason;
}
inline const QString fileKeptTitle = QStringLiteral("Recording restored");
inline QString fileKeptMessage(const std::optional<QString>& reason, const QString& path, const QString& size)
{
    // Builds on fileRemovedMessage, so the cause is told before the outcome: with no reason the
    // text goes on " What was recorded was kept as", then the path and the size in brackets.
    return fileRemovedMessage(reason) + QStringLiteral(" What was recorded was kept as ") + path
        + QStringLiteral(" (") + size + QStringLiteral(").");
}
inline QString fileLostMessage(const std::optional<QString>& reason)
{
    // Says that both the save folder and the default folder were tried, so it fits only after
    // restoring to each of them has failed.
    return fileRemovedMessage(reason)
        + QStringLiteral(" It couldn't be put back in the save folder or the default folder, so it is lost.");
}

// The saved-recording notification; its body is name · duration · size.
inline const QString notificationTitle = QStringLiteral("Recording saved");
// Brings its own spaces and middle dot, the separator used in the notification's body, so it is
// appended directly after the size.
inline const QString copiedToClipboardSuffix = QStringLiteral(" \u00B7 copied to clipboard");

// ---- Window list ----
inline const QString listWindowsFailedTitle = QStringLiteral("Couldn't list windows");

// ---- Browser tabs and the toolbar cut ----
// The texts about the browser itself (not running, not allowed, unmatched window, the help) are
// the browser layer's, in browser::browserText, worded for the browser at hand.
inline const QString switchTabFailedTitle = QStringLiteral("Couldn't switch tab");
inline const QString toolbarSnapshotFailed = QStringLiteral("Couldn't capture the window to analyse it.");

// ---- Help shown in place of the privacy panes of other systems ----
inline const QString screenHelpTitle = QStringLiteral("Window capture");
inline const QString screenHelpText = QStringLiteral(
    "Bastovin records windows through the X server. On a Wayland session, choose the X11 or Xorg "
    "session at the login screen, then start Bastovin again.");
inline const QString inputHelpTitle = QStringLiteral("Keys and clicks");
// Names the same XInput requirement as keystrokesMessage, and adds clicks to it; keep the two in
// agreement when the requirement changes.
inline const QString inputHelpText = QStringLiteral(
    "Showing the keys you press and your clicks needs an X11 session with the XInput extension. On a "
    "Wayland session, choose the X11 or Xorg session at the login screen.");
inline const QString microphoneHelpTitle = QStringLiteral("Microphone");
// Unlike microphoneMessage, which reports a sound server out of reach, this also covers a missing
// microphone and where to choose one.
inline const QString microphoneHelpText = QStringLiteral(
    "Bastovin records the microphone through the sound server. Make sure PulseAudio or PipeWire is "
    "running and a microphone is connected, then choose it in the Capture options.");
inline const QString cameraHelpTitle = QStringLiteral("Camera");
inline const QString cameraHelpText = QStringLiteral(
    "Bastovin opens the camera as a video device (/dev/video0 and so on). If it isn't allowed to, add "
    "your user to the video group and log in again.");
inline const QString browserHelpTitle = QStringLiteral("Browser tabs");

// ---- Relaunch ----
inline const QString relaunchFailedTitle = QStringLiteral("Couldn't relaunch Bastovin");
// Tells the user that the running instance stays open, so it is true only if the caller does not
// quit after the failed launch.
inline const QString relaunchFailedMessage = QStringLiteral(
    "A new Bastovin couldn't be started, so this one keeps running. Quit Bastovin and open it again.");

} // namespace bastovin::workflow::texts
