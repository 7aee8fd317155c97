#include "common/Fixtures.h"
#include "common/MediaProbe.h"
#include "engine/WriterTestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace bastovin;
using namespace bastovin::test;
using namespace Qt::StringLiterals;

namespace {

QJsonObject streamOf(const QJsonObject& probe, const QString& type)
{
    for (const auto& s : probe[QLatin1String("streams")].toArray())
        if (s.toObject()[QLatin1String("codec_type")].toString() == type)
            return s.toObject();
    return {};
}

int countStreams(const QJsonObject& probe, const QString& type)
{
    int n = 0;
    for (const auto& s : probe[QLatin1String("streams")].toArray())
        n += s.toObject()[QLatin1String("codec_type")].toString() == type;
    return n;
}

// Feeds `seconds` of noise frames from recording time `from`, with a 1 kHz tone on the
// application source when the writer records sound, and leaves the host clock at the end.
void record(WriterService& writer, const ManualClock& clock, std::int64_t base, double from, double seconds,
    int fps, int w, int h, bool sound)
{
    const int first = static_cast<int>(std::lround(from * fps));
    const int count = static_cast<int>(std::lround(seconds * fps));
    std::int64_t soundAt = base + static_cast<std::int64_t>(from * kSec);
    for (int i = first; i < first + count; ++i) {
        const std::int64_t pts = base + std::int64_t(i) * kSec / fps;
        clock.set(pts);
        feed(writer, noiseFrame(w, h, static_cast<unsigned>(i), pts));
        if (!sound)
            continue;
        // Sound in 10 ms buffers up to this frame's time.
        while (soundAt <= pts) {
            const std::int64_t at = soundAt;
            writer.queue().post([&writer, at, base] {
                const std::int64_t firstSample = (at - base) * 48 / 1'000'000;
                writer.appendAudio(
                    soundBuffer(480, at,
                        [firstSample](std::int64_t k) {
                            return float(0.3
                                * std::sin(2 * std::numbers::pi * 1000 * double(firstSample + k) / 48000));
                        }),
                    AudioSource::App);
            });
            soundAt += 10'000'000;
        }
    }
    onQueue(writer, [] {});
    clock.set(base + std::int64_t(first + count) * kSec / fps);
}

struct Recording {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Recording.mp4"));
    ManualClock clock;
    ManualClock throttle;
    std::shared_ptr<WriterService> writer;

    explicit Recording(const WriterConfiguration& config, WriterEnvironment env = {})
    {
        env.hostNow = clock.fn();
        env.throttleNow = throttle.fn();
        // The level is reported as sound arrives, on the test's clock.
        env.levelInterval = std::chrono::milliseconds(0);
        WriterConfiguration c = config;
        c.outputURL = path;
        writer = WriterService::create(c, env);
        writer->start();
    }
};

} // namespace

TEST(WriterService, WritesTheTracksAsConfigured)
{
    struct Case {
        VideoCodec codec;
        int fps;
    };
    for (Case c : { Case { VideoCodec::h264, 30 }, { VideoCodec::h264, 60 }, { VideoCodec::hevc, 30 },
             { VideoCodec::hevc, 60 } }) {
        SCOPED_TRACE(testing::Message() << rawName(c.codec) << " " << c.fps);
        const int w = 160, h = 96;
        const std::int64_t bitrate = 1'000'000;
        Recording rec(writerConfig(QStringLiteral(""), w, h, c.fps, true, c.codec, bitrate));
        const std::int64_t base = 1003 * kSec;
        record(*rec.writer, rec.clock, base, 0, 12, c.fps, w, h, true);
        auto result = finishWriter(*rec.writer);
        ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");
        EXPECT_EQ(*result.path, rec.path);
        EXPECT_EQ(rec.writer->droppedFrames(), 0);

        auto probe = ffprobe(rec.path, { QStringLiteral("-show_streams"), QStringLiteral("-show_format") });
        ASSERT_EQ(countStreams(probe, QStringLiteral("video")), 1);
        ASSERT_EQ(countStreams(probe, QStringLiteral("audio")), 1);
        auto video = streamOf(probe, QStringLiteral("video"));
        EXPECT_EQ(video[QLatin1String("codec_name")].toString(),
            c.codec == VideoCodec::h264 ? QStringLiteral("h264") : QStringLiteral("hevc"));
        EXPECT_EQ(video[QLatin1String("profile")].toString(),
            c.codec == VideoCodec::h264 ? QStringLiteral("High") : QStringLiteral("Main"));
        EXPECT_EQ(video[QLatin1String("has_b_frames")].toInt(), 0);
        EXPECT_EQ(video[QLatin1String("width")].toInt(), w);
        EXPECT_EQ(video[QLatin1String("height")].toInt(), h);
        EXPECT_EQ(video[QLatin1String("color_primaries")].toString(), QStringLiteral("bt709"));
        EXPECT_EQ(video[QLatin1String("color_transfer")].toString(), QStringLiteral("bt709"));
        EXPECT_EQ(video[QLatin1String("color_space")].toString(), QStringLiteral("bt709"));
        EXPECT_EQ(video[QLatin1String("color_range")].toString(), QStringLiteral("tv"));
        if (c.codec == VideoCodec::hevc) {
            EXPECT_EQ(video[QLatin1String("codec_tag_string")].toString(), QStringLiteral("hvc1"));
        }
        EXPECT_NEAR(video[QLatin1String("bit_rate")].toString().toDouble(), bitrate, 0.35 * bitrate);
        auto audio = streamOf(probe, QStringLiteral("audio"));
        EXPECT_EQ(audio[QLatin1String("codec_name")].toString(), QStringLiteral("aac"));
        EXPECT_EQ(audio[QLatin1String("profile")].toString(), QStringLiteral("LC"));
        EXPECT_EQ(audio[QLatin1String("sample_rate")].toString(), QStringLiteral("48000"));
        EXPECT_EQ(audio[QLatin1String("channels")].toInt(), 2);
        // The video ends where the recording ended; the sound where its last buffer did (its
        // encoder's lead-in sits before zero).
        EXPECT_EQ(video[QLatin1String("duration")].toString().toDouble(), 12.0);
        const double soundEnd = audio[QLatin1String("start_time")].toString().toDouble()
            + audio[QLatin1String("duration")].toString().toDouble();
        EXPECT_NEAR(soundEnd, 11.99, 0.022);

        // The colour description box carries BT.709 for primaries, transfer and matrix.
        QFile file(rec.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains(QByteArray("colrnclx\x00\x01\x00\x01\x00\x01", 14)));

        // A fragment about every 5 s.
        int fragments = 0;
        for (const auto& box : topLevelBoxes(rec.path))
            fragments += box.type == "moof";
        EXPECT_GE(fragments, 3);
        EXPECT_LE(fragments, 4);

        // First frame at zero, a key frame at least every 2 × fps frames.
        auto packets = ffprobe(rec.path,
            { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_entries"),
                QStringLiteral("packet=pts_time,flags") });
        auto list = packets[QLatin1String("packets")].toArray();
        ASSERT_EQ(list.size(), 12 * c.fps);
        EXPECT_EQ(list[0].toObject()[QLatin1String("pts_time")].toString().toDouble(), 0.0);
        int sinceKey = 0, longest = 0;
        for (const auto& p : list) {
            sinceKey = p.toObject()[QLatin1String("flags")].toString().startsWith(QLatin1Char('K'))
                ? 0
                : sinceKey + 1;
            longest = std::max(longest, sinceKey + 1);
        }
        EXPECT_LE(longest, 2 * c.fps);
    }
}

