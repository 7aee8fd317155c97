#pragma once

// Small recordings for the tests that read them back: made with the ffmpeg command line like
// the recorder's own files, or by our own writer.

#include <QString>
#include <QStringList>
#include <vector>

namespace bastovin::test {

struct SourceSpec {
    int width = 320;
    int height = 180;
    int fps = 30;
    double seconds = 3;
    bool audio = true;
    // Clockwise turn stored as the video's display matrix.
    int rotation = 0;
    // Leave out pictures so their times are uneven (two of every three kept, in a pattern).
    bool variableRate = false;
    // Pictures that tell their own number: flat grey of luma 16 + 4 x (n mod 50), so a read
    // back picture's number is known to within 50 (numberOfGrey). Else testsrc2.
    bool numbered = false;
    // H.264 (the recorder's codec) or "libx265".
    QString encoder = QStringLiteral("libx264");
    // yuv444p allows odd sides.
    QString pixelFormat = QStringLiteral("yuv420p");
};

// Writes a fragmented MP4 like the recorder's (a fragment every 5 s, a keyframe every 2 x fps
// pictures, no B-frames, BT.709, AAC 48 kHz stereo); returns `path`, or "" when ffmpeg failed.
QString makeSource(const QString& path, const SourceSpec& spec);

// A recording written by our own writer: 96 x 64 at 30 fps with sound, `seconds` long,
// finished. Returns `path`, or "" when the writer failed (the test then fails with its reason).
QString writeOwnRecording(const QString& path, int seconds);

// A recording written by our own writer the way a window that changes in bursts is recorded:
// 64 x 36 at a nominal 30 fps with sound, two bursts of 6 pictures at 30 a second with a
// still stretch between, each picture a flat grey that tells its number (numberOfGrey: 0 to
// 11), its time a few milliseconds off the bursts' grid as a capture's is, 1 s long. The
// pictures' times in seconds; none when the writer failed (the test then fails with its reason).
std::vector<double> writeBurstyRecording(const QString& path);

// A copy of `from` cut off `bytesIntoLastFragment` bytes into the data of its fragment number
// `fragment` (1 for the first), as a recorder killed while writing leaves it.
QString cutInFragment(const QString& from, const QString& to, int fragment, qint64 bytesIntoData);

// A way a recording is interrupted (a crash, a power cut, a full disk): cut `bytesIntoData`
// bytes into the data of its fragment number `fragment`, or, with no fragment, after `share`
// of its bytes.
struct Interruption {
    const char* name;
    int fragment = 0;
    qint64 bytesIntoData = 0;
    double share = 1;
    // Some of its sound is left whole.
    bool soundLeft = true;
};

// How an 8 s recording of writeOwnRecording's (a fragment every 5 s, its pictures before its
// sound) is interrupted: in the pictures of its second fragment, at 60 % of its bytes (in the
// sound of its first fragment), and in the pictures of its first fragment (no sound left).
std::vector<Interruption> interruptionsOfOwnRecording();

// A copy of `from` interrupted so; "" when it cannot be made.
QString interruptedCopy(const QString& from, const QString& to, const Interruption& interruption);

// Runs `ffmpeg -nostdin -v error -y ARGS`; false (with the reason logged) when it fails.
bool ffmpeg(const QStringList& args);

// A stream copy of `from` whose video carries a display matrix turning it clockwise.
bool copyWithRotation(const QString& from, const QString& to, int rotation);

// The picture number (mod 50) a numbered source's grey stands for, from its luma or from the
// full-range RGB grey it decodes to.
int numberOfGrey(double luma);
int numberOfRgbGrey(double value);

} // namespace bastovin::test
