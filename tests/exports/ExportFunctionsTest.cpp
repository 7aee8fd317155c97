#include "exports/ExportFunctions.h"

#include "common/AvCheck.h"
#include "common/Fixtures.h"
#include "engine/RecordingGeometry.h"
#include "engine/RecordingSession.h"
#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "exports/GIFEncoder.h"
#include "platform/media/MediaInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace bastovin;
using namespace bastovin::test;
using media::TimeRange;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct GifFile {
    std::vector<int> delays;
    int width = 0;
    int height = 0;
    bool whole = false; // ends in the trailer
};

// The frames of a GIF as its blocks tell them.
GifFile readGif(const QString& path)
{
    GifFile gif;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return gif;
    const QByteArray b = file.readAll();
    auto byte = [&](qsizetype i) { return i < b.size() ? int(uchar(b[i])) : -1; };
    if (b.size() < 13 || !b.startsWith("GIF89a"))
        return gif;
    gif.width = byte(6) | byte(7) << 8;
    gif.height = byte(8) | byte(9) << 8;
    qsizetype at = 13;
    auto skipBlocks = [&] {
        while (at < b.size() && byte(at) != 0)
            at += 1 + byte(at);
        ++at;
    };
    while (at < b.size()) {
        const int kind = byte(at);
        if (kind == 0x3B) {
            gif.whole = true;
            break;
        }
        if (kind == 0x21 && byte(at + 1) == 0xF9) {
            gif.delays.push_back(byte(at + 4) | byte(at + 5) << 8);
            at += 8;
        } else if (kind == 0x21) {
            at += 2;
            skipBlocks();
        } else if (kind == 0x2C) {
            at += 10 + ((byte(at + 9) & 0x80) ? 3 * (2 << (byte(at + 9) & 7)) : 0) + 1;
            skipBlocks();
        } else {
            break;
        }
    }
    return gif;
}

QJsonObject videoStream(const QString& path)
{
    return firstStream(path, QStringLiteral("v"));
}

double number(const QJsonObject& o, const char* key)
{
    return o.value(QString::fromUtf8(key)).toVariant().toDouble();
}