TEST(WriterService, RecordingTimeStartsAtTheFirstFrameAndLeavesOutPauses)
{
    struct Step {
        enum Kind { Frames, Pause, Resume, Finish } kind;
        double at; // seconds after the first frame's host time
        double until = 0; // Frames: frames from `at` up to this, every 1/fps
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int frames; // in the file
        double duration; // of the video track
    };
    const std::vector<Case> cases {
        { "a 10 s pause leaves no gap",
            { { Step::Frames, 0, 2 }, { Step::Pause, 2 }, { Step::Resume, 12 }, { Step::Frames, 12, 14 },
                { Step::Finish, 14 } },
            120, 4.0 },
        { "finish while paused ends at the pause",
            { { Step::Frames, 0, 2 }, { Step::Pause, 2.5 }, { Step::Finish, 20 } }, 60, 2.5 },
        { "pause before the first frame and resume without a pause change nothing",
            { { Step::Pause, -1 }, { Step::Resume, -0.5 }, { Step::Frames, 0, 2 }, { Step::Resume, 2 },
                { Step::Finish, 2 } },
            60, 2.0 },
        { "frames at a time already written are skipped, not counted as dropped",
            { { Step::Frames, 0, 1 }, { Step::Frames, 0.5, 1 }, { Step::Finish, 1 } }, 30, 1.0 },
    };
    const int fps = 30;
    const std::int64_t base = 1003 * kSec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recording rec(writerConfig(QStringLiteral(""), 64, 64, fps));
        EXPECT_FALSE(rec.writer->hasStarted());
        std::optional<FinishResult> result;
        for (const auto& step : c.steps) {
            const std::int64_t at = base + std::llround(step.at * kSec);
            rec.clock.set(at);
            switch (step.kind) {
            case Step::Frames:
                for (int i = std::lround(step.at * fps); i < std::lround(step.until * fps); ++i) {
                    const std::int64_t pts = base + std::int64_t(i) * kSec / fps;
                    rec.clock.set(pts);
                    feed(*rec.writer, solidFrame(64, 64, std::uint8_t(i * 8), 0, 0, pts));
                    onQueue(*rec.writer, [] {});
                }
                EXPECT_TRUE(rec.writer->hasStarted());
                break;
            case Step::Pause:
                rec.writer->pause();
                break;
            case Step::Resume:
                rec.writer->resume();
                break;
            case Step::Finish:
                result = finishWriter(*rec.writer);
                break;
            }
            onQueue(*rec.writer, [] {});
        }
        ASSERT_TRUE(result && result->path) << (result && result->error ? result->error->what() : "");
        EXPECT_EQ(rec.writer->droppedFrames(), 0);

        auto probe = ffprobe(rec.path,
            { QStringLiteral("-show_streams"), QStringLiteral("-show_entries"),
                QStringLiteral("packet=pts_time,duration_time") });
        EXPECT_DOUBLE_EQ(
            streamOf(probe, QStringLiteral("video"))[QLatin1String("duration")].toString().toDouble(),
            c.duration);
        auto packets = probe[QLatin1String("packets")].toArray();
        ASSERT_EQ(packets.size(), c.frames);
        double previous = -1;
        for (const auto& p : packets) {
            const double t = p.toObject()[QLatin1String("pts_time")].toString().toDouble();
            if (previous < 0)
                EXPECT_EQ(t, 0.0);
            else
                EXPECT_LE(t - previous, 1.0 / fps + 1.0 / 90000);
            previous = t;
        }
    }
}

TEST(WriterService, FinishOutcomes)
{
    // Nothing arrived: no file, and the text says why.
    {
        Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30));
        auto result = finishWriter(*rec.writer);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind(), WriterError::Kind::NoFrames);
        EXPECT_STREQ(result.error->what(), "No video frames were captured, so no file was written.");
        EXPECT_FALSE(QFileInfo::exists(rec.path));
    }
    // A second finish is refused while the first completes.
    {
        Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30));
        feed(*rec.writer, solidFrame(64, 64, 0, 0, 0, 5 * kSec));
        rec.clock.set(6 * kSec);
        FinishResult first, second;
        auto run = [](WriterService* w, FinishResult* out) -> QCoro::Task<> {
            try {
                out->path = co_await w->finish();
            } catch (const WriterError& e) {
                out->error = e;
            }
        };
        auto a = run(rec.writer.get(), &first);
        auto b = run(rec.writer.get(), &second);
        QCoro::waitFor(std::move(a));
        QCoro::waitFor(std::move(b));
        EXPECT_EQ(first.path, rec.path);
        ASSERT_TRUE(second.error);
        EXPECT_EQ(second.error->kind(), WriterError::Kind::Failed);
        EXPECT_STREQ(second.error->what(), "Already finishing.");
        EXPECT_DOUBLE_EQ(streamOf(ffprobe(rec.path, { QStringLiteral("-show_streams") }),
                             QStringLiteral("video"))[QLatin1String("duration")]
                             .toString()
                             .toDouble(),
            1.0);
        // A cancel that comes late leaves the finished file alone.
        rec.writer->cancel();
        onQueue(*rec.writer, [] {});
        EXPECT_TRUE(QFileInfo::exists(rec.path));
    }
    // Cancel removes the file and reports nothing.
    {
        Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true));
        int failures = 0;
        rec.writer->setOnFailure([&](const WriterError&) { ++failures; });
        for (int i = 0; i < 200; ++i)
            feed(*rec.writer, noiseFrame(64, 64, i, std::int64_t(i) * kSec / 30));
        rec.writer->cancel();
        onQueue(*rec.writer, [] {});
        EXPECT_FALSE(QFileInfo::exists(rec.path));
        EXPECT_EQ(failures, 0);
    }
}

// A job of the writer's queue that throws (a sample's work that fails) is a write failure:
// told once, nothing more is taken, and the file keeps what was written before it.
TEST(WriterService, AJobThatThrowsIsAFailureThatKeepsTheFile)
{
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true));
    std::vector<QString> failures;
    rec.writer->setOnFailure([&](const WriterError& e) {
        EXPECT_EQ(e.kind(), WriterError::Kind::Failed);
        failures.push_back(e.message());
    });
    record(*rec.writer, rec.clock, 0, 0, 2, 30, 64, 64, true);
    rec.writer->queue().post([] { throw std::bad_alloc(); });
    rec.writer->queue().post([] { throw std::runtime_error("again"); });
    record(*rec.writer, rec.clock, 0, 2, 2, 30, 64, 64, true);
    EXPECT_EQ(failures, std::vector<QString> { QStringLiteral("Writing to the file failed.") });

    const auto result = finishWriter(*rec.writer);
    ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");
    const QJsonObject video = streamOf(ffprobe(rec.path,
                                           { QStringLiteral("-count_packets"), QStringLiteral("-show_streams") }),
        QStringLiteral("video"));
    EXPECT_EQ(video.value(QLatin1String("nb_read_packets")).toString().toInt(), 60)
        << "the frames before the failure, none after it";
}

