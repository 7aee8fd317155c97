/*
 * Makes small MP4 recordings with known contents, and copies of them cut short. makeSource turns
 * its spec into an ffmpeg command line, with a second pass through copyWithRotation when a turn is
 * wanted. The two recordings of our own drive Mp4Writer picture by picture: wait until it is
 * ready, take a frame, fill it, append it with its time, and at the end finish and check the
 * status. Numbered pictures carry their number as a grey level, which numberOfGrey turns back.
 * Failure shows as an empty result or false, with the writer's reason added as a test failure and
 * ffmpeg's logged.
 */
#include "common/MediaFixtures.h"

#include "common/MediaProbe.h"
#include "platform/media/Mp4Writer.h"

extern "C" {
#include <libavutil/display.h>
}

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace bastovin::test {

namespace {
Q_LOGGING_CATEGORY(lcMediaFixtures, "bastovin.test.media")

// Tells the test why our writer could not make its recording; the caller's check of the empty
// result then stops the test.
void writerFailed(const std::string& why)
{
    ADD_FAILURE() << "our writer failed: " << why;
}
}

QString makeSource(const QString& path, const SourceSpec& spec)
{
    const QString size = QStringLiteral("%1x%2").arg(spec.width).arg(spec.height);
    const QString seconds = QString::number(spec.seconds);
    // Picture 53 gets luma 16 + 4 x 3 = 28, and the brightest, number 49, gets 212, so the greys
    // stay within video range; chroma 128 leaves them without colour. The test pattern is made
    // with even sides and then scaled to the size asked for: a width of 321 is drawn as 322 and
    // scaled back.
    QString picture = spec.numbered
        ? QStringLiteral("color=c=black:s=%1:r=%2:d=%3,geq=lum='16+4*mod(N\\,50)':cb=128:cr=128")
              .arg(size)
              .arg(spec.fps)
              .arg(seconds)
        : QStringLiteral("testsrc2=s=%1:r=%2:d=%3,scale=%4:%5,format=%6")
              .arg(
                  QStringLiteral("%1x%2").arg(spec.width + spec.width % 2).arg(spec.height + spec.height % 2))
              .arg(spec.fps)
              .arg(seconds)
              .arg(spec.width)
              .arg(spec.height)
              .arg(spec.pixelFormat);
    QStringList args { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture };
    if (spec.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=f=440:r=48000:d=%1").arg(seconds);
    // Pictures 1, 4, 7 and so on are dropped, so 0, 2, 3, 5, 6 stay, with gaps of two and one
    // picture times in turn. The vfr mode keeps those gaps; a constant rate would fill them with
    // repeats.
    if (spec.variableRate)
        args << QStringLiteral("-vf") << QStringLiteral("select='not(eq(mod(n\\,3)\\,1))'")
             << QStringLiteral("-fps_mode") << QStringLiteral("vfr");
    args << QStringLiteral("-c:v") << spec.encoder << QStringLiteral("-preset") << QStringLiteral("veryfast")
         << QStringLiteral("-pix_fmt") << spec.pixelFormat << QStringLiteral("-g")
         << QString::number(2 * spec.fps) << QStringLiteral("-bf") << QStringLiteral("0")
         << QStringLiteral("-colorspace") << QStringLiteral("bt709") << QStringLiteral("-color_primaries")
         << QStringLiteral("bt709") << QStringLiteral("-color_trc") << QStringLiteral("bt709");
    // The High profile has no 4:4:4, so yuv444p needs a profile of its own. Any encoder other than
    // libx264 gets the x265 options, so a third one would need its own branch.
    if (spec.encoder == QLatin1String("libx264"))
        args << QStringLiteral("-profile:v")
             << (spec.pixelFormat == QLatin1String("yuv444p") ? QStringLiteral("high444")
                                                              : QStringLiteral("high"))
             << QStringLiteral("-crf") << QStringLiteral("12");
    else
        args << QStringLiteral("-x265-params") << QStringLiteral("log-level=error:bframes=0")
             << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    if (spec.audio)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("192k") << QStringLiteral("-ac") << QStringLiteral("2");
    // The fragment duration is in microseconds: 5000000 is 5 s. copyWithRotation sets the same
    // values, and the two must agree for a turned source to be laid out like an upright one.
    args << QStringLiteral("-movflags") << QStringLiteral("+empty_moov+default_base_moof+delay_moov")
         << QStringLiteral("-frag_duration") << QStringLiteral("5000000");
    if (!spec.rotation)
        return ffmpeg(args << path) ? path : QString();
    // This ffmpeg has no option for the display matrix: the turn is added while copying.
    const QString upright = path + QStringLiteral(".upright.mp4");
    const bool made = ffmpeg(args << upright) && copyWithRotation(upright, path, spec.rotation);
    // The upright file is only a step on the way and goes whether or not the copy worked.
    QFile::remove(upright);
    return made ? path : QString();
}

bool copyWithRotation(const QString& from, const QString& to, int rotation)
{
    using namespace bastovin::media;
    const std::string in = QFile::encodeName(from).toStdString(), out = QFile::encodeName(to).toStdString();
    AVFormatContext* reading = nullptr;
    if (avformat_open_input(&reading, in.c_str(), nullptr, nullptr) < 0)
        return false;
    // From here the smart pointer owns the input, so each early return below frees it; the output
    // gets the same treatment once it is allocated.
    InputContextPtr input(reading);
    AVFormatContext* writing = nullptr;
    if (avformat_find_stream_info(reading, nullptr) < 0
        || avformat_alloc_output_context2(&writing, nullptr, "mp4", out.c_str()) < 0)
        return false;
    FormatContextPtr output(writing);
    // Output streams are made in the order of the input's, so a packet's stream index fits both
    // files.
    for (unsigned i = 0; i < reading->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(writing, nullptr);
        avcodec_parameters_copy(stream->codecpar, reading->streams[i]->codecpar);
        // The tag belongs to the source's container; 0 lets the MP4 muxer choose its own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = reading->streams[i]->time_base;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // The matrix is nine 32-bit integers and must be attached before the header is
            // written, as the muxer stores it with the track.
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            av_display_rotation_set(
                matrix, rotation); // FFmpeg reads it back negated: -90 is a quarter turn clockwise
        }
    }
    if (avio_open(&writing->pb, out.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+empty_moov+default_base_moof+delay_moov", 0);
    av_dict_set(&options, "frag_duration", "5000000", 0);
    bool ok = avformat_write_header(writing, &options) >= 0;
    av_dict_free(&options);
    PacketPtr packet = makePacket();
    while (ok && av_read_frame(reading, packet.get()) >= 0) {
        // Writing the header may change a stream's time base from the one set above, so the times
        // are converted to what the output has now.
        av_packet_rescale_ts(packet.get(), reading->streams[packet->stream_index]->time_base,
            writing->streams[packet->stream_index]->time_base);
        ok = av_interleaved_write_frame(writing, packet.get()) >= 0;
        av_packet_unref(packet.get());
    }
    // The trailer is written only when all before it went well, but the file is closed either way.
    ok = ok && av_write_trailer(writing) >= 0;
    avio_closep(&writing->pb);
    return ok;
}

bool ffmpeg(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList {
            QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") }
            + args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qCWarning(lcMediaFixtures, "ffmpeg %s failed: %s", qPrintable(args.join(u' ')),
            process.readAllStandardError().constData());
        return false;
    }
    return true;
}

QString writeOwnRecording(const QString& path, int seconds)
{
    using namespace bastovin::media;
    const int fps = 30, w = 96, h = 64;
    Mp4WriterSettings settings;
    settings.path = QFile::encodeName(path).toStdString();
    settings.video = { VideoEncoding::H264, w, h, fps, 300'000, {}, 0 };
    settings.audio = AudioTrackSettings {};
    try {
        Mp4Writer writer(settings);
        writer.start();
        // 1600 sample frames are one picture's share of a second at 48 kHz (48000 / 30), times two
        // for the interleaved channels.
        std::vector<float> sound(1600 * 2);
        for (int i = 0; i < seconds * fps; ++i) {
            AVFrame* canvas = writer.waitUntilReadyForVideo() ? writer.takeVideoFrame() : nullptr;
            if (!canvas) {
                writerFailed(writer.errorMessage());
                return {};
            }
            // Each row has its own grey and the pattern moves by 7 per picture: row 10 of picture
            // 30 gets 16 + (210 + 10) % 200 = 36. The result stays between 16 and 215.
            for (int y = 0; y < h; ++y)
                std::memset(canvas->data[0] + y * canvas->linesize[0], 16 + (i * 7 + y) % 200, size_t(w));
            // Multiplying before dividing keeps rounding from adding up: picture 30 lands exactly
            // on one second.
            if (!writer.appendVideo(canvas, std::int64_t(i) * Mp4Writer::kVideoTicksPerSecond / fps)) {
                writerFailed(writer.errorMessage());
                return {};
            }
            // k / 2 gives both channels the same value, and i * 1600 carries the phase on from the
            // block before, so the tone has no break between pictures.
            for (size_t k = 0; k < sound.size(); ++k)
                sound[k] = float(0.2 * std::sin(double(i * 1600 + std::int64_t(k / 2)) * 0.05));
            writer.appendAudio(std::int64_t(i) * 1600, sound.data(), 1600);
        }
        // The end is one picture time after the last picture's start, so that picture keeps its
        // full length.
        writer.finish(std::int64_t(seconds) * Mp4Writer::kVideoTicksPerSecond);
        // finish returns nothing that is looked at here; whether the file was completed shows in
        // the status.
        if (writer.status() != Mp4Writer::Status::Completed) {
            writerFailed(writer.errorMessage());
            return {};
        }
    } catch (const std::exception& e) {
        writerFailed(e.what());
        return {};
    }
    return path;
}

std::vector<double> writeBurstyRecording(const QString& path)
{
    using namespace bastovin::media;
    const int w = 64, h = 36;
    Mp4WriterSettings settings;
    settings.path = QFile::encodeName(path).toStdString();
    settings.video = { VideoEncoding::H264, w, h, 30, 200'000, {}, 0 };
    settings.audio = AudioTrackSettings {};
    std::vector<double> times;
    // The shifts differ by at most 7 ms while pictures are 33 ms apart, so the times still rise
    // throughout.
    const int jitterMs[] = { 0, -3, 2, -4, 1, 3 };
    try {
        Mp4Writer writer(settings);
        writer.start();
        for (int n = 0; n < 12; ++n) {
            // Bursts start at 0 and 0.516 s: the second nowhere near a 1/30 s grid from 0.
            const int burst = n / 6;
            // Picture 7 is the second of burst 1: 0.516 + 0.0333 - 0.003 = 0.5463 s.
            const double t = burst * 0.516 + (n % 6) / 30.0 + jitterMs[n % 6] / 1000.0;
            AVFrame* canvas = writer.waitUntilReadyForVideo() ? writer.takeVideoFrame() : nullptr;
            if (!canvas) {
                writerFailed(writer.errorMessage());
                return {};
            }
            for (int y = 0; y < h; ++y)
                std::memset(canvas->data[0] + y * canvas->linesize[0], 16 + 4 * n, size_t(w));
            // The two chroma planes have half the width and height; 128 makes the picture a
            // neutral grey, whose number can then be read from RGB as well.
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < h / 2; ++y)
                    std::memset(canvas->data[p] + y * canvas->linesize[p], 128, size_t(w / 2));
            if (!writer.appendVideo(canvas, std::llround(t * Mp4Writer::kVideoTicksPerSecond))) {
                writerFailed(writer.errorMessage());
                return {};
            }
            // The exact time is kept, while the writer got it rounded to the nearest tick; a
            // comparison with the file has to allow for that.
            times.push_back(t);
        }
        // No samples are passed, only a position: 48000 is 30 x 1600, the one second at which the
        // recording is finished below.
        writer.appendAudio(48000, nullptr, 0);
        writer.finish(Mp4Writer::kVideoTicksPerSecond);
        if (writer.status() != Mp4Writer::Status::Completed) {
            writerFailed(writer.errorMessage());
            return {};
        }
    } catch (const std::exception& e) {
        writerFailed(e.what());
        return {};
    }
    return times;
}

QString cutInFragment(const QString& from, const QString& to, int fragment, qint64 bytesIntoData)
{
    int seen = 0;
    for (const auto& box : topLevelBoxes(from)) {
        // Each mdat box counts as one fragment. The count rises only for those, as the type is
        // tested first, so other boxes do not shift the numbering.
        if (box.type == "mdat" && ++seen == fragment) {
            // QFile::copy does not overwrite, so a copy left from an earlier run has to go first.
            QFile::remove(to);
            if (!QFile::copy(from, to))
                return {};
            QFile copy(to);
            // The 8 bytes are the box's header, its size and type. For an mdat at offset 1000 and
            // 1500 bytes of data, the copy keeps 2508 bytes.
            if (!copy.resize(box.offset + 8 + bytesIntoData))
                return {};
            return to;
        }
    }
    // The file has fewer fragments than asked for; `to` has not been touched.
    return {};
}

std::vector<Interruption> interruptionsOfOwnRecording()
{
    // With a fragment number set, the share is not used; with fragment 0, the byte count is not.
    return {
        { "in the pictures of its second fragment", 2, 1500, 1, true },
        { "at 60 % of its bytes", 0, 0, 0.6, true },
        { "in the pictures of its first fragment", 1, 1500, 1, false },
    };
}

QString interruptedCopy(const QString& from, const QString& to, const Interruption& interruption)
{
    if (interruption.fragment > 0)
        return cutInFragment(from, to, interruption.fragment, interruption.bytesIntoData);
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return {};
    QFile copy(to);
    if (!copy.resize(qint64(double(copy.size()) * interruption.share)))
        return {};
    return to;
}

int numberOfGrey(double luma)
{
    // Rounding forgives an encoding error of just under 2 either way: 29.5 gives 3.375 and so
    // still 3, like the exact 28.
    return int(std::lround((luma - 16) / 4)) % 50;
}

int numberOfRgbGrey(double value)
{
    // Full range 0 to 255 is mapped back to luma 16 to 235: a value of 14 becomes about 28, which
    // is picture 3.
    return numberOfGrey(16 + value * 219 / 255);
}

} // namespace bastovin::test
