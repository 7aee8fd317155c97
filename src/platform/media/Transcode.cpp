#include "platform/media/Transcode.h"

#include "platform/Processors.h"
#include "platform/media/FrameRateTag.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/Mp4Output.h"
#include "platform/media/PlaneRotation.h"
#include "platform/media/Scaler.h"
#include "platform/media/SoundTrackEncoder.h"
#include "platform/media/StreamDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace bastovin::media {

namespace {

constexpr AVRational kGrid { 1, TimeRange::kTicksPerSecond };
constexpr int kAudioRate = 48000;
constexpr int kAudioChannels = 2;
// Decoded sound whose time is this close to where the sound before it ended joins it: the
// times of a file's sound are rounded, and the resampler's own delay is counted in frames.
constexpr std::int64_t kAudioSnapFrames = 960; // 20 ms

const char* encoderName(VideoEncoding encoding)
{
    return encoding == VideoEncoding::H264 ? "libx264" : "libx265";
}

// x264 wants even sides for 4:2:0: an odd side loses its last row or column.
int evenDown(int side)
{
    return std::max(2, side - side % 2);
}

int evenNearest(int side)
{
    return std::max(2, 2 * int(std::lround(side / 2.0)));
}

std::int64_t timestampOf(const AVFrame& frame)
{
    return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

class Transcoder {
public:
    Transcoder(MediaInput& input, const HeldFile& dest, TimeRange range, const TranscodeSettings& settings,
        const ExportControl& control);
    ~Transcoder();
    void run();

private:
    void openVideo();
    void openAudio();

    void onVideoFrame(const AVFrame& frame);
    // The steady rate: each source picture takes the output slot nearest its time.
    void placePicture(const AVFrame& frame, std::int64_t ts);
    // The held picture in every slot from its own up to `slot` (not included).
    void showHeldUntil(std::int64_t slot);
    void endVideo();
    // The source picture in the encoder's size and format: a reference to the decoded picture
    // where nothing needs changing, else the picture converted into the canvas.
    FramePtr picture(const AVFrame& source);
    // Pictures of the source's own times go out one late, when the next one tells how long
    // the held one lasts.
    void offer(FramePtr picture, std::int64_t pts);
    void encodePicture(const AVFrame& picture, std::int64_t pts, std::int64_t duration);
    // A canvas no one else holds any more.
    AVFrame* freeCanvas();

    // The video encoder runs on a thread of its own, a few pictures behind, so decoding and
    // scaling the next pictures overlap with encoding these.
    void encoderLoop();
    void queuePicture(FramePtr frame, std::int64_t duration);
    void finishEncoder();
    void stopEncoder();

    void onAudioFrame(const AVFrame& frame);
    // Hands `made` resampled frames to the track at `position`, joined to what came before when
    // close enough.
    void placeSound(std::int64_t position, int made);
    void writePackets(AVCodecContext* encoder, AVStream* stream);

    MediaInput& input_;
    TimeRange range_;
    TranscodeSettings settings_;
    int threads_; // the video decoder's and encoder's; 0: FFmpeg's choice
    ProgressReport progress_;
    Mp4Output output_;

    // Video.
    AVStream* videoIn_;
    int rotation_ = 0;
    bool upright_ = false;
    bool direct_ = false;
    PictureSize size_;
    std::optional<StreamDecoder> videoDecoder_;
    CodecContextPtr videoEncoder_;
    AVStream* videoOut_ = nullptr;
    SwsPtr scaler_;
    std::vector<FramePtr> canvases_;
    FramePtr turned_;
    std::map<std::int64_t, std::int64_t> durations_; // the encoder thread's

    struct Picture {
        FramePtr frame; // null: the end
        std::int64_t duration = 0;
    };
    std::thread encoder_;
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Picture> queue_;
    bool encoderStopping_ = false;
    std::exception_ptr encoderError_;
    std::mutex muxMutex_;
    bool videoDone_ = false;
    std::int64_t startTs_ = 0; // the range in the video stream's units
    std::int64_t endTs_ = 0;
    // Source times: the picture on screen at the start, and the one held back.
    FramePtr onScreen_;
    FramePtr held_;
    std::int64_t heldPts_ = AV_NOPTS_VALUE;
    bool offeredStart_ = false;
    // Steady rate: how many output pictures there are, and the source picture held for the
    // slots from `heldSlot_` on (converted once, when first shown); `heldFromBefore_` when it
    // is the one on screen at the start.
    std::int64_t pictureCount_ = 0;
    FramePtr current_;
    FramePtr currentPicture_;
    std::int64_t heldSlot_ = 0;
    bool heldFromBefore_ = false;
    double outputSeconds_ = 0;
    std::int64_t picturesSent_ = 0;

    // Sound.
    AVStream* audioIn_;
    std::optional<StreamDecoder> audioDecoder_;
    std::unique_ptr<SoundTrackEncoder> soundTrack_;
    SwrPtr resampler_;
    std::vector<float> resampled_;
    // Where the next resampled frame goes on the export's time line.
    std::optional<std::int64_t> nextSound_;
    bool audioDone_ = false;
};

Transcoder::Transcoder(MediaInput& input, const HeldFile& dest, TimeRange range,
    const TranscodeSettings& settings, const ExportControl& control)
    : input_(input)
    , range_(range)
    , settings_(settings)
    , threads_(std::max(control.threads, 0))
    , progress_(control.progress)
    , output_(dest, control.byteLimit)
    , videoIn_(input.video())
    , audioIn_(input.audio())
{
    if (!videoIn_)
        throw MediaError("The file has no video.");
    openVideo();
    if (audioIn_)
        openAudio();
    else
        audioDone_ = true;
}

void Transcoder::openVideo()
{
    videoDecoder_.emplace(*videoIn_, threads_);
    const AVCodecParameters* p = videoIn_->codecpar;
    rotation_ = streamRotation(*videoIn_);
    if (settings_.uprightSize) {
        upright_ = true;
        size_ = { evenNearest(settings_.uprightSize->width), evenNearest(settings_.uprightSize->height) };
    } else if (settings_.fitBox) {
        const PictureSize fitted = fitInside({ p->width, p->height }, *settings_.fitBox);
        size_ = fitted == PictureSize { p->width, p->height }
            ? PictureSize { evenDown(p->width), evenDown(p->height) }
            : PictureSize { evenNearest(fitted.width), evenNearest(fitted.height) };
    } else {
        size_ = { evenDown(p->width), evenDown(p->height) };
    }
    // Pictures that need no scaling go to the encoder as decoded (an odd last row or column
    // left out); upright ones only when they need no turn either.
    direct_ = upright_ ? rotation_ == 0 && size_ == PictureSize { p->width, p->height } : true;

    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName(settings_.encoding));
    if (!codec)
        throw MediaError(std::string("No ") + encoderName(settings_.encoding) + " encoder.");
    videoEncoder_.reset(avcodec_alloc_context3(codec));
    if (!videoEncoder_)
        throw std::bad_alloc();
    AVCodecContext* c = videoEncoder_.get();
    c->width = size_.width;
    c->height = size_.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = { 1, 1 };
    // The rate the source was made at, never its average: a recording's pictures come only
    // when its window changed.
    AVRational rate = av_d2q(describeMedia(input_).nominalFrameRate, 100000);
    if (upright_) {
        rate = { std::clamp(settings_.frameRate, 1, 120), 1 };
        c->time_base = { 1, rate.num };
    } else {
        c->time_base = videoIn_->time_base;
    }
    if (rate.num > 0 && rate.den > 0)
        c->framerate = rate;
    c->color_primaries = p->color_primaries;
    c->color_trc = p->color_trc;
    c->colorspace = p->color_space;
    c->color_range = AVCOL_RANGE_MPEG;
    c->thread_count = threads_;
    if (output_.format()->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Dictionary options;
    options.set("crf", std::to_string(settings_.crf));
    options.set("preset", settings_.preset);
    if (settings_.encoding == VideoEncoding::H264)
        options.set("profile", "high");
    else
        // x265 keeps a pool of worker threads of its own beside its frame threads.
        options.set("x265-params",
            threads_ > 0 ? "log-level=error:pools=" + std::to_string(threads_) : std::string("log-level=error"));
    int r = avcodec_open2(c, codec, &options.d);
    if (r < 0)
        throw MediaError(errorText(r), r);
    if (const std::string left = options.left(); !left.empty())
        throw MediaError("the encoder did not take: " + left);

    videoOut_ = output_.addStream();
    videoOut_->time_base = c->time_base;
    videoOut_->avg_frame_rate = c->framerate;
    r = avcodec_parameters_from_context(videoOut_->codecpar, c);
    if (r < 0)
        throw MediaError(errorText(r), r);
    if (settings_.encoding == VideoEncoding::Hevc)
        videoOut_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1'); // what Apple's players accept
    if (!upright_) {
        size_t bytes = 0;
        if (const std::uint8_t* matrix
            = av_stream_get_side_data(videoIn_, AV_PKT_DATA_DISPLAYMATRIX, &bytes)) {
            std::uint8_t* copy = av_stream_new_side_data(videoOut_, AV_PKT_DATA_DISPLAYMATRIX, bytes);
            if (!copy)
                throw std::bad_alloc();
            std::memcpy(copy, matrix, bytes);
        }
    }

    // The copy keeps the rate it was made at: the steady rate, or the recording's own.
    if (upright_)
        frameRateTag::store(*output_.format(), rate.num);
    else if (const auto fps = frameRateTag::read(*input_.format()))
        frameRateTag::store(*output_.format(), *fps);

    startTs_ = av_rescale_q(range_.start, kGrid, videoIn_->time_base);
    endTs_ = av_rescale_q(range_.end(), kGrid, videoIn_->time_base);
    // Output picture k shows the source at start + k / rate; as many as start within the range.
    if (upright_)
        pictureCount_ = std::max<std::int64_t>(1, (range_.duration * rate.num + kGrid.den - 1) / kGrid.den);
}

void Transcoder::openAudio()
{
    audioDecoder_.emplace(*audioIn_, 1);
    AudioTrackSettings sound;
    sound.sampleRate = kAudioRate;
    sound.channels = kAudioChannels;
    sound.bitRate = settings_.audioBitRate;
    soundTrack_ = std::make_unique<SoundTrackEncoder>(output_.format(), sound, [this](AVPacket* packet) {
        av_packet_rescale_ts(packet, soundTrack_->timeBase(), soundTrack_->stream()->time_base);
        packet->stream_index = soundTrack_->stream()->index;
        std::lock_guard lock(muxMutex_);
        output_.write(packet);
        return true;
    });
}

void Transcoder::run()
{
    output_.start();
    input_.seekVideo(range_.startSeconds());
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    bool ended = false;
    while (!(videoDone_ && audioDone_)) {
        if (!input_.read(packet.get())) {
            ended = true;
            break;
        }
        if (packet->stream_index == videoIn_->index && !videoDone_) {
            videoDecoder_->send(packet.get());
            while (!videoDone_ && videoDecoder_->receive(frame.get())) {
                onVideoFrame(*frame);
                av_frame_unref(frame.get());
            }
        } else if (audioIn_ && packet->stream_index == audioIn_->index && !audioDone_) {
            audioDecoder_->send(packet.get());
            while (!audioDone_ && audioDecoder_->receive(frame.get())) {
                onAudioFrame(*frame);
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
        progress_.update(outputSeconds_ / range_.durationSeconds());
    }
    if (ended) {
        videoDecoder_->send(nullptr);
        while (!videoDone_ && videoDecoder_->receive(frame.get())) {
            onVideoFrame(*frame);
            av_frame_unref(frame.get());
        }
        if (audioDecoder_) {
            audioDecoder_->send(nullptr);
            while (!audioDone_ && audioDecoder_->receive(frame.get())) {
                onAudioFrame(*frame);
                av_frame_unref(frame.get());
            }
        }
    }
    endVideo();
    if (soundTrack_) {
        if (resampler_) {
            // What the resampler still holds.
            const int room = swr_get_out_samples(resampler_.get(), 0);
            if (room > 0) {
                resampled_.resize(size_t(room) * kAudioChannels);
                auto* out = reinterpret_cast<std::uint8_t*>(resampled_.data());
                const int made = swr_convert(resampler_.get(), &out, room, nullptr, 0);
                if (made > 0 && nextSound_)
                    placeSound(*nextSound_, made);
            }
        }
        soundTrack_->finish();
    }
    input_.checkStop();
    output_.finish();
    progress_.done();
}

FramePtr Transcoder::picture(const AVFrame& source)
{
    FramePtr out = makeFrame();
    const bool asDecoded = direct_ && source.format == AV_PIX_FMT_YUV420P
        && source.color_range != AVCOL_RANGE_JPEG
        && (source.width == size_.width || source.width == size_.width + 1)
        && (source.height == size_.height || source.height == size_.height + 1);
    if (asDecoded) {
        int r = av_frame_ref(out.get(), &source);
        if (r < 0)
            throw MediaError(errorText(r), r);
        out->width = size_.width;
        out->height = size_.height;
        return out;
    }
    const bool quarter = upright_ && rotation_ % 180 != 0;
    const int scaledWidth = quarter ? size_.height : size_.width;
    const int scaledHeight = quarter ? size_.width : size_.height;
    if (!scaler_) {
        // Same matrix in and out: the numbers are only resampled, the colours stay.
        const Colours from = coloursOf(source);
        scaler_ = makeScaler(source.width, source.height, static_cast<AVPixelFormat>(source.format), from,
            scaledWidth, scaledHeight, AV_PIX_FMT_YUV420P, { from.matrix, false }, SWS_BICUBIC,
            usableProcessors());
        if (!scaler_)
            throw MediaError("The picture cannot be scaled.");
        if (upright_ && rotation_ != 0) {
            turned_ = makeFrame();
            turned_->format = AV_PIX_FMT_YUV420P;
            turned_->width = scaledWidth;
            turned_->height = scaledHeight;
            const int r = av_frame_get_buffer(turned_.get(), 0);
            if (r < 0)
                throw MediaError(errorText(r), r);
        }
    }
    AVFrame* canvas = freeCanvas();
    AVFrame* scaled = turned_ ? turned_.get() : canvas;
    int r = sws_scale_frame(scaler_.get(), scaled, &source);
    if (r < 0)
        throw MediaError(errorText(r), r);
    if (turned_) {
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane ? 1 : 0;
            rotatePlane(turned_->data[plane], turned_->linesize[plane], scaledWidth >> shift,
                scaledHeight >> shift, 1, rotation_, canvas->data[plane], canvas->linesize[plane]);
        }
    }
    r = av_frame_ref(out.get(), canvas);
    if (r < 0)
        throw MediaError(errorText(r), r);
    return out;
}

AVFrame* Transcoder::freeCanvas()
{
    for (const FramePtr& canvas : canvases_)
        if (av_frame_is_writable(canvas.get()))
            return canvas.get();
    FramePtr canvas = makeFrame();
    canvas->format = AV_PIX_FMT_YUV420P;
    canvas->width = size_.width;
    canvas->height = size_.height;
    const int r = av_frame_get_buffer(canvas.get(), 0);
    if (r < 0)
        throw MediaError(errorText(r), r);
    canvases_.push_back(std::move(canvas));
    return canvases_.back().get();
}

void Transcoder::onVideoFrame(const AVFrame& frame)
{
    input_.checkStop();
    const std::int64_t ts = timestampOf(frame);
    if (ts == AV_NOPTS_VALUE)
        return;
    if (upright_) {
        placePicture(frame, ts);
        return;
    }
    if (ts <= startTs_) {
        onScreen_ = makeFrame();
        av_frame_ref(onScreen_.get(), &frame);
        return;
    }
    if (ts >= endTs_) {
        videoDone_ = true;
        return;
    }
    if (!offeredStart_) {
        offeredStart_ = true;
        // The picture on screen at the start; when the range starts before the first picture, the first.
        if (onScreen_) {
            offer(picture(*onScreen_), 0);
            onScreen_.reset();
        } else {
            offer(picture(frame), 0);
            return;
        }
    }
    offer(picture(frame), ts - startTs_);
}

// Output slot k shows at k / rate. Each source picture takes the slot nearest its time, so one
// that comes a little off the steady grid (a recording takes its pictures when the window
// changed, not on a grid) is kept rather than falling between two slots. When the slot is the
// held picture's, it takes the next one; a picture more than a slot late (a source faster
// than the rate) takes the held one's place. Slots between two pictures repeat the earlier.
void Transcoder::placePicture(const AVFrame& frame, std::int64_t ts)
{
    const bool before = ts <= startTs_;
    std::int64_t slot = 0;
    if (!before) {
        if (ts >= endTs_) {
            showHeldUntil(pictureCount_);
            videoDone_ = true;
            return;
        }
        slot = av_rescale_q_rnd(ts - startTs_, videoIn_->time_base, videoEncoder_->time_base,
            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }
    if (!current_) {
        slot = 0; // the first picture is also shown before its time
    } else {
        if (before || slot < heldSlot_ || (slot == heldSlot_ && heldFromBefore_)) {
            slot = heldSlot_; // in the held picture's place
        } else {
            slot = std::max(slot, heldSlot_ + 1);
            showHeldUntil(slot);
        }
    }
    if (slot >= pictureCount_) {
        videoDone_ = true;
        return;
    }
    currentPicture_.reset();
    current_ = makeFrame();
    const int r = av_frame_ref(current_.get(), &frame);
    if (r < 0)
        throw MediaError(errorText(r), r);
    heldSlot_ = slot;
    heldFromBefore_ = before;
}

void Transcoder::showHeldUntil(std::int64_t slot)
{
    if (!current_)
        return;
    for (std::int64_t k = heldSlot_; k < std::min(slot, pictureCount_); ++k) {
        if (!currentPicture_)
            currentPicture_ = picture(*current_);
        encodePicture(*currentPicture_, k, 1);
    }
}

void Transcoder::offer(FramePtr pictureFrame, std::int64_t pts)
{
    if (held_) {
        if (pts <= heldPts_)
            return; // a repeated time
        encodePicture(*held_, heldPts_, pts - heldPts_);
        held_.reset();
    }
    held_ = std::move(pictureFrame);
    heldPts_ = pts;
}

void Transcoder::endVideo()
{
    if (upright_) {
        if (!videoDone_)
            showHeldUntil(pictureCount_);
        currentPicture_.reset();
    } else {
        if (!offeredStart_ && onScreen_) {
            offeredStart_ = true;
            offer(picture(*onScreen_), 0);
        }
        if (held_) {
            const std::int64_t end = endTs_ - startTs_;
            encodePicture(*held_, heldPts_, std::max<std::int64_t>(end - heldPts_, 1));
            held_.reset();
        }
    }
    if (picturesSent_ == 0)
        throw MediaError("");
    finishEncoder();
}

void Transcoder::encodePicture(const AVFrame& pictureFrame, std::int64_t pts, std::int64_t duration)
{
    input_.checkStop();
    FramePtr frame = makeFrame();
    const int r = av_frame_ref(frame.get(), &pictureFrame);
    if (r < 0)
        throw MediaError(errorText(r), r);
    frame->pts = pts;
    frame->pict_type = AV_PICTURE_TYPE_NONE; // the source's keyframes are not ours
    ++picturesSent_;
    outputSeconds_ = double(pts + duration) * av_q2d(videoEncoder_->time_base);
    queuePicture(std::move(frame), duration);
}

void Transcoder::queuePicture(FramePtr frame, std::int64_t duration)
{
    constexpr std::size_t kQueued = 3;
    if (!encoder_.joinable())
        encoder_ = std::thread([this] { encoderLoop(); });
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [&] { return queue_.size() < kQueued || encoderError_; });
    if (encoderError_)
        std::rethrow_exception(encoderError_);
    queue_.push_back({ std::move(frame), duration });
    queueChanged_.notify_all();
}

void Transcoder::encoderLoop()
{
    try {
        for (;;) {
            Picture picture;
            {
                std::unique_lock lock(queueMutex_);
                queueChanged_.wait(lock, [&] { return !queue_.empty() || encoderStopping_; });
                if (queue_.empty())
                    return;
                picture = std::move(queue_.front());
                queue_.pop_front();
                queueChanged_.notify_all();
            }
            if (picture.frame)
                durations_[picture.frame->pts] = picture.duration;
            const int r = avcodec_send_frame(videoEncoder_.get(), picture.frame.get());
            if (r < 0 && r != AVERROR_EOF)
                throw MediaError(errorText(r), r);
            const bool last = !picture.frame;
            // The encoder's copy is made; the canvas may be drawn again.
            picture.frame.reset();
            writePackets(videoEncoder_.get(), videoOut_);
            if (last)
                return;
        }
    } catch (...) {
        std::lock_guard lock(queueMutex_);
        encoderError_ = std::current_exception();
        queueChanged_.notify_all();
    }
}

void Transcoder::finishEncoder()
{
    if (!encoder_.joinable())
        return;
    queuePicture(nullptr, 0);
    {
        std::lock_guard lock(queueMutex_);
        encoderStopping_ = true;
        queueChanged_.notify_all();
    }
    encoder_.join();
    if (encoderError_)
        std::rethrow_exception(encoderError_);
}

void Transcoder::stopEncoder()
{
    if (!encoder_.joinable())
        return;
    {
        std::lock_guard lock(queueMutex_);
        encoderStopping_ = true;
        queue_.clear();
        queueChanged_.notify_all();
    }
    encoder_.join();
}

Transcoder::~Transcoder()
{
    stopEncoder();
}

void Transcoder::onAudioFrame(const AVFrame& frame)
{
    input_.checkStop();
    const std::int64_t ts = timestampOf(frame);
    if (ts == AV_NOPTS_VALUE || frame.sample_rate <= 0)
        return;
    const double first = double(ts) * av_q2d(audioIn_->time_base);
    if (first >= range_.endSeconds()) {
        audioDone_ = true;
        return;
    }
    const std::int64_t head = std::clamp<std::int64_t>(
        std::llround((range_.startSeconds() - first) * frame.sample_rate), 0, frame.nb_samples);
    const std::int64_t tail = std::clamp<std::int64_t>(
        std::llround((range_.endSeconds() - first) * frame.sample_rate), 0, frame.nb_samples);
    if (tail <= head)
        return;

    if (!resampler_) {
        SwrContext* swr = nullptr;
        AVChannelLayout out {}, in {};
        av_channel_layout_default(&out, kAudioChannels);
        int r = av_channel_layout_copy(&in, &frame.ch_layout);
        if (r >= 0)
            r = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, kAudioRate, &in,
                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        resampler_.reset(swr);
        if (r < 0 || (r = swr_init(swr)) < 0)
            throw MediaError(errorText(r), r);
    }
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int bytes = av_get_bytes_per_sample(format);
    const int channels = frame.ch_layout.nb_channels;
    std::vector<const std::uint8_t*> in(size_t(std::max(channels, 1)));
    if (av_sample_fmt_is_planar(format)) {
        for (int c = 0; c < channels; ++c)
            in[size_t(c)] = frame.extended_data[c] + head * bytes;
    } else {
        in[0] = frame.extended_data[0] + head * bytes * channels;
    }
    const int count = int(tail - head);
    const int room = swr_get_out_samples(resampler_.get(), count);
    if (room < 0)
        throw MediaError(errorText(room), room);
    // The sound keeps its place in the range: a file whose sound starts late or has holes
    // keeps them, as silence. What the resampler gives back now is what it held before.
    const double at = first + double(head) / frame.sample_rate - range_.startSeconds();
    const std::int64_t position
        = std::llround(at * kAudioRate) - swr_get_delay(resampler_.get(), kAudioRate);
    resampled_.resize(size_t(room) * kAudioChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(resampled_.data());
    const int made = swr_convert(resampler_.get(), &out, room, in.data(), count);
    if (made < 0)
        throw MediaError(errorText(made), made);
    placeSound(position, made);
}

void Transcoder::placeSound(std::int64_t position, int made)
{
    if (made <= 0)
        return;
    if (nextSound_ && std::llabs(position - *nextSound_) <= kAudioSnapFrames)
        position = *nextSound_;
    nextSound_ = position + made;
    soundTrack_->place(position, resampled_.data(), made);
}

void Transcoder::writePackets(AVCodecContext* encoder, AVStream* stream)
{
    PacketPtr packet = makePacket();
    for (;;) {
        const int r = avcodec_receive_packet(encoder, packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        if (r < 0)
            throw MediaError(errorText(r), r);
        if (encoder == videoEncoder_.get()) {
            if (const auto found = durations_.find(packet->pts); found != durations_.end()) {
                packet->duration = found->second;
                durations_.erase(found);
            }
        }
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        std::lock_guard lock(muxMutex_);
        output_.write(packet.get());
    }
}

} // namespace

bool encoderAvailable(VideoEncoding encoding)
{
    return avcodec_find_encoder_by_name(encoderName(encoding)) != nullptr;
}

void transcodeRange(MediaInput& input, const HeldFile& dest, TimeRange range,
    const TranscodeSettings& settings, const ExportControl& control)
{
    Transcoder transcoder(input, dest, range, settings, control);
    transcoder.run();
}

} // namespace bastovin::media