// The encoder's thread that finds no memory for a picture or a packet fails the recording with
// a message instead of ending the program, and the file keeps its complete fragments.
TEST(WriterService, AnEncoderWithoutMemoryFailsTheRecordingAndKeepsItsFragments)
{
    std::atomic<int> encoded { 0 };
    WriterEnvironment env;
    env.beforeEncode = [&] {
        if (++encoded > 7 * 30)
            throw std::bad_alloc();
    };
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true), env);
    std::vector<QString> failures;
    rec.writer->setOnFailure([&](const WriterError& e) { failures.push_back(e.message()); });
    record(*rec.writer, rec.clock, 0, 0, 10, 30, 64, 64, true);
    EXPECT_EQ(failures, std::vector<QString> { QStringLiteral("Cannot allocate memory") });

    const auto result = finishWriter(*rec.writer);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind(), WriterError::Kind::Partial);
    EXPECT_EQ(result.error->url(), rec.path);
    EXPECT_EQ(result.error->message(), QStringLiteral("Cannot allocate memory"));
    // The first fragment plays; nothing encoded after the failure is in the file.
    const int pictures = decodedPictures(rec.path);
    EXPECT_GE(pictures, 4 * 30);
    EXPECT_LE(pictures, 7 * 30);
}

// While the file's writes are held up (a disk that stalls), the sound that keeps coming waits on
// the queue only up to its bound and the level clock's ticks do not gather: the piece too many
// stops the recording at once with a message, and once the disk answers the file is finished
// with what it had.
TEST(WriterService, ADiskThatStallsBoundsWhatWaitsAndStopsTheRecording)
{
    std::mutex gate;
    std::unique_lock closed(gate, std::defer_lock);
    std::atomic<bool> stallNext { false };
    std::promise<void> stalled;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Recording.mp4"));
    ManualClock clock, throttle;
    WriterEnvironment env;
    env.hostNow = clock.fn();
    env.throttleNow = throttle.fn();
    env.levelInterval = std::chrono::milliseconds(1);
    env.beforeWrite = [&] {
        if (stallNext.exchange(false)) {
            stalled.set_value();
            std::lock_guard pass(gate);
        }
    };
    auto writer = WriterService::create(writerConfig(path, 64, 64, 30, true), env);
    writer->start();
    std::mutex failuresMutex;
    std::vector<QString> failures;
    writer->setOnFailure([&](const WriterError& e) {
        std::lock_guard lock(failuresMutex);
        failures.push_back(e.message());
    });
    record(*writer, clock, 0, 0, 6, 30, 64, 64, true);

    // As the sources deliver: pictures as they come, sound as samples.
    const DeliveryQueue delivery = writer->queue();
    std::int64_t soundAt = 6 * kSec;
    auto deliverSound = [&] {
        const AudioBuffer piece
            = soundBuffer(4800, soundAt, [](std::int64_t k) { return 0.2f * float(k % 2); });
        soundAt += kSec / 10;
        return delivery.postSample(
            [w = writer.get(), piece] { w->appendAudio(piece, AudioSource::App); }, piece.bytes.size());
    };
    // The next write stalls: the muxer writes a fragment at a time, the next one some four
    // seconds of media on.
    closed.lock();
    stallNext = true;
    for (int i = 180; i < 600; ++i) {
        const std::int64_t pts = std::int64_t(i) * kSec / 30;
        clock.set(pts);
        delivery.post([w = writer.get(), i, pts] { w->appendVideo(noiseFrame(64, 64, unsigned(i), pts)); });
        if (i % 3 == 0) {
            ASSERT_TRUE(deliverSound());
        }
    }
    ASSERT_EQ(stalled.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "no write came";

    // The queue is held up now: sound piles up to its bound, no further.
    const std::size_t bound = WriterService::kMostSoundWaitingBytes;
    bool refused = false;
    for (std::size_t offered = 0; offered < 3 * bound && !refused; offered += 4800 * 8)
        refused = !deliverSound();
    EXPECT_TRUE(refused);
    EXPECT_LE(writer->queue().sampleBytesWaiting(), bound);
    {
        std::lock_guard lock(failuresMutex);
        EXPECT_EQ(failures,
            std::vector<QString> { QStringLiteral("The disk is too slow to keep up with the recording.") })
            << "told at once, while the disk still stalls";
    }
    const std::size_t waiting = writer->queue().waiting();
    waitUntil([] { return false; }, 300);
    EXPECT_LE(writer->queue().waiting(), waiting + 1) << "the level clock's ticks gather";

    closed.unlock();
    const auto result = finishWriter(*writer);
    ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");
    {
        std::lock_guard lock(failuresMutex);
        EXPECT_EQ(failures.size(), 1u);
    }
    EXPECT_GE(decodedPictures(path), 6 * 30);
}

TEST(WriterService, FailedCreationLeavesNoFile)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case {
        QString path;
        int w, h;
        const char* message; // "" for the system's own text
    };
    for (Case c : { Case { dir.filePath(QStringLiteral("plain/Recording.mp4")), 64, 64, "" },
             Case { QStringLiteral("Recording.mp4"), 64, 64, "" },
             Case { dir.filePath(QStringLiteral("odd.mp4")), 63, 63, "Couldn't configure the video track." },
             Case {
                 dir.filePath(QStringLiteral("empty.mp4")), 0, 0, "Couldn't configure the video track." } }) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            WriterService::create(writerConfig(c.path, c.w, c.h, 30, true));
            ADD_FAILURE() << "created";
        } catch (const WriterError& e) {
            EXPECT_EQ(e.kind(), WriterError::Kind::Failed);
            if (*c.message)
                EXPECT_STREQ(e.what(), c.message);
            else
                EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("plain") });
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Recording.mp4")));
}

