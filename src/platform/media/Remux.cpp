/*
 * Copies the packets of a time range into an MP4 file without decoding them, moving timestamps so
 * that the starting point becomes zero. remuxRange sets up one output stream for each chosen input
 * stream through copyStreamSetup, starts the output, seeks, and then filters and shifts packets
 * until both streams have passed the end. Sound and picture share one base time, which keeps them
 * in step. mp4CanCarry answers separately whether the codecs fit the format.
 */
#include "platform/media/Remux.h"

#include "platform/media/FrameRateTag.h"
#include "platform/media/Mp4Output.h"

#include <cstring>
#include <vector>

namespace bastovin::media {

namespace {

const AVOutputFormat* mp4Format()
{
    return av_guess_format("mp4", nullptr, nullptr);
}

void copyStreamSetup(const AVStream& from, AVStream& to, const AVOutputFormat& format)
{
    int r = avcodec_parameters_copy(to.codecpar, from.codecpar);
    if (r < 0)
        throw MediaError(errorText(r), r);
    // Keep a tag only where MP4 knows it for this codec ("hvc1" stays "hvc1").
    const unsigned tag = from.codecpar->codec_tag;
    if (!tag || av_codec_get_id(format.codec_tag, tag) != from.codecpar->codec_id)
        to.codecpar->codec_tag = 0;
    // Only a wish: the muxer may settle on another time base when it writes its header, so packets
    // are later rescaled to whatever the output stream has then.
    to.time_base = from.time_base;
    to.disposition = from.disposition;
    for (int i = 0; i < from.nb_side_data; ++i) {
        const AVPacketSideData& side = from.side_data[i];
        // Stream side data, such as a display matrix, is not part of codecpar, so the parameter
        // copy above does not bring it along.
        std::uint8_t* data = av_stream_new_side_data(&to, side.type, side.size);
        if (!data)
            throw std::bad_alloc();
        std::memcpy(data, side.data, side.size);
    }
}

} // namespace

bool mp4CanCarry(const MediaInput& input)
{
    const AVOutputFormat* format = mp4Format();
    // The query can also return 0 or a negative value for an unknown answer; anything but 1
    // refuses the input, and one unfit stream is enough.
    for (const AVStream* stream : { input.video(), input.audio() })
        if (stream && avformat_query_codec(format, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            return false;
    return format && (input.video() || input.audio());
}

void remuxRange(MediaInput& input, const HeldFile& dest, TimeRange range, const ExportControl& control)
{
    AVStream* video = input.video();
    AVStream* audio = input.audio();
    if (!video && !audio)
        throw MediaError("The file has neither video nor sound.");

    Mp4Output output(dest, control.byteLimit);
    // Indexed by input stream number; entries left null mark streams whose packets the loop drops.
    std::vector<AVStream*> outputOf(input.format()->nb_streams, nullptr);
    for (AVStream* stream : { video, audio }) {
        if (!stream)
            continue;
        outputOf[stream->index] = output.addStream();
        copyStreamSetup(*stream, *outputOf[stream->index], *output.format()->oformat);
    }
    if (const auto fps = frameRateTag::read(*input.format()))
        frameRateTag::store(*output.format(), *fps);
    output.start();

    const AVRational grid { 1, TimeRange::kTicksPerSecond };
    const AVRational mainBase = video ? video->time_base : audio->time_base;
    // The copy starts at the keyframe at or before the start; without video, at the start.
    std::int64_t base = av_rescale_q(range.start, grid, mainBase);
    if (video)
        input.seekVideo(range.startSeconds());
    else
        avformat_seek_file(input.format(), audio->index, INT64_MIN, base, base, 0);
    // With video, base is provisional until the first keyframe arrives, and nothing is kept before
    // that. Without video it is already final.
    bool haveBase = !video;
    // A missing stream counts as done, so the other one alone ends the loop.
    bool videoDone = !video, audioDone = !audio;
    bool copied = false;

    ProgressReport progress(control.progress);
    PacketPtr packet = makePacket();
    while (!(videoDone && audioDone) && input.read(packet.get())) {
        AVStream* in = input.format()->streams[packet->stream_index];
        AVStream* out = outputOf[packet->stream_index];
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        bool keep = out != nullptr && pts != AV_NOPTS_VALUE;
        if (keep && in == video) {
            if (!haveBase && (packet->flags & AV_PKT_FLAG_KEY)) {
                haveBase = true;
                base = pts;
            }
            // Past the end once decoding order passes it; with reordered pictures a later
            // packet can still be shown before the end.
            const std::int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
            // With the end at 10 s, a packet decoded at 9.90 but shown at 10.10 is dropped without
            // ending the video; the next, decoded at 9.94 and shown at 9.98, is still kept.
            if (av_compare_ts(order, in->time_base, range.end(), grid) >= 0)
                videoDone = true;
            keep = haveBase && !videoDone && av_compare_ts(pts, in->time_base, range.end(), grid) < 0;
            if (keep) {
                // Measured from the keyframe, not the requested start: for a range of 10 to 20 s
                // with the keyframe at 8, a picture at 14 reports 0.5.
                const double from = double(base) * av_q2d(mainBase);
                progress.update((double(pts) * av_q2d(in->time_base) - from) / (range.endSeconds() - from));
            }
        } else if (keep && in == audio) {
            if (av_compare_ts(pts, in->time_base, range.end(), grid) >= 0)
                audioDone = true;
            // Sound from before the base would get a negative time after the shift.
            keep = haveBase && !audioDone && av_compare_ts(pts, in->time_base, base, mainBase) >= 0;
        }
        if (keep) {
            // The base in this stream's own units: 90000 at 1/90000 becomes 48000 at 1/48000. It
            // has to be subtracted before the packet is rescaled to the output's units.
            const std::int64_t shift = av_rescale_q(base, mainBase, in->time_base);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts -= shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts -= shift;
            av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
            packet->stream_index = out->index;
            // The byte position belonged to the input file and means nothing in the output.
            packet->pos = -1;
            output.write(packet.get());
            copied = true;
        }
        // Dropped packets are released here too, since the same packet object receives the next
        // read.
        av_packet_unref(packet.get());
    }
    if (!copied)
        throw MediaError("");
    output.finish();
    progress.done();
}

} // namespace bastovin::media
