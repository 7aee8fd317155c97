#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/Mp4Fragments.h"
#include "platform/media/PictureSampler.h"
#include "platform/media/Thumbnail.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bastovin::media;
using namespace bastovin::test;

namespace {

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

double videoDurationByFfprobe(const QString& path)
{
    return firstStream(path, QStringLiteral("v")).value(QStringLiteral("duration")).toString().toDouble();
}

} // namespace

// Our own recordings start their sound 0.021 s before the first picture (the AAC encoder's
// delay); the recording's length and start are the video's.
TEST(MediaInfo, DescribesOurOwnRecordingByItsVideo)
{
    QTemporaryDir dir;
    const QString path = writeOwnRecording(dir.filePath(QStringLiteral("own.mp4")), 4);
    ASSERT_FALSE(path.isEmpty());
    const MediaInfo info = probeMedia(local(path));
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_DOUBLE_EQ(info.start, 0.0);
    EXPECT_DOUBLE_EQ(info.duration, 4.0);
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.rotation, 0);
    EXPECT_NEAR(info.nominalFrameRate, 30.0, 0.01);
    EXPECT_EQ(info.colourMatrix, AVCOL_SPC_BT709);
}

// A recording takes a picture only when its window changed: its rate is the one it was
// recorded at, which the file keeps. Any other file has FFmpeg's base rate, at most 60.
TEST(MediaInfo, TheNominalRateIsTheRecordedOneNeverTheAverage)
{
    QTemporaryDir dir;
    const QString bursts = dir.filePath(QStringLiteral("bursts.mp4"));
    ASSERT_EQ(writeBurstyRecording(bursts).size(), 12u);
    EXPECT_EQ(probeMedia(local(bursts)).nominalFrameRate, 30.0) << "12 pictures in 1 s";
    const struct {
        const char* tag; // none: no tag
        int baseRate;
        double rate;
    } cases[] = {
        { nullptr, 25, 25 },
        { nullptr, 120, 60 },
        { "60", 25, 60 },
        { "fast", 25, 25 },
        { "0", 25, 25 },
        { "100000", 25, 25 },
        { "30.5", 25, 25 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "no tag");
        const QString path = dir.filePath(QStringLiteral("tagged.mp4"));
        QStringList args { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=64x36:duration=1:rate=%1").arg(c.baseRate), QStringLiteral("-c:v"),
            QStringLiteral("libx264") };
        if (c.tag)
            args << QStringLiteral("-movflags") << QStringLiteral("+use_metadata_tags") << QStringLiteral("-metadata")
                 << QStringLiteral("com.bastovin.frame-rate=%1").arg(QString::fromLatin1(c.tag));
        ASSERT_TRUE(ffmpeg(args << path));
        EXPECT_EQ(probeMedia(local(path)).nominalFrameRate, c.rate);
    }
}

TEST(MediaInfo, TurnedAndSoundOnlyFiles)
{
    QTemporaryDir dir;
    SourceSpec turned;
    turned.rotation = 90;
    const QString rotated = makeSource(dir.filePath(QStringLiteral("turned.mp4")), turned);
    ASSERT_FALSE(rotated.isEmpty());
    MediaInfo info = probeMedia(local(rotated));
    EXPECT_EQ(info.rotation, 90);
    EXPECT_EQ(info.displayWidth(), 180);
    EXPECT_EQ(info.displayHeight(), 320);
    EXPECT_NEAR(info.duration, 3.0, 1.0 / 30);

    const QString sound = dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=d=2"), QStringLiteral("-c:a"), QStringLiteral("aac"), sound }));
    info = probeMedia(local(sound));
    EXPECT_FALSE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_NEAR(info.duration, 2.0, 0.05);
}

// Only plain files of the MP4 family are read: a playlist saved under a video's name would
// otherwise send FFmpeg after the files (or addresses) it lists.
TEST(MediaInfo, RefusesWhatIsNotAnMp4File)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.mp4"));
    ASSERT_FALSE(makeSource(secret, {}).isEmpty());
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        { "garbage", QByteArray(4096, 'x') },
        { "empty", QByteArray() },
        { "playlist",
            "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" + QFile::encodeName(secret)
                + "\n#EXT-X-ENDLIST\n" },
        { "concat list", "ffconcat version 1.0\nfile '" + QFile::encodeName(secret) + "'\n" },
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp4"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        file.close();
        EXPECT_THROW(probeMedia(local(path)), MediaError) << c.name;
    }
    EXPECT_THROW(probeMedia(local(dir.filePath(QStringLiteral("missing.mp4")))), MediaError);
}

