#include "common/FifoRescue.h"
#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "common/Watchdog.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/InputFile.h"
#include "platform/media/Mp4Fragments.h"
#include "platform/media/PictureSampler.h"
#include "platform/media/Scaler.h"
#include "platform/media/Thumbnail.h"
#include "platform/media/WholeSamplesDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>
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

// A file of the folder holding `contents`; "" when it cannot be written.
QString writtenFile(const QTemporaryDir& dir, const char* name, const QByteArray& contents)
{
    const QString path = dir.filePath(QString::fromUtf8(name) + QStringLiteral(".mp4"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return {};
    return path;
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
        const QString path = writtenFile(dir, c.name, c.contents);
        ASSERT_FALSE(path.isEmpty()) << c.name;
        EXPECT_THROW(probeMedia(local(path)), MediaError) << c.name;
    }
    EXPECT_THROW(probeMedia(local(dir.filePath(QStringLiteral("missing.mp4")))), MediaError);
}

// A recorder stopped mid-fragment, or a copy still being made, leaves a last fragment whose
// data is missing while FFmpeg counts all the pictures its header lists. The reader reads such
// a file as far as its data goes: its length is what decodes, its packets run up to there
// (past the sound samples missing in between), and the file keeps every byte.
TEST(MediaInput, AFileCutShortReadsAsFarAsItsDataGoes)
{
    QTemporaryDir dir;
    SourceSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.seconds = 12; // fragments at 0, 5 and 10 s
    const QString whole = makeSource(dir.filePath(QStringLiteral("whole.mp4")), spec);
    ASSERT_FALSE(whole.isEmpty());
    const MediaInput complete(local(whole));
    EXPECT_FALSE(complete.extent().cutShort);
    EXPECT_EQ(complete.extent().missingSamples, 0);
    EXPECT_FALSE(describeMedia(complete).cutShort);
    EXPECT_DOUBLE_EQ(describeMedia(complete).duration, 12.0);

    qint64 secondMoof = 0;
    int moofs = 0;
    for (const auto& box : topLevelBoxes(whole))
        if (box.type == "moof" && ++moofs == 2)
            secondMoof = box.offset;
    ASSERT_GT(secondMoof, 0);
    const struct {
        const char* name;
        int fragment; // cut in the data of this fragment...
        qint64 bytesIntoData;
        qint64 length; // ...or at this length
        bool pictures;
    } cases[] = {
        { "in the first fragment's data", 1, 20000, 0, true },
        { "in the second fragment's data", 2, 30000, 0, true },
        { "in the second fragment's header", 0, 0, secondMoof + 20, true },
        { "in the next box's size", 0, 0, secondMoof + 3, true },
        { "in the first fragment's first picture", 1, 10, 0, false },
    };
    for (const auto& c : cases) {
        const QString cut = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp4"));
        if (c.fragment > 0) {
            ASSERT_FALSE(cutInFragment(whole, cut, c.fragment, c.bytesIntoData).isEmpty()) << c.name;
        } else {
            ASSERT_TRUE(QFile::copy(whole, cut));
            ASSERT_TRUE(QFile(cut).resize(c.length));
        }
        const QByteArray before = sha256(cut);

        MediaInput input(local(cut));
        EXPECT_TRUE(input.extent().cutShort) << c.name;
        const MediaInfo info = describeMedia(input);
        EXPECT_TRUE(info.cutShort) << c.name;
        // Every picture the length promises decodes (the one cut in half may or may not); ffprobe
        // gives up on a file without any.
        const int pictures = std::max(decodedPictures(cut), 0);
        EXPECT_GE(pictures, std::lround(info.duration * 30)) << c.name;
        EXPECT_LE(pictures, std::lround(info.duration * 30) + 1) << c.name;
        EXPECT_EQ(info.duration > 0, c.pictures) << c.name;
        if (c.fragment == 2) {
            EXPECT_GT(info.duration, 5.0) << c.name;
        }

        PacketPtr packet = makePacket();
        double lastPicture = -1;
        while (input.read(packet.get())) {
            if (packet->stream_index == input.video()->index)
                lastPicture = std::max(lastPicture, packet->pts * av_q2d(input.video()->time_base));
            av_packet_unref(packet.get());
        }
        if (c.pictures) {
            EXPECT_GE(lastPicture, info.duration - 1.0 / 30 - 1e-6) << c.name;
        }
        EXPECT_EQ(sha256(cut), before) << c.name;
    }
}

// What a player's back end is given of a recording interrupted mid-fragment: a view that lists
// only the samples whose data is there, so that a reader which believes every sample listed
// (ffprobe does) finds each whole and the end where the data ends, with the length the
// description gives. A track left without any sample is hidden. A finished recording is
// viewed as it is, and the file keeps every byte.
TEST(WholeSamplesDevice, AViewOfARecordingCutShortListsOnlyItsWholeSamples)
{
    QTemporaryDir dir;
    const QString own = writeOwnRecording(dir.filePath(QStringLiteral("own.mp4")), 8);
    ASSERT_FALSE(own.isEmpty());
    std::vector<Interruption> cases = interruptionsOfOwnRecording();
    cases.push_back({ "finished", 0, 0, 1, true });
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = interruptedCopy(own, dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp4")), c);
        ASSERT_FALSE(cut.isEmpty());
        const QByteArray before = sha256(cut);
        const auto file = std::make_shared<const InputFile>(local(cut));
        const MediaInput input(file);
        const MediaInfo info = describeMedia(input);
        const bool finished = c.fragment == 0 && c.share == 1;
        EXPECT_TRUE(input.extent().typedAsMp4);
        EXPECT_EQ(info.cutShort, !finished);

        // Read in pieces that split the changed words, and at once: the same bytes.
        WholeSamplesDevice view(file, input.extent());
        ASSERT_TRUE(view.isOpen());
        EXPECT_FALSE(view.isWritable());
        QByteArray pieces;
        while (!view.atEnd())
            pieces += view.read(1021);
        ASSERT_TRUE(view.seek(0));
        const QByteArray bytes = view.readAll();
        EXPECT_EQ(pieces, bytes);
        if (finished) {
            QFile whole(cut);
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
            EXPECT_EQ(bytes, whole.readAll());
        }
        const QString seen = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(" as viewed.mp4"));
        QFile copy(seen);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
        copy.close();

        const int pictures = int(std::lround(info.duration * 30));
        const QJsonArray streams = ffprobe(seen,
            { QStringLiteral("-count_packets"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets") })[QLatin1String("streams")]
                                       .toArray();
        ASSERT_EQ(streams.size(), 1);
        EXPECT_EQ(streams[0].toObject()[QLatin1String("nb_read_packets")].toString().toInt(), pictures);
        EXPECT_EQ(decodedPictures(seen), pictures);
        EXPECT_EQ(!firstStream(seen, QStringLiteral("a")).isEmpty(), c.soundLeft);
        EXPECT_EQ(sha256(cut), before);
    }
}

// Box sizes, data offsets and sample counts near the ends of their ranges neither wrap nor
// make the walker read without end: it believes nothing of them, and a run of samples alike
// is counted at once however many it claims (a walk one sample at a time took hours).
TEST(Mp4Extent, ImpossibleSizesAreNotBelieved)
{
    auto be = [](std::uint64_t v, int bytes) {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
        return out;
    };
    auto box = [&](const char* type, const QByteArray& payload) {
        return be(std::uint64_t(8 + payload.size()), 4) + QByteArray(type, 4) + payload;
    };
    const QByteArray fullBox = be(0, 4);
    const QByteArray hdlr = box("hdlr", fullBox + be(0, 4) + QByteArray("vide", 4) + QByteArray(12, 0));
    const QByteArray mdhd = box("mdhd", fullBox + be(0, 8) + be(30, 4) + be(0, 8));
    const QByteArray tkhd = box("tkhd", fullBox + be(0, 8) + be(1, 4) + QByteArray(72, 0));
    const QByteArray trak = box("trak", tkhd + box("mdia", mdhd + hdlr));
    const QByteArray mvex = box("mvex", box("trex", fullBox + be(1, 4) + be(1, 4) + be(1, 4) + be(100, 4) + be(0, 4)));
    const QByteArray head = box("ftyp", QByteArray("isom", 4) + be(0, 4)) + box("moov", trak + mvex);

    // tfhd with a base data offset near the largest, a run with a data offset, a run whose
    // count claims four billion samples, and a last box whose 64-bit size is the largest.
    const QByteArray tfhd = box("tfhd", be(0x000001, 4) + be(1, 4) + be(0x7FFFFFFFFFFFFFF0ull, 8));
    const QByteArray hugeRun = box("trun", be(0x000301, 4) + be(0xFFFFFFFFu, 4) + be(0x7FFFFFFF, 4));
    const QByteArray moof = box("moof", box("traf", tfhd + hugeRun));
    const QByteArray tfhd2 = box("tfhd", be(0x020000, 4) + be(1, 4));
    const QByteArray wrapRun = box("trun", be(0x000201, 4) + be(2, 4) + be(0xFFFFFFFF, 4) + be(0xFFFFFFFF, 4) + be(0xFFFFFFFF, 4));
    const QByteArray moof2 = box("moof", box("traf", tfhd2 + box("tfdt", be(0, 4) + be(0, 4)) + wrapRun));
    const QByteArray last = be(1, 4) + QByteArray("mdat", 4) + be(0xFFFFFFFFFFFFFFFFull, 8) + QByteArray(100, 0);

    // A tfhd whose defaults give every sample 1 tick and 10 bytes, and runs without a field per
    // sample that claim four billion samples each, the data (35 bytes of it) cut short: the
    // first three samples are there.
    const QByteArray uniformTfhd = box("tfhd", be(0x020018, 4) + be(1, 4) + be(1, 4) + be(10, 4));
    const QByteArray uniformRuns = box("trun", be(0x000001, 4) + be(0xFFFFFFFFu, 4) + be(0, 4))
        + box("trun", be(0x000000, 4) + be(0xFFFFFFFFu, 4));
    QByteArray uniformMoof = box("moof", box("traf", uniformTfhd + box("tfdt", be(0, 4) + be(0, 4)) + uniformRuns));
    // The first run's data starts right after the moof, in the mdat.
    const qsizetype runOffset = uniformMoof.indexOf(QByteArray("trun", 4)) + 4 + 8;
    uniformMoof.replace(runOffset, 4, be(std::uint64_t(uniformMoof.size() + 8), 4));
    const QByteArray cutData = be(1000, 4) + QByteArray("mdat", 4) + QByteArray(35, 0);

    const struct {
        const char* name;
        QByteArray contents;
        std::int64_t missing; // at most this many samples missing...
        bool exactlyMissing; // ...or exactly
        double presentVideo;
    } cases[] = {
        { "sizes and offsets at their ends", head + moof + moof2 + last, 2, false, 0.0 },
        { "runs of four billion samples alike", head + uniformMoof + cutData, 2 * 0xFFFFFFFFll - 3, true, 3.0 / 30 },
    };
    QTemporaryDir dir;
    Watchdog watchdog(std::chrono::seconds(30));
    for (const auto& c : cases) {
        const QString path = writtenFile(dir, c.name, c.contents);
        ASSERT_FALSE(path.isEmpty()) << c.name;
        watchdog.expect(std::string(c.name) + ": the walk ends");
        const Mp4Extent extent = readMp4Extent(InputFile(local(path)));
        // What the library reads of a recording ends too: the file is refused or read.
        watchdog.expect(std::string(c.name) + ": the library's reading ends");
        try {
            MediaInput input(local(path), {}, MediaInput::Probe::Header);
            const MediaInfo info = describeMedia(input);
            makeThumbnail(input, info.start, { 64, 36 });
        } catch (const MediaError&) {
        }
        watchdog.met();
        EXPECT_TRUE(extent.cutShort) << c.name;
        if (c.exactlyMissing) {
            EXPECT_EQ(extent.missingSamples, c.missing) << c.name;
        } else {
            EXPECT_LE(extent.missingSamples, c.missing) << c.name;
        }
        ASSERT_TRUE(extent.presentVideo) << c.name;
        EXPECT_DOUBLE_EQ(*extent.presentVideo, c.presentVideo) << c.name;
    }
}

// A FIFO named like a recording is refused at once: opening it for reading would wait for a
// writer that never comes. (If the open waits after all, the test opens the other end itself
// after a while, so that it fails instead of hanging.)
TEST(MediaInput, RefusesAFifoWithoutWaiting)
{
    QTemporaryDir dir;
    const std::string fifo = local(dir.filePath(QStringLiteral("pipe.mp4")));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoRescue rescue(fifo, std::chrono::seconds(30));
    EXPECT_THROW(MediaInput input(fifo), MediaError);
    rescue.done();
    EXPECT_FALSE(rescue.rescued());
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

// A setting libswscale refuses gives no scaler, not one that quietly keeps its default.
TEST(Scaler, ASettingThatIsNotTakenGivesNoScaler)
{
    const Colours hd;
    struct Case {
        const char* name;
        int fromWidth;
        int threads;
        bool made;
    } cases[] = {
        { "all taken", 64, 1, true },
        { "several threads", 64, 4, true },
        { "a negative thread count", 64, -1, false },
        { "a negative width", -64, 1, false },
    };
    for (const Case& c : cases) {
        const SwsPtr scaler = makeScaler(
            c.fromWidth, 48, AV_PIX_FMT_BGR0, { AVCOL_SPC_BT709, true }, 32, 24, AV_PIX_FMT_YUV420P, hd, SWS_BILINEAR, c.threads);
        EXPECT_EQ(scaler != nullptr, c.made) << c.name;
    }
}
