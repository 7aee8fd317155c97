#pragma once

// Whether a recording's picture and sound are in step: the beacon window, which turns white
// while its tone sounds, and where the white pictures and the tones fall in a written file.

#include "common/Fixtures.h"
#include "model/CaptureWindow.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace bastovin::test {

// fixture_beacon with the arguments given, its window shown; ended when this goes.
class Beacon : public FixtureProcess {
public:
    explicit Beacon(const QStringList& arguments);

    std::uint32_t id() const { return id_; }
    QString hexId() const { return QStringLiteral("0x%1").arg(id_, 0, 16); }
    // Its window as the engine lists it, once it does; none when it did not in `timeoutMs`.
    std::optional<CaptureWindow> listed(int timeoutMs = 15000) const;

private:
    std::uint32_t id_ = 0;
};

// A microphone made from the monitor of the default output (module-remap-source): it hears
// what is played, in small pieces as a real microphone would. Made, and used once so that it
// runs (the sound server hands over nothing of a source it has just made for most of a
// second); removed when this goes.
class MonitorMicrophone {
public:
    MonitorMicrophone();
    ~MonitorMicrophone();
    MonitorMicrophone(const MonitorMicrophone&) = delete;
    MonitorMicrophone& operator=(const MonitorMicrophone&) = delete;

    // Whether it was made and has handed over sound.
    bool ready() const { return ready_; }
    static QString name() { return QStringLiteral("bastovin_monitor_mic"); }

private:
    QString module_;
    bool ready_ = false;
};

// ffprobe's duration of the file's first picture and first sound stream, in seconds; NaN for
// a stream that is missing or does not say.
struct StreamDurations {
    double video = std::numeric_limits<double>::quiet_NaN();
    double audio = std::numeric_limits<double>::quiet_NaN();
};
StreamDurations streamDurations(const QString& file);

// Every picture of the file with its time and its mean brightness (0 to 255).
struct Brightness {
    std::vector<double> times;
    std::vector<double> means;
};
Brightness pictureBrightness(const QString& file);

// The file's sound, mixed to one channel at 48000 Hz, and the time of its first sample (the
// encoder's delay puts it before 0).
std::vector<float> monoSound(const QString& file);
double soundStartTime(const QString& file);

// The times at which the picture turns bright: the first picture of every run brighter than
// half way between the darkest and the brightest (a run that the file starts with is left
// out). None when the picture never changes much.
std::vector<double> flashOnsets(const Brightness& picture);

// The times at which a tone of `frequency` starts: where its level first rises above half its
// loudest, in steps of a quarter millisecond, after at least 50 ms without it (a tone that
// sounds from the start is left out). `start` is the time of the first sample.
std::vector<double> toneOnsets(const std::vector<float>& samples, double frequency, double start = 0);

// When a tone of `frequency` that sounds all along begins in the sound: the first 10 ms in which
// it is at least half as loud as over the file's middle second; NaN when it never is.
double soundBegins(const std::vector<float>& samples, double frequency, double start = 0);

// For each flash, the tone nearest to it less the flash, in seconds; none without tones.
std::vector<double> toneOffsets(const std::vector<double>& flashes, const std::vector<double>& tones);

} // namespace bastovin::test
