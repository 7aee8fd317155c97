/*
 * Measures how far sound and picture are apart in a recorded file. The fixtures provide a window
 * to record and a microphone that hears the computer's own output. The file is then decoded with
 * ffprobe and ffmpeg into picture brightnesses and mono samples, flashOnsets and toneOnsets turn
 * these into times, and toneOffsets pairs them. Sound times count from the start value passed in,
 * so soundStartTime has to be handed over for them to share the picture's clock.
 */
#include "common/AvCheck.h"

#include "common/MediaProbe.h"
#include "common/Tones.h"
#include "engine/AudioService.h"
#include "engine/CaptureService.h"
#include "platform/SerialQueue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <gtest/gtest.h>

namespace bastovin::test {

namespace {

// monoSound resamples to this rate, and toneOnsets and soundBegins turn sample positions into
// seconds with it, so samples from elsewhere must have the same rate.
constexpr int kRate = 48000;

} // namespace

Beacon::Beacon(const QStringList& arguments)
    : FixtureProcess(QStringLiteral("fixture_beacon"), arguments)
{
    const QByteArray line = waitForLine("window 0x", 15000);
    // Skips the nine characters of "window 0x" and reads the rest as hexadecimal: "2a00003"
    // becomes 44040195. Text that is not a number gives 0 as well, so one check covers both
    // failures.
    id_ = line.isEmpty() ? 0 : line.mid(9).toUInt(nullptr, 16);
    if (!id_)
        ADD_FAILURE() << "fixture_beacon did not show its window";
}

std::optional<CaptureWindow> Beacon::listed(int timeoutMs) const
{
    std::optional<CaptureWindow> window;
    waitUntil(
        [&] {
            // The windows are listed afresh on each poll, since the beacon may appear in the list
            // only some time after it printed its id.
            for (const auto& w : CaptureService::listWindowsNow())
                if (w.id == id_)
                    window = w;
            return window.has_value();
        },
        timeoutMs);
    return window;
}

MonitorMicrophone::MonitorMicrophone()
{
    // Without a default sink there is nothing to listen to; ready() then stays false and no test
    // failure is recorded, which leaves the decision to the caller.
    QString sink = run(QStringLiteral("pactl"), { QStringLiteral("get-default-sink") }).trimmed();
    if (sink.isEmpty())
        return;
    // pactl prints the index of the module it loaded, and the destructor needs that index to
    // unload it.
    module_ = run(QStringLiteral("pactl"),
        { QStringLiteral("load-module"), QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + name(),
            QStringLiteral("master=") + sink + QStringLiteral(".monitor"),
            QStringLiteral("source_properties=device.description=Monitor-microphone") })
                  .trimmed();
    if (module_.isEmpty())
        return;
    SerialQueue queue("monitor-mic");
    AudioService microphone;
    std::atomic<bool> heard { false };
    microphone.setOnSample([&](const AudioBuffer&) { heard = true; });
    try {
        microphone.startNow(name().toStdString(), queue);
        ready_ = waitUntil([&] { return heard.load(); }, 10000);
    } catch (const std::exception& e) {
        // Catching here lets the constructor finish. If the exception left it, the destructor
        // would not run and the module would stay loaded in the sound server.
        ADD_FAILURE() << "the remapped monitor cannot be recorded: " << e.what();
    }
    // The sample callback writes to the local flag by reference, so capture is stopped and the
    // queue passed through once before that flag goes out of scope.
    microphone.stopNow();
    queue.sync([] {});
}

MonitorMicrophone::~MonitorMicrophone()
{
    if (!module_.isEmpty())
        run(QStringLiteral("pactl"), { QStringLiteral("unload-module"), module_ });
}

StreamDurations streamDurations(const QString& file)
{
    StreamDurations durations;
    const QJsonObject probe
        = ffprobe(file, { QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type,duration") });
    for (const auto& value : probe.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        bool ok = false;
        // ffprobe writes durations as JSON strings. One that is absent or not a number is skipped,
        // so a later stream of the same kind can still fill the field; NaN marks a field as
        // unfilled.
        const double seconds = stream.value(QLatin1String("duration")).toString().toDouble(&ok);
        const QString kind = stream.value(QLatin1String("codec_type")).toString();
        if (!ok)
            continue;
        if (kind == QLatin1String("video") && std::isnan(durations.video))
            durations.video = seconds;
        else if (kind == QLatin1String("audio") && std::isnan(durations.audio))
            durations.audio = seconds;
    }
    return durations;
}

Brightness pictureBrightness(const QString& file)
{
    Brightness b;
    const QJsonObject frames = ffprobe(file,
        { QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("frame=pts_time") });
    for (const auto& frame : frames.value(QLatin1String("frames")).toArray())
        b.times.push_back(frame.toObject().value(QLatin1String("pts_time")).toString().toDouble());
    // Times and pixels come from two separate runs and are matched by index, so passthrough
    // matters: it keeps ffmpeg from repeating or dropping pictures to even out the frame rate.
    const QByteArray pixels = ffmpegOutput(file,
        { QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"),
            QStringLiteral("passthrough"), QStringLiteral("-vf"), QStringLiteral("scale=64:36,format=gray"),
            QStringLiteral("-f"), QStringLiteral("rawvideo") });
    // One byte per grey pixel makes 2304 bytes a picture; an incomplete picture at the end is
    // ignored.
    const int size = 64 * 36;
    for (qsizetype at = 0; at + size <= pixels.size(); at += size) {
        double sum = 0;
        for (int i = 0; i < size; ++i)
            sum += static_cast<std::uint8_t>(pixels[at + i]);
        b.means.push_back(sum / size);
    }
    return b;
}

std::vector<float> monoSound(const QString& file)
{
    const QByteArray bytes = ffmpegOutput(file,
        { QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-ar"), QString::number(kRate), QStringLiteral("-f"), QStringLiteral("f32le") });
    // The division drops a trailing partial sample, so the copy below never reads past the decoded
    // bytes.
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

double soundStartTime(const QString& file)
{
    return firstStream(file, QStringLiteral("a")).value(QLatin1String("start_time")).toString().toDouble();
}

std::vector<double> flashOnsets(const Brightness& picture)
{
    std::vector<double> onsets;
    // The two lists can differ in length, and only pictures that have both a time and a brightness
    // are used.
    const std::size_t count = std::min(picture.times.size(), picture.means.size());
    if (count == 0)
        return onsets;
    const auto [darkest, brightest] = std::minmax_element(picture.means.begin(), picture.means.begin() + count);
    if (*brightest - *darkest < 20)
        return onsets;
    // Darkest 16 and brightest 235 put the middle at 125.5, so means of 16, 16, 235, 235 give one
    // onset, at the third picture's time.
    const double middle = (*darkest + *brightest) / 2;
    // A picture that is bright from the first frame on turned so before the file began.
    for (std::size_t i = 1; i < count; ++i)
        if (picture.means[i] > middle && picture.means[i - 1] <= middle)
            onsets.push_back(picture.times[i]);
    return onsets;
}

std::vector<double> toneOnsets(const std::vector<float>& samples, double frequency, double start)
{
    // Two periods of a 1 kHz tone per window; its middle is where half of it holds the tone.
    constexpr std::size_t kWindow = 96, kStep = 12;
    constexpr double kQuiet = 0.05;
    std::vector<double> levels;
    for (std::size_t at = 0; at + kWindow <= samples.size(); at += kStep)
        levels.push_back(toneLevel(
            std::vector<float>(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + kWindow)),
            frequency, kRate));
    std::vector<double> onsets;
    if (levels.empty())
        return onsets;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    if (loudest < 0.02)
        return onsets;
    // Moves on with every loud window, not just at onsets, so the quiet gap is measured from the
    // tone's last loud moment. A dip of 30 ms within a tone therefore starts no new onset.
    std::optional<double> lastLoud;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] <= loudest / 2)
            continue;
        // Window 4000 starts at sample 48000 and has its middle at 48048, which is 1.001 s after
        // start.
        const double at = start + double(i * kStep + kWindow / 2) / kRate;
        // A tone that sounds from the first window on began before the sound did.
        if (i > 0 && (!lastLoud || at - *lastLoud > kQuiet))
            onsets.push_back(at);
        lastLoud = at;
    }
    return onsets;
}

double soundBegins(const std::vector<float>& samples, double frequency, double start)
{
    constexpr std::size_t kWindow = kRate / 100;
    // Two seconds is the least that is accepted; 96000 samples put the middle second at samples
    // 24000 to 72000.
    if (samples.size() < 2 * std::size_t(kRate))
        return std::numeric_limits<double>::quiet_NaN();
    auto level = [&](std::size_t at, std::size_t length) {
        return toneLevel(std::vector<float>(samples.begin() + std::ptrdiff_t(at),
                             samples.begin() + std::ptrdiff_t(at + length)),
            frequency, kRate);
    };
    const double steady = level(samples.size() / 2 - kRate / 2, kRate);
    if (steady < 1e-4)
        return std::numeric_limits<double>::quiet_NaN();
    // Windows of 480 samples follow one another without overlap, so the answer is a multiple of 10
    // ms after start: the third window gives 0.02 s.
    for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow)
        if (level(at, kWindow) >= steady / 2)
            return start + double(at) / kRate;
    return std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> toneOffsets(const std::vector<double>& flashes, const std::vector<double>& tones)
{
    std::vector<double> offsets;
    if (tones.empty())
        return offsets;
    for (double flash : flashes) {
        // The sign is kept: a flash at 1.0 with tones at 0.5 and 1.02 gives 0.02, a tone that
        // comes late. Flashes are matched independently, so two of them may share a tone.
        double nearest = tones.front() - flash;
        for (double tone : tones)
            if (std::abs(tone - flash) < std::abs(nearest))
                nearest = tone - flash;
        offsets.push_back(nearest);
    }
    return offsets;
}

} // namespace bastovin::test
