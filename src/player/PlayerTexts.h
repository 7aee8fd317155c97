/*
 * Holds the wording as null-terminated UTF-16 arrays fixed at compile time. The model turns a
 * constant into a QString with QString::fromUtf16, which reads up to the terminating zero, so no
 * length is passed along. Some entries are whole texts and others are fragments whose leading or
 * trailing space is part of the text; trimming one would run words together where it is joined.
 */
#pragma once

// The player sheet's own texts: its header, the transport bar, the trim editor and the export
// bar. Every text the sheet shows comes from here.
namespace bastovin::playerTexts {

// Header.
inline constexpr char16_t edit[] = u"Edit";
inline constexpr char16_t reveal[] = u"Show in Folder";
inline constexpr char16_t openExternally[] = u"Open Externally";
inline constexpr char16_t copyFile[] = u"Copy File";
inline constexpr char16_t done[] = u"Done";
// Carries its own spaces: 1920 and 1080 joined with it read "1920 × 1080".
inline constexpr char16_t sizeSeparator[] = u" \u00D7 ";
inline constexpr char16_t infoSeparator[] = u" \u00B7 ";

// In place of the picture when the file cannot be played.
inline constexpr char16_t cannotPlay[] = u"This recording can't be played";
inline constexpr char16_t noPictures[] = u"The file holds no pictures.";
inline constexpr char16_t cannotRead[] = u"The file can't be read: ";
// loadMedia shows this alone when no answer comes within folderAnswerLimit, without the cannotPlay
// prefix that player errors get. "A few seconds" is fixed wording, so a much longer limit would
// make it untrue.
inline constexpr char16_t folderNotAnswering[]
    = u"The file's folder didn't answer within a few seconds (a network folder or a disk that stopped responding).";

// Transport bar (accessible names and tool tips).
inline constexpr char16_t play[] = u"Play";
inline constexpr char16_t pause[] = u"Pause";
inline constexpr char16_t position[] = u"Position";
// The C library has a global function of the same name, so keep the playerTexts:: qualifier where
// this is used.
inline constexpr char16_t time[] = u"Time";
inline constexpr char16_t volume[] = u"Volume";
inline constexpr char16_t mute[] = u"Mute";
inline constexpr char16_t unmute[] = u"Unmute";
inline constexpr char16_t fullScreen[] = u"Full Screen";
inline constexpr char16_t exitFullScreen[] = u"Exit Full Screen";
inline constexpr char16_t video[] = u"Video";

// Trim editor.
inline constexpr char16_t start[] = u"Start";
inline constexpr char16_t end[] = u"End";
inline constexpr char16_t setAtPlayhead[] = u"Set at playhead";
inline constexpr char16_t selected[] = u"Selected ";
inline constexpr char16_t resetSelection[] = u"Reset";
inline constexpr char16_t timeline[] = u"Timeline";
inline constexpr char16_t startHandle[] = u"Selection start";
inline constexpr char16_t endHandle[] = u"Selection end";

// Export bar.
inline constexpr char16_t exportSelection[] = u"Export selection";
inline constexpr char16_t cancel[] = u"Cancel";
inline constexpr char16_t saved[] = u"Saved ";
inline constexpr char16_t showSaved[] = u"Show in Folder";
inline constexpr char16_t playSaved[] = u"Play";
// The 30 is plain text, not computed from a limit; changing it here changes only what is read.
inline constexpr char16_t gifCap[] = u"GIFs are capped at 30 s.";
inline constexpr char16_t exportProgress[] = u"Export progress";

// Export menu: sections, entries and what a job shows while it runs.
inline constexpr char16_t sectionTrim[] = u"Trim";
inline constexpr char16_t sectionResolution[] = u"Resolution (MP4, H.264)";
inline constexpr char16_t sectionShare[] = u"Share";
inline constexpr char16_t fastTrim[] = u"Trimmed MP4 \u2014 fast, cuts at keyframes";
inline constexpr char16_t preciseTrim[] = u"Trimmed MP4 \u2014 precise cut (re-encode)";
inline constexpr char16_t res1080[] = u"1080p \u00B7 Full HD";
inline constexpr char16_t res1440[] = u"1440p \u00B7 2K";
inline constexpr char16_t res2160[] = u"2160p \u00B7 4K";
inline constexpr char16_t hevc2160[] = u"2160p \u00B7 4K, HEVC (highest quality)";
inline constexpr char16_t smallMp4[] = u"Small MP4 \u2014 720p";
inline constexpr char16_t gif15[] = u"GIF \u2014 15 fps \u00B7 800 px";
inline constexpr char16_t gif12[] = u"GIF \u2014 12 fps \u00B7 640 px";
inline constexpr char16_t gif10[] = u"GIF \u2014 10 fps \u00B7 480 px (smallest)";
// Begins with a space so that it can directly follow an entry: after res1080 it gives "1080p ·
// Full HD — original size".
inline constexpr char16_t originalSize[] = u" \u2014 original size";
inline constexpr char16_t upscaled[] = u" \u2014 upscaled";
inline constexpr char16_t trimming[] = u"Trimming\u2026";
inline constexpr char16_t exportingPrefix[] = u"Exporting ";
// Closes what exportingPrefix opens, with the height between them: 1440 gives "Exporting 1440p…".
inline constexpr char16_t exportingSuffix[] = u"p\u2026";
inline constexpr char16_t exportingHevc[] = u"Exporting 4K HEVC\u2026";
inline constexpr char16_t compressing[] = u"Compressing\u2026";
inline constexpr char16_t makingGif[] = u"Making GIF\u2026";

} // namespace bastovin::playerTexts
