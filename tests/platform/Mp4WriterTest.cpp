#include "platform/media/Mp4Writer.h"

#include "common/MediaProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace bastovin::media;
using namespace bastovin::test;

// The sound track's times count its samples, so a chunk that went missing or came twice
// would move everything after it. The writer places each chunk at its own position instead.
TEST(Mp4Writer, SoundKeepsItsTimeLineWhenAChunkIsMissingOrRepeated)
{
    QTemporaryDir dir;
    Mp4WriterSettings settings;
    settings.path = dir.filePath(QStringLiteral("sound.mp4")).toStdString();
    settings.video = { VideoEncoding::H264, 64, 64, 30, 200'000, {}, 0 };
    settings.audio = AudioTrackSettings {};
    Mp4Writer writer(settings);
    writer.start();

    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(writer.waitUntilReadyForVideo());
        ASSERT_TRUE(writer.appendVideo(writer.takeVideoFrame(), std::int64_t(i) * 3000));
    }
    // Two seconds in chunks of 0.1 s, a click at 0.25 s and one at 1.25 s; the chunk at
    // 0.5 s never comes, the one at 0.9 s comes twice.
    const std::int64_t chunk = 4800;
    std::vector<float> samples(chunk * 2);
    for (std::int64_t start = 0; start < 96000; start += chunk) {
        if (start == 24000)
            continue;
        for (int repeat = 0; repeat < (start == 43200 ? 2 : 1); ++repeat) {
            for (std::int64_t i = 0; i < chunk; ++i) {
                const std::int64_t frame = start + i;
                const float v = frame == 12000 || frame == 60000 ? 0.9f : 0.1f * float(std::sin(frame * 0.1));
                samples[2 * i] = samples[2 * i + 1] = v;
            }
            ASSERT_TRUE(writer.appendAudio(start, samples.data(), chunk));
        }
    }
    EXPECT_EQ(writer.audioFramesWritten(), 96000);
    writer.finish(2 * Mp4Writer::kVideoTicksPerSecond);
    ASSERT_EQ(writer.status(), Mp4Writer::Status::Completed) << writer.errorMessage();

    const QString path = QString::fromStdString(settings.path);
    const double start = ffprobe(path,
        { QStringLiteral("-select_streams"), QStringLiteral("a"),
            QStringLiteral("-show_streams") })[QLatin1String("streams")]
                             .toArray()[0]
                             .toObject()[QLatin1String("start_time")]
                             .toString()
                             .toDouble();
    const QByteArray pcm = ffmpegOutput(path,
        { QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"), QStringLiteral("f32le") });
    const auto* f = reinterpret_cast<const float*>(pcm.constData());
    const std::int64_t frames = pcm.size() / 8;
    auto at = [&](double t) {
        return std::clamp<std::int64_t>(std::llround((t - start) * 48000), 0, frames - 1);
    };
    for (double click : { 0.25, 1.25 }) {
        std::int64_t best = at(click - 0.05);
        for (std::int64_t i = best; i < at(click + 0.05); ++i)
            if (std::fabs(f[2 * i]) > std::fabs(f[2 * best]))
                best = i;
        EXPECT_NEAR(start + double(best) / 48000, click, 0.002);
    }
    // Silence where the missing chunk belongs.
    float loudest = 0;
    for (std::int64_t i = at(0.51); i < at(0.59); ++i)
        loudest = std::max(loudest, std::fabs(f[2 * i]));
    EXPECT_LT(loudest, 0.02f);
}

namespace {

Mp4WriterSettings smallFile(const QTemporaryDir& dir)
{
    Mp4WriterSettings settings;
    settings.path = dir.filePath(QStringLiteral("small.mp4")).toStdString();
    settings.video = { VideoEncoding::H264, 64, 64, 30, 200'000, {}, 0 };
    return settings;
}

} // namespace

TEST(Mp4Writer, AnOptionTheMuxerDoesNotTakeFailsTheStart)
{
    QTemporaryDir dir;
    Mp4WriterSettings settings = smallFile(dir);
    settings.extraMuxerOptions = { { "frag_durration", "5000000" } };
    Mp4Writer writer(settings);
    try {
        writer.start();
        ADD_FAILURE() << "started with an option the muxer ignores";
    } catch (const Mp4Writer::Error& e) {
        EXPECT_EQ(e.stage(), Mp4Writer::Stage::Start);
        EXPECT_NE(std::string(e.what()).find("frag_durration"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(settings.path)));
}

TEST(Mp4Writer, ACancelAfterTheFileIsFinishedKeepsIt)
{
    QTemporaryDir dir;
    const Mp4WriterSettings settings = smallFile(dir);
    Mp4Writer writer(settings);
    writer.start();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer.waitUntilReadyForVideo());
        ASSERT_TRUE(writer.appendVideo(writer.takeVideoFrame(), std::int64_t(i) * 3000));
    }
    writer.finish(10 * 3000);
    ASSERT_EQ(writer.status(), Mp4Writer::Status::Completed) << writer.errorMessage();
    writer.cancel();
    EXPECT_EQ(writer.status(), Mp4Writer::Status::Completed);
    const QString path = QString::fromStdString(settings.path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(ffprobe(path, { QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                QStringLiteral("stream=nb_read_packets") })[QLatin1String("streams")]
                  .toArray()[0]
                  .toObject()[QLatin1String("nb_read_packets")]
                  .toString(),
        QStringLiteral("10"));
}

// The H.264 encoder is warmed up on black pictures before the first real one, and a start ahead
// of the recording warms up a spare HEVC encoder: nothing of either may reach the file, and the
// first real picture must stand on its own (a key frame at time zero). HEVC started at once,
// without a warm-up, must start the same way.
TEST(Mp4Writer, TheFileStartsWithTheFirstRealPictureAsAKeyFrame)
{
    struct Case {
        const char* name;
        VideoEncoding encoding;
        Mp4Writer::Lead lead;
    };
    for (const Case& c : { Case { "h264", VideoEncoding::H264, Mp4Writer::Lead::AtOnce },
             Case { "hevc", VideoEncoding::Hevc, Mp4Writer::Lead::AtOnce },
             Case { "hevc ahead", VideoEncoding::Hevc, Mp4Writer::Lead::Ahead } }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Mp4WriterSettings settings = smallFile(dir);
        settings.video.encoding = c.encoding;
        Mp4Writer writer(settings);
        writer.start(c.lead);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(writer.waitUntilReadyForVideo());
            AVFrame* canvas = writer.takeVideoFrame();
            ASSERT_NE(canvas, nullptr);
            // Grey levels far from black, one for each picture.
            for (int y = 0; y < canvas->height; ++y)
                std::memset(canvas->data[0] + std::ptrdiff_t(y) * canvas->linesize[0], 100 + 10 * i,
                    std::size_t(canvas->width));
            ASSERT_TRUE(writer.appendVideo(canvas, std::int64_t(i) * 3000));
        }
        writer.finish(10 * 3000);
        ASSERT_EQ(writer.status(), Mp4Writer::Status::Completed) << writer.errorMessage();

        const QString path = QString::fromStdString(settings.path);
        const QJsonArray packets = ffprobe(path,
            { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_entries"),
                QStringLiteral("packet=pts,flags") })[QLatin1String("packets")]
                                       .toArray();
        ASSERT_EQ(packets.size(), 10);
        const QJsonObject first = packets[0].toObject();
        EXPECT_EQ(first[QLatin1String("pts")].toInt(-1), 0);
        EXPECT_TRUE(first[QLatin1String("flags")].toString().startsWith(QLatin1Char('K')));
        const QByteArray luma = ffmpegOutput(path,
            { QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
        ASSERT_FALSE(luma.isEmpty());
        EXPECT_NEAR(static_cast<unsigned char>(luma[luma.size() / 2]), 100, 4);
    }
}

namespace {

// Two seconds of 640x360 at 30 fps that an encoder cannot make small: a gradient scrolling past
// and a block of fresh noise in every picture. Returns the file's video bit rate, or -1.
double writeBusyPictures(Mp4WriterSettings settings, Mp4Writer::Lead lead)
{
    constexpr int kPictures = 60;
    settings.video.width = 640;
    settings.video.height = 360;
    settings.video.fps = 30;
    Mp4Writer writer(settings);
    writer.start(lead);
    std::uint32_t noise = 12345;
    for (int i = 0; i < kPictures; ++i) {
        if (!writer.waitUntilReadyForVideo())
            return -1;
        AVFrame* canvas = writer.takeVideoFrame();
        if (!canvas)
            return -1;
        for (int y = 0; y < canvas->height; ++y) {
            std::uint8_t* row = canvas->data[0] + std::ptrdiff_t(y) * canvas->linesize[0];
            for (int x = 0; x < canvas->width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const bool inBlock = x >= 200 && x < 440 && y >= 100 && y < 260;
                row[x] = std::uint8_t(inBlock ? 16 + (noise >> 24) % 200 : 16 + (x + 3 * y + 8 * i) % 200);
            }
        }
        if (!writer.appendVideo(canvas, std::int64_t(i) * 3000))
            return -1;
    }
    writer.finish(kPictures * 3000);
    if (writer.status() != Mp4Writer::Status::Completed)
        return -1;
    const QJsonArray packets = ffprobe(QString::fromStdString(settings.path),
        { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_entries"),
            QStringLiteral("packet=size") })[QLatin1String("packets")]
                                   .toArray();
    if (packets.size() != kPictures)
        return -1;
    double bits = 0;
    for (const auto& packet : packets)
        bits += 8 * packet.toObject()[QLatin1String("size")].toString().toDouble();
    return bits / 2;
}

} // namespace

// x265's average bit rate control takes the first pictures it is given as the measure of what
// follows: warmed up on black pictures, it spent three to four times the bit rate asked for. The
// warm-up ahead of a recording must leave it as it is without one.
TEST(Mp4Writer, TheHevcWarmUpLeavesTheBitRateAsAsked)
{
    QTemporaryDir dir;
    Mp4WriterSettings settings;
    settings.video = { VideoEncoding::Hevc, 0, 0, 30, 1'000'000, {}, 0 };
    settings.path = dir.filePath(QStringLiteral("at-once.mp4")).toStdString();
    const double atOnce = writeBusyPictures(settings, Mp4Writer::Lead::AtOnce);
    settings.path = dir.filePath(QStringLiteral("ahead.mp4")).toStdString();
    const double ahead = writeBusyPictures(settings, Mp4Writer::Lead::Ahead);
    ASSERT_GT(atOnce, 0);
    ASSERT_GT(ahead, 0);
    EXPECT_LT(ahead, 1.4 * atOnce) << "bit/s without a warm-up " << atOnce << ", with " << ahead;
    EXPECT_LT(ahead, 1.5 * double(settings.video.bitRate)) << "bit/s without a warm-up " << atOnce << ", with " << ahead;
}

// The spare encoder only saves time: when it cannot be made, the recording goes on as it would
// without it, and its file is whole.
TEST(Mp4Writer, AFailedHevcWarmUpLeavesTheRecordingWhole)
{
    QTemporaryDir dir;
    Mp4WriterSettings settings = smallFile(dir);
    settings.video.encoding = VideoEncoding::Hevc;
    settings.beforeSpareWarmUp = [] { throw std::runtime_error("no memory for the spare"); };
    Mp4Writer writer(settings);
    writer.start(Mp4Writer::Lead::Ahead);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer.waitUntilReadyForVideo());
        ASSERT_TRUE(writer.appendVideo(writer.takeVideoFrame(), std::int64_t(i) * 3000));
    }
    writer.finish(10 * 3000);
    ASSERT_EQ(writer.status(), Mp4Writer::Status::Completed) << writer.errorMessage();
    const QString path = QString::fromStdString(settings.path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(firstStream(path, QStringLiteral("v"))[QLatin1String("codec_name")].toString(), QStringLiteral("hevc"));
    EXPECT_EQ(decodedPictures(path), 10);
}