// Nothing that has the recording's name is replaced, removed or followed: the recording takes
// the next free name, and says which.
TEST(WriterService, TakesTheNextFreeNameAndLeavesWhatHasTheName)
{
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    struct Case {
        const char* name;
        std::function<void(const QDir&)> make;
        const char* taken;
    };
    const Case cases[] = {
        { "a file", [&](const QDir& d) { write(d.filePath(u"Recording.mp4"_s), "keep me"); },
            "Recording 2.mp4" },
        { "a link to a file",
            [&](const QDir& d) {
                write(d.filePath(u"elsewhere.txt"_s), "keep me");
                ASSERT_TRUE(QFile::link(d.filePath(u"elsewhere.txt"_s), d.filePath(u"Recording.mp4"_s)));
            },
            "Recording 2.mp4" },
        { "a link to nothing",
            [](const QDir& d) {
                ASSERT_TRUE(QFile::link(d.filePath(u"nothing.txt"_s), d.filePath(u"Recording.mp4"_s)));
            },
            "Recording 2.mp4" },
        { "a folder", [](const QDir& d) { ASSERT_TRUE(d.mkdir(u"Recording.mp4"_s)); }, "Recording 2.mp4" },
        { "two files",
            [&](const QDir& d) {
                write(d.filePath(u"Recording.mp4"_s), "keep me");
                write(d.filePath(u"Recording 2.mp4"_s), "and me");
            },
            "Recording 3.mp4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        c.make(folder);
        auto listing = [&] {
            QStringList entries;
            for (const QFileInfo& info :
                folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                entries << info.fileName() + u' ' + info.symLinkTarget() + u' '
                        + QString::fromLatin1(sha256(info.filePath()).toHex());
            return entries;
        };
        const QStringList before = listing();
        const QString taken = folder.filePath(QString::fromLatin1(c.taken));

        ManualClock clock;
        WriterEnvironment env;
        env.hostNow = clock.fn();
        auto writer
            = WriterService::create(writerConfig(folder.filePath(u"Recording.mp4"_s), 64, 64, 30), env);
        writer->start();
        EXPECT_EQ(writer->outputURL(), taken);
        feed(*writer, solidFrame(64, 64, 200, 0, 0, 0));
        onQueue(*writer, [&] { clock.set(kSec); });
        const auto result = finishWriter(*writer);
        ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");
        EXPECT_EQ(*result.path, taken);
        EXPECT_EQ(decodedPictures(taken), 1);

        QStringList after = listing();
        after.removeIf(
            [&](const QString& entry) { return entry.startsWith(QString::fromLatin1(c.taken) + u' '); });
        EXPECT_EQ(after, before);
    }
}

TEST(WriterService, FullDiskIsAFailureThatKeepsTheCompleteFragments)
{
    // The first run writes the file whole, to learn how long its fragments are. (Where exactly
    // a fragment ends varies a little from run to run: the two tracks reach the muxer from
    // two threads.)
    const int fps = 30, w = 96, h = 64;
    qint64 secondFragment = 0, thirdFragment = 0;
    {
        Recording rec(writerConfig(QStringLiteral(""), w, h, fps, true, VideoCodec::h264, 400'000));
        record(*rec.writer, rec.clock, 0, 0, 12, fps, w, h, true);
        ASSERT_TRUE(finishWriter(*rec.writer).path);
        int moofs = 0;
        for (const auto& box : topLevelBoxes(rec.path))
            if (box.type == "moof" && ++moofs >= 2)
                (moofs == 2 ? secondFragment : thirdFragment) = box.offset;
        ASSERT_GT(thirdFragment, secondFragment);
    }
    struct Case {
        const char* name;
        qint64 limit;
        double seconds;
        WriterError::Kind kind;
        int failures; // reported while recording
        // The muxer writes the file's type and an empty index at the start (ours writes them
        // with the first fragment): what a failed first fragment leaves then is that alone.
        bool headerFirst;
    };
    // (A disk without room for the file's start fails the start: below.)
    for (Case c : { Case { "room for one fragment", (secondFragment + thirdFragment) / 2, 12,
                        WriterError::Kind::Partial, 1, false },
             Case { "no room for the end of a short file", secondFragment / 3, 3, WriterError::Kind::Failed,
                 0, false },
             // Nothing that a player opens is kept.
             Case { "no room for the first fragment", secondFragment / 3, 12, WriterError::Kind::Failed, 1,
                 false },
             Case { "no room for the first fragment, the header written at the start", secondFragment / 3, 12,
                 WriterError::Kind::Failed, 1, true } }) {
        SCOPED_TRACE(c.name);
        WriterEnvironment env;
        env.outputByteLimit = c.limit;
        if (c.headerFirst)
            env.extraMuxerOptions = { { "movflags", "+empty_moov+default_base_moof" } };
        Recording rec(writerConfig(QStringLiteral(""), w, h, fps, true, VideoCodec::h264, 400'000), env);
        int failures = 0;
        rec.writer->setOnFailure([&](const WriterError& e) {
            ++failures;
            EXPECT_EQ(e.kind(), WriterError::Kind::Failed);
            EXPECT_EQ(e.message(), QStringLiteral("No space left on device"));
        });
        record(*rec.writer, rec.clock, 0, 0, c.seconds, fps, w, h, true);
        auto result = finishWriter(*rec.writer);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind(), c.kind);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(result.error->message(), QStringLiteral("No space left on device"));
        if (c.kind == WriterError::Kind::Partial) {
            EXPECT_EQ(result.error->url(), rec.path);
            // Cut back to the end of the first fragment, whose five seconds decode.
            const auto boxes = topLevelBoxes(rec.path);
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().type, "mdat");
            EXPECT_EQ(boxes.back().offset + boxes.back().size, QFileInfo(rec.path).size());
            EXPECT_LT(QFileInfo(rec.path).size(), c.limit);
            auto frames = ffmpegOutput(rec.path,
                { QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-f"),
                    QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
            // Where the fragment closes depends on how sound and pictures interleave as they
            // come out of the encoders, so it is not pinned to the frame.
            EXPECT_GE(frames.size() / (w * h), 4 * fps);
        } else {
            EXPECT_FALSE(QFileInfo::exists(rec.path));
        }
    }
}

// A window that does not change sends no picture: a write that fails on the encoder's thread
// is told at once, not with a next sample that may never come.
TEST(WriterService, AFailureOnTheEncoderThreadIsToldWithoutAnotherSample)
{
    const int fps = 30, w = 96, h = 64;
    // The encoder waits before the first picture of the sixth second until everything is
    // handed over; the pictures after it close the first fragment, which finds no room.
    const int held = 5 * fps;
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    auto encoded = std::make_shared<std::atomic<int>>(0);
    WriterEnvironment env;
    env.outputByteLimit = 100'000;
    env.beforeEncode = [encoded, released, held] {
        if (encoded->fetch_add(1) == held)
            released.wait();
    };
    Recording rec(writerConfig(QStringLiteral(""), w, h, fps, false, VideoCodec::h264, 400'000), env);
    std::atomic<int> failures { 0 };
    rec.writer->setOnFailure([&](const WriterError& e) {
        EXPECT_EQ(e.kind(), WriterError::Kind::Failed);
        EXPECT_EQ(e.message(), QStringLiteral("No space left on device"));
        ++failures;
    });
    // The held picture and as many as the encoder's queue takes behind it: none waits.
    const int frames = held + 1 + 6;
    record(*rec.writer, rec.clock, 0, 0, double(frames) / fps, fps, w, h, false);
    EXPECT_EQ(failures.load(), 0);
    release->set_value();
    EXPECT_TRUE(waitUntil([&] { return failures.load() == 1; }, 60000)) << "told only with the next picture";

    const auto result = finishWriter(*rec.writer);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind(), WriterError::Kind::Failed);
    EXPECT_EQ(failures.load(), 1);
}

// A file removed while it is written (a clean-up script, a sync client, the user) would take
// the whole recording with it when it is closed. The writer finds it at the next fragment or at
// the finish, stops taking samples, gives the file a name again and tells where: in its own
// folder while that exists, else in the keep folder (made when missing); never a plain
// success.
TEST(WriterService, AFileRemovedWhileRecordingIsKeptAndToldSo)
{
    const int fps = 30, w = 96, h = 64;
    enum class Removal { File, FileThenAnother, Folder };
    struct Case {
        const char* name;
        Removal removal;
        // Recorded before the removal: 6 s waits for the first fragment to reach the file, 3 s
        // has none there yet. Recorded after it: 6 s writes another fragment, 0 s leaves the
        // removal for the finish to find (unless the first fragment's write found it).
        double secondsBefore;
        double secondsAfter;
        const char* keepFolder; // below the test's other folder
        const char* keptAs; // below the recording's folder ("own/") or the other one; none: lost
    };
    const Case cases[] = {
        { "the file, after the first fragment", Removal::File, 6, 6, "default", "own/Recording.mp4" },
        { "the file, before the first fragment", Removal::File, 3, 0, "default", "own/Recording.mp4" },
        { "the file, another in its place", Removal::FileThenAnother, 6, 6, "default",
            "own/Recording 2.mp4" },
        { "the folder, after the first fragment", Removal::Folder, 6, 6, "default", "default/Recording.mp4" },
        { "the folder, then the finish, the keep folder missing", Removal::Folder, 6, 0, "missing/default",
            "missing/default/Recording.mp4" },
        { "the folder, with nowhere to keep it", Removal::Folder, 6, 6, "plain/default", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir other;
        QDir(other.path()).mkdir(u"default"_s);
        {
            QFile plain(other.filePath(u"plain"_s));
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        }
        WriterConfiguration config
            = writerConfig(QStringLiteral(""), w, h, fps, true, VideoCodec::h264, 400'000);
        config.keepFolder = other.filePath(QString::fromLatin1(c.keepFolder));
        Recording rec(config);
        const QString keptAs = QString::fromLatin1(c.keptAs ? c.keptAs : "");
        const QString kept = !c.keptAs     ? QString()
            : keptAs.startsWith(u"own/"_s) ? rec.dir.filePath(keptAs.sliced(4))
                                           : other.filePath(keptAs);
        std::mutex told;
        std::vector<WriterError> failures;
        rec.writer->setOnFailure([&](const WriterError& e) {
            std::lock_guard lock(told);
            failures.push_back(e);
        });
        auto failureCount = [&] {
            std::lock_guard lock(told);
            return failures.size();
        };

        record(*rec.writer, rec.clock, 0, 0, c.secondsBefore, fps, w, h, true);
        auto fragments = [&] {
            int n = 0;
            for (const auto& box : topLevelBoxes(rec.path))
                n += box.type == "moof";
            return n;
        };
        if (c.secondsBefore > 5) {
            ASSERT_TRUE(waitUntil([&] { return fragments() >= 1; }, 60000))
                << "the first fragment is written";
        } else {
            ASSERT_EQ(fragments(), 0);
        }
        if (c.removal == Removal::Folder) {
            ASSERT_TRUE(QDir(rec.dir.path()).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(rec.path));
        }
        if (c.removal == Removal::FileThenAnother) {
            QFile another(rec.path);
            ASSERT_TRUE(another.open(QIODevice::WriteOnly));
            another.write("someone else's");
        }
        if (c.secondsAfter > 0) {
            record(*rec.writer, rec.clock, 0, c.secondsBefore, c.secondsAfter, fps, w, h, true);
            ASSERT_TRUE(waitUntil([&] { return failureCount() == 1; }, 60000)) << "told at the next fragment";
            EXPECT_EQ(failures[0].kind(), WriterError::Kind::Removed);
            EXPECT_EQ(failures[0].url(), kept);
        }
        const auto result = finishWriter(*rec.writer);
        EXPECT_FALSE(result.path) << "not a plain success";
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind(), WriterError::Kind::Removed);
        EXPECT_EQ(result.error->url(), kept);
        EXPECT_LE(failureCount(), 1u);
        if (c.secondsBefore < 5) {
            EXPECT_EQ(failureCount(), 0u) << "what the finish finds, the finish tells";
        }
        if (c.removal == Removal::FileThenAnother) {
            QFile another(rec.path);
            ASSERT_TRUE(another.open(QIODevice::ReadOnly));
            EXPECT_EQ(another.readAll(), "someone else's");
        }
        if (!c.keptAs) {
            EXPECT_FALSE(QFileInfo::exists(rec.dir.path()));
            EXPECT_TRUE(QFileInfo(other.filePath(u"plain"_s)).isFile());
            continue;
        }
        EXPECT_EQ(rec.writer->outputURL(), kept);
        // All that was recorded before the removal, and sound beside the pictures.
        EXPECT_GE(decodedPictures(kept), c.secondsBefore * fps);
        EXPECT_FALSE(firstStream(kept, u"a"_s).isEmpty());
    }
}

TEST(WriterService, ADiskWithoutRoomFailsTheStart)
{
    for (const qint64 limit : { 0, 1000 }) {
        SCOPED_TRACE(limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Recording.mp4"));
        WriterEnvironment env;
        env.outputByteLimit = limit;
        auto writer = WriterService::create(writerConfig(path, 96, 64, 30, true), env);
        try {
            writer->start();
            ADD_FAILURE() << "started";
        } catch (const WriterError& e) {
            EXPECT_EQ(e.kind(), WriterError::Kind::Failed);
            EXPECT_EQ(e.message(), QStringLiteral("No space left on device"));
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST(WriterService, FramesTheEncoderCannotTakeAreDroppedAndCounted)
{
    std::mutex gate;
    std::unique_lock closed(gate);
    std::promise<void> entered;
    std::atomic<bool> first { true };
    WriterEnvironment env;
    env.beforeEncode = [&] {
        if (first.exchange(false))
            entered.set_value();
        std::lock_guard pass(gate);
    };
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30), env);
    auto append = [&](int i) {
        onQueue(*rec.writer,
            [&, i] { rec.writer->appendVideo(noiseFrame(64, 64, i, std::int64_t(i) * kSec / 30)); });
    };
    // The encoder takes the first frame and stops at the gate; as many as its queue holds
    // wait; the rest find it busy.
    const int waiting = env.encoderQueueCapacity;
    const int dropped = 12 - 1 - waiting;
    ASSERT_GT(dropped, 0);
    append(0);
    entered.get_future().wait();
    for (int i = 1; i < 12; ++i)
        append(i);
    EXPECT_EQ(rec.writer->droppedFrames(), dropped);
    closed.unlock();
    for (int i = 12; i < 30; ++i)
        feed(*rec.writer, noiseFrame(64, 64, i, std::int64_t(i) * kSec / 30));
    rec.clock.set(kSec);
    auto result = finishWriter(*rec.writer);
    ASSERT_TRUE(result.path);
    EXPECT_EQ(rec.writer->droppedFrames(), dropped);
    auto packets = ffprobe(rec.path,
        { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time") })[QLatin1String("packets")]
                       .toArray();
    EXPECT_EQ(packets.size(), 30 - dropped);
}

TEST(WriterService, FlatColoursComeBackAsTheirBt709Values)
{
    struct Case {
        std::uint8_t r, g, b;
        int y, u, v; // BT.709, limited range
    };
    for (Case c :
        { Case { 255, 0, 0, 63, 102, 240 }, Case { 0, 255, 0, 173, 42, 26 }, Case { 0, 0, 255, 32, 240, 118 },
            Case { 255, 255, 255, 235, 128, 128 }, Case { 0, 0, 0, 16, 128, 128 } }) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30));
        for (int i = 0; i < 5; ++i)
            feed(*rec.writer, solidFrame(64, 64, c.r, c.g, c.b, std::int64_t(i) * kSec / 30));
        rec.clock.set(kSec);
        ASSERT_TRUE(finishWriter(*rec.writer).path);
        auto yuv = ffmpegOutput(rec.path,
            { QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") });
        ASSERT_EQ(yuv.size(), 64 * 64 * 3 / 2);
        auto at = [&](int i) { return static_cast<unsigned char>(yuv[i]); };
        EXPECT_NEAR(at(32 * 64 + 32), c.y, 1);
        EXPECT_NEAR(at(64 * 64 + 16 * 32 + 16), c.u, 1);
        EXPECT_NEAR(at(64 * 64 * 5 / 4 + 16 * 32 + 16), c.v, 1);
    }
}

TEST(WriterService, ThePictureBackgroundComesFromTheConfiguration)
{
    // A green picture behind a red window in the styled frame; the picture's corner is in the
    // file, whatever the settings hold.
    QImage green(48, 27, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    WriterConfiguration config = writerConfig(QStringLiteral(""), 320, 180, 30);
    config.style.enabled = true;
    config.style.background = BackgroundPreset::image;
    config.style.titleBar = TitleBarStyle::none;
    config.layout.card = { 80, 45, 160, 90 };
    config.layout.unit = 1;
    config.backgroundPicture = green;
    Recording rec(config);
    for (int i = 0; i < 5; ++i)
        feed(*rec.writer, solidFrame(160, 90, 255, 0, 0, std::int64_t(i) * kSec / 30));
    rec.clock.set(kSec);
    ASSERT_TRUE(finishWriter(*rec.writer).path);
    const QByteArray rgb = ffmpegOutput(rec.path,
        { QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("rgb24") });
    ASSERT_EQ(rgb.size(), 320 * 180 * 3);
    auto pixel = [&](int x, int y) {
        const auto* p = reinterpret_cast<const unsigned char*>(rgb.constData()) + (y * 320 + x) * 3;
        return QColor(p[0], p[1], p[2]);
    };
    for (const QPoint corner : { QPoint(4, 4), QPoint(315, 4), QPoint(4, 175) }) {
        const QColor c = pixel(corner.x(), corner.y());
        EXPECT_LT(c.red(), 40) << corner.x() << "," << corner.y();
        EXPECT_GT(c.green(), 215) << corner.x() << "," << corner.y();
        EXPECT_LT(c.blue(), 40) << corner.x() << "," << corner.y();
    }
    const QColor middle = pixel(160, 90);
    EXPECT_GT(middle.red(), 215);
    EXPECT_LT(middle.green(), 40);
}

TEST(WriterService, PreviewsAreThrottledAndAtMost960PixelsWide)
{
    struct Case {
        int w, h;
        int pw, ph;
    };
    for (Case c : { Case { 1920, 1080, 960, 540 }, Case { 640, 360, 640, 360 } }) {
        Recording rec(writerConfig(QStringLiteral(""), c.w, c.h, 30));
        std::vector<QImage> previews;
        rec.writer->setOnPreview([&](const QImage& image) { previews.push_back(image); });
        const double times[] = { 0, 0.1, 0.125, 0.2, 0.25, 0.26 };
        int i = 0;
        for (double t : times) {
            rec.throttle.set(std::llround(t * kSec));
            feed(*rec.writer, solidFrame(c.w, c.h, 255, 0, 0, std::int64_t(i++) * kSec / 30));
            onQueue(*rec.writer, [] {});
        }
        ASSERT_EQ(previews.size(), 3u); // at 0, 0.125 and 0.25
        for (const auto& image : previews) {
            EXPECT_EQ(image.size(), QSize(c.pw, c.ph));
            const QColor pixel = image.pixelColor(c.pw / 2, c.ph / 2);
            EXPECT_NEAR(pixel.red(), 255, 3);
            EXPECT_NEAR(pixel.green(), 0, 3);
            EXPECT_NEAR(pixel.blue(), 0, 3);
        }
        rec.writer->cancel();
    }
}

TEST(WriterService, LevelIsTheLoudestPeakOverTheTop60DecibelsAtMost20TimesASecond)
{
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true));
    std::vector<float> levels;
    rec.writer->setOnLevel([&](float level) { levels.push_back(level); });
    feed(*rec.writer, solidFrame(64, 64, 0, 0, 0, 0));
    struct Step {
        double at; // throttle clock, seconds
        float peak;
    };
    int n = 0;
    for (Step s : { Step { 0, 1.0f }, { 0.01, 0.1f }, { 0.05, 0.05f }, { 0.1, 0.001f }, { 0.15, 0.0f } }) {
        rec.throttle.set(std::llround(s.at * kSec));
        const std::int64_t pts = std::int64_t(n++) * 10'000'000;
        rec.clock.set(pts);
        onQueue(*rec.writer, [&, s, pts] {
            rec.writer->appendAudio(
                soundBuffer(480, pts, [&](std::int64_t k) { return k == 7 ? s.peak : 0.0f; }),
                AudioSource::App);
        });
    }
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_FLOAT_EQ(levels[0], 1.0f);
    EXPECT_NEAR(levels[1], 0.6667f, 1e-4); // the louder of the two buffers since the last report
    EXPECT_FLOAT_EQ(levels[2], 0.0f); // -60 dB
    EXPECT_FLOAT_EQ(levels[3], 0.0f); // silence
    rec.writer->cancel();
}

TEST(WriterService, SoundLandsAtItsRecordingTime)
{
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true));
    const std::int64_t base = 50 * kSec;
    const std::int64_t ms = 1'000'000;
    auto mic = [](std::int64_t pts, std::int64_t k) {
        // 10 ms of a 1 kHz tone at 0.2, mono 44.1 kHz integers, as a microphone might give it.
        AudioBuffer b;
        b.format = SampleFormat::Int16;
        b.sampleRate = 44100;
        b.channels = 1;
        b.frames = 441;
        b.ptsNs = pts;
        b.bytes.resize(441 * 2);
        auto* s = reinterpret_cast<std::int16_t*>(b.bytes.data());
        for (int i = 0; i < 441; ++i)
            s[i] = std::int16_t(
                0.2 * 32767 * std::sin(2 * std::numbers::pi * 1000 * double(k * 441 + i) / 44100));
        return b;
    };
    auto impulse = [](std::int64_t pts) {
        return soundBuffer(480, pts, [](std::int64_t i) { return i == 0 ? 0.9f : 0.0f; });
    };
    auto deliver = [&](std::function<void()> job) { rec.writer->queue().post(std::move(job)); };

    // Sound that arrives before the first frame keeps its part after that frame: 0.1 s
    // stamped 50 ms before it.
    deliver([&] {
        rec.writer->appendAudio(
            soundBuffer(4800, base - 50 * ms, [](std::int64_t) { return 0.9f; }), AudioSource::App);
    });

    // Two stretches of recording: 0 to 3 s, a pause of 5 s, then 3 to 4 s of recording time.
    // Clicks on the application's sound at 1.0 s and 3.5 s of recording time.
    struct Stretch {
        std::int64_t hostStart;
        std::int64_t seconds;
        std::int64_t clickAt; // host time
    };
    std::int64_t micBuffer = 0;
    for (Stretch s :
        { Stretch { base, 3, base + 1000 * ms }, Stretch { base + 8 * kSec, 1, base + 8500 * ms } }) {
        if (s.hostStart != base) {
            rec.clock.set(s.hostStart);
            rec.writer->resume();
            onQueue(*rec.writer, [] {});
        }
        std::int64_t micAt = s.hostStart;
        bool clicked = false;
        for (int i = 0; i < 30 * s.seconds; ++i) {
            const std::int64_t pts = s.hostStart + std::int64_t(i) * kSec / 30;
            rec.clock.set(pts);
            feed(*rec.writer, solidFrame(64, 64, 0, 0, 0, pts));
            for (; micAt <= pts; micAt += 10 * ms) {
                const auto b = mic(micAt, micBuffer++);
                deliver([&, b] { rec.writer->appendMicrophone(b); });
            }
            if (!clicked && s.clickAt <= pts) {
                clicked = true;
                deliver([&, at = s.clickAt] { rec.writer->appendAudio(impulse(at), AudioSource::App); });
                // A stamp from a wrong clock, an hour ahead, is dropped, not padded up to.
                deliver(
                    [&, pts] { rec.writer->appendAudio(impulse(pts + 3600 * kSec), AudioSource::System); });
            }
        }
        for (; micAt < s.hostStart + s.seconds * kSec; micAt += 10 * ms) {
            const auto b = mic(micAt, micBuffer++);
            deliver([&, b] { rec.writer->appendMicrophone(b); });
        }
        onQueue(*rec.writer, [] {});
        rec.clock.set(s.hostStart + s.seconds * kSec);
        rec.writer->pause();
        onQueue(*rec.writer, [] {});
    }
    rec.clock.set(base + 20 * kSec);
    auto result = finishWriter(*rec.writer);
    ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");

    auto probe = ffprobe(rec.path, { QStringLiteral("-show_streams") });
    EXPECT_DOUBLE_EQ(
        streamOf(probe, QStringLiteral("video"))[QLatin1String("duration")].toString().toDouble(), 4.0);
    const auto audio = streamOf(probe, QStringLiteral("audio"));
    const double start = audio[QLatin1String("start_time")].toString().toDouble();
    EXPECT_NEAR(start + audio[QLatin1String("duration")].toString().toDouble(), 4.0, 0.022);

    const QByteArray pcm = ffmpegOutput(rec.path,
        { QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"), QStringLiteral("f32le") });
    const auto* f = reinterpret_cast<const float*>(pcm.constData());
    const std::int64_t frames = pcm.size() / 8;
    auto index
        = [&](double t) { return std::clamp<std::int64_t>(std::llround((t - start) * 48000), 0, frames); };
    auto loudest = [&](double from, double to) {
        std::int64_t best = index(from);
        for (std::int64_t i = index(from); i < index(to); ++i)
            if (std::fabs(f[2 * i]) > std::fabs(f[2 * best]))
                best = i;
        return best;
    };
    auto level = [&](double from, double to) { return std::fabs(f[2 * loudest(from, to)]); };

    for (double click : { 1.0, 3.5 }) {
        const double at = start + double(loudest(click - 0.1, click + 0.1)) / 48000;
        EXPECT_NEAR(at, click, 0.002);
    }
    EXPECT_GT(level(0.0, 0.04), 0.85); // the early sound's part after the first frame
    EXPECT_LT(level(0.1, 0.7), 0.3); // only the microphone's tone after it
    // The tone runs on across the pause: no silent stretch at 3 s.
    for (double t = 2.9; t < 3.1; t += 0.01)
        EXPECT_GT(level(t, t + 0.01), 0.1) << t;
}

// A source that hands over its sound in pieces of a second, each a second after it was
// captured: what it captured before a pause or the end lands where it belongs, what it
// captured in the pause is left out, and what never comes is silence, so the sound track runs
// as long as the picture.
TEST(WriterService, SoundLateFromItsSourceKeepsItsPlaceAndSpansThePicture)
{
    const std::int64_t base = 20 * kSec;
    auto piece = [&](int second) { // captured from `second` to the next, a 500 Hz tone
        return soundBuffer(48000, base + second * kSec, [second](std::int64_t k) {
            return float(0.3 * std::sin(2 * std::numbers::pi * 500 * double(second * 48000 + k) / 48000));
        });
    };
    for (const bool lastArrives : { true, false }) {
        SCOPED_TRACE(lastArrives ? "the last piece arrives after the stop" : "the last piece never arrives");
        Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true));
        auto deliver = [&](int second) {
            const AudioBuffer b = piece(second);
            onQueue(*rec.writer, [&] { rec.writer->appendMicrophone(b); });
        };
        auto frames = [&](double from, double to) {
            for (int i = std::lround(from * 30); i < std::lround(to * 30); ++i) {
                const std::int64_t pts = base + std::int64_t(i) * kSec / 30;
                rec.clock.set(pts);
                feed(*rec.writer, solidFrame(64, 64, 0, 0, 0, pts));
            }
            onQueue(*rec.writer, [] {});
        };
        frames(0, 2);
        deliver(0);
        rec.clock.set(base + 2 * kSec);
        rec.writer->pause();
        deliver(1); // captured before the pause
        deliver(2); // captured in the pause
        deliver(3);
        rec.clock.set(base + 4 * kSec);
        rec.writer->resume();
        frames(4, 6);
        deliver(4);
        rec.clock.set(base + 6 * kSec);
        rec.writer->endAt(base + 6 * kSec);
        if (lastArrives) {
            rec.writer->queue().post([&] { rec.writer->appendMicrophone(piece(5)); });
            EXPECT_TRUE(rec.writer->waitForSound(std::chrono::seconds(60)));
        } else {
            EXPECT_FALSE(rec.writer->waitForSound(std::chrono::milliseconds(100)));
        }
        rec.clock.set(base + 7 * kSec); // the stop took a while: the end is where it was asked for
        auto result = finishWriter(*rec.writer);
        ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");

        auto probe = ffprobe(rec.path, { QStringLiteral("-show_streams") });
        const double video
            = streamOf(probe, QStringLiteral("video"))[QLatin1String("duration")].toString().toDouble();
        EXPECT_DOUBLE_EQ(video, 4.0);
        const auto audio = streamOf(probe, QStringLiteral("audio"));
        const double start = audio[QLatin1String("start_time")].toString().toDouble();
        EXPECT_NEAR(start + audio[QLatin1String("duration")].toString().toDouble(), video, 1024.0 / 48000 + 1.0 / 30);

        const QByteArray pcm = ffmpegOutput(rec.path,
            { QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"), QStringLiteral("f32le") });
        const auto* f = reinterpret_cast<const float*>(pcm.constData());
        const std::int64_t count = pcm.size() / 8;
        auto level = [&](double from, double to) {
            float most = 0;
            for (std::int64_t i = std::max<std::int64_t>(0, std::llround((from - start) * 48000));
                 i < std::min<std::int64_t>(count, std::llround((to - start) * 48000)); ++i)
                most = std::max(most, std::fabs(f[2 * i]));
            return most;
        };
        // Recording time: 0 to 2 s before the pause, 2 to 4 s after it.
        for (double t = 0.05; t < 3.0; t += 0.1)
            EXPECT_GT(level(t, t + 0.05), 0.2) << "sound at " << t;
        for (double t = 3.05; t < 3.95; t += 0.1) {
            if (lastArrives)
                EXPECT_GT(level(t, t + 0.05), 0.2) << "sound at " << t;
            else
                EXPECT_LT(level(t, t + 0.05), 0.01) << "silence at " << t;
        }
    }
}

// Under load the writer's queue comes to a pause or a resume late: each still takes the moment
// it was asked for.
TEST(WriterService, PauseAndResumeTakeTheMomentTheyWereAskedFor)
{
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30));
    const std::int64_t base = 40 * kSec;
    auto frames = [&](double from, double to) {
        for (int i = std::lround(from * 30); i < std::lround(to * 30); ++i) {
            const std::int64_t pts = base + std::int64_t(i) * kSec / 30;
            rec.clock.set(pts);
            feed(*rec.writer, solidFrame(64, 64, std::uint8_t(i), 0, 0, pts));
        }
        onQueue(*rec.writer, [] {});
    };
    frames(0, 2);
    // The queue is busy when the pause is asked for, at 2 s; it gets to it at 2.5 s.
    std::promise<void> busy;
    rec.writer->queue().post([done = busy.get_future().share()] { done.wait(); });
    rec.clock.set(base + 2 * kSec);
    rec.writer->pause();
    rec.clock.set(base + 2500 * std::int64_t(1'000'000));
    busy.set_value();
    onQueue(*rec.writer, [] {});
    rec.clock.set(base + 5 * kSec);
    rec.writer->resume();
    frames(5, 6);
    rec.clock.set(base + 6 * kSec);
    auto result = finishWriter(*rec.writer);
    ASSERT_TRUE(result.path) << (result.error ? result.error->what() : "");

    auto probe = ffprobe(rec.path,
        { QStringLiteral("-show_streams"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time") });
    EXPECT_DOUBLE_EQ(streamOf(probe, QStringLiteral("video"))[QLatin1String("duration")].toString().toDouble(), 3.0);
    double previous = 0;
    for (const auto& p : probe[QLatin1String("packets")].toArray()) {
        const double t = p.toObject()[QLatin1String("pts_time")].toString().toDouble();
        EXPECT_LE(t - previous, 1.0 / 30 + 1.0 / 90000) << "no gap where the pause began";
        previous = t;
    }
}

// A source that hands over its sound a second at a time moves the meter through that second,
// not once a second.
TEST(WriterService, TheLevelFollowsTheSoundAtItsOwnPace)
{
    Recording rec(writerConfig(QStringLiteral(""), 64, 64, 30, true));
    std::vector<float> levels;
    rec.writer->setOnLevel([&](float level) { levels.push_back(level); });
    feed(*rec.writer, solidFrame(64, 64, 0, 0, 0, 0));
    // Half a second loud, then half a second at -80 dB.
    const AudioBuffer second = soundBuffer(48000, 0, [](std::int64_t k) { return k < 24000 ? 0.9f : 0.0001f; });
    onQueue(*rec.writer, [&] { rec.writer->appendMicrophone(second); });
    // Meanwhile the application's sound, silent, comes every 50 ms.
    for (int i = 1; i <= 20; ++i) {
        rec.throttle.set(std::int64_t(i) * 50'000'000);
        const auto quiet = soundBuffer(480, std::int64_t(i) * 50'000'000, [](std::int64_t) { return 0.0f; });
        onQueue(*rec.writer, [&] { rec.writer->appendAudio(quiet, AudioSource::App); });
    }
    ASSERT_EQ(levels.size(), 21u);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i < 10)
            EXPECT_GT(levels[i], 0.9f) << "report " << i;
        else
            EXPECT_FLOAT_EQ(levels[i], 0.0f) << "report " << i;
    }
    rec.writer->cancel();
}

TEST(WriterService, KilledMidwayLeavesTheCompleteFragmentsReadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Recording.mp4"));
    QProcess writer;
    writer.start(QStringLiteral(BASTOVIN_FIXTURE_DIR "/fixture_writer"), { path, QStringLiteral("12") });
    ASSERT_TRUE(writer.waitForReadyRead(60000));
    EXPECT_EQ(writer.readLine().trimmed(), "fed");
    // 12 s of media: two fragments of about five seconds reach the file, the rest is still in
    // memory.
    auto fragments = [&] {
        int n = 0;
        for (const auto& box : topLevelBoxes(path))
            n += box.type == "moof";
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return fragments() >= 2; }, 60000));
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished();
    ASSERT_EQ(fragments(), 2);

    // What the two fragments hold: the fed frames from the first on, one after another with
    // none missing, each of them decodable, and the sound beside them. Where a fragment ends
    // is the muxer's choice (it may close one frame early), so the length is only bounded.
    auto packets = ffprobe(path,
        { QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time") })[QLatin1String("packets")]
                       .toArray();
    ASSERT_GE(packets.size(), 9 * 30);
    EXPECT_LE(packets.size(), 12 * 30);
    for (qsizetype i = 0; i < packets.size(); ++i) {
        const double pts = packets[i].toObject()[QLatin1String("pts_time")].toString().toDouble();
        ASSERT_NEAR(pts, double(i) / 30, 0.25 / 30) << "packet " << i;
    }
    auto frames = ffmpegOutput(path,
        { QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
            QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray") });
    EXPECT_EQ(frames.size(), packets.size() * 96 * 64) << "every packet in the file decodes";
    auto sound = ffmpegOutput(path,
        { QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"), QStringLiteral("f32le") });
    const double videoSeconds = packets.size() / 30.0;
    EXPECT_GE(sound.size() / 8 / 48000.0, videoSeconds - 0.25) << "the sound of the same span";
}