// A recorder stopped mid-fragment leaves a last fragment whose data is missing; readers still
// count its pictures. Cutting back to the last complete fragment makes the length honest.
TEST(Mp4Fragments, CutsBackToTheLastCompleteFragment)
{
    QTemporaryDir dir;
    SourceSpec spec;
    spec.seconds = 12; // fragments at 0, 5 and 10 s
    const QString whole = makeSource(dir.filePath(QStringLiteral("whole.mp4")), spec);
    ASSERT_FALSE(whole.isEmpty());
    const auto boxes = topLevelBoxes(whole);

    EXPECT_EQ(completeFragmentsLength(local(whole)), std::nullopt);

    qint64 secondMoof = 0;
    for (const auto& box : boxes)
        if (box.type == "moof" && secondMoof == 0 && box.offset > boxes[2].offset)
            secondMoof = box.offset;
    ASSERT_GT(secondMoof, 0);

    const struct {
        const char* name;
        qint64 length;
        qint64 expected;
    } cases[] = {
        { "in the second fragment's data", 0, secondMoof },
        { "in the second fragment's header", secondMoof + 20, secondMoof },
        { "in the next box's size", secondMoof + 3, secondMoof },
    };
    for (const auto& c : cases) {
        const QString cut = dir.filePath(QString::fromUtf8(c.name));
        QString made = c.length == 0 ? cutInFragment(whole, cut, 2, 5000) : QString();
        if (c.length != 0) {
            QFile::copy(whole, cut);
            QFile(cut).resize(c.length);
            made = cut;
        }
        ASSERT_FALSE(made.isEmpty());
        EXPECT_EQ(completeFragmentsLength(local(cut)), c.expected) << c.name;
        EXPECT_TRUE(cutIncompleteFragment(local(cut))) << c.name;
        EXPECT_EQ(QFileInfo(cut).size(), c.expected) << c.name;
        EXPECT_NEAR(probeMedia(local(cut)).duration, 5.0, 0.05) << c.name;
        EXPECT_NEAR(videoDurationByFfprobe(cut), 5.0, 0.05) << c.name;
    }

    // Not ours to mend: a plain MP4 cut short (its index is at the end), a cut description.
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-i"), whole, QStringLiteral("-c"), QStringLiteral("copy"), plain }));
    QFile(plain).resize(QFileInfo(plain).size() - 100);
    EXPECT_EQ(completeFragmentsLength(local(plain)), std::nullopt);
    const QString description = dir.filePath(QStringLiteral("description.mp4"));
    QFile::copy(whole, description);
    QFile(description).resize(boxes[1].offset + 40);
    EXPECT_EQ(completeFragmentsLength(local(description)), std::nullopt);
    EXPECT_FALSE(cutIncompleteFragment(local(description)));
}

TEST(Thumbnail, FitsTheBoxUprightWithTrueColours)
{
    QTemporaryDir dir;
    SourceSpec plain;
    SourceSpec turned;
    turned.rotation = 90;
    const struct {
        const char* name;
        SourceSpec spec;
        PictureSize box;
        QSize expected;
    } cases[] = {
        { "landscape", plain, { 288, 164 }, { 288, 162 } },
        { "turned", turned, { 288, 164 }, { 92, 164 } },
        { "never enlarged", plain, { 1000, 1000 }, { 320, 180 } },
    };
    for (const auto& c : cases) {
        const QString path
            = makeSource(dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp4")), c.spec);
        ASSERT_FALSE(path.isEmpty());
        MediaInput input(local(path));
        const auto image = makeThumbnail(input, 2.0, c.box);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->size(), c.expected) << c.name;
    }

    // A flat BT.709 colour comes back as itself (BT.601 would turn this orange into a redder one).
    const QString orange = dir.filePath(QStringLiteral("orange.mp4"));
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=0xE08030:s=1280x720:d=1,format=rgb24"), QStringLiteral("-vf"),
        QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
        QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-c:v"),
        QStringLiteral("libx264"), orange }));
    MediaInput input(local(orange));
    const auto image = makeThumbnail(input, 0.5, { 288, 164 });
    ASSERT_TRUE(image);
    const QColor c = image->pixelColor(100, 80);
    EXPECT_NEAR(c.red(), 0xE0, 3);
    EXPECT_NEAR(c.green(), 0x80, 3);
    EXPECT_NEAR(c.blue(), 0x30, 3);
}

TEST(Thumbnail, NoPictureFromASoundOnlyFile)
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=d=1"), sound }));
    MediaInput input(local(sound));
    EXPECT_EQ(makeThumbnail(input, 0.1, { 288, 164 }), std::nullopt);
}

// Each time takes the picture on screen at it: the last one that starts at or before it.
TEST(PictureSampler, TakesThePictureOnScreenAtEachTime)
{
    QTemporaryDir dir;
    SourceSpec spec;
    spec.numbered = true;
    spec.fps = 10;
    spec.seconds = 6;
    spec.audio = false;
    const QString steady = makeSource(dir.filePath(QStringLiteral("steady.mp4")), spec);
    spec.variableRate = true;
    const QString uneven = makeSource(dir.filePath(QStringLiteral("uneven.mp4")), spec);
    ASSERT_FALSE(steady.isEmpty());
    ASSERT_FALSE(uneven.isEmpty());

    auto pictureAt = [](PictureSampler& sampler, std::int64_t hundredths) {
        std::vector<std::uint8_t> rgbx(size_t(sampler.size().width) * sampler.size().height * 4);
        if (!sampler.draw(hundredths, { 1, 100 }, rgbx.data()))
            return -1;
        return numberOfRgbGrey(rgbx[0]);
    };
    {
        PictureSampler sampler(local(steady), { 48, 48 }, {});
        EXPECT_EQ(sampler.size(), (PictureSize { 48, 27 }));
        // Starting at 2.05 s: the keyframe at 0 s is decoded through.
        for (auto [at, number] : std::vector<std::pair<int, int>> {
                 { 205, 20 }, { 210, 21 }, { 219, 21 }, { 220, 22 }, { 350, 35 }, { 599, 59 % 50 } })
            EXPECT_EQ(pictureAt(sampler, at), number) << at;
    }
    {
        // Two of every three pictures kept: 0, 2, 3, 5, 6, 8, ... at their own times.
        PictureSampler sampler(local(uneven), { 48, 48 }, {});
        for (auto [at, number] : std::vector<std::pair<int, int>> {
                 { 0, 0 }, { 10, 0 }, { 25, 2 }, { 30, 3 }, { 45, 3 }, { 50, 5 } })
            EXPECT_EQ(pictureAt(sampler, at), number) << at;
    }
}