// The numbers of a numbered file's pictures, in order (ffmpeg gives full-range grey).
std::vector<int> pictureNumbers(const QString& path, int width, int height)
{
    const QByteArray grey = ffmpegOutput(path,
        { QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"),
            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
    std::vector<int> numbers;
    const qsizetype size = qsizetype(width) * height;
    for (qsizetype at = 0; at + size <= grey.size(); at += size)
        numbers.push_back(numberOfRgbGrey(uchar(grey[at + qsizetype(width) * (height / 2) + width / 2])));
    return numbers;
}

QStringList packetHashes(const QString& path)
{
    const QByteArray out = ffmpegOutput(path,
        { QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-f"), QStringLiteral("framemd5") });
    QStringList hashes;
    for (const QByteArray& line : out.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            hashes.append(QString::fromLatin1(line.split(',').last().trimmed()));
    return hashes;
}

// Progress reports, checked as they come.
struct Reports {
    std::mutex mutex;
    std::vector<double> values;
    std::function<void(double)> callback()
    {
        return [this](double v) {
            std::lock_guard lock(mutex);
            values.push_back(v);
        };
    }
    bool risingToOne()
    {
        std::lock_guard lock(mutex);
        return !values.empty() && std::is_sorted(values.begin(), values.end()) && values.back() == 1.0;
    }
};

media::ExportControl control(std::function<void(double)> progress = {})
{
    return { {}, std::move(progress), -1 };
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

// A picture source for the frame loop alone: a flat picture per time, and none at the times
// listed as failing.
struct FakeFrames : GifFrameSource {
    std::vector<std::int64_t> failing;
    int drawn = 0;
    media::PictureSize size() const override { return { 8, 6 }; }
    bool draw(std::int64_t at, AVRational, std::uint8_t* rgbx) override
    {
        if (std::find(failing.begin(), failing.end(), at) != failing.end())
            return false;
        std::fill(rgbx, rgbx + 8 * 6 * 4, std::uint8_t(drawn++ * 10));
        return true;
    }
};

class ExportTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QString source(const char* name, const SourceSpec& spec)
    {
        const QString made = makeSource(path(name), spec);
        EXPECT_FALSE(made.isEmpty()) << name;
        return made;
    }
    static SourceSpec numbered(double seconds)
    {
        SourceSpec spec;
        spec.numbered = true;
        spec.seconds = seconds;
        return spec;
    }
    QTemporaryDir dir;
};

} // namespace

// The precise trim begins with the picture on screen at the start and ends at the end; the
// sound is cut to the same stretch. The file is a plain MP4 with its index first.
TEST_F(ExportTest, PreciseTrimIsExactToThePicture)
{
    const QString from = source("numbered.mp4", numbered(8));
    const struct {
        double start;
        double duration;
        int first; // picture number
        int count;
    } cases[] = {
        { 2.0, 1.5, 60, 45 }, { 2.01, 1.0, 60, 31 }, // between two pictures: the one on screen, shown from 0
        { -0.2, 0.3, 0, 3 }, // before the recording: cut to its start
        { 7.95, 0.3, 238, 2 }, // past its end: cut to its end
        { 9.0, 0.3, 239, 1 }, // wholly past its end: its last picture
    };
    for (const auto& c : cases) {
        const QString out = path("precise.mp4");
        Reports reports;
        runExportMP4(from, TimeRange::fromSeconds(c.start, c.duration), ExportPreset::HighestQuality, out,
            control(reports.callback()));
        const auto numbers = pictureNumbers(out, 320, 180);
        ASSERT_EQ(int(numbers.size()), c.count) << c.start;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(numbers[size_t(i)], (c.first + i) % 50) << c.start << " picture " << i;
        const auto video = videoStream(out);
        EXPECT_NEAR(number(video, "duration"), c.count / 30.0 + (c.start == 2.01 ? -0.01 : 0), 1.0 / 30)
            << c.start;
        EXPECT_EQ(video.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
        EXPECT_EQ(video.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
        EXPECT_TRUE(reports.risingToOne()) << c.start;
    }
    const QString out = path("precise.mp4");
    runExportMP4(from, TimeRange::fromSeconds(2.0, 1.5), ExportPreset::HighestQuality, out, control());
    const auto sound = firstStream(out, QStringLiteral("a"));
    EXPECT_EQ(sound.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(number(sound, "sample_rate"), 48000);
    EXPECT_NEAR(number(sound, "start_time") + number(sound, "duration"), 1.5, 0.03);
    std::vector<std::string> boxes;
    for (const auto& box : topLevelBoxes(out))
        boxes.push_back(box.type);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    ASSERT_NE(moov, boxes.end());
    EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat"));
    EXPECT_EQ(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end());
}

// The fast trim copies packets unchanged from the keyframe at or before the start.
TEST_F(ExportTest, FastTrimCopiesFromTheKeyframe)
{
    const QString from = source("numbered.mp4", numbered(8));
    const auto sourcePackets = ffprobe(
        from, { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_packets") })
                                   .value(QStringLiteral("packets"))
                                   .toArray();
    qsizetype keyframe = 0; // the last one at or before 3.0 s (picture 90)
    for (qsizetype i = 0; i <= 90 && i < sourcePackets.size(); ++i)
        if (sourcePackets[i].toObject().value(QStringLiteral("flags")).toString().startsWith(u'K'))
            keyframe = i;
    ASSERT_GT(keyframe, 0);

    const QString out = path("fast.mp4");
    Reports reports;
    runExportMP4(
        from, TimeRange::fromSeconds(3.0, 2.0), ExportPreset::Passthrough, out, control(reports.callback()));
    const QStringList hashes = packetHashes(out);
    EXPECT_EQ(hashes, packetHashes(from).mid(keyframe, 150 - keyframe)); // up to 5.0 s
    const auto numbers = pictureNumbers(out, 320, 180);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), keyframe % 50);
    const double duration = number(videoStream(out), "duration");
    EXPECT_NEAR(duration, (150 - keyframe) / 30.0, 1e-3);
    EXPECT_TRUE(reports.risingToOne());
}

TEST_F(ExportTest, ScaledSizesTurnAndSteadyRate)
{
    SourceSpec plain;
    plain.seconds = 1;
    SourceSpec turned = plain;
    turned.rotation = 90;
    SourceSpec odd = plain;
    odd.width = 321;
    odd.height = 181;
    odd.pixelFormat = QStringLiteral("yuv444p");
    SourceSpec uneven = plain;
    uneven.variableRate = true;
    uneven.seconds = 2;
    const struct {
        const char* name;
        SourceSpec spec;
        int height;
        int width;
    } cases[] = {
        { "plain.mp4", plain, 1080, 1920 },
        { "turned.mp4", turned, 1080, 608 },
        { "odd.mp4", odd, 1080, 1916 },
        { "uneven.mp4", uneven, 360, 640 },
    };
    for (const auto& c : cases) {
        const QString from = source(c.name, c.spec);
        const QString out = path("scaled.mp4");
        runExportScaled(from, TimeRange::fromSeconds(0, 10), c.height, false, out, control());
        const auto video = videoStream(out);
        EXPECT_EQ(number(video, "width"), c.width) << c.name;
        EXPECT_EQ(number(video, "height"), c.height) << c.name;
        EXPECT_FALSE(video.contains(QStringLiteral("side_data_list"))) << c.name; // upright, no turn left
        EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        // Every picture lasts as long at the source's nominal rate, whatever its own times
        // were (the uneven source keeps two of every three pictures of 30 a second: its base
        // rate is 30, not its average of 20).
        const double rate = 30;
        const auto frames = ffprobe(
            out, { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_frames") })
                                .value(QStringLiteral("frames"))
                                .toArray();
        EXPECT_EQ(frames.size(), std::lround(c.spec.seconds * rate)) << c.name;
        for (qsizetype i = 1; i < frames.size(); ++i)
            EXPECT_NEAR(
                number(frames[i].toObject(), "pts_time") - number(frames[i - 1].toObject(), "pts_time"),
                1.0 / rate, 1e-3)
                << c.name << " " << i;
    }

    // Turned the right way: the same picture as the ffmpeg command line shows.
    const QString turnedSource = path("turned.mp4");
    const QString out = path("turned out.mp4");
    runExportScaled(turnedSource, TimeRange::fromSeconds(0, 0.2), 320, false, out, control());
    const QByteArray ours = ffmpegOutput(out,
        { QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
    const QByteArray theirs = ffmpegOutput(turnedSource,
        { QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
            QStringLiteral("scale=180:320"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
    ASSERT_EQ(ours.size(), 180 * 320);
    ASSERT_EQ(theirs.size(), 180 * 320);
    double difference = 0;
    for (qsizetype i = 0; i < ours.size(); ++i)
        difference += std::abs(int(uchar(ours[i])) - int(uchar(theirs[i])));
    EXPECT_LT(difference / ours.size(), 6.0);
}

// A recording takes a picture only when its window changed: in bursts at its rate, with still
// stretches between. Every scaled export keeps every picture of it, at the rate it was
// recorded at, never at the average of its pictures. One test per preset: a 2160p encode is slow
// on a loaded machine.
struct ScaledPreset {
    int height;
    bool hevc;
};

void PrintTo(const ScaledPreset& preset, std::ostream* out)
{
    *out << preset.height << "p" << (preset.hevc ? " HEVC" : "");
}

class ScaledExportTest : public ExportTest, public ::testing::WithParamInterface<ScaledPreset> { };

TEST_P(ScaledExportTest, KeepsEveryPictureOfARecordingThatChangesInBursts)
{
    const QString from = path("bursts.mp4");
    const std::vector<double> times = writeBurstyRecording(from);
    ASSERT_EQ(times.size(), 12u);
    EXPECT_EQ(media::probeMedia(QFile::encodeName(from).toStdString()).nominalFrameRate, 30.0);
    const ScaledPreset preset = GetParam();
    const QString out = path("scaled bursts.mp4");
    runExportScaled(from, TimeRange::fromSeconds(0, 1), preset.height, preset.hevc, out, control());
    const auto video = videoStream(out);
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30/1"));
    EXPECT_EQ(number(video, "height"), preset.height);
    // The middle of each picture: each is one grey.
    const QByteArray grey = ffmpegOutput(out,
        { QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
            QStringLiteral("crop=16:8,format=gray"), QStringLiteral("-f"), QStringLiteral("rawvideo") });
    EXPECT_EQ(grey.size(), 30 * 16 * 8) << "one second at 30 a second";
    std::set<int> shown;
    for (qsizetype at = 0; at + 16 * 8 <= grey.size(); at += 16 * 8)
        shown.insert(numberOfRgbGrey(uchar(grey[at + 4 * 16 + 8])));
    for (int n = 0; n < 12; ++n)
        EXPECT_TRUE(shown.count(n)) << "picture " << n << " at " << times[std::size_t(n)] << " s is lost";
}

INSTANTIATE_TEST_SUITE_P(Presets, ScaledExportTest,
    ::testing::Values(ScaledPreset { 1080, false }, ScaledPreset { 1440, false }, ScaledPreset { 2160, false },
        ScaledPreset { 2160, true }),
    [](const ::testing::TestParamInfo<ScaledPreset>& p) {
        return std::to_string(p.param.height) + (p.param.hevc ? "p_HEVC" : "p");
    });

// The trims keep the recording's own times, and with them the rate it was recorded at.
TEST_F(ExportTest, TrimsOfABurstyRecordingKeepItsRate)
{
    const QString from = path("bursts.mp4");
    ASSERT_EQ(writeBurstyRecording(from).size(), 12u);
    for (const ExportPreset preset : { ExportPreset::Passthrough, ExportPreset::HighestQuality }) {
        const QString out = path("trimmed bursts.mp4");
        runExportMP4(from, TimeRange::fromSeconds(0, 1), preset, out, control());
        EXPECT_EQ(media::probeMedia(QFile::encodeName(out).toStdString()).nominalFrameRate, 30.0);
    }
}

// Sound that starts after the picture or stops for a while keeps its place in every export
// that encodes it again: the tones stay under the pictures they belong to.
TEST_F(ExportTest, SoundThatStartsLateOrHasHolesKeepsItsPlace)
{
    // Tones at 1.3 s and 3.3 s in sound that runs only from 1 to 2 s and from 3 to 4 s.
    const QString from = path("late sound.mp4");
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=160x90:rate=30:duration=4.5"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("aevalsrc='0.5*sin(2*PI*1000*t)*between(mod(t\\,1)\\,0.3\\,0.4)':s=48000:d=2:n=960"),
        QStringLiteral("-af"), QStringLiteral("asetpts=PTS+(1+gte(T\\,1))/TB"), QStringLiteral("-c:v"),
        QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"), from }));
    const struct {
        const char* name;
        ExportPreset preset;
        std::optional<int> height;
    } exports[] = {
        { "precise trim", ExportPreset::HighestQuality, std::nullopt },
        { "small copy", ExportPreset::Preset1280x720, std::nullopt },
        { "1080p", ExportPreset::HighestQuality, 1080 },
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        const QString out = path("late sound out.mp4");
        if (e.height)
            runExportScaled(from, TimeRange::fromSeconds(0, 4.5), *e.height, false, out, control());
        else
            runExportMP4(from, TimeRange::fromSeconds(0, 4.5), e.preset, out, control());
        const std::vector<double> tones = toneOnsets(monoSound(out), 1000, soundStartTime(out));
        ASSERT_EQ(tones.size(), 2u);
        EXPECT_NEAR(tones[0], 1.3, 0.03);
        EXPECT_NEAR(tones[1], 3.3, 0.03);
    }
}

TEST_F(ExportTest, HevcIsTaggedForApplePlayers)
{
    SourceSpec spec;
    spec.seconds = 1;
    const QString from = source("clip.mp4", spec);
    const QString out = path("hevc.mp4");
    runExportScaled(from, TimeRange::fromSeconds(0, 1), 2160, true, out, control());
    const auto video = videoStream(out);
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("hevc"));
    EXPECT_EQ(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("hvc1"));
    EXPECT_EQ(number(video, "width"), 3840);
    EXPECT_EQ(number(video, "height"), 2160);
}

TEST_F(ExportTest, SmallCopyIsAtMost720pAndNeverEnlarged)
{
    SourceSpec big;
    big.width = 1920;
    big.height = 1080;
    big.seconds = 1;
    SourceSpec small;
    small.width = 640;
    small.height = 360;
    small.seconds = 1;
    for (const auto& [name, spec, width, height] :
        { std::tuple { "big.mp4", big, 1280, 720 }, std::tuple { "small.mp4", small, 640, 360 } }) {
        const QString out = path("small out.mp4");
        runExportMP4(
            source(name, spec), TimeRange::fromSeconds(0, 1), ExportPreset::Preset1280x720, out, control());
        const auto video = videoStream(out);
        EXPECT_EQ(number(video, "width"), width) << name;
        EXPECT_EQ(number(video, "height"), height) << name;
    }
}

TEST(GifExport, FrameCountsAndDelays)
{
    EXPECT_EQ(gifFrameCount(TimeRange::fromSeconds(0, 45), 15), 450);
    EXPECT_EQ(gifFrameCount(TimeRange::fromSeconds(0, 0.05), 10), 1);
    EXPECT_EQ(gifFrameCount(TimeRange::fromSeconds(0, 0), 10), 1);
    // Whole numbers on the 1/600 s grid: floating point makes these one short.
    EXPECT_EQ(gifFrameCount(TimeRange::fromSeconds(0, 8.2), 15), 123);
    for (const int fps : { 10, 12, 15 })
        for (int hundredths = 1; hundredths <= 3100; ++hundredths) {
            const TimeRange range { 0, hundredths * 6 };
            EXPECT_EQ(gifFrameCount(range, fps), std::max(1, std::min(hundredths, 3000) * fps / 100))
                << hundredths << " at " << fps;
        }

    const struct {
        int fps;
        std::vector<int> delays;
    } sequences[] = {
        { 15, { 7, 6, 7, 7, 6, 7, 7, 6, 7 } },
        { 12, { 8, 9, 8, 8, 9, 8 } },
        { 10, { 10, 10, 10, 10 } },
    };
    for (const auto& s : sequences) {
        std::int64_t shown = 0;
        std::vector<int> delays;
        for (std::size_t i = 0; i < s.delays.size(); ++i) {
            delays.push_back(gifDelay(std::int64_t(i), s.fps, shown));
            shown += delays.back();
        }
        EXPECT_EQ(delays, s.delays) << s.fps;
    }
    EXPECT_EQ(scaledFrameRate(29.97), 30);
    EXPECT_EQ(scaledFrameRate(0.4), 1);
    EXPECT_EQ(scaledFrameRate(240), 60);
    EXPECT_EQ(scaledFrameRate(0), 60);
    EXPECT_EQ(scaledRenderSize(1920, 1080, 1440), (media::PictureSize { 2560, 1440 }));
    EXPECT_EQ(scaledRenderSize(1080, 1920, 1080), (media::PictureSize { 608, 1080 }));
}

// A picture that cannot be had is skipped but counted: its time goes to the next picture.
TEST(GifExport, ASkippedPictureLeavesItsTimeToTheNext)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("skip.gif"));
    FakeFrames frames;
    frames.failing = { 600 }; // the second time (i = 1) at 15 fps: 0 + 1 x 600 in 1/9000 s
    Reports reports;
    writeGIF(frames, TimeRange::fromSeconds(0, 1), 15, out, control(reports.callback()));
    const GifFile gif = readGif(out);
    ASSERT_EQ(gif.delays.size(), 14u);
    EXPECT_EQ(gif.delays[0], 7);
    EXPECT_EQ(gif.delays[1], 13);
    EXPECT_TRUE(gif.whole);
    ASSERT_EQ(reports.values.size(), 16u);
    EXPECT_DOUBLE_EQ(reports.values[1], 2.0 / 15 * 0.98);
    EXPECT_DOUBLE_EQ(reports.values[14], 0.98);
    EXPECT_EQ(reports.values[15], 1.0);
}

// The export quantises and codes on threads of their own; the file is still the one a plain
// frame-by-frame encoder writes.
TEST(GifExport, ThePipelineWritesWhatTheEncoderWrites)
{
    QTemporaryDir dir;
    struct NoisyFrames : GifFrameSource {
        std::mt19937 random { 5 };
        std::vector<Bytes> drawn;
        media::PictureSize size() const override { return { 64, 48 }; }
        bool draw(std::int64_t, AVRational, std::uint8_t* rgbx) override
        {
            for (int i = 0; i < 64 * 48 * 4; ++i)
                rgbx[i] = std::uint8_t(random() % (drawn.size() % 3 == 0 ? 256 : 4) * 60);
            drawn.emplace_back(rgbx, rgbx + 64 * 48 * 4);
            return true;
        }
    } frames;
    const QString piped = dir.filePath(QStringLiteral("piped.gif"));
    writeGIF(frames, TimeRange::fromSeconds(0, 3), 15, piped, control());
    ASSERT_EQ(frames.drawn.size(), 45u);

    const QString plain = dir.filePath(QStringLiteral("plain.gif"));
    auto encoder = GIFEncoder::create(plain, 64, 48, 0);
    std::int64_t shown = 0;
    for (std::size_t i = 0; i < frames.drawn.size(); ++i) {
        const int delay = gifDelay(std::int64_t(i), 15, shown);
        shown += delay;
        encoder->addFrame(frames.drawn[i].data(), frames.drawn[i].size(), delay);
    }
    encoder->finish();
    QFile a(piped), b(plain);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
}

// A stage's thread that throws (no memory for a picture's tables) fails the export with a
// text to show, and leaves no file.
TEST(GifExport, AStageThatThrowsFailsTheExportAndLeavesNoFile)
{
    for (const GifStage stage : { GifStage::Quantize, GifStage::Write }) {
        SCOPED_TRACE(stage == GifStage::Quantize ? "quantising" : "writing");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("thrown.gif"));
        FakeFrames frames;
        std::atomic<int> taken { 0 };
        try {
            writeGIF(frames, TimeRange::fromSeconds(0, 2), 15, out, control(), [&](GifStage at) {
                if (at == stage && ++taken == 3)
                    throw std::bad_alloc();
            });
            ADD_FAILURE() << "the export ended as if whole";
        } catch (const ExportError& e) {
            EXPECT_EQ(e.kind(), ExportError::Kind::Failed);
            EXPECT_EQ(e.text(), QStringLiteral("Cannot allocate memory"));
        }
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(ExportTest, GifOfTheRangeAtTheRateAndSize)
{
    SourceSpec spec = numbered(45);
    spec.audio = false;
    const QString from = source("long.mp4", spec);
    const QString out = path("export.gif");
    Reports reports;
    runExportGIF(from, TimeRange::fromSeconds(2.0, 45), 15, 800, out, control(reports.callback()));
    GifFile gif = readGif(out);
    EXPECT_TRUE(gif.whole);
    EXPECT_EQ(gif.width, 320); // never enlarged
    EXPECT_EQ(gif.height, 180);
    ASSERT_EQ(gif.delays.size(), 450u); // 30 s of the 45
    EXPECT_EQ(std::accumulate(gif.delays.begin(), gif.delays.end(), 0), 3000);
    EXPECT_TRUE(reports.risingToOne());
    {
        std::lock_guard lock(reports.mutex);
        EXPECT_LE(reports.values[reports.values.size() - 2], 0.98);
    }
    // Picture i is the one on screen at 2 + i / 15 s.
    const QByteArray rgb = ffmpegOutput(out,
        { QStringLiteral("-frames:v"), QStringLiteral("8"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("rgb24") });
    ASSERT_EQ(rgb.size(), 8 * 320 * 180 * 3);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(numberOfRgbGrey(uchar(rgb[qsizetype(i) * 320 * 180 * 3])), (60 + i * 2) % 50) << i;

    runExportGIF(from, TimeRange::fromSeconds(3.0, 0.05), 10, 480, out, control());
    gif = readGif(out);
    EXPECT_EQ(gif.delays, std::vector<int> { 10 });
    // A range past the recording's end: its last picture.
    runExportGIF(from, TimeRange::fromSeconds(50, 0.3), 10, 480, out, control());
    EXPECT_EQ(readGif(out).delays, std::vector<int> { 10 });

    SourceSpec big;
    big.width = 1280;
    big.height = 720;
    big.seconds = 1;
    runExportGIF(source("big.mp4", big), TimeRange::fromSeconds(0, 1), 12, 640, out, control());
    gif = readGif(out);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 360);
    EXPECT_EQ(gif.delays, (std::vector<int> { 8, 9, 8, 8, 9, 8, 8, 9, 8, 8, 9, 8 }));
}

// What is left at the destination after each way an export can go wrong.
TEST_F(ExportTest, FailuresAndTheDestination)
{
    const QString garbage = path("garbage.mp4");
    writeFile(garbage, QByteArray(5000, 'g'));
    const QString sound = path("sound.mp4");
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=d=2"), QStringLiteral("-c:a"), QStringLiteral("aac"), sound }));
    const QString clip = source("clip.mp4", numbered(3));
    const QString dest = path("dest.mp4");
    auto existing = [&] { writeFile(dest, "keep me"); };

    // Nothing can be made: the destination is not touched.
    existing();
    try {
        runExportScaled(sound, TimeRange::fromSeconds(0, 1), 1080, false, dest, control());
        ADD_FAILURE() << "a sound-only file was scaled";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::Unavailable);
        EXPECT_EQ(e.text(), QStringLiteral("This export isn't available for the selected video."));
    }
    EXPECT_TRUE(QFileInfo::exists(dest));
    EXPECT_THROW(
        runExportMP4(garbage, TimeRange::fromSeconds(0, 1), ExportPreset::HighestQuality, dest, control()),
        media::MediaError);
    EXPECT_TRUE(QFileInfo::exists(dest));

    // Set up, then failed: the destination is gone.
    media::ExportControl full = control();
    full.byteLimit = 3000;
    try {
        runExportMP4(clip, TimeRange::fromSeconds(0, 3), ExportPreset::HighestQuality, dest, full);
        ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::Failed);
        EXPECT_EQ(e.text(), QStringLiteral("No space left on device"));
    }
    EXPECT_FALSE(QFileInfo::exists(dest));

    // A GIF that cannot be written whole is a failure, not a truncated success.
    const QString gif = path("dest.gif");
    writeFile(gif, "keep me");
    try {
        runExportGIF(clip, TimeRange::fromSeconds(0, 3), 10, 320, gif, full);
        ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("No space left on device"));
    }
    EXPECT_FALSE(QFileInfo::exists(gif));

    // No pictures at all.
    for (const QString& unreadable : { garbage, sound }) {
        writeFile(gif, "keep me");
        try {
            runExportGIF(unreadable, TimeRange::fromSeconds(0, 1), 10, 320, gif, control());
            ADD_FAILURE() << "a GIF without pictures";
        } catch (const ExportError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Couldn't read any frames from the video."));
        }
        EXPECT_FALSE(QFileInfo::exists(gif));
    }
}

// What the file open at `descriptor` holds, read through the descriptor itself.
QByteArray heldBytes(int descriptor)
{
    QByteArray bytes;
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(descriptor, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        at += n;
    }
    return bytes;
}

// Each export writes into the file made for it, through that file's own descriptor: a link
// put at its name afterwards is not followed, nor is a file renamed over it taken instead (nor
// read back for an MP4's index). The other file keeps its bytes; the export is whole in its own.
TEST_F(ExportTest, WritesIntoTheFileMadeForItWhateverItsNameHoldsLater)
{
    const QString from = source("numbered.mp4", numbered(2));
    const TimeRange range = TimeRange::fromSeconds(0, 1);
    const struct {
        const char* name;
        const char* extension;
        std::function<void(const ExportTarget&)> run;
    } exports[] = {
        { "fast trim", "mp4",
            [&](const ExportTarget& dest) { runExportMP4(from, range, ExportPreset::Passthrough, dest, control()); } },
        { "precise trim", "mp4",
            [&](const ExportTarget& dest) { runExportMP4(from, range, ExportPreset::HighestQuality, dest, control()); } },
        { "scaled", "mp4", [&](const ExportTarget& dest) { runExportScaled(from, range, 180, false, dest, control()); } },
        { "GIF", "gif", [&](const ExportTarget& dest) { runExportGIF(from, range, 10, 160, dest, control()); } },
    };
    const QByteArray theirs = "someone else's";
    int n = 0;
    for (const auto& e : exports) {
        for (const bool renamedOver : { false, true }) {
            SCOPED_TRACE(std::string(e.name) + (renamedOver ? ", a file renamed over it" : ", a link put in its place"));
            ++n;
            const QString name = dir.filePath(QStringLiteral("export %1.%2").arg(n).arg(QLatin1String(e.extension)));
            const QString other = dir.filePath(QStringLiteral("other %1").arg(n));
            writeFile(other, theirs);
            const std::optional<ExportFile> made = ExportFile::create(name);
            ASSERT_TRUE(made);
            if (renamedOver) {
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()), 0);
            } else {
                ASSERT_TRUE(QFile::remove(name));
                ASSERT_TRUE(QFile::link(other, name));
            }

            e.run(*made);

            const QString swapped = renamedOver ? name : other;
            QFile kept(swapped);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), theirs) << "the export wrote into a file that is not its own";
            if (!renamedOver) {
                EXPECT_TRUE(QFileInfo(name).isSymLink());
            }

            const QString copy = dir.filePath(QStringLiteral("copy %1.%2").arg(n).arg(QLatin1String(e.extension)));
            writeFile(copy, heldBytes(made->descriptor()));
            if (QLatin1String(e.extension) == QLatin1String("gif")) {
                EXPECT_TRUE(readGif(copy).whole);
            } else {
                // Every picture of the second, and the index moved to the front: the data it
                // moved was read back from the export's own file.
                std::vector<int> second(30);
                std::iota(second.begin(), second.end(), 0);
                EXPECT_EQ(pictureNumbers(copy, 320, 180), second);
                std::vector<std::string> boxes;
                for (const auto& box : topLevelBoxes(copy))
                    boxes.push_back(box.type);
                const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
                ASSERT_NE(moov, boxes.end());
                EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat"));
            }
        }
    }
}

// MP4 cannot carry PCM sound as it is: the fast trim of such a file is encoded instead.
TEST_F(ExportTest, AnIncompatiblePresetFallsBack)
{
    const QString mov = path("pcm.mov");
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=s=160x90:d=1"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=d=1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), mov }));
    const QString out = path("fallback.mp4");
    runExportMP4(mov, TimeRange::fromSeconds(0, 1), ExportPreset::Passthrough, out, control());
    const auto sound = firstStream(out, QStringLiteral("a"));
    EXPECT_EQ(sound.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
}

// A stop asked for after the first report ends the export with a cancellation, not an
// ExportError, and leaves nothing behind.
TEST_F(ExportTest, CancelLeavesNoFile)
{
    const QString from = source("numbered.mp4", numbered(6));
    const QString mp4 = path("cancelled.mp4");
    const QString gif = path("cancelled.gif");
    for (int job = 0; job < 2; ++job) {
        std::stop_source stop;
        std::atomic<int> reports = 0;
        auto progress = [&](double) {
            if (++reports == 1)
                stop.request_stop();
        };
        auto task = job == 0
            ? exportMP4(from, TimeRange::fromSeconds(0, 6), ExportPreset::HighestQuality, mp4,
                stop.get_token(), progress)
            : exportGIF(from, TimeRange::fromSeconds(0, 6), 15, 320, gif, stop.get_token(), progress);
        const std::exception_ptr error = awaitTask(std::move(task));
        ASSERT_TRUE(error) << job;
        EXPECT_THROW(std::rethrow_exception(error), ExportCancelled) << job;
        EXPECT_GE(reports.load(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(mp4));
    EXPECT_FALSE(QFileInfo::exists(gif));

    // The tasks deliver what the work gives: a finished export through the coroutine too.
    Reports reports;
    await(exportMP4(
        from, TimeRange::fromSeconds(1, 1), ExportPreset::Passthrough, mp4, {}, reports.callback()));
    EXPECT_TRUE(QFileInfo::exists(mp4));
    EXPECT_TRUE(reports.risingToOne());
}

// Our own recording, and the same recording cut off in a later fragment (as a recorder killed
// mid-write leaves it), export like any other: the cut one as far as its data goes, which is
// the length the library lists for it, and it keeps every byte.
TEST_F(ExportTest, OurOwnRecordingsExport)
{
    const QString own = writeOwnRecording(path("own.mp4"), 12);
    ASSERT_FALSE(own.isEmpty());
    const QString cut = cutInFragment(own, path("cut.mp4"), 2, 3000);
    ASSERT_FALSE(cut.isEmpty());
    const QByteArray before = sha256(cut);
    const double present = media::probeMedia(QFile::encodeName(cut).toStdString()).duration;
    ASSERT_GT(present, 5.0);
    ASSERT_LT(present, 12.0);

    const QString out = path("out.mp4");
    const QString gif = path("out.gif");
    for (const auto& [from, length] : { std::pair { own, 12.0 }, std::pair { cut, present } }) {
        runExportMP4(from, TimeRange::fromSeconds(1, 11), ExportPreset::HighestQuality, out, control());
        EXPECT_NEAR(number(videoStream(out), "duration"), length - 1, 1.0 / 30 + 1e-3) << from.toStdString();
        runExportMP4(from, TimeRange::fromSeconds(0, 11), ExportPreset::Passthrough, out, control());
        EXPECT_NEAR(number(videoStream(out), "duration"), std::min(length, 11.0), 1.0 / 30 + 1e-3)
            << from.toStdString();
        runExportScaled(from, TimeRange::fromSeconds(0, 12), 180, false, out, control());
        EXPECT_NEAR(number(videoStream(out), "duration"), length, 1.0 / 30 + 1e-3) << from.toStdString();
        runExportGIF(from, TimeRange::fromSeconds(0, 12), 10, 480, gif, control());
        // Whole pictures of the range: 10 x its length, rounded down.
        EXPECT_EQ(readGif(gif).delays.size(), std::size_t(length * 10 + 1e-6)) << from.toStdString();
        EXPECT_TRUE(readGif(gif).whole);
    }
    EXPECT_EQ(sha256(cut), before);
}

// Exports that run on for as long as they like take no thread a recording needs: a recording
// of a real window starts and stops while as many exports as the shared pool has threads hold
// theirs, and those threads run below the recording's priority.
TEST_F(ExportTest, ARecordingStartsAndStopsWhileExportsRun)
{
    SourceSpec spec;
    spec.seconds = 2;
    const QString from = source("source.mp4", spec);

    // Each export holds its thread at its first progress report until the test lets go.
    std::mutex mutex;
    std::condition_variable letGo;
    bool released = false;
    std::atomic<int> holding = 0;
    std::atomic<int> exportNice = -100;
    std::atomic<int> exportPolicy = -1;
    const auto hold = [&](double) {
        exportNice = getpriority(PRIO_PROCESS, id_t(gettid()));
        exportPolicy = sched_getscheduler(0);
        std::unique_lock lock(mutex);
        ++holding;
        letGo.wait(lock, [&] { return released; });
    };
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        letGo.notify_all();
    };
    std::stop_source stop;
    std::vector<QCoro::Task<>> exports;
    for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
        exports.push_back(exportGIF(from, TimeRange::fromSeconds(0, 2), 10, 64,
            dir.filePath(QStringLiteral("export %1.gif").arg(i)), stop.get_token(), hold));
    const auto finishExports = [&] {
        stop.request_stop();
        release();
        for (QCoro::Task<>& task : exports)
            awaitTask(std::move(task)); // stopped or done
    };
    if (!waitUntil([&] { return holding > 0; }, 60000)) {
        finishExports();
        FAIL() << "no export got going";
    }

    FixtureWindow fixture({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Beside the exports")) });
    std::optional<CaptureWindow> window;
    ASSERT_TRUE(waitUntil([&] {
        for (const CaptureWindow& listed : CaptureService::listWindowsNow())
            if (listed.id == fixture.id())
                window = listed;
        return window.has_value();
    }));
    RecordingOptions options;
    options.quality = QualityPreset::p720;
    options.fps = 30;
    RecordingSession recording(writerConfiguration(options, *window, path("recording.mp4")),
        RecordingSources::forOptions(options, *window));
    auto starting = recording.start();
    const bool started = waitUntil([&] { return starting.isReady(); }, 60000);
    EXPECT_TRUE(started) << "the start waited behind the exports";
    std::optional<QCoro::Task<QString>> finishing;
    if (started) {
        EXPECT_FALSE(awaitTask(std::move(starting)));
        EXPECT_TRUE(waitUntil([&] { return recording.hasStarted(); }, 60000)) << "no frame while the exports ran";
        finishing.emplace(recording.finish());
        EXPECT_TRUE(waitUntil([&] { return finishing->isReady(); }, 60000)) << "the stop waited behind the exports";
    }
    // Whatever still waits behind the exports runs once they let go.
    finishExports();
    if (finishing) {
        EXPECT_TRUE(QFileInfo::exists(await(std::move(*finishing))));
    } else {
        awaitTask(std::move(starting));
        awaitTask(recording.cancel());
    }
    EXPECT_GT(exportNice.load(), getpriority(PRIO_PROCESS, id_t(getpid()))) << "exports give way to recording";
    EXPECT_EQ(exportPolicy.load(), SCHED_BATCH) << "an export's wake-ups cut into the recording's threads";
}
